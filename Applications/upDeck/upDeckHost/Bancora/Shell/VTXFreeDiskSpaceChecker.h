#pragma once

// Watches the sessions folder's free space and reports the recording time left.

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

namespace Veltrix {

class CVTXBancoraStateCfg;

struct sDiskState {
    int lastSeconds = -1;  // -1 until the drive has been measured
    int targetSpaceSecs = 0;
    int warningThresholdSecs = 0;
    bool warningEnabled = false;
    unsigned char reserved[3] = {0, 0, 0};
    int bytesPerSecond = 0;
};

class CVTXFreeDiskSpaceChecker : public QObject {
    Q_OBJECT
public:
    // Free bytes of the file system that holds a folder; -1 when unknown.
    using FreeSpaceProbe = std::function<std::int64_t(const QString& folder)>;

    CVTXFreeDiskSpaceChecker();
    ~CVTXFreeDiskSpaceChecker() override;

    void Start();
    void Stop();

    void SetChannelCounts(int firstSetup, int secondSetup);
    // Channels of the open session; 0 when none is open.
    void SetSessionChannelCount(int channels);
    void SetSampleRate(double rate);
    void SetWatchedFolder(const std::string& folder);
    void SetSettings(const boost::shared_ptr<CVTXBancoraStateCfg>& settings);
    sDiskState GetDiskState() const;
    void SetFreeSpaceProbe(FreeSpaceProbe probe) { m_probe = std::move(probe); }

    // The folder whose file system is measured: the expanded folder or its nearest existing parent.
    static QString MeasuredFolder(const std::string& folder);

signals:
    void FreeDiskSpaceSecs(long seconds);

public slots:
    void checkDiskSpace();

private:
    void UpdateRates();

    std::unique_ptr<CVTXBancoraStateCfg> m_settings;
    double m_sampleRate = 48000.0;
    int m_recordingBytesPerSecond = 0;
    int m_extraBytesPerSecond = 0;
    std::string m_folder;
    QTimer m_timer;
    int m_channelCounts[2] = {4, 6};
    int m_sessionChannels = 0;
    int m_lastSeconds = -1;  // unknown: no measurement has succeeded yet
    FreeSpaceProbe m_probe;
};

}  // namespace Veltrix
