// Single audio files and exported sessions played in the player-only program,
// and where their last play position is kept.

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSettings>
#include <QThread>

#include <limits>

#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraSessionText.h"
#include "VTXConfigAddress.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXEventTypes.h"
#include "VTXMessage.h"
#include "VTXPluginParameter.h"
#include "VTXProgramCfg.h"

namespace Veltrix {

namespace {

using sessiontext::FromStd;
using sessiontext::ToStd;
using sessiontext::Tr;

constexpr char kPlayerTrackAddress[] = "<dict><dict><key>Track</key></dict></dict>";

bool IsValidDescription(const CVTXExportedSessionDesc& description)
{
    return description.sessionProperties && description.files.size() == description.filesChannels.size() &&
           !description.SessionProperties().sessionName.empty();
}

// An entry of a description read from a file names a file beside it, never
// a path elsewhere.
bool IsBareFileName(const std::string& entry)
{
    return !entry.empty() && entry != "." && entry != ".." && entry.find('/') == std::string::npos &&
           entry.find('\\') == std::string::npos;
}

bool UsableTrack(const boost::shared_ptr<CVTXAudioTrackCfg>& track)
{
    return track && track->channels != 0 && !IsUnset(track->channels) &&
           (!track->path.empty() || VTXLong(track->multiMonoFiles.size()) == track->channels);
}

}  // namespace

bool ClassifyOpenableFile(const std::string& path, int* kind)
{
    const QFileInfo file(FromStd(path));
    if (!file.isFile())
        return false;
    const QString suffix = file.suffix();
    const QString lower = suffix.toLower();
    const QString dotted = "." + suffix;
    int found = -1;
    if (QStringList{"mp3", "wav", "w64", "aiff", "flac", "ogg"}.contains(lower))
        found = 0;
    else if (lower == "dss" || lower == "ds2")
        found = 1;
    else if (dotted == ".ntJednani")
        found = 2;
    else if (dotted == ".ntMMono" || dotted == ".ntSingleFile")
        found = 3;
    if (found < 0)
        return false;
    if (kind)
        *kind = found;
    return true;
}

int CVTXBancoraSessionManager::OpenAudioFile(const std::string& source, int mode)
{
    m_openErrors.clear();
    m_openErrorCode = 0;
    CVTXExportedSessionDesc description;
    const int loaded = mode == 0 ? description.getDictionary()->LoadFromFile(source)
                                 : description.getDictionary()->LoadFromString(source);
    bool valid = loaded == 0 && IsValidDescription(description);
    if (valid && mode == 0)
        for (const auto& entry : description.files)
            valid = valid && IsBareFileName(entry);
    if (!valid) {
        m_openErrors << Tr("Invalid Description File");
        m_openErrorCode = 1;
        return 1;
    }

    std::vector<std::string> paths;
    int channels = 0;
    if (mode == 0) {
        const QFileInfo file(FromStd(source));
        const QString folder = file.absolutePath();
        m_lastPositionFile = LastPositionFileOf(ToStd(file.filePath()));
        m_sourceFolder = ToStd(folder);
        for (std::size_t i = 0; i < description.files.size(); ++i) {
            const QFileInfo audio(folder + "/" + FromStd(description.files[i]));
            if (!audio.isFile())
                return 1;
            paths.push_back(ToStd(QDir::toNativeSeparators(audio.filePath())));
            channels += int(description.filesChannels[i]);
        }
    } else {
        for (std::size_t i = 0; i < description.files.size(); ++i) {
            paths.push_back(description.files[i]);
            channels += int(description.filesChannels[i]);
        }
        if (paths.size() == 1) {
            const QFileInfo audio(FromStd(paths.front()));
            m_lastPositionFile = LastPositionFileOf(ToStd(audio.filePath()));
            m_sourceFolder = ToStd(audio.absolutePath());
        }
    }
    description.files = paths;
    m_channelCount = channels;

    SendDriverEvent(EventID::DriverStop);
    m_audioFile = true;
    // Only the player's answer to this opening decides, never a track that
    // an earlier program reported.
    m_trackCfg.reset();
    m_host->SendMessage(IVTXMessagePtr(new CVTXConfigMessage(kGUIConnection, m_sender, kCurrentProgramAddress, "",
                                                             CmdUpdate, BuildPlayerProgram(description))),
                        std::vector<std::string>());
    const std::string player = MakeEffectModuleAddress(1, 0);
    SendToPlugIn(m_host, m_sender, player, kPlayerTrackAddress, CVTXSerializablePtr(), CmdQuery);
    QElapsedTimer waited;
    waited.start();
    m_waiting = true;
    while (!UsableTrack(m_trackCfg) && waited.elapsed() < m_trackWaitMs) {
        m_host->ProcessQueues();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!UsableTrack(m_trackCfg))
            QThread::msleep(5);
    }
    m_waiting = false;
    if (!UsableTrack(m_trackCfg)) {
        boost::shared_ptr<CVTXProgramCfg> empty(new CVTXProgramCfg());
        empty->setDefaults();
        m_host->SendMessage(IVTXMessagePtr(new CVTXConfigMessage(kGUIConnection, m_sender, kCurrentProgramAddress, "",
                                                                 CmdSet, empty)),
                            std::vector<std::string>());
        m_openErrors << Tr("Invalid or unsupported audio file");
        m_sessionOpen = false;
        m_audioFile = false;
        m_sessionName.clear();
        // Nothing else may be heard until the driver runs again.
        RestartDriverAndFail();
        return 1;
    }

    StopSessionPlugIns(m_host, m_sender);
    SetExportRouting(m_host, m_sender, false);
    const std::string mixer = MakeEffectModuleAddress(1, 2);
    for (VTXLong i = 0; i < 28; ++i)
        m_host->SendParameterChange(
            sParameterChange(mixer, kGUIConnection, m_sender, i, i < 8 ? ValueToNormalized(0.0, 5, -60.0, 18.0) : 0.0));
    SendGainIndicatorsCfg(m_host, m_sender, mixer, false, m_channelCount);
    m_sessionName = FromStd(description.SessionProperties().sessionName);
    m_sessionOpen = true;
    SendDriverEvent(EventID::DriverStart);

    if (!m_cacheInWorkingFolder && !m_lastPositionFile.empty()) {
        QSettings ini(FromStd(m_lastPositionFile), QSettings::IniFormat);
        const double position = ini.value("position", -1.0).toDouble();
        const double duration = ini.value("duration", -1.0).toDouble();
        if (position != -1.0 && duration != -1.0) {
            const double top = 9007199254740991.0;
            m_host->SendParameterChange(
                sParameterChange(player, kGUIConnection, m_sender, 1, ValueToNormalized(duration, 0, 0.0, top)));
            m_host->SendParameterChange(
                sParameterChange(player, kGUIConnection, m_sender, 2, ValueToNormalized(position, 0, 0.0, top)));
        }
    }
    return 0;
}

std::vector<std::string> CVTXBancoraSessionManager::ListExportFiles(const std::string& path) const
{
    QFileInfo file(FromStd(path));
    if (file.isFile() && file.suffix().compare("ntMMono", Qt::CaseInsensitive) == 0)
        file = QFileInfo(file.absolutePath() + "/" + file.completeBaseName() + ".ntSingleFile");
    if (!file.isFile())
        return {};
    CVTXExportedSessionDesc description;
    const std::string native = ToStd(QDir::toNativeSeparators(file.absoluteFilePath()));
    if (description.getDictionary()->LoadFromFile(native) != 0 || description.files.empty() ||
        !IsBareFileName(description.files.front()))
        return {};
    const QString folder = QDir::toNativeSeparators(file.absolutePath());
    const QString audio = folder + QDir::separator() + FromStd(description.files.front());
    if (!QFileInfo(audio).isFile())
        return {};
    std::vector<std::string> list{ToStd(audio), native};
    for (const char* suffix : {".xml", ".html"}) {
        const QString beside = file.absolutePath() + "/" + file.completeBaseName() + suffix;
        if (QFileInfo(beside).isFile())
            list.push_back(ToStd(QDir::toNativeSeparators(beside)));
    }
    return list;
}

}  // namespace Veltrix
