#include "VTXFreeDiskSpaceChecker.h"

namespace Veltrix {

CVTXFreeDiskSpaceChecker::CVTXFreeDiskSpaceChecker() = default;
CVTXFreeDiskSpaceChecker::~CVTXFreeDiskSpaceChecker() = default;

void CVTXFreeDiskSpaceChecker::Start() {}
void CVTXFreeDiskSpaceChecker::Stop() { m_timer.stop(); }
void CVTXFreeDiskSpaceChecker::checkDiskSpace() {}

}  // namespace Veltrix
