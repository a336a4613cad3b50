// The PC speaker component on the simulated machine: the port accesses it
// makes, in order and in time, its wait that keeps messages and timers
// going, and the sound the emulated timer makes of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/core/kernel/kernel.h"
#include "platform/core/kernel/pit_speaker.h"
#include "platform/core/user/windows.h"
#include "platform/core/vcl/forms.h"
#include "platform/core/vcl/timers.h"
#include "platform/linux/monotonic.h"
#include "platform/linux/qt_display.h"
#include "platform/linux/qt_event_host.h"
#include "platform/sim/sim_machine.h"
#include "shell/PCSpk.h"
#include "tests/square_wave_tones.h"

namespace lumbra {
namespace {

using Access = sim::SimPorts::Access;

Access readAccess(WORD port, BYTE value, std::uint64_t ms) { return Access{false, port, value, ms}; }
Access writeAccess(WORD port, BYTE value, std::uint64_t ms) { return Access{true, port, value, ms}; }

constexpr std::uint64_t kNsPerMs = 1'000'000;

class PCSpeakerTest : public ::testing::Test {
 protected:
  sim::SimMachine m;
  TComponent form{nullptr};
  TPCSpeaker sk{&form};
  std::uint64_t t0 = m.Now();
};

// ------------------------------------------------------------------ ports

TEST_F(PCSpeakerTest, PlayOnASilentSpeakerOpensTheGateSetsTheTimerThenClosesTheGate) {
  m.ports.SetControl(0x30);
  sk.Play(400, 100);
  std::vector<Access> expected = {
      readAccess(0x61, 0x30, t0),        writeAccess(0x61, 0x33, t0), writeAccess(0x43, 0xB6, t0),
      writeAccess(0x42, 0xA6, t0),       writeAccess(0x42, 0x0B, t0), readAccess(0x61, 0x33, t0 + 100),
      writeAccess(0x61, 0x30, t0 + 100),
  };
  EXPECT_EQ(m.ports.log, expected);
  EXPECT_EQ(m.Now(), t0 + 100);
  EXPECT_EQ(m.ports.speaker.divisor(), 2982u);
}

TEST_F(PCSpeakerTest, DivisorBytesFollowTheFrequency) {
  struct Case {
    WORD hz;
    BYTE lo, hi;
    std::uint32_t divisor;
  } cases[] = {
      {400, 0xA6, 0x0B, 2982}, {300, 0x89, 0x0F, 3977},  {19, 0x4F, 0xF5, 62799},
      {65535, 0x12, 0x00, 18}, {1000, 0xA9, 0x04, 1193},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hz);
    m.ports.Clear();
    sk.SoundOn(c.hz);
    auto w = m.ports.Writes();
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[2], writeAccess(0x42, c.lo, m.Now()));
    EXPECT_EQ(w[3], writeAccess(0x42, c.hi, m.Now()));
    EXPECT_EQ(m.ports.speaker.divisor(), c.divisor);
    sk.SoundOff();
  }
}

TEST_F(PCSpeakerTest, EighteenHertzAndBelowTouchNoPortUntilSoundOff) {
  for (WORD hz : {18, 1, 0}) {
    SCOPED_TRACE(hz);
    m.ports.SetControl(0x33);  // someone else's tone is on
    m.ports.Clear();
    std::uint64_t start = m.Now();
    sk.Play(hz, 50);
    // SoundOff still runs and clears the two speaker bits.
    std::vector<Access> expected = {readAccess(0x61, 0x33, start + 50), writeAccess(0x61, 0x30, start + 50)};
    EXPECT_EQ(m.ports.log, expected);
  }
}

TEST_F(PCSpeakerTest, ASoundingSpeakerOnlyGetsTheNewDivisor) {
  // Either speaker bit counts as on: neither the gate nor the mode is touched.
  for (BYTE on : {0x03, 0x01, 0x02, 0x53}) {
    SCOPED_TRACE(on);
    m.ports.SetControl(on);
    m.ports.Clear();
    std::uint64_t start = m.Now();
    sk.Play(300, 50);
    std::vector<Access> expected = {
        readAccess(0x61, on, start),
        writeAccess(0x42, 0x89, start),
        writeAccess(0x42, 0x0F, start),
        readAccess(0x61, on, start + 50),
        writeAccess(0x61, static_cast<BYTE>(on & 0xFC), start + 50),
    };
    EXPECT_EQ(m.ports.log, expected);
  }
}

TEST_F(PCSpeakerTest, BitsTwoToSevenAreWrittenBackUnchanged) {
  for (BYTE other : {0x00, 0x30, 0xFC, 0xA4, 0x5C}) {
    SCOPED_TRACE(other);
    m.ports.SetControl(other);
    m.ports.Clear();
    sk.SoundOn(440);
    EXPECT_EQ(m.ports.Writes().front(), writeAccess(0x61, static_cast<BYTE>(other | 3), m.Now()));
    sk.SoundOff();
    EXPECT_EQ(m.ports.Writes().back(), writeAccess(0x61, other, m.Now()));
  }
}

TEST_F(PCSpeakerTest, PortAccessGoesThroughThePlatformAndSendsTheLowByte) {
  sk.PortWrite(0x80, 0x1234);
  sk.PortWrite(0x61, -1);
  EXPECT_EQ(sk.PortRead(0x61), 0xFF);
  std::vector<Access> expected = {writeAccess(0x80, 0x34, t0), writeAccess(0x61, 0xFF, t0), readAccess(0x61, 0xFF, t0)};
  EXPECT_EQ(m.ports.log, expected);
}

// ------------------------------------------------------------------ waiting

// A hidden window counting what reaches it.
struct Counter {
  Counter() {
    proc = MakeWindowProc([this](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
      if (msg == WM_USER) ++seen;
      return 0;
    });
    h = AllocateHWnd(proc);
  }
  ~Counter() {
    DeallocateHWnd(h);
    FreeWindowProc(proc);
  }
  WNDPROC proc = 0;
  HWND h = 0;
  int seen = 0;
};

TEST_F(PCSpeakerTest, DelayServesWaitingMessagesAtLeastOnceEvenForNoTime) {
  Counter c;
  for (LONG ms : {0, -1, -100000}) {
    SCOPED_TRACE(ms);
    c.seen = 0;
    ASSERT_TRUE(PostMessageA(c.h, WM_USER, 0, 0));
    ASSERT_TRUE(PostMessageA(c.h, WM_USER, 0, 0));
    std::uint64_t start = m.Now();
    sk.Delay(ms);
    EXPECT_EQ(c.seen, 2);
    EXPECT_EQ(m.Now(), start);
  }
}

TEST_F(PCSpeakerTest, TimersTickWhileDelayWaitsAndItReturnsWhenTheTimeIsUp) {
  TTimer timer(&form);
  timer.SetInterval(30);
  std::vector<std::uint64_t> ticks;
  timer.OnTimer = [&](TObject*) { ticks.push_back(m.Now() - t0); };
  Counter c;
  ASSERT_TRUE(PostMessageA(c.h, WM_USER, 0, 0));
  sk.Delay(100);
  EXPECT_EQ(c.seen, 1);
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{30, 60, 90}));
  EXPECT_EQ(m.Now(), t0 + 100);
}

TEST_F(PCSpeakerTest, DelaySurvivesTheWrapOfTheTickCount) {
  for (std::uint64_t before : {1, 40, 99}) {
    SCOPED_TRACE(before);
    m.clock.now = (std::uint64_t{3} << 32) - before;  // the tick count is 2^32 - before
    std::uint64_t start = m.Now();
    ASSERT_EQ(GetTickCount(), static_cast<DWORD>(-static_cast<std::int64_t>(before)));
    sk.Delay(100);
    EXPECT_EQ(m.Now(), start + 100);
    EXPECT_EQ(GetTickCount(), static_cast<DWORD>(100 - before));
  }
}

TEST_F(PCSpeakerTest, DelayOnTheRealEventHostReturnsNoEarlierThanAsked) {
  // Qt's loop in place of the simulated clock; a ticking timer and a posted
  // message end its blocking waits early, and the wait must go on.
  linuxp::QtEventHost host;
  CurrentPlatform().events = &host;
  {
    TTimer timer(&form);
    timer.SetInterval(10);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    Counter c;
    for (LONG ms : {1, 25, 60}) {
      SCOPED_TRACE(ms);
      EXPECT_TRUE(PostMessageA(c.h, WM_USER, 0, 0));
      std::uint64_t start = linuxp::MonotonicNs();
      sk.Delay(ms);
      std::uint64_t took = linuxp::MonotonicNs() - start;
      // The tick count moves in whole milliseconds: the wait may begin just
      // before it moves on, so up to (not including) one of them is missing.
      EXPECT_GT(took + kNsPerMs, static_cast<std::uint64_t>(ms) * kNsPerMs);
    }
    EXPECT_GT(ticks, 0);
  }
  CurrentPlatform().events = &m.clock;
}

TEST_F(PCSpeakerTest, ATonePlayedFromAHandlerDuringTheWaitChangesPitchAndEndsTheOuterOne) {
  TTimer timer(&form);
  timer.SetInterval(30);
  timer.OnTimer = [&](TObject*) {
    timer.SetEnabled(false);
    sk.Play(300, 10);
  };
  sk.Play(400, 100);
  EXPECT_EQ(m.Now(), t0 + 100);
  std::vector<ToneChange> expected = {
      {t0, true, 2982, 1193181.0 / 2982},
      {t0 + 30, true, 3977, 1193181.0 / 3977},
      {t0 + 40, false, 0, 0.0},
  };
  EXPECT_EQ(m.ports.speaker.timeline(), expected);
}

// ------------------------------------------------------------------ sound

using testing_tones::TonesIn;

TEST_F(PCSpeakerTest, TheAlarmSoundsFourHundredThenThreeHundredHertz) {
  sk.Play(400, 100);
  sk.Play(300, 50);
  EXPECT_EQ(m.Now(), t0 + 150);
  // Both tones start on a silent speaker: each opens the gate, sets the
  // timer up and loads its divisor (2982, then 3977); the first ends where
  // the second starts, the second 50 ms later.
  std::vector<Access> expected = {
      readAccess(0x61, 0x00, t0),        writeAccess(0x61, 0x03, t0),       writeAccess(0x43, 0xB6, t0),
      writeAccess(0x42, 0xA6, t0),       writeAccess(0x42, 0x0B, t0),       readAccess(0x61, 0x03, t0 + 100),
      writeAccess(0x61, 0x00, t0 + 100), readAccess(0x61, 0x00, t0 + 100),  writeAccess(0x61, 0x03, t0 + 100),
      writeAccess(0x43, 0xB6, t0 + 100), writeAccess(0x42, 0x89, t0 + 100), writeAccess(0x42, 0x0F, t0 + 100),
      readAccess(0x61, 0x03, t0 + 150),  writeAccess(0x61, 0x00, t0 + 150),
  };
  EXPECT_EQ(m.ports.log, expected);

  const unsigned rate = 48000;
  auto samples = RenderTimeline(m.ports.speaker.timeline(), t0 - 20, t0 + 200, rate);
  ASSERT_EQ(samples.size(), 220u * rate / 1000);
  auto nonzero = [](std::int16_t v) { return v != 0; };
  std::size_t first = std::find_if(samples.begin(), samples.end(), nonzero) - samples.begin();
  std::size_t last = samples.rend() - std::find_if(samples.rbegin(), samples.rend(), nonzero) - 1;
  // 150 ms of sound starting when the first tone was asked for.
  EXPECT_EQ(first, 20u * rate / 1000);
  EXPECT_NEAR(double(last + 1 - first), 0.150 * rate, 0.01 * 0.150 * rate);

  auto tones = TonesIn(samples, rate);
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_NEAR(tones[0].hz, 400.0, 4.0);
  EXPECT_NEAR(tones[1].hz, 300.0, 3.0);
  // Where the pitch changes is known to within half a period of the lower tone.
  EXPECT_NEAR(tones[0].ms, 100.0, 1000.0 / 300 / 2);
  EXPECT_NEAR(tones[1].ms, 50.0, 1000.0 / 300 / 2);
}

}  // namespace
}  // namespace lumbra
