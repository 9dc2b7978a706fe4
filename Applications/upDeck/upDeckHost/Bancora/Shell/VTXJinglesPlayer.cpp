#include "VTXJinglesPlayer.h"

namespace Veltrix {

CVTXJinglesPlayer::CVTXJinglesPlayer() = default;
CVTXJinglesPlayer::~CVTXJinglesPlayer() = default;

int CVTXJinglesPlayer::LoadSounds(const QString&) { return 0; }
QStringList CVTXJinglesPlayer::GetSoundNames() const { return {}; }
void CVTXJinglesPlayer::onDictationMacroChange(int) {}
void CVTXJinglesPlayer::onVyvolani() {}
void CVTXJinglesPlayer::onError_KALX() {}
void CVTXJinglesPlayer::onError_NoSignal() {}
void CVTXJinglesPlayer::onError_BRProblems() {}
void CVTXJinglesPlayer::playReqJingle() {}

}  // namespace Veltrix
