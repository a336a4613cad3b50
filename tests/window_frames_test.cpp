// What the window manager is asked for when the title goes, and the frame
// kept between runs for window managers that estimate none.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/linux/frame_memory.h"
#include "platform/linux/qt_display.h"
#include "platform/linux/qt_event_host.h"
#include "platform/linux/x11_window_manager.h"
#include "tests/temp_tree.h"

namespace lumbra {
namespace {

using linuxp::Decorations;
using linuxp::FrameMemory;
using linuxp::FrameModel;
using linuxp::MotifDecorations;
using linuxp::ReportedFrame;

TEST(MotifDecorations, TitleOffIsNoDecorationsUnlessTheWindowManagerHasAStateForIt) {
  struct Case {
    Decorations wish;
    bool stateDropsTitle;
    std::uint32_t bits;
  } cases[] = {
      {Decorations::Full, false, 0x7e},
      {Decorations::Full, true, 0x7e},
      // mutter, KWin and xfwm4 keep the title for a border alone.
      {Decorations::BorderOnly, false, 0},
      // openbox drops it through its own state and keeps the border.
      {Decorations::BorderOnly, true, 0x6},
      {Decorations::None, false, 0},
      {Decorations::None, true, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MotifDecorations(c.wish, c.stateDropsTitle), c.bits)
        << "wish " << static_cast<int>(c.wish) << ", state " << c.stateDropsTitle;
}

// The title bar switch takes the caption off the outer height and puts it
// back; the window model then derives the client area from the outer size.
TEST(FrameModel, TitleOffAndOnKeepTheClientAreaOnEveryWindowManager) {
  struct Case {
    const char* windowManager;
    ReportedFrame titled, bordered;
  } cases[] = {
      {"openbox", {1, 1, 22, 5}, {1, 1, 1, 1}},
      {"xfwm4, nothing drawn without a title", {5, 5, 29, 5}, {0, 0, 0, 0}},
      {"xfwm4, before it said", {5, 5, 29, 5}, {5, 5, 5, 5}},
      {"KWin", {0, 0, 29, 0}, {0, 0, 0, 0}},
      {"mutter", {0, 0, 37, 0}, {0, 0, 0, 0}},
  };
  constexpr int kWidth = 146, kHeight = 252;
  for (const Case& c : cases) {
    const FrameExtents on = FrameModel(Decorations::Full, c.titled, c.bordered);
    const FrameExtents off = FrameModel(Decorations::BorderOnly, c.titled, c.bordered);
    const int outerWidth = kWidth + on.left + on.right;
    const int outerHeight = kHeight + on.top + on.bottom + on.caption;
    EXPECT_EQ(outerHeight, kHeight + c.titled.top + c.titled.bottom) << c.windowManager;
    EXPECT_EQ(outerWidth - off.left - off.right, kWidth) << c.windowManager << ": title off";
    EXPECT_EQ(outerHeight - on.caption - off.top - off.bottom, kHeight) << c.windowManager << ": title off";
  }
  EXPECT_EQ(FrameModel(Decorations::None, {5, 5, 29, 5}, {0, 0, 0, 0}).caption, 0);
}

// A place in the form's pixels sent to the window manager in device pixels
// and read back from there comes back exactly at every scale, whatever the
// frame; the frame in the form's pixels is rounded side by side.
TEST(DisplayScale, APlaceSurvivesTheWayToDevicePixelsAndBack) {
  const ReportedFrame openbox{1, 1, 20, 5};
  for (qreal scale : {1.0, 1.5, 2.0}) {
    for (int place = -40; place <= 40; ++place) {
      const QPoint device = linuxp::DevicePoint(place, place, scale);
      // The client's top-left as the window manager puts it, and the frame's
      // top-left read back from there.
      const int clientX = device.x() + openbox.left, clientY = device.y() + openbox.top;
      ASSERT_EQ(qRound((clientX - openbox.left) / scale), place) << "scale " << scale;
      ASSERT_EQ(qRound((clientY - openbox.top) / scale), place) << "scale " << scale;
    }
  }
  EXPECT_EQ(linuxp::FormFrame(openbox, 1.0), openbox);
  EXPECT_EQ(linuxp::FormFrame(openbox, 2.0), (ReportedFrame{1, 1, 10, 3}));
  EXPECT_EQ(linuxp::FormFrame(ReportedFrame{0, 0, 29, 0}, 1.5), (ReportedFrame{0, 0, 19, 0}));
}

class FrameMemoryTest : public ::testing::Test {
 protected:
  TempTree tree{"frames"};
  std::string path() const { return (tree.path() / "cache" / "frames.conf").string(); }
};

TEST_F(FrameMemoryTest, KeepsEachWindowManagersFrameAcrossRuns) {
  FrameMemory(path()).remember("KWin", ReportedFrame{0, 0, 29, 0});
  FrameMemory(path()).remember("Xfwm4", ReportedFrame{5, 5, 29, 5});
  FrameMemory next(path());
  EXPECT_EQ(next.recall("KWin"), (ReportedFrame{0, 0, 29, 0}));
  EXPECT_EQ(next.recall("Xfwm4"), (ReportedFrame{5, 5, 29, 5}));
  EXPECT_EQ(next.recall("GNOME Shell"), std::nullopt);
  next.remember("KWin", ReportedFrame{4, 4, 30, 4});
  EXPECT_EQ(FrameMemory(path()).recall("KWin"), (ReportedFrame{4, 4, 30, 4}));
}

TEST_F(FrameMemoryTest, NamesWithSeparatorsAndNoNameAreKeysToo) {
  FrameMemory m(path());
  m.remember("a/b\\c", ReportedFrame{1, 2, 3, 4});
  m.remember("", ReportedFrame{5, 6, 7, 8});
  EXPECT_EQ(m.recall("a/b\\c"), (ReportedFrame{1, 2, 3, 4}));
  EXPECT_EQ(m.recall(""), (ReportedFrame{5, 6, 7, 8}));
}

TEST_F(FrameMemoryTest, DamagedRecordsAreForgottenAndWrittenAnew) {
  std::filesystem::create_directories(tree.path() / "cache");
  for (const char* value : {"0 0 29", "0 0 x 0", "0 0 29 0 1", "-1 0 29 0", "0 0 9999 0", ""}) {
    std::ofstream(path()) << "[TitledFrame]\nKWin=" << value << "\nOther=1 1 20 1\n";
    EXPECT_EQ(FrameMemory(path()).recall("KWin"), std::nullopt) << value;
    FrameMemory(path()).remember("KWin", ReportedFrame{0, 0, 29, 0});
    EXPECT_EQ(FrameMemory(path()).recall("KWin"), (ReportedFrame{0, 0, 29, 0})) << value;
    EXPECT_EQ(FrameMemory(path()).recall("Other"), (ReportedFrame{1, 1, 20, 1})) << value;
  }
}

// A pipe at the file's name holds up nothing; the record starts anew.
TEST_F(FrameMemoryTest, APipeInTheFilesPlaceIsMovedAsideNotRead) {
  std::filesystem::create_directories(tree.path() / "cache");
  ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0);
  FrameMemory m(path());
  EXPECT_EQ(m.recall("KWin"), std::nullopt);
  m.remember("KWin", ReportedFrame{0, 0, 29, 0});
  EXPECT_EQ(m.recall("KWin"), (ReportedFrame{0, 0, 29, 0}));
  EXPECT_TRUE(std::filesystem::is_fifo(path() + ".bad"));
}

TEST_F(FrameMemoryTest, AnUnwritablePlaceLosesNothingAndRecallsNothing) {
  // The cache directory's place is a file: nothing can be kept there.
  std::ofstream((tree.path() / "cache").string()) << "not a directory";
  FrameMemory m(path());
  m.remember("KWin", ReportedFrame{0, 0, 29, 0});
  EXPECT_EQ(m.recall("KWin"), std::nullopt);
}

}  // namespace
}  // namespace lumbra
