#pragma once

// Short sounds that mark events in the court room: the witness call, the
// dictation macro and the alerts of the unit, the stream and the backup recorder.

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QMediaPlayer;

namespace Veltrix {

class CVTXAudioSignalsSetupCfg;

class CVTXJinglesPlayer : public QObject {
    Q_OBJECT
public:
    // Plays a sound at a volume of 0..100 (more is limited by the player).
    using PlayFunction = std::function<void(const QUrl& sound, int volume)>;

    CVTXJinglesPlayer();
    ~CVTXJinglesPlayer() override;

    int LoadSounds(const QString& folder);
    QStringList GetSoundNames() const;
    void SetSignalsSetup(const CVTXAudioSignalsSetupCfg& setup);
    // Replaces the media player (tests); an empty function restores it.
    void SetPlayFunction(PlayFunction play) { m_play = std::move(play); }

    // The player's volume for a level in dB.
    static int VolumeForDb(double dB);

public slots:
    void onDictationMacroChange(int state);
    void onVyvolani();
    void onError_KALX();
    void onError_NoSignal();
    void onError_BRProblems();
    void playReqJingle();

private:
    void Request(int request);

    QMediaPlayer* m_player = nullptr;
    int m_pending = 0;
    QMap<QString, QUrl> m_sounds;
    std::unique_ptr<CVTXAudioSignalsSetupCfg> m_setup;
    bool m_dictationOn = false;
    PlayFunction m_play;
};

}  // namespace Veltrix
