#pragma once

// Watches the sessions folder's free space and reports the recording time left.

#include <QObject>
#include <QTimer>

namespace Veltrix {

class CVTXFreeDiskSpaceChecker : public QObject {
    Q_OBJECT
public:
    CVTXFreeDiskSpaceChecker();
    ~CVTXFreeDiskSpaceChecker() override;

    void Start();
    void Stop();

signals:
    void FreeDiskSpaceSecs(long seconds);

public slots:
    void checkDiskSpace();

private:
    QTimer m_timer;
};

}  // namespace Veltrix
