/*
 * A modal count-down ticks 20 times a second. The progress bar counts ticks up to seconds × 20,
 * and every 20th tick takes one second off the label. The dialog closes when the seconds reach
 * zero; with 3 seconds the maximum is 60 and it closes after about 3 s.
 */
#include "VTXDelayedStartDlg.h"

#include <QIcon>

#include "ui_delayedStartDlg.h"

namespace {
// Steps of the progress bar per second.
constexpr int kStepsPerSecond = 20;
}  // namespace

CVTXDelayedStartDlg::CVTXDelayedStartDlg(QWidget* parent, Qt::WindowFlags flags, int seconds,
                                         const QString& iconFile, const QString& title)
    : QDialog(parent, flags), m_ui(new Ui::delayedStartDlg), m_seconds(seconds)
{
    m_ui->setupUi(this);
    setWindowTitle(title);
    setWindowIcon(QIcon(iconFile));
    ShowSecondsLeft();
    // 1000 / 20 = 50 ms per tick.
    m_timer.setInterval(1000 / kStepsPerSecond);
    connect(&m_timer, &QTimer::timeout, this, &CVTXDelayedStartDlg::onTimeOut);
    m_ui->progressBar->setValue(0);
    m_ui->progressBar->setMaximum(seconds * kStepsPerSecond);
    m_timer.start();
}

CVTXDelayedStartDlg::~CVTXDelayedStartDlg() = default;

void CVTXDelayedStartDlg::ShowSecondsLeft()
{
    m_ui->labelTitle->setText(
        tr("Delayed start enabled. Application will start in %n seconds.", nullptr, m_seconds));
}

void CVTXDelayedStartDlg::onTimeOut()
{
    const int value = m_ui->progressBar->value() + 1;
    m_ui->progressBar->setValue(value);
    // The count drops once per 20 ticks, that is once per second of bar progress.
    if (value % kStepsPerSecond == 0)
        --m_seconds;
    ShowSecondsLeft();
    // A start value of 0 or less closes the dialog on the first tick.
    if (m_seconds <= 0) {
        m_timer.stop();
        close();
    }
}
