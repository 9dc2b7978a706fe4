#include "VTXBancoraMainWndMini.h"

namespace Veltrix {

CVTXBancoraMainWndMini::CVTXBancoraMainWndMini(QWidget* parent, Qt::WindowFlags flags) : QMainWindow(parent, flags)
{
}

CVTXBancoraMainWndMini::~CVTXBancoraMainWndMini() = default;

void CVTXBancoraMainWndMini::SetMeterValue(int, float) {}

}  // namespace Veltrix
