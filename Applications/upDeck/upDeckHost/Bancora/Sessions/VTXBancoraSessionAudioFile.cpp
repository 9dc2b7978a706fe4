// Single audio files and exported sessions played in the player-only program,
// and where their last play position is kept.

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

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

// Address of the query sent to the player module when an audio file opens; the player's answer is
// then judged by UsableTrack on m_trackCfg.
constexpr char kPlayerTrackAddress[] = "<dict><dict><key>Track</key></dict></dict>";

// A description passes when it has session properties, one channel count per listed file and a
// non-empty session name; an empty file list also passes and later gives a channel total of 0.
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

// A track is usable with a non-zero channel count that IsUnset does not flag, plus either a single
// path or one mono file per channel; e.g. channels 2 with two multiMonoFiles passes, with one it
// fails.
bool UsableTrack(const boost::shared_ptr<CVTXAudioTrackCfg>& track)
{
    return track && track->channels != 0 && !IsUnset(track->channels) &&
           (!track->path.empty() || VTXLong(track->multiMonoFiles.size()) == track->channels);
}

}  // namespace

// Kinds by suffix: 0 for the common audio formats, compared case-insensitively, 1 for dss/ds2, 2
// and 3 for session and exported-session files, compared case-sensitively, so "x.ntmmono" is
// refused. kind may be null, and it is left untouched when false is returned.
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

// In mode 0 source is the path of a description file; any other mode parses source as the
// description text. Every immediate return also hands its result to done; kCommandPending means
// done is kept in m_openDone and hears the result when the wait ends.
int CVTXBancoraSessionManager::OpenAudioFile(const std::string& source, int mode, std::function<void(int)> done)
{
    auto fail = [&done](int result) {
        if (done)
            done(result);
        return result;
    };
    // An open already waiting refuses this one with 1 and leaves the error list as it was.
    if (IsWaiting())
        return fail(1);
    m_openErrors.clear();
    m_openErrorCode = 0;
    CVTXExportedSessionDesc description;
    const int loaded = mode == 0 ? description.getDictionary()->LoadFromFile(source)
                                 : description.getDictionary()->LoadFromString(source);
    bool valid = loaded == 0 && IsValidDescription(description);
    // Only file descriptions are checked for bare names, because their entries are joined to the
    // description's folder; text descriptions may carry full paths.
    if (valid && mode == 0)
        for (const auto& entry : description.files)
            valid = valid && IsBareFileName(entry);
    if (!valid) {
        m_openErrors << Tr("Invalid Description File");
        m_openErrorCode = 1;
        return fail(1);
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
            // A missing audio file ends the open with 1 and adds no message to m_openErrors.
            if (!audio.isFile())
                return fail(1);
            paths.push_back(ToStd(QDir::toNativeSeparators(audio.filePath())));
            channels += int(description.filesChannels[i]);
        }
    } else {
        for (std::size_t i = 0; i < description.files.size(); ++i) {
            paths.push_back(description.files[i]);
            channels += int(description.filesChannels[i]);
        }
        // With several files in a text description, m_lastPositionFile and m_sourceFolder are not
        // set here.
        if (paths.size() == 1) {
            const QFileInfo audio(FromStd(paths.front()));
            m_lastPositionFile = LastPositionFileOf(ToStd(audio.filePath()));
            m_sourceFolder = ToStd(audio.absolutePath());
        }
    }
    // The player gets the resolved native paths, and the channel count is the sum of
    // filesChannels, e.g. files of 2 and 1 channels give 3.
    description.files = paths;
    m_channelCount = channels;
    m_openingName = description.SessionProperties().sessionName;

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
    // The player's report usually comes with the send; else it is awaited
    // as a state of the manager, and `done` hears the result then.
    if (!UsableTrack(m_trackCfg))
        m_host->ProcessQueues();
    // m_closeWithoutWaiting finishes at once even without a usable track, so the failure branch of
    // FinishOpenAudioFile runs.
    if (UsableTrack(m_trackCfg) || m_closeWithoutWaiting)
        return fail(FinishOpenAudioFile(player));
    m_openDone = std::move(done);
    // The callback moves done out and nulls m_openDone before calling it, so an open started from
    // inside done can store its own callback.
    BeginWait(kWaitPlayerTrack, m_trackWaitMs, [this] { return UsableTrack(m_trackCfg); }, [this, player] {
        const int result = FinishOpenAudioFile(player);
        if (auto told = std::move(m_openDone)) {
            m_openDone = nullptr;
            told(result);
        }
    });
    return kCommandPending;
}

// Without a usable track this resets the current program to defaults, clears the session state and
// returns 1. Otherwise it stops the session plug-ins, turns off export routing, sets up the mixer
// and gain indicators, marks the session open and restarts the driver.
int CVTXBancoraSessionManager::FinishOpenAudioFile(const std::string& player)
{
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
    // The first 8 of the 28 mixer parameters get 0.0 mapped onto a -60 to 18 range; the other 20
    // get 0.
    for (VTXLong i = 0; i < 28; ++i)
        m_host->SendParameterChange(
            sParameterChange(mixer, kGUIConnection, m_sender, i, i < 8 ? ValueToNormalized(0.0, 5, -60.0, 18.0) : 0.0));
    SendGainIndicatorsCfg(m_host, m_sender, mixer, false, m_channelCount);
    m_sessionName = FromStd(m_openingName);
    m_sessionOpen = true;
    SendDriverEvent(EventID::DriverStart);

    // A saved position is restored only when caches are not kept in the working folder and the ini
    // holds both keys; -1.0 stands for a missing key.
    if (!m_cacheInWorkingFolder && !m_lastPositionFile.empty()) {
        QSettings ini(FromStd(m_lastPositionFile), QSettings::IniFormat);
        const double position = ini.value("position", -1.0).toDouble();
        const double duration = ini.value("duration", -1.0).toDouble();
        if (position != -1.0 && duration != -1.0) {
            // 2^53 - 1, the largest integer a double holds exactly, serves as the range for both
            // duration and position.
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
    // Only the first listed audio file is returned, even when the description names more.
    for (const char* suffix : {".xml", ".html"}) {
        const QString beside = file.absolutePath() + "/" + file.completeBaseName() + suffix;
        if (QFileInfo(beside).isFile())
            list.push_back(ToStd(QDir::toNativeSeparators(beside)));
    }
    return list;
}

}  // namespace Veltrix
