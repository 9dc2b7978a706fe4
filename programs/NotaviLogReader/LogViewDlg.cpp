/*
 * Shows one log entry in a dialog. Each text field is copied into a plain-text label, the internal
 * box is ticked from the entry's flag, and the severity label is coloured by the severity bits.
 */
#include "LogViewDlg.h"

#include "LogRecords.h"
#include "ui_LogViewDlg.h"

LogViewDlg::LogViewDlg(const Veltrix::CVTXLogDescription& entry, int severity, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::LogViewDlg>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->label_TimeView->setText(QString::fromStdString(entry.logTime));
    ui->label_NameView->setText(QString::fromStdString(entry.logName));
    ui->label_l1View->setText(QString::fromStdString(entry.level1Text));
    ui->label_l2View->setText(QString::fromStdString(entry.level2Text));
    ui->label_roomView->setText(QString::fromStdString(entry.roomName));
    ui->label_versionView->setText(QString::fromStdString(entry.appVersion));
    // Only a definite "true" checks the box; plain text, as the fields are outside text.
    for (QLabel* l : {ui->label_TimeView, ui->label_NameView, ui->label_l1View, ui->label_l2View,
                      ui->label_roomView, ui->label_versionView})
        l->setTextFormat(Qt::PlainText);
    ui->checkBox_internal->setChecked(bool(entry.internalAppLog == true));

    // Fully transparent, so a normal entry keeps the label's usual look.
    QColor colour(255, 255, 255, 0);
    // Warning is tested before Error, so severity 3, which has both bits, is shown as Warning in
    // orange.
    if (severity & LogWarning) {
        ui->label_level->setText(tr("Warning"));
        colour = QColor(255, 85, 0, 150);
    } else if (severity & LogError) {
        ui->label_level->setText(tr("Error"));
        colour = QColor(255, 0, 0, 150);
    } else {
        ui->label_level->setText(tr("Normal"));
    }
    // Without auto-fill, a label does not paint its palette background.
    ui->label_level->setAutoFillBackground(true);
    QPalette palette = ui->label_level->palette();
    // Setting all three colour groups keeps the colour when the window is inactive or disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, ui->label_level->backgroundRole(), colour);
    ui->label_level->setPalette(palette);
}

LogViewDlg::~LogViewDlg() = default;
