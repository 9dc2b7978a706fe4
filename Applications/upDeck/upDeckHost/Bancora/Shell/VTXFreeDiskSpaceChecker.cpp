/*
 * Estimates how many seconds of recording the sessions folder's file system can still take.
 * Channel counts, sample rate and a private copy of the settings feed UpdateRates, which keeps two
 * byte rates. A 10 s timer, started by Start, calls checkDiskSpace. It measures free space through
 * an injected probe or QStorageInfo and divides it by the summed rate. FreeDiskSpaceSecs is
 * emitted only when the result changes.
 */
#include "VTXFreeDiskSpaceChecker.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

#include "Engine/VTXEngineSettings.h"
#include "VTXBancoraStateCfg.h"

namespace Veltrix {

namespace {

int Mp3BytesPerSecond(int qualityIndex)
{
    static const int rates[] = {8000, 12000, 16000, 20000, 24000, 32000};
    // Index out of 0..5 falls back to 16000 bytes per second.
    return qualityIndex >= 0 && qualityIndex < 6 ? rates[qualityIndex] : 16000;
}

}  // namespace

// A defaulted settings copy lets the rates work before SetSettings is first called.
CVTXFreeDiskSpaceChecker::CVTXFreeDiskSpaceChecker() : m_settings(new CVTXBancoraStateCfg)
{
    m_settings->setDefaults();
    m_timer.setInterval(10000);
    connect(&m_timer, &QTimer::timeout, this, &CVTXFreeDiskSpaceChecker::checkDiskSpace);
}

CVTXFreeDiskSpaceChecker::~CVTXFreeDiskSpaceChecker() = default;

void CVTXFreeDiskSpaceChecker::Start()
{
    // The first measurement runs from the event loop after 10 ms, instead of after the timer's
    // first 10 s.
    QTimer::singleShot(10, this, &CVTXFreeDiskSpaceChecker::checkDiskSpace);
    m_timer.start();
}

void CVTXFreeDiskSpaceChecker::Stop() { m_timer.stop(); }

void CVTXFreeDiskSpaceChecker::SetChannelCounts(int firstSetup, int secondSetup)
{
    m_channelCounts[0] = firstSetup;
    m_channelCounts[1] = secondSetup;
    UpdateRates();
}

void CVTXFreeDiskSpaceChecker::SetSessionChannelCount(int channels)
{
    m_sessionChannels = channels;
    UpdateRates();
}

void CVTXFreeDiskSpaceChecker::SetSampleRate(double rate)
{
    m_sampleRate = rate;
    UpdateRates();
}

void CVTXFreeDiskSpaceChecker::SetWatchedFolder(const std::string& folder) { m_folder = folder; }

void CVTXFreeDiskSpaceChecker::SetSettings(const boost::shared_ptr<CVTXBancoraStateCfg>& settings)
{
    // A null pointer keeps the current copy. Otherwise values are copied, so later edits to the
    // caller's record count only after another call.
    if (settings)
        *m_settings = *settings;
    UpdateRates();
}

void CVTXFreeDiskSpaceChecker::UpdateRates()
{
    // Counting fewer channels than are recorded would promise time the disk does not have:
    // the open session's count, else the larger setup.
    const int channels =
        m_sessionChannels > 0 ? m_sessionChannels : std::max(m_channelCounts[0], m_channelCounts[1]);
    // Two bytes per sample per channel. Example: 6 channels at 48000 Hz give 576000 bytes per
    // second.
    m_recordingBytesPerSecond = channels * static_cast<int>(m_sampleRate * 2);
    const int mp3 = Mp3BytesPerSecond(m_settings->exportQualityIndexMP3);
    // With the submix, one MP3 per channel plus one more is counted; otherwise a single MP3.
    // Example: 6 channels at index 2 give 7 × 16000 = 112000.
    m_extraBytesPerSecond = bool(m_settings->export4TSubmix) ? (channels + 1) * mp3 : mp3;
}

sDiskState CVTXFreeDiskSpaceChecker::GetDiskState() const
{
    sDiskState state;
    state.lastSeconds = m_lastSeconds;
    state.targetSpaceSecs = m_settings->diskSpaceTargetSpaceSecs;
    state.warningThresholdSecs = m_settings->diskSpaceWarningThresholdSecs;
    state.warningEnabled = bool(m_settings->diskSpaceWarningEnable);
    state.bytesPerSecond = m_recordingBytesPerSecond + m_extraBytesPerSecond;
    return state;
}

QString CVTXFreeDiskSpaceChecker::MeasuredFolder(const std::string& folder)
{
    // The stored folder may contain a user-profile placeholder and native separators; both are
    // resolved before cleaning.
    QString path = QDir::cleanPath(QDir::fromNativeSeparators(QString::fromStdString(ExpandUserProfilesFolder(folder))));
    if (path.isEmpty())
        return QString();
    // The sessions folder may not exist yet; its file system is that of the nearest existing parent.
    QFileInfo info(QDir(path).absolutePath());
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        // The root is its own parent, so reaching it without finding an existing folder gives an
        // empty result.
        if (parent == info.absoluteFilePath())
            return QString();
        info = QFileInfo(parent);
    }
    return info.absoluteFilePath();
}

void CVTXFreeDiskSpaceChecker::checkDiskSpace()
{
    if (m_folder.empty())
        return;
    const QString measured = MeasuredFolder(m_folder);
    if (measured.isEmpty())
        return;
    std::int64_t free = -1;
    // A set probe replaces QStorageInfo entirely.
    if (m_probe) {
        free = m_probe(measured);
    } else {
        const QStorageInfo storage(measured);
        if (storage.isValid() && storage.isReady())
            free = storage.bytesAvailable();
    }
    if (free < 0)
        return;
    const std::int64_t rate = static_cast<std::int64_t>(m_recordingBytesPerSecond) + m_extraBytesPerSecond;
    // The result is capped at INT32_MAX, and a zero rate gives 0 seconds. Example: 10,000,000,000
    // free bytes at 592000 bytes per second gives 16891 s.
    const int seconds = rate > 0 ? static_cast<int>(std::min<std::int64_t>(free / rate, INT32_MAX)) : 0;
    // m_lastSeconds starts at −1, so the first successful measurement is always reported; failed
    // measurements emit nothing.
    if (seconds != m_lastSeconds) {
        m_lastSeconds = seconds;
        emit FreeDiskSpaceSecs(seconds);
    }
}

}  // namespace Veltrix
