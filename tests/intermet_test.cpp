// TInterMeter's discovery, reading, state machine and events, on the
// simulated machine with scripted dial-up sessions and the virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/vcl/forms.h"
#include "platform/sim/sim_machine.h"
#include "probes/intermet.h"

using namespace lumbra;

namespace {

using Events = std::vector<std::string>;

// Opens the control's workings to the tests.
class Meter : public TInterMeter {
 public:
  using TInterMeter::HistoryBitmap;
  using TInterMeter::MeterTimer;
  using TInterMeter::ProcessHandle;
  using TInterMeter::SampleIndex;
  using TInterMeter::Samples;
  using TInterMeter::Scale;
  using TInterMeter::StableCount;
  using TInterMeter::StatusWindow;
  using TInterMeter::TInterMeter;
  using TInterMeter::WaitingForTraffic;
};

// The process id that dial() uses unless a test passes another one. The tests need it again to
// show a second link for the same running process.
constexpr DWORD kPid = 733;

// The virtual clock moves just when a test advances it, so a test scripts the dial-up state first
// and then ticks; the meter notices the change at its next timer event. Within a tick the state
// event, if there is one, comes before the scan event, which is why the expected lists end in
// "scan".
class InterMeter : public ::testing::Test {
 protected:
  InterMeter() { hook(); }

  // The handlers belong to the meter object, so a test that replaces the meter must call this
  // again before it can see events. All four append to one list, which keeps the order in which
  // they were raised.
  void hook() {
    meter->OnConnect = [this] { events.push_back("connect"); };
    meter->OnDisconnect = [this] { events.push_back("disconnect"); };
    meter->OnStable = [this] { events.push_back("stable"); };
    meter->OnScan = [this] { events.push_back("scan"); };
  }

  // One tick of the meter's timer; the events it raised.
  Events tick() {
    // Clearing first leaves this tick's events alone in the list. The 1000 ms step equals the
    // timer's default interval, so one call gives one timer event.
    events.clear();
    m.Advance(1000);
    return events;
  }
  // tick() empties the shared list, so the events are gathered in a separate one. Afterwards the
  // fixture's own list holds just the last tick's events.
  Events ticks(int n) {
    Events all;
    for (int i = 0; i < n; ++i) {
      Events e = tick();
      all.insert(all.end(), e.begin(), e.end());
    }
    return all;
  }

  // pppd runs and shows a link with these figures.
  HANDLE dial(DWORD speed, DWORD received, DWORD sent, DWORD pid = kPid) {
    m.dialup.AddProcess(pid, "/usr/sbin/pppd");
    return m.dialup.ShowLink(pid, speed, received, sent);
  }
  // Found on one tick, connected on the next with more received.
  HANDLE connect(DWORD received = 1000, DWORD sent = 500) {
    // Two ticks are needed because finding a link merely starts the wait for traffic. With the
    // defaults the first tick reads 1000 received and the second 1100, and that change connects.
    // The meter is left with received + 100 as its total and a quiet count of 0, from which the
    // callers count their ticks.
    HANDLE h = dial(28800, received, sent);
    EXPECT_EQ(tick(), (Events{"scan"}));
    m.dialup.SetStatus(h, 28800, received + 100, sent);
    EXPECT_EQ(tick(), (Events{"connect", "scan"}));
    return h;
  }

  // Declared before the meter, so the simulated machine exists when the meter is created and is
  // still there when the meter is destroyed. Swapping the two members would break both.
  sim::SimMachine m;
  std::unique_ptr<Meter> meter = std::make_unique<Meter>(nullptr);
  Events events;
};

}  // namespace

TEST_F(InterMeter, StartsWithItsDefaults) {
  EXPECT_EQ(meter->Width(), 56);
  EXPECT_EQ(meter->Height(), 56);
  EXPECT_TRUE(meter->Visible());
  EXPECT_TRUE(meter->Enabled());
  EXPECT_EQ(meter->BevelOuter(), TBevelCut::bvLowered);
  EXPECT_EQ(meter->DisplayColor(), clBtnFace);
  EXPECT_EQ(meter->InColor(), clGreen);
  EXPECT_EQ(meter->OutColor(), clRed);
  EXPECT_EQ(meter->TimeOut(), 5);
  EXPECT_TRUE(meter->Active());
  EXPECT_FALSE(meter->DesignActive());
  EXPECT_FALSE(meter->UseSentToDetermineStable());
  EXPECT_FALSE(meter->Connected());
  EXPECT_EQ(meter->MeterTimer->Interval(), 1000u);
  // The scale is an eighth of the link speed, as 33600 giving 4200 shows further down. 1800 stands
  // until a nonzero speed has been read.
  EXPECT_EQ(meter->Scale, 1800);
  // The index moves on before a sample is stored, so the first tick writes Samples[2]. Slot 1 gets
  // its first sample when the ring wraps.
  EXPECT_EQ(meter->SampleIndex, 1);
  EXPECT_EQ(meter->StatusWindow, 0u);
  EXPECT_EQ(meter->HistoryBitmap->Width(), 1);
  EXPECT_EQ(meter->HistoryBitmap->Height(), 1);
  for (int i = 1; i <= 1024; ++i) ASSERT_EQ(meter->Samples[static_cast<std::size_t>(i)], 0);
}

TEST_F(InterMeter, WithoutALinkEveryTickOnlyScans) {
  // Nothing running; then a failing snapshot; then pppd without a link.
  EXPECT_EQ(ticks(2), (Events{"scan", "scan"}));
  m.dialup.snapshotFails = true;
  EXPECT_EQ(tick(), (Events{"scan"}));
  m.dialup.snapshotFails = false;
  m.dialup.AddProcess(kPid, "/usr/sbin/pppd");
  EXPECT_EQ(ticks(2), (Events{"scan", "scan"}));
  // Two, one and two ticks took one snapshot each; the failing one counts as well.
  EXPECT_EQ(m.dialup.snapshots, 5);
  EXPECT_TRUE(m.dialup.openProcesses.empty());
  EXPECT_EQ(meter->Received(), 0);
  EXPECT_EQ(meter->Sent(), 0);
  EXPECT_EQ(meter->Speed(), 0);
  // It started at 1 and five ticks moved it on: a tick without a link still uses up a slot, with a
  // sample of 0.
  EXPECT_EQ(meter->SampleIndex, 6);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(meter->Samples[static_cast<std::size_t>(i)], 0);
}

TEST(InterMeterSearch, TheProgramIsFoundByNameAnywhereInItsLoweredPath) {
  // The match is a plain substring of the whole path, so a directory such as PPPD-2.5 is enough,
  // while "pp-pd" breaks the name up and fails.
  struct Case {
    const char* path;
    bool found;
  } cases[] = {
      {"/usr/sbin/pppd", true}, {"/USR/SBIN/PPPD", true},  {"pppd", true}, {"/opt/dialer/PPPD-2.5/bin/dial", true},
      {"/usr/sbin/ppp", false}, {"/usr/bin/pp-pd", false}, {"", false},
  };
  for (const Case& c : cases) {
    // A new machine for each path, since a process left from an earlier case could be matched
    // first.
    sim::SimMachine m;
    Meter meter(nullptr);
    m.dialup.AddProcess(kPid, c.path);
    // The received figure has to be nonzero: a read of nothing but zeros counts as a loss and
    // would set StatusWindow back to 0 within the same tick.
    HANDLE h = m.dialup.ShowLink(kPid, 0, 10, 0);
    m.Advance(1000);
    EXPECT_EQ(meter.StatusWindow, c.found ? h : 0u) << c.path;
  }
}

TEST_F(InterMeter, OnlyTheFirstMatchingProcessIsTried) {
  m.dialup.AddProcess(100, "/usr/sbin/pppd");  // dialling, no link yet
  // Process 200 does have a link, but the search settles on process 100 and doesn't go on when
  // that one shows none.
  dial(28800, 10, 10, 200);
  EXPECT_EQ(ticks(2), (Events{"scan", "scan"}));
  EXPECT_EQ(meter->StatusWindow, 0u);
}

TEST_F(InterMeter, ConnectsAtTheFirstChangeOfTheReceivedCounter) {
  HANDLE h = dial(28800, 1000, 500);
  // Found: no event but the scan; the tick's sample is the whole totals.
  EXPECT_EQ(tick(), (Events{"scan"}));
  EXPECT_EQ(meter->StatusWindow, h);
  EXPECT_TRUE(meter->WaitingForTraffic);
  EXPECT_FALSE(meter->Connected());
  EXPECT_EQ(meter->Received(), 1000);
  EXPECT_EQ(meter->Sent(), 500);
  // A sample packs both differences since the last read into one number, received * 10000 + sent.
  // The previous totals were 0, so this first one is 10000500.
  EXPECT_EQ(meter->Samples[2], 1000 * 10000 + 500);
  // Waiting: quiet ticks don't count, sent traffic doesn't connect.
  EXPECT_EQ(tick(), (Events{"scan"}));
  EXPECT_EQ(meter->StableCount, 0);
  // Sent goes from 500 to 900 while received stays at 1000, so the meter keeps waiting.
  m.dialup.SetStatus(h, 28800, 1000, 900);
  EXPECT_EQ(tick(), (Events{"scan"}));
  EXPECT_EQ(meter->StableCount, 0);
  // Handlers see the tick's figures and the state already set.
  bool sawConnected = false;
  int sawReceived = 0;
  // This replaces the fixture's handler, so it has to record the event itself for the comparison
  // below.
  meter->OnConnect = [&] {
    sawConnected = meter->Connected();
    sawReceived = meter->Received();
    events.push_back("connect");
  };
  m.dialup.SetStatus(h, 28800, 1300, 900);
  EXPECT_EQ(tick(), (Events{"connect", "scan"}));
  EXPECT_TRUE(sawConnected);
  EXPECT_EQ(sawReceived, 1300);
  EXPECT_FALSE(meter->WaitingForTraffic);
  // The fourth tick writes slot 5. Received rose from 1000 to 1300 and sent stayed at 900, which
  // gives 3000000.
  EXPECT_EQ(meter->Samples[5], 300 * 10000);
  // Connected stays connected through traffic.
  m.dialup.SetStatus(h, 28800, 1400, 950);
  EXPECT_EQ(tick(), (Events{"scan"}));
  EXPECT_TRUE(meter->Connected());
}

TEST_F(InterMeter, StableFiresOncePerQuietStretch) {
  HANDLE h = connect();
  EXPECT_EQ(ticks(4), (Events(4, "scan")));
  EXPECT_EQ(tick(), (Events{"stable", "scan"}));
  EXPECT_EQ(ticks(3), (Events(3, "scan")));
  // Five quiet ticks reached the time-out and three more went on counting. The event belongs to
  // the tick on which the count equals TimeOut, so passing it raises nothing further.
  EXPECT_EQ(meter->StableCount, 8);
  // Traffic resets the count; the next stretch fires again.
  m.dialup.SetStatus(h, 28800, 5000, 500);
  EXPECT_EQ(tick(), (Events{"scan"}));
  EXPECT_EQ(meter->StableCount, 0);
  EXPECT_EQ(ticks(4), (Events(4, "scan")));
  EXPECT_EQ(tick(), (Events{"stable", "scan"}));
}

TEST_F(InterMeter, SentTrafficCountsAgainstQuietOnlyWhenAsked) {
  for (bool useSent : {false, true}) {
    SCOPED_TRACE(useSent);
    // The order matters: the assignment destroys the old meter, which gives back its process
    // handle, before the next lines replace the dial-up state that the handle came from.
    meter = std::make_unique<Meter>(nullptr);
    hook();
    m.dialup = sim::SimDialup{};
    meter->SetUseSentToDetermineStable(useSent);
    HANDLE h = connect();
    Events seen;
    // Received stays at 1100, the total connect() left, while sent grows by 100 before each of the
    // five ticks. With the option off these are five quiet ticks and the fifth reaches the
    // time-out; with it on, each one resets the count.
    for (DWORD sent = 600; sent <= 1000; sent += 100) {
      m.dialup.SetStatus(h, 28800, 1100, sent);
      Events e = tick();
      seen.insert(seen.end(), e.begin(), e.end());
    }
    EXPECT_EQ(seen, useSent ? Events(5, "scan") : (Events{"scan", "scan", "scan", "scan", "stable", "scan"}));
  }
}

TEST_F(InterMeter, WritingTimeOutRestartsTheQuietCount) {
  connect();
  ticks(3);
  EXPECT_EQ(meter->StableCount, 3);
  meter->SetTimeOut(5);  // the same value still restarts the count
  EXPECT_EQ(meter->StableCount, 0);
  // Without the restart the count of 3 would have reached 5 on the second of these ticks.
  EXPECT_EQ(ticks(4), (Events(4, "scan")));
  EXPECT_EQ(tick(), (Events{"stable", "scan"}));
}

TEST_F(InterMeter, ATimeOutBelowOneNeverFires) {
  for (int timeOut : {0, -1}) {
    meter = std::make_unique<Meter>(nullptr);
    hook();
    m.dialup = sim::SimDialup{};
    meter->SetTimeOut(timeOut);
    connect();
    // The count runs from 0 up to 30 here. Neither 0 nor -1 is met on the way, nor does the reset
    // to 0 on connecting raise the event for a time-out of 0.
    EXPECT_EQ(ticks(30), (Events(30, "scan"))) << timeOut;
  }
}

TEST_F(InterMeter, AReadGivingNothingIsALossOnEveryTick) {
  struct Case {
    const char* name;
    void (*script)(sim::SimDialup&, HANDLE);
  } cases[] = {
      {"all zeros", [](sim::SimDialup&, HANDLE) {}},
      {"read fails", [](sim::SimDialup& d, HANDLE h) { d.link(h).readFails = true; }},
      {"open fails", [](sim::SimDialup& d, HANDLE) { d.openFails = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    meter = std::make_unique<Meter>(nullptr);
    hook();
    m.dialup = sim::SimDialup{};
    HANDLE h = dial(0, 0, 0);
    c.script(m.dialup, h);
    // Each tick finds the window again, reads nothing and drops it, so the disconnect event
    // repeats although no connect event ever came. A handler must not rely on the two being
    // paired.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(tick(), (Events{"disconnect", "scan"}));
      EXPECT_EQ(meter->StatusWindow, 0u);
      EXPECT_FALSE(meter->WaitingForTraffic);
      EXPECT_FALSE(meter->Connected());
    }
    // The handle is given back on the loss itself, so repeated failures don't pile up open
    // processes.
    EXPECT_TRUE(m.dialup.openProcesses.empty());
  }
}

TEST_F(InterMeter, LosingTheLinkKeepsTheLastTotals) {
  HANDLE h = connect(5000, 3000);
  int seenInHandler = 0;
  meter->OnDisconnect = [&] {
    seenInHandler = meter->Received();
    events.push_back("disconnect");
  };
  m.dialup.HideLink(h);
  EXPECT_EQ(tick(), (Events{"disconnect", "scan"}));
  EXPECT_FALSE(meter->Connected());
  EXPECT_EQ(meter->Received(), 5100);
  EXPECT_EQ(meter->Sent(), 3000);
  EXPECT_EQ(seenInHandler, 5100);
  // A tick that loses the link takes no new figures. The totals stay as they were, so the
  // difference stored is 0 and not a large negative number.
  EXPECT_EQ(meter->Samples[static_cast<std::size_t>(meter->SampleIndex)], 0);
  EXPECT_TRUE(m.dialup.openProcesses.empty());
  // The window was dropped on the tick before, so there is nothing left to lose and the event
  // isn't repeated.
  EXPECT_EQ(tick(), (Events{"scan"}));
  // A read gone to zeros while connected is a loss too.
  HANDLE again = m.dialup.ShowLink(kPid, 28800, 10, 10);
  // This tick finds the new link and starts waiting at 10 received; the rise to 20 on the next one
  // connects.
  tick();
  m.dialup.SetStatus(again, 28800, 20, 10);
  EXPECT_EQ(tick(), (Events{"connect", "scan"}));
  m.dialup.SetStatus(again, 0, 0, 0);
  EXPECT_EQ(tick(), (Events{"disconnect", "scan"}));
  EXPECT_EQ(meter->Received(), 20);
}

TEST_F(InterMeter, ALinkReplacedWithinOneTickIsReadAtOnce) {
  // Connected: the new link is read without waiting for traffic, so the
  // meter reads on, not connected, until the next loss.
  HANDLE old = connect(5000, 3000);
  m.dialup.HideLink(old);
  // Both changes fall between two ticks, so a single tick drops the old window and finds and reads
  // the new one.
  HANDLE fresh = m.dialup.ShowLink(kPid, 28800, 100, 50);
  EXPECT_EQ(tick(), (Events{"disconnect", "scan"}));
  EXPECT_EQ(meter->StatusWindow, fresh);
  EXPECT_FALSE(meter->WaitingForTraffic);
  EXPECT_FALSE(meter->Connected());
  // The counters started again below the old totals.
  EXPECT_EQ(meter->Samples[static_cast<std::size_t>(meter->SampleIndex)], (100 - 5100) * 10000 + (50 - 3000));
  m.dialup.SetStatus(fresh, 28800, 400, 50);
  // Received rises from 100 to 400, yet no connect event comes, because that event depends on the
  // waiting state and not on traffic alone.
  EXPECT_EQ(tick(), (Events{"scan"}));
  EXPECT_EQ(ticks(4), (Events(4, "scan")));
  EXPECT_EQ(tick(), (Events{"stable", "scan"}));
  EXPECT_FALSE(meter->Connected());

  // Waiting: it stays waiting and connects at the first received change.
  meter = std::make_unique<Meter>(nullptr);
  hook();
  m.dialup = sim::SimDialup{};
  HANDLE first = dial(28800, 10, 10);
  tick();
  m.dialup.HideLink(first);
  HANDLE second = m.dialup.ShowLink(kPid, 28800, 10, 10);
  EXPECT_EQ(tick(), (Events{"disconnect", "scan"}));
  EXPECT_TRUE(meter->WaitingForTraffic);
  // One byte more, 10 to 11, is enough to connect; there is no threshold.
  m.dialup.SetStatus(second, 28800, 11, 10);
  EXPECT_EQ(tick(), (Events{"connect", "scan"}));
}

TEST_F(InterMeter, FindingALinkOutranksAQuietCountReachingTimeOut) {
  // The count survives a lost link; the link found again reads as quiet.
  HANDLE h = connect(5000, 3000);
  ticks(4);
  m.dialup.HideLink(h);
  EXPECT_EQ(tick(), (Events{"disconnect", "scan"}));
  EXPECT_EQ(meter->StableCount, 4);
  // The figures equal the totals kept from the lost link, so both differences are 0 and the tick
  // counts as quiet.
  m.dialup.ShowLink(kPid, 28800, 5100, 3000);
  EXPECT_EQ(tick(), (Events{"scan"}));
  // The count has reached the time-out of 5, but this same tick found the link. That step is
  // chosen first, so the stable event is passed over and the meter goes on to wait for traffic.
  EXPECT_EQ(meter->StableCount, 5);
  EXPECT_TRUE(meter->WaitingForTraffic);
}

TEST_F(InterMeter, SpeedAndScaleAreTakenFromTheFirstNonzeroSpeed) {
  // The speed is 0 but received isn't, so the read counts as a link and the meter waits for a
  // speed to appear.
  HANDLE h = dial(0, 100, 0);
  tick();
  EXPECT_EQ(meter->Speed(), 0);
  EXPECT_EQ(meter->Scale, 1800);
  m.dialup.SetStatus(h, 33600, 200, 0);
  tick();
  EXPECT_EQ(meter->Speed(), 33600);
  EXPECT_EQ(meter->Scale, 4200);
  // Neither a loss nor a faster connection changes them.
  m.dialup.HideLink(h);
  tick();
  m.dialup.ShowLink(kPid, 57600, 10, 10);
  // 57600 is read here and ignored, since a nonzero speed has already been taken.
  tick();
  EXPECT_EQ(meter->Speed(), 33600);
  EXPECT_EQ(meter->Scale, 4200);
  // The scale rounds toward zero.
  meter = std::make_unique<Meter>(nullptr);
  m.dialup = sim::SimDialup{};
  // 14407 / 8 is 1800.875, of which 1800 is kept.
  dial(14407, 1, 0);
  tick();
  EXPECT_EQ(meter->Scale, 1800);
}

TEST_F(InterMeter, SamplesWrapLikeThe32BitCounters) {
  HANDLE h = dial(28800, 0x7FFFFFF0u, 0xFFFFFFF0u);
  tick();
  EXPECT_EQ(meter->Received(), 0x7FFFFFF0);
  // Both counters pass their 32-bit limits; the differences stay small.
  m.dialup.Queue(h, {{28800, 0x80000010u, 0x00000010u}});
  tick();
  // The totals are the counters seen as signed 32-bit numbers, so past 0x7FFFFFFF they turn
  // negative: 0x80000010 reads as -2147483632.
  EXPECT_EQ(meter->Received(), static_cast<std::int32_t>(0x80000010u));
  EXPECT_EQ(meter->Sent(), 0x10);
  // Both differences are taken modulo 2^32: 0x80000010 - 0x7FFFFFF0 and 0x00000010 - 0xFFFFFFF0
  // are each 0x20, so the sample is 320032.
  EXPECT_EQ(meter->Samples[3], 0x20 * 10000 + 0x20);
}

TEST_F(InterMeter, TheRingWrapsAfter1024Ticks) {
  // The index starts at 1, so 1023 ticks bring it to the last slot, 1024. The next tick must wrap
  // to 1, as the ring has no slot 0 in use.
  m.Advance(1023 * 1000);
  EXPECT_EQ(meter->SampleIndex, 1024);
  dial(28800, 1, 2);
  tick();  // the 1024th tick after creation
  EXPECT_EQ(meter->SampleIndex, 1);
  EXPECT_EQ(meter->Samples[1], 10002);
  tick();
  EXPECT_EQ(meter->SampleIndex, 2);
}

TEST_F(InterMeter, ActiveDrivesTheTimer) {
  // Writing True to a running meter doesn't restart its second.
  m.Advance(500);
  meter->SetActive(true);
  // The second half completes the interval that was already running. A restart at 500 ms would put
  // the tick at 1500 ms and leave the list empty.
  m.Advance(500);
  EXPECT_EQ(events, (Events{"scan"}));
  meter->SetActive(false);
  EXPECT_FALSE(meter->Active());
  EXPECT_EQ(ticks(3), Events{});
  meter->SetActive(true);
  EXPECT_EQ(tick(), (Events{"scan"}));

  // A stored form that keeps Active False stops the meter as it loads.
  meter = std::make_unique<Meter>(nullptr);
  hook();
  LoadStored(*meter, [](Meter& c) {
    c.SetDisplayColor(clBlack);
    c.SetActive(false);
    c.SetDesignActive(true);
  });
  EXPECT_EQ(ticks(2), Events{});
}

TEST_F(InterMeter, InTheDesignerItRunsOnlyWhenAllowed) {
  TComponent form(nullptr);
  form.SetDesigning(true);
  // The fixture's own meter runs outside design mode, so it is removed and the designed one is
  // alone on the clock.
  meter.reset();
  auto* designed = new Meter(&form);  // owned by the form
  Events seen;
  designed->OnScan = [&] { seen.push_back("scan"); };
  EXPECT_FALSE(designed->Active());
  designed->SetActive(true);
  EXPECT_FALSE(designed->Active());
  // Calling the tick directly shows that the handler itself refuses to work in the designer, not
  // just that the timer is stopped.
  designed->MeterTick(nullptr);
  m.Advance(3000);
  EXPECT_EQ(seen, Events{});
  designed->SetDesignActive(true);
  designed->SetActive(true);
  EXPECT_TRUE(designed->Active());
  m.Advance(1000);
  EXPECT_EQ(seen, (Events{"scan"}));
}

TEST_F(InterMeter, DestructionGivesBackTheProcessHandle) {
  connect();
  // While connected, the meter keeps the process open between ticks instead of opening it anew for
  // each read.
  EXPECT_EQ(m.dialup.openProcesses.size(), 1u);
  meter.reset();
  EXPECT_TRUE(m.dialup.openProcesses.empty());
}

TEST_F(InterMeter, EachTickAsksItsFormForAPaint) {
  TForm form(nullptr);
  form.SetClientWidth(200);
  form.SetClientHeight(100);
  meter->SetParent(&form);
  // Taken after the meter is placed on the form, so repaints caused by the placing aren't counted.
  int before = m.display.windows[form.Handle()].invalidations;
  tick();
  EXPECT_GT(m.display.windows[form.Handle()].invalidations, before);
  // The form is local and goes before the fixture's meter does, so the meter is taken off it while
  // both still exist.
  meter->SetParent(nullptr);
}
