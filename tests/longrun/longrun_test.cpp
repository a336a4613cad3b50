// A day of the program on the simulated machine: sampling every 100 ms with
// readings that change on every tick, dial-up sessions that come and go,
// error reports opened and closed, the about window shown and hidden. What
// the program holds (memory, handles, timers) at the end of the day is what
// it held after its first minute, in which each of those things happened
// once, so that whatever is made once and kept is already there.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "platform/core/gdi/font_handles.h"
#include "platform/core/gdi/pictures.h"
#include "platform/core/kernel/kernel_objects.h"
#include "platform/core/kernel/toolhelp.h"
#include "platform/core/user/display_bridge.h"
#include "platform/core/user/messages.h"
#include "platform/core/user/windows.h"
#include "platform/sim/sim_machine.h"
#include "tests/longrun/allocation_counter.h"
#include "tests/shipped_files.h"

namespace lumbra {
namespace {

constexpr int kMinutes = 24 * 60;
constexpr int kTickMs = 100;
constexpr int kTicksPerMinute = 60'000 / kTickMs;
// How far malloc's bytes in use may settle above the first minute's.
constexpr std::size_t kMallocSettlingBytes = 128 * 1024;
// How far they may move in the last quarter of the day.
constexpr std::size_t kMallocJitterBytes = 4 * 1024;

struct Held {
  std::int64_t blocks = 0;
  std::size_t mallocBytes = 0;
  std::size_t icons = 0, fonts = 0, windows = 0, windowProcs = 0, timers = 0, kernelHandles = 0, snapshots = 0,
              dialupProcesses = 0;
  bool operator==(const Held&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Held& h) {
  return os << "blocks " << h.blocks << ", malloc bytes " << h.mallocBytes << ", icons " << h.icons << ", fonts "
            << h.fonts << ", windows " << h.windows << ", window procedures " << h.windowProcs << ", timers "
            << h.timers << ", kernel handles " << h.kernelHandles << ", snapshots " << h.snapshots
            << ", dial-up processes open " << h.dialupProcesses;
}

class LongRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ShipIconFiles(m.process.files);
    m.facts.memory.physValid = true;
    m.facts.memory.totalPhys = 64ull << 20;
    Application()->Initialize();
    Application()->SetTitle("Lumbra");
    Application()->CreateForm(Form1);
    Application()->CreateForm(Form2);
    Form1->SetClientWidth(389);  // the panel with the interval box and "&Set"
    // A report stays on screen for two seconds while the ticks go on.
    m.display.onMessageBox = [this](const sim::SimMessageBox&) {
      m.Advance(2000);
      ++reports;
      return IDOK;
    };
  }
  void TearDown() override {
    Form1 = nullptr;
    Form2 = nullptr;
  }

  // Readings that differ from tick to tick, over their whole range.
  void ChangeReadings() {
    ++tick;
    m.kernel.gdiFree = static_cast<WORD>(tick * 7 % 101);
    m.kernel.userFree = static_cast<WORD>(tick * 13 % 101);
    m.kernel.systemFree = std::min(m.kernel.gdiFree, m.kernel.userFree);
    m.facts.memory.availPhys = (tick * 2654435761u) % m.facts.memory.totalPhys;
    if (link) {
      received += 3000 + tick % 700;
      sent += 400 + tick % 90;
      m.dialup.SetStatus(link, 28800, static_cast<DWORD>(received), static_cast<DWORD>(sent));
    }
  }

  void Run(int ticks) {
    for (int i = 0; i < ticks; ++i) {
      ChangeReadings();
      m.Advance(kTickMs);
    }
  }

  void Dial() {
    pid = 4000 + static_cast<DWORD>(sessions++ % 1000);
    received = sent = 0;
    m.dialup.AddProcess(pid, "/usr/sbin/pppd");
    link = m.dialup.ShowLink(pid, 28800, 0, 0);
  }
  void HangUp() {
    // The meter followed the session: its traffic is in the tray's tip.
    if (Form1->tic->ToolTip().find("Bytes Sent: 0 ") == std::string::npos) ++followed;
    m.dialup.HideLink(link);
    m.dialup.RemoveProcess(pid);
    link = 0;
  }

  void Press(HWND h, POINT at) {
    HostSendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    HostSendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  }
  // A bad interval set and reported, then the good one back.
  void ReportAnError() {
    const POINT set = Form1->Button1->OriginInForm();
    Form1->Edit3->SetText("fast");
    Press(Form1->Handle(), {set.x + 5, set.y + 5});
    Form1->Edit3->SetText("100");
    Press(Form1->Handle(), {set.x + 5, set.y + 5});
  }
  void ShowAbout() { Press(Form1->Handle(), {72, 235}); }
  void HideAbout() { Press(Form2->Handle(), {8, 100}); }
  bool AboutShown() { return IsWindowVisible(Form2->Handle()) != FALSE; }

  // The sim's records of what was asked of it grow with every call; they
  // are the test's, not the program's, and are let go before counting.
  void ForgetRecords() {
    auto drop = [](auto& v) { std::remove_reference_t<decltype(v)>().swap(v); };
    drop(m.display.messageBoxes);
    drop(m.display.errorLog);
    drop(m.display.popups);
    drop(m.display.destroyed);
    drop(m.display.topMostRequests);
    drop(m.tray.calls);
    drop(m.process.reads);
    drop(m.process.replaces);
    std::erase_if(m.dialup.links, [](const auto& link) { return !link.second.exists; });  // hung up
  }
  Held Count() {
    ForgetRecords();
    Held h;
    h.blocks = longrun::LiveBlocks();
    h.mallocBytes = longrun::MallocBytesInUse();
    h.icons = IconHandleCount();
    h.fonts = FontHandleCount();
    h.windows = WindowCount();
    h.windowProcs = WindowProcCount();
    h.timers = TimerCount();
    h.kernelHandles = KernelHandleCount();
    h.snapshots = ToolhelpHandleCount();
    h.dialupProcesses = m.dialup.openProcesses.size();
    return h;
  }

  sim::SimMachine m;
  std::uint64_t tick = 0;
  int reports = 0;
  int sessions = 0;
  int followed = 0;
  DWORD pid = 0;
  HANDLE link = 0;
  std::uint64_t received = 0, sent = 0;
};

TEST_F(LongRun, ADayOfTicksHoldsNoMoreMemoryHandlesOrTimersThanTheFirstMinute) {
  // The first minute: everything once.
  Run(50);  // 5 s: the splash has gone
  Dial();
  Run(150);
  HangUp();
  Run(50);
  ReportAnError();
  Run(50);
  ShowAbout();
  ASSERT_TRUE(AboutShown());
  Run(100);
  HideAbout();
  ASSERT_FALSE(AboutShown());
  Run(kTicksPerMinute - 400);
  // Counted twice, so that what counting itself makes once is in both.
  (void)Count();
  const Held afterFirstMinute = Count();
  const int firstReports = reports;

  int abouts = 0;
  Held atThreeQuarters;
  for (int minute = 1; minute < kMinutes; ++minute) {
    for (int second = 0; second < 60; second += 10) {
      if (second == 0 && minute % 10 == 2) Dial();
      if (second == 0 && minute % 10 == 7) HangUp();
      if (second == 10 && minute % 7 == 3) ReportAnError();
      if (second == 20 && minute % 13 == 5) {
        ShowAbout();
        ASSERT_TRUE(AboutShown()) << "minute " << minute;
        ++abouts;
      }
      if (second == 50 && minute % 13 == 5) {
        HideAbout();
        ASSERT_FALSE(AboutShown()) << "minute " << minute;
      }
      Run(10'000 / kTickMs);
    }
    if (minute == kMinutes * 3 / 4) atThreeQuarters = Count();
  }
  ASSERT_EQ(link, HANDLE{0}) << "the day ends between sessions";
  const Held atTheEnd = Count();

  EXPECT_EQ(tick, static_cast<std::uint64_t>(kMinutes) * kTicksPerMinute);
  EXPECT_GT(sessions, kMinutes / 10 - 1);
  EXPECT_EQ(followed, sessions);
  EXPECT_GT(reports - firstReports, kMinutes / 7 - 1);
  EXPECT_GT(abouts, kMinutes / 13 - 1);
  // Every block made with new, every handle and every timer: the same.
  Held sameAsFirst = atTheEnd;
  sameAsFirst.mallocBytes = afterFirstMinute.mallocBytes;
  EXPECT_EQ(sameAsFirst, afterFirstMinute) << "after the first minute: " << afterFirstMinute
                                           << "\nat the end:             " << atTheEnd;
  // The bytes behind them (Qt's buffers included) may rise while strings
  // and vectors reach the longest text and the most entries the day shows
  // them, and then stay: bounded, and all but still in the last quarter (Qt's
  // own threads move them by a few hundred bytes from run to run; a leak of
  // one byte a tick would add 216,000 there).
  EXPECT_LE(atTheEnd.mallocBytes, afterFirstMinute.mallocBytes + kMallocSettlingBytes) << atTheEnd;
  EXPECT_LE(atTheEnd.mallocBytes, atThreeQuarters.mallocBytes + kMallocJitterBytes)
      << "at three quarters: " << atThreeQuarters << "\nat the end:        " << atTheEnd;
  RecordProperty("malloc_bytes_first_minute", std::to_string(afterFirstMinute.mallocBytes));
  RecordProperty("malloc_bytes_end", std::to_string(atTheEnd.mallocBytes));
  // The program kept sampling all day: the last tick's readings are shown.
  EXPECT_EQ(Form1->Gauge1->Progress(), 100 - m.kernel.gdiFree);
  RecordProperty("ticks", std::to_string(tick));
  RecordProperty("sessions", std::to_string(sessions));
  RecordProperty("reports", std::to_string(reports));
  RecordProperty("abouts", std::to_string(abouts + 1));
  RecordProperty("live_blocks", std::to_string(atTheEnd.blocks));
}

}  // namespace
}  // namespace lumbra
