#pragma once

// Short sounds that mark events in the court room: the witness call, the
// dictation macro and the alerts of the unit, the stream and the backup recorder.

#include <QObject>
#include <QString>
#include <QStringList>

namespace Veltrix {

class CVTXJinglesPlayer : public QObject {
    Q_OBJECT
public:
    CVTXJinglesPlayer();
    ~CVTXJinglesPlayer() override;

    int LoadSounds(const QString& folder);
    QStringList GetSoundNames() const;

public slots:
    void onDictationMacroChange(int state);
    void onVyvolani();
    void onError_KALX();
    void onError_NoSignal();
    void onError_BRProblems();
    void playReqJingle();
};

}  // namespace Veltrix
