/*
 * Dialog for naming a marker and placing it in time. The caller sets the track lengths, read-only
 * state and current position before exec. accept() checks the typed time against TimeLimit()
 * before emitting MarkerAdded in milliseconds. The two dictation buttons fill the name field from
 * DictateStartedName and DictateStoppedName.
 */
#include "VTXBancoraMarkerEditDlg.h"

#include <QApplication>
#include <QTime>

#include <cstdint>

#include "VTXDictationNames.h"
#include "VTXMessageBox.h"
#include "VTXTimeText.h"
#include "ui_markerEditDlg.h"
#include "VTXDialogFit.h"

namespace Veltrix {

CVTXBancoraMarkerEditDlg::CVTXBancoraMarkerEditDlg(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), ui(new Ui::markerEditDlg)
{
    ui->setupUi(this);
    connect(ui->pushButton_start, &QPushButton::clicked, this, &CVTXBancoraMarkerEditDlg::onDictStartClicked);
    connect(ui->pushButton_end, &QPushButton::clicked, this, &CVTXBancoraMarkerEditDlg::onDictEndClicked);
    FitToContents(this, true);
}

CVTXBancoraMarkerEditDlg::~CVTXBancoraMarkerEditDlg()
{
    delete ui;
}

// An exported session being edited has its track loaded in the player, whose
// length then counts instead of the recorder's.
double CVTXBancoraMarkerEditDlg::TimeLimit() const
{
    return m_readOnly && m_editingAllowed ? m_playTrackDuration : m_trackDuration;
}

void CVTXBancoraMarkerEditDlg::accept()
{
    const QString name = ui->lineEditMarkerName->text();
    const QTime t = ui->timeEditPosition->time();
    // Milliseconds from the time field, compared in seconds with the limit: 0:02:05.500 gives
    // 125500 ms, or 125.5 s, refused against a 120 s track, while exactly 120 s passes.
    const double time = t.hour() * 3600000.0 + t.minute() * 60000.0 + t.second() * 1000.0 + t.msec();
    if (time / 1000.0 > TimeLimit()) {
        ShowModalBox(QApplication::activeWindow(), QMessageBox::Information, windowTitle(),
                     tr("Time you have entered exceeds the track length, please enter a correct time."));
        // Returns without closing, so the clerk can correct the time.
        return;
    }
    // Emitted before the base accept, while the dialog is still open.
    emit MarkerAdded(name, time);
    QDialog::accept();
}

void CVTXBancoraMarkerEditDlg::ClearMarkerName()
{
    ui->lineEditMarkerName->clear();
}

void CVTXBancoraMarkerEditDlg::SetTrackDuration(double seconds)
{
    m_trackDuration = seconds;
}

void CVTXBancoraMarkerEditDlg::SetCurrentTrackPosition(double seconds)
{
    // The stored position stays as given, even past a day.
    m_currentPosition = seconds;
    std::int32_t h = 0, m = 0, s = 0, ms = 0;
    SplitSeconds(seconds, h, m, s, ms);
    // A time field holds less than a day. Beyond that it shows 0:00:00, which
    // inserts at the current position, where the clerk is anyway.
    const QTime time(h, m, s, ms);
    ui->timeEditPosition->setTime(time.isValid() ? time : QTime(0, 0));
}

void CVTXBancoraMarkerEditDlg::SetExistingMarkerNames(const QStringList& names)
{
    m_existingNames = names;
}

void CVTXBancoraMarkerEditDlg::SetPlayTrackDuration(double seconds)
{
    m_playTrackDuration = seconds;
}

void CVTXBancoraMarkerEditDlg::SetReadOnlyAndAllowedEditing(bool readOnly, bool allowed)
{
    m_readOnly = readOnly;
    m_editingAllowed = allowed;
}

void CVTXBancoraMarkerEditDlg::onDictStartClicked(bool)
{
    ui->lineEditMarkerName->setText(DictateStartedName());
}

void CVTXBancoraMarkerEditDlg::onDictEndClicked(bool)
{
    ui->lineEditMarkerName->setText(DictateStoppedName());
}

void CVTXBancoraMarkerEditDlg::showEvent(QShowEvent* event)
{
    // Centres on the active window before the base show, and puts focus in the name field so
    // typing goes straight there.
    if (QWidget* active = QApplication::activeWindow())
        move(active->geometry().center() - rect().center());
    ui->lineEditMarkerName->setFocus();
    QDialog::showEvent(event);
}

}  // namespace Veltrix
