// Windows kept whole on their screen: moved inside its available area when
// they show or grow past its edge, never shrunk, and left alone when they fit.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QScreen>

#include "VTXScreenKeeper.h"

using namespace Veltrix;

namespace {

TEST(ScreenKeeper, ShiftBringsTheFrameInsideTheAreaItsLeftAndTopEdgesFirst)
{
    struct Case {
        const char* what;
        QRect frame;
        QRect area;
        QPoint shift;
    };
    const QRect screen(0, 0, 1366, 768);
    for (const Case& c : {
             Case{"inside", QRect(10, 10, 300, 200), screen, QPoint(0, 0)},
             Case{"filling it", screen, screen, QPoint(0, 0)},
             Case{"past the right and the bottom", QRect(433, 74, 964, 706), screen, QPoint(-31, -12)},
             Case{"past the left and the top", QRect(-20, -5, 300, 200), screen, QPoint(20, 5)},
             Case{"larger than the area", QRect(100, 100, 1400, 800), screen, QPoint(-100, -100)},
             Case{"under a panel on top", QRect(0, 0, 300, 200), QRect(0, 30, 1366, 738), QPoint(0, 30)},
             Case{"on a second screen, past its right", QRect(2600, 100, 400, 300), QRect(1366, 0, 1600, 900),
                  QPoint(-34, 0)},
         })
        EXPECT_EQ(CVTXScreenKeeper::Shift(c.frame, c.area), c.shift) << c.what;
}

// A dialog placed by the program (its stored point, its parent's centre),
// watched as the application watches every window.
class KeptDialog : public testing::Test {
protected:
    void SetUp() override
    {
        dialog.installEventFilter(&keeper);
        ASSERT_NE(dialog.screen(), nullptr);
        area = dialog.screen()->availableGeometry();
        dialog.resize(300, 200);
    }
    void TearDown() override { dialog.hide(); }

    CVTXScreenKeeper keeper;
    QDialog dialog;
    QRect area;
};

TEST_F(KeptDialog, ShowsInsideWhenPlacedPastTheEdgeAndWhereItWasWhenItFits)
{
    dialog.move(area.right() - 100, area.bottom() - 50);
    dialog.show();
    // Its frame is known once it shows.
    QCoreApplication::processEvents();
    EXPECT_TRUE(area.contains(dialog.frameGeometry()))
        << dialog.frameGeometry().x() << "," << dialog.frameGeometry().y();
    EXPECT_EQ(dialog.size(), QSize(300, 200));
    dialog.hide();

    const QPoint fits = area.topLeft() + QPoint(40, 30);
    dialog.move(fits);
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.pos(), fits);
}

TEST_F(KeptDialog, GrownPastTheEdgeIsMovedBackWholeNotShrunk)
{
    const QPoint at = area.topLeft() + QPoint(area.width() - 320, area.height() - 220);
    dialog.move(at);
    dialog.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(dialog.pos(), at);
    // An advanced view: the dialog grows to the right and down.
    dialog.setMinimumSize(300 + 200, 200 + 150);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.size(), QSize(500, 350));
    EXPECT_TRUE(area.contains(dialog.frameGeometry()))
        << dialog.frameGeometry().x() << "," << dialog.frameGeometry().y();
    // Moved no further than it had to.
    EXPECT_EQ(dialog.frameGeometry().bottomRight(), area.bottomRight());

    // A window that grows within the screen stays where it is.
    dialog.move(area.topLeft());
    QCoreApplication::processEvents();
    dialog.resize(520, 360);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.pos(), area.topLeft());
}

}  // namespace
