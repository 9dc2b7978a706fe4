/*
 * Builds the About dialog from its designer form, without the context-help button. The version
 * label shows the program file's modification date, and a maker line carries a web link. Two
 * licence labels open HTML licence files from the application directory when their links are
 * clicked. The dialog is then sized to fit its contents.
 */
#include "VTXBancoraAboutDlg.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>

#include "VTXLauncher.h"
#include "ui_aboutDlg.h"
#include "VTXDialogFit.h"

namespace Veltrix {

CVTXBancoraAboutDlg::CVTXBancoraAboutDlg(QWidget* parent, const QString& programPath, Qt::WindowFlags flags)
    : QDialog(parent, flags), m_ui(new Ui::aboutDlg)
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_ui->labelProgramVersion->setText(VersionLine(programPath));
    m_ui->label->setText(QCoreApplication::translate("aboutDlg", "Made by Veltrona") +
                         QStringLiteral(" &ndash; <a href=\"https://www.veltrona.example/\">www.veltrona.example</a>"));
    connect(m_ui->label_lgpl2, &QLabel::linkActivated, this, &CVTXBancoraAboutDlg::OnlinkActivatedLGPL2);
    connect(m_ui->label_lgpl3, &QLabel::linkActivated, this, &CVTXBancoraAboutDlg::OnlinkActivatedLGPL3);
    FitToContents(this, true);
}

CVTXBancoraAboutDlg::~CVTXBancoraAboutDlg() = default;

QString CVTXBancoraAboutDlg::VersionLine(const QString& programPath)
{
    const QFileInfo program(programPath);
    // A missing file gives an invalid date, so the line ends in the four blanks with no date.
    const QDate built = program.exists() ? program.lastModified().date() : QDate();
    return QStringLiteral("Notavi KALX") + QCoreApplication::translate("aboutDlg", ", Version: ") +
           QStringLiteral("4.0.0") + QStringLiteral("    ") +
           (built.isValid() ? built.toString(QLocale::system().dateFormat(QLocale::LongFormat)) : QString());
}

void CVTXBancoraAboutDlg::OnlinkActivatedLGPL2(QString)
{
    // The clicked link text is ignored; the file path is fixed relative to the executable's
    // directory.
    OpenUrl(QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/LGPL v 2.1.html"));
}

void CVTXBancoraAboutDlg::OnlinkActivatedLGPL3(QString)
{
    OpenUrl(QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/LGPL v 3.html"));
}

}  // namespace Veltrix
