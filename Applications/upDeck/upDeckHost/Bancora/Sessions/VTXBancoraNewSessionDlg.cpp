/*
 * Builds the new-session form from the state record and from the courts list the host controller
 * provides. On OK, accept checks the case fields with their validators, normalises the optional
 * text and the year, and joins the non-empty parts with underscores into the session name. It then
 * fills a session-properties record, stores it in m_properties before emitting
 * SessionNameSelectedNew, and closes. The date and time in the name come from m_clock, which
 * SetClock can replace.
 */
#include "VTXBancoraNewSessionDlg.h"

#include <QApplication>
#include <QIntValidator>
#include <QRegularExpressionValidator>
#include <QShowEvent>

#include "VTXBancoraSessionText.h"
#include "VTXBancoraStateCfg.h"
#include "VTXConfigAddress.h"
#include "VTXEnvironment.h"
#include "VTXInputStringDlg.h"
#include "VTXMessageBox.h"
#include "VTXProcessUtils.h"
#include "VTXSignalsTranscriptionCfg.h"
#include "ui_dialogNewSession.h"
#include "VTXDialogFit.h"

namespace Veltrix {

namespace {

using sessiontext::FromStd;
using sessiontext::ToStd;

// The grey style is applied to the whole dialog in the constructor. When OK fails, each checked
// field gets the grey or the red style of its own.
const char kGreyBorder[] = "QLineEdit { border: 2px solid grey}";
const char kRedBorder[] = "QLineEdit { border: 2px solid red}";

// Translations share the "dialogNewSession" context.
QString Tr(const char* text) { return QCoreApplication::translate("dialogNewSession", text); }

// A text that becomes part of a file name: no separators, no dot.
QValidator* FreeTextValidator(int maxLength, QObject* parent)
{
    // The validator matches the whole text, so a single dot or slash anywhere makes the input
    // invalid. For example, "a.b" cannot be typed.
    return new QRegularExpressionValidator(
        QRegularExpression(QString("[^\\\\/:*?\"<>|.]{0,%1}").arg(maxLength)), parent);
}

QValidator* PatternValidator(const char* pattern, QObject* parent)
{
    return new QRegularExpressionValidator(QRegularExpression(pattern), parent);
}

// A field without a validator always counts as filled in. Intermediate input also fails: an empty
// senate number does not match "[0-9]{1,3}", so it comes back Intermediate rather than Acceptable.
bool Acceptable(QLineEdit* edit)
{
    QString text = edit->text();
    int position = 0;
    return !edit->validator() || edit->validator()->validate(text, position) == QValidator::Acceptable;
}

}  // namespace

CVTXBancoraNewSessionDlg::CVTXBancoraNewSessionDlg(boost::shared_ptr<CVTXHostController> host,
                                                   boost::shared_ptr<CVTXBancoraStateCfg> state, QWidget* parent,
                                                   Qt::WindowFlags flags)
    : QDialog(parent, flags & ~Qt::WindowContextHelpButtonHint),
      m_ui(new Ui::dialogNewSession()),
      m_host(std::move(host)),
      m_clock([] { return QDateTime::currentDateTime(); })
{
    // The signal names the type without its namespace.
    qRegisterMetaType<CVTXSessionPropertiesCfg>("CVTXSessionPropertiesCfg");
    m_ui->setupUi(this);
    setStyleSheet(kGreyBorder);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_properties.setDefaults();
    m_macros.setDefaults();
    // Without a state record, a default one is used locally, so every read below has values to
    // work with.
    if (!state) {
        state.reset(new CVTXBancoraStateCfg());
        state->setDefaults();
    }

    // Without a host, or when the config is not a courts description, no court is looked up and
    // the court label keeps its text from the form.
    const auto courts = m_host ? boost::dynamic_pointer_cast<CVTXCourtsDescriptionsCfg>(
                                     m_host->GetConfig(kCourtsDescriptionAddress))
                               : boost::shared_ptr<CVTXCourtsDescriptionsCfg>();
    m_roomName = FromStd(state->roomName);
    if (courts && !courts->courts.empty()) {
        std::string wanted = state->courtID;
        // With no court in the state record, the first court's abbreviation is used instead.
        if (wanted.empty())
            if (const auto first = courts->GetCourt(0))
                wanted = first->abbreviation;
        for (std::size_t i = 0; i < courts->courts.size(); ++i) {
            const auto court = courts->GetCourt(i);
            // Takes the first court whose abbreviation matches. When no court matches, the label
            // keeps its text from the form.
            if (court && court->abbreviation == wanted) {
                m_ui->label_idSouduValue->setText(FromStd(court->abbreviation));
                m_ui->label_idSouduValue->setToolTip(FromStd(court->fullName) + " " + Tr("Taken from Preferences"));
                break;
            }
        }
    }

    // Each macro shows only when its enabled flag is set. The values set the initial check states,
    // and accept later copies them into the record it emits.
    m_macros = state->SessionMacros();
    const bool etr = bool(m_macros.etrEnabled), dum = bool(m_macros.dumEnabled);
    m_ui->groupBox_general->setVisible(etr || dum);
    m_ui->checkBox_multiTrack->setVisible(etr);
    m_ui->checkBox_multiTrack->setChecked(bool(m_macros.etrValue));
    m_ui->checkBox_disableMikes->setVisible(dum);
    m_ui->checkBox_disableMikes->setChecked(bool(m_macros.dumValue));
    m_ui->groupBoxSW->setVisible(bool(m_macros.swtnEnabled));
    m_ui->checkBox_activateSW->setChecked(bool(m_macros.swtnValue));
    m_ui->checkBox_swmodulated->setChecked(bool(m_macros.swtnModulation));

    m_ui->lineEdit_cisloSenatu->setValidator(PatternValidator("[0-9]{1,3}", this));
    m_ui->lineEdit_rejstrik->setValidator(PatternValidator("[A-Z]{1,4}", this));
    m_ui->lineEdit_beznecisloveci->setValidator(PatternValidator("[0-9]{1,6}", this));
    // QIntValidator accepts a leading '+', which accept strips off. Input with fewer than four
    // digits is Intermediate and so is refused.
    m_ui->lineEdit_rok->setValidator(new QIntValidator(1800, 2200, this));
    m_ui->lineEdit_upresneni->setValidator(FreeTextValidator(15, this));
    connect(m_ui->lineEdit_rejstrik, &QLineEdit::textEdited, this, &CVTXBancoraNewSessionDlg::onRejstrikEdited);
    // The court ID is hidden until the register field is edited to read exactly "INS".
    m_ui->label_idSouduValue->hide();
    m_ui->label_idSoudu->hide();

    // The author field shows unless the flag is explicitly false, so both true and indeterminate
    // show it.
    if (!bool(state->enableAuthorNameCustomization == false)) {
        m_ui->lineEdit_author->setValidator(FreeTextValidator(60, this));
        m_ui->lineEdit_author->setText(FromStd(GetUserNameUtf8()));
    } else {
        m_ui->label_author->hide();
        m_ui->lineEdit_author->hide();
    }

    const auto& transcription = state->Transcription();
    const bool global = bool(transcription.globalEnabled);
    m_ui->groupBox_beeySettings->setVisible(global);
    m_ui->checkBox_beey_enableTranscription->setChecked(global && bool(transcription.newSessionEnabledDefault));
    if (global) {
        // The transcription user is the principal name or, when that is empty, the first of the
        // current user names. The field stays empty when both lookups give nothing.
        std::string user = GetUserPrincipalName();
        if (user.empty()) {
            std::int32_t error = 0;
            const auto names = GetCurrentUserNames(error);
            if (!names.empty())
                user = names.front();
        }
        m_ui->lineEdit_beeyUserIdentification->setText(FromStd(user));
    }
    connect(m_ui->okButton, &QPushButton::clicked, this, &CVTXBancoraNewSessionDlg::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    FitToContents(this, true);
}

CVTXBancoraNewSessionDlg::~CVTXBancoraNewSessionDlg() = default;

void CVTXBancoraNewSessionDlg::onRejstrikEdited(const QString& text)
{
    // textEdited fires only on user edits, so changing the text from code does not toggle the
    // court ID here.
    const bool insolvency = text == "INS";
    m_ui->label_idSoudu->setVisible(insolvency);
    m_ui->label_idSouduValue->setVisible(insolvency);
}

void CVTXBancoraNewSessionDlg::accept()
{
    // Without a host the dialog closes at once: nothing is validated or emitted, and m_properties
    // keeps its defaults.
    if (!m_host) {
        QDialog::accept();
        return;
    }
    QLineEdit* const checked[] = {m_ui->lineEdit_cisloSenatu, m_ui->lineEdit_rejstrik, m_ui->lineEdit_beznecisloveci,
                                  m_ui->lineEdit_rok, m_ui->lineEdit_upresneni};
    bool allGood = true;
    for (QLineEdit* edit : checked)
        allGood = Acceptable(edit) && allGood;
    // Only after a failure does each checked field get its border: red when invalid, grey when
    // valid.
    if (!allGood) {
        for (QLineEdit* edit : checked)
            edit->setStyleSheet(Acceptable(edit) ? kGreyBorder : kRedBorder);
        ShowModalBox(this, QMessageBox::Warning, windowTitle(),
                     Tr("Some entries are not set correctly! Those are marked with red border..."));
        return;
    }

    const QString typed = m_ui->lineEdit_upresneni->text();
    QString optional = foldAccents(typed);
    if (optional != typed)
        ShowModalBox(this, QMessageBox::Warning, windowTitle(), Tr("Some special characters have been replaced..."));
    QString year = m_ui->lineEdit_rok->text();
    // "+2024" becomes "2024".
    if (year.startsWith('+'))
        year.remove(0, 1);
    const QDateTime now = m_clock();
    const QString date = now.date().toString(Qt::ISODate);
    const QString time = now.toString("hh-mm");
    // Both end up in folder and file names.
    const QString court = FromStd(SanitizePathComponent(ToStd(m_ui->label_idSouduValue->text())));
    // Both are sanitised, and an empty room name adds no part.
    const QString room = m_roomName.isEmpty() ? QString() : FromStd(SanitizePathComponent(ToStd(m_roomName)));

    QStringList parts;
    // The court is part of the name only while its label is visible, that is after "INS" was
    // typed. idSoudu receives the court in every case.
    if (m_ui->label_idSouduValue->isVisibleTo(this))
        parts << court;
    parts << m_ui->lineEdit_cisloSenatu->text() << m_ui->lineEdit_rejstrik->text()
          << m_ui->lineEdit_beznecisloveci->text() << year;
    if (!room.isEmpty())
        parts << room;
    parts << date << time;
    // Spaces become underscores. "first hearing" gives "first_hearing", so a name reads like
    // "12_C_345_<year>_<room>_<date>_<time>_first_hearing".
    optional.replace(' ', '_');
    if (!optional.isEmpty())
        parts << optional;
    QString name = parts.join('_');
    // Strips underscores left at the end by optional text that ended in a space, e.g. "abc "
    // becomes "abc_" and then "abc".
    while (name.endsWith('_'))
        name.chop(1);

    QString author = FromStd(GetUserNameUtf8());
    // The typed author replaces the login name only when the field is visible and not empty.
    if (m_ui->lineEdit_author->isVisibleTo(this) && !m_ui->lineEdit_author->text().isEmpty())
        author = m_ui->lineEdit_author->text();

    const QString user = m_ui->lineEdit_beeyUserIdentification->text();
    const bool transcription = m_ui->checkBox_beey_enableTranscription->isChecked();
    // The question is asked only when transcription is on and no user is set. Any answer other
    // than Yes returns and leaves the dialog open.
    if (transcription && user.isEmpty() &&
        ShowModalBox(this, QMessageBox::Question, windowTitle(),
                     Tr("Transcription user identification is not set. Do you really want to continue?"),
                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;

    CVTXSessionPropertiesCfg p;
    p.setDefaults();
    p.sessionName = ToStd(name);
    p.idSoudu = ToStd(court);
    p.cisloSenatu = ToStd(m_ui->lineEdit_cisloSenatu->text());
    p.rejstrik = ToStd(m_ui->lineEdit_rejstrik->text());
    p.bezneCisVeci = ToStd(m_ui->lineEdit_beznecisloveci->text());
    p.rok = ToStd(year);
    p.upresneni = ToStd(optional);
    p.author = ToStd(author);
    p.jednaciSin = ToStd(m_roomName);
    p.date = ToStd(date);
    p.time = ToStd(time);
    CVTXSessionMacrosSetupCfg& macros = p.MacrosSetup();
    // Starts from the macros read from the state, so the enabled flags carry over, and then
    // overwrites each value with its check box.
    macros = m_macros;
    macros.etrValue = m_ui->checkBox_multiTrack->isChecked();
    macros.dumValue = m_ui->checkBox_disableMikes->isChecked();
    macros.swtnValue = m_ui->checkBox_activateSW->isChecked();
    macros.swtnModulation = m_ui->checkBox_swmodulated->isChecked();
    p.transcriptionUserName = ToStd(user);
    p.transcriptionEnabled = transcription;
    // Stored before the emit, so a receiver that calls GetSessionProperties already sees the new
    // record.
    m_properties = p;
    emit SessionNameSelectedNew(m_properties);
    QDialog::accept();
}

void CVTXBancoraNewSessionDlg::showEvent(QShowEvent* event)
{
    // The dialog is centred on whichever window is active at that moment, unless the active window
    // is the dialog itself.
    if (QWidget* active = QApplication::activeWindow())
        if (active != this)
            move(active->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

}  // namespace Veltrix
