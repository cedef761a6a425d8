// The overlay's picture as painted, under a GUI application: the background,
// a frame in its colour on its rectangle, white label boxes, the window's
// stretched copy, and the refusal of a bitmap without a size.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "editors/OverlayWindow.h"

using namespace KestrelHost;

namespace {

class GuiApplication : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[8] = "overlay";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};
const auto* const g_gui = ::testing::AddGlobalTestEnvironment(new GuiApplication);

constexpr Kestrel::Word kWindow = 0x1234;
constexpr uint32_t kBackground = 0x00203040; // red 0x40, green 0x30, blue 0x20

QColor consoleColour(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

} // namespace

// "Sextant2610 Dual", offsets 5 across and 7 down: control 1 frames at
// (101, 47) size 64 x 48, its label box at (101, 31) size 17 x 15.
TEST(OverlayPicture, FramesAndLabelsLieWhereTheLayoutPutsThem)
{
    CKestrelLayeredWindowImpl o;
    ASSERT_EQ(o.setUp("Sextant2610 Dual", 0, kWindow, kBackground, 320, 200, 640, 400, 7, 5, 0, 0), 0);
    ASSERT_EQ(o.selectSlot(0, 0, 0, CKestrelLayeredWindowImpl::kDrawAll), 0);
    EXPECT_FALSE(o.isDirty());
    const QImage& b = o.bitmap();
    ASSERT_EQ(b.size(), QSize(640, 400));
    EXPECT_EQ(b.pixelColor(0, 0), consoleColour(kBackground));
    EXPECT_EQ(b.pixelColor(101, 47 + 24), consoleColour(CKestrelLayeredWindowImpl::kSelectedFrame));
    EXPECT_EQ(b.pixelColor(101 + 32, 47 + 24), consoleColour(kBackground)); // inside the frame
    EXPECT_EQ(b.pixelColor(101, 31 + 7), QColor(Qt::black));               // the box's edge
    EXPECT_EQ(b.pixelColor(102, 32), QColor(Qt::white));
    // The window shows the bitmap stretched to its own size.
    EXPECT_EQ(o.window().size(), QSize(320, 200));
    EXPECT_EQ(o.window().pixelColor(319, 199), consoleColour(kBackground));

    // Draw flags 0: only the background.
    ASSERT_EQ(o.setDrawFlags(0), 0);
    QImage plain(640, 400, QImage::Format_RGB32);
    plain.fill(consoleColour(kBackground));
    EXPECT_EQ(o.bitmap(), plain);
}

TEST(OverlayPicture, ABitmapWithoutASizeIsRefusedAndTheChangeStaysDue)
{
    CKestrelLayeredWindowImpl o;
    ASSERT_EQ(o.setUp("ACR7QS", 0, kWindow, kBackground, 320, 200, 0, 400, 0, 0, 0, 0), 0);
    EXPECT_EQ(o.setDrawFlags(0), int32_t((((0x80000001u << 4) | 0x80000001u) << 4) | 0x80000003u));
    EXPECT_EQ(o.redraw(), int32_t((0x80000001u << 4) | 0x80000001u));
    EXPECT_TRUE(o.isDirty());
    // A new set-up makes the bitmap again, in its sizes.
    ASSERT_EQ(o.setUp("ACR7QS", 0, kWindow, kBackground, 320, 200, 64, 40, 0, 0, 0, 0), 0);
    EXPECT_EQ(o.redraw(), 0);
    EXPECT_EQ(o.bitmap().size(), QSize(64, 40));
}
