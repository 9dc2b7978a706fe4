// The main window built against the fake engine, offscreen.

#include <gtest/gtest.h>

#include "GuiFixtures.h"
#include "VTXBancoraMainWnd.h"
#include "ui_bancoraMainWnd.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

TEST(MainWindow, IsBuiltWithItsTitleAndFixedHeight)
{
    CSettingsSandbox settings;
    CGuiSide gui;
    CVTXBancoraMainWnd window(nullptr, Qt::WindowFlags(), gui.Controller(), kWholeConfigAddress, kGUIConnection,
                              QStringLiteral("/opt/kalx/NotaviKALX"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Notavi KALX"));
    EXPECT_EQ(window.height(), kMainWindowHeight);
}
