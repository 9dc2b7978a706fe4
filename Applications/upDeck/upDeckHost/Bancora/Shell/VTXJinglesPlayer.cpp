/*
 * Plays short WAV signals for numbered events. LoadSounds indexes a folder's .wav files by base
 * name. The event slots record a request, and a 10 ms timer turns it into playback, taking the
 * sound name and dB volume from the signals setup. The level goes to the m_play callback when it
 * is set, otherwise to the owned QMediaPlayer.
 */
#include "VTXJinglesPlayer.h"

#include <QDir>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>

#include <cmath>

#include "VTXSignalsTranscriptionCfg.h"

namespace Veltrix {

CVTXJinglesPlayer::CVTXJinglesPlayer()
    : m_player(new QMediaPlayer(nullptr, QMediaPlayer::Flags())), m_setup(new CVTXAudioSignalsSetupCfg)
{
    m_setup->setDefaults();
}

CVTXJinglesPlayer::~CVTXJinglesPlayer() { delete m_player; }

int CVTXJinglesPlayer::LoadSounds(const QString& folder)
{
    const QDir dir(folder);
    const QStringList entries =
        dir.entryList(QStringList{QStringLiteral("*.wav")}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                      QDir::Name | QDir::IgnoreCase);
    m_sounds.clear();
    for (const QString& entry : entries) {
        const QString path = dir.filePath(entry);
        const QFileInfo info(path);
        // Directories are listed by the filter above but are skipped here.
        if (!info.isFile())
            continue;
        const QString key = info.baseName();
        // The base name stops at the first dot, so beep.old.wav and beep.wav share the key beep;
        // in name order the first one listed, beep.old.wav, keeps it.
        if (!m_sounds.contains(key))
            m_sounds.insert(key, QUrl::fromLocalFile(path));
    }
    return m_sounds.size();
}

QStringList CVTXJinglesPlayer::GetSoundNames() const { return m_sounds.keys(); }

void CVTXJinglesPlayer::SetSignalsSetup(const CVTXAudioSignalsSetupCfg& setup) { *m_setup = setup; }

int CVTXJinglesPlayer::VolumeForDb(double dB)
{
    // Converts dB to a percentage: 0 dB gives 100, -6 dB gives about 50.1 and truncates to 50, and
    // positive dB gives more than 100.
    return static_cast<int>(std::pow(10.0f, static_cast<float>(dB) * 0.05f) * 100.0f);
}

void CVTXJinglesPlayer::Request(int request)
{
    // Near-simultaneous requests collapse into the last one.
    m_pending = request;
    // Each call starts its own timer, but the first to fire clears m_pending, so the later ones
    // find 0 and return without playing.
    QTimer::singleShot(10, this, &CVTXJinglesPlayer::playReqJingle);
}

void CVTXJinglesPlayer::onDictationMacroChange(int state)
{
    const bool on = state == 1;
    // Repeating the same state plays nothing; any state other than 1 counts as off.
    if (on == m_dictationOn)
        return;
    m_dictationOn = on;
    Request(on ? 1 : 2);
}

void CVTXJinglesPlayer::onVyvolani() { Request(3); }
void CVTXJinglesPlayer::onError_KALX() { Request(4); }
void CVTXJinglesPlayer::onError_NoSignal() { Request(5); }
void CVTXJinglesPlayer::onError_BRProblems() { Request(6); }

void CVTXJinglesPlayer::playReqJingle()
{
    const int request = m_pending;
    m_pending = 0;
    const CVTXAudioSignalsSetupCfg& s = *m_setup;
    std::string name;
    double volume = 0.0;
    switch (request) {
    case 1: name = s.dictOn; volume = s.volumeDictOn; break;
    case 2: name = s.dictOff; volume = s.volumeDictOff; break;
    case 3: name = s.witnessOff; volume = s.volumeWitnessOff; break;
    case 4: name = s.errorKALX; volume = s.volumeErrorKALX; break;
    case 5: name = s.errorNoSignal; volume = s.volumeErrorNoSignal; break;
    case 6: name = s.errorBRProblems; volume = s.volumeErrorBRProblems; break;
    default: return;
    }
    const auto found = m_sounds.constFind(QString::fromUtf8(name.c_str()));
    // A name with no loaded sound stays silent.
    if (found == m_sounds.constEnd())
        return;
    const int level = VolumeForDb(volume);
    if (m_play) {
        m_play(found.value(), level);
        return;
    }
    m_player->setVolume(level);
    m_player->setMedia(found.value());
    m_player->play();
}

}  // namespace Veltrix
