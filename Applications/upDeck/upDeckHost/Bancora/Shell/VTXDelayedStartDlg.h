#pragma once

// A count-down before the program starts: the clerk may wait or start at once.
// Ends by closing when the count-down reaches zero, or rejected by the button.

#include <QDialog>
#include <QString>
#include <QTimer>

#include <memory>

namespace Ui {
class delayedStartDlg;
}

class CVTXDelayedStartDlg : public QDialog {
    Q_OBJECT
public:
    CVTXDelayedStartDlg(QWidget* parent, Qt::WindowFlags flags, int seconds, const QString& iconFile,
                        const QString& title);
    ~CVTXDelayedStartDlg() override;

    Ui::delayedStartDlg* Form() const { return m_ui.get(); }
    int SecondsLeft() const { return m_seconds; }

public slots:
    void onTimeOut();

private:
    void ShowSecondsLeft();

    std::unique_ptr<Ui::delayedStartDlg> m_ui;
    int m_seconds;
    QTimer m_timer;
};
