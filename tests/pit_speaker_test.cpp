// The emulated timer channel 2 and speaker gate, the square-wave renderer,
// and the Linux port provider's choice between real ports and emulation
// (real ports are never touched here: ioperm is always a stand-in, and the
// sound goes to ALSA's null device or to a file).
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/kernel/pit_speaker.h"
#include "platform/core/platform.h"
#include "platform/core/vcl/classes.h"
#include "platform/linux/linux_ports.h"
#include "platform/sim/sim_machine.h"
#include "shell/PCSpk.h"
#include "tests/square_wave_tones.h"
#include "tests/temp_tree.h"

namespace lumbra {
namespace {

// ------------------------------------------------------------------ timer

struct PitSpeakerTest : ::testing::Test {
  PitSpeaker pit;
  std::uint64_t t = 5000;
  void Out(WORD port, BYTE value) { pit.write(port, value, t); }
  void Tone(std::uint32_t divisor) {
    Out(0x43, 0xB6);
    Out(0x42, static_cast<BYTE>(divisor & 0xFF));
    Out(0x42, static_cast<BYTE>(divisor >> 8));
  }
};

TEST_F(PitSpeakerTest, SoundsOnlyWithGateDataAndAFullCountInSquareWaveMode) {
  Tone(2982);
  EXPECT_FALSE(pit.sounding());  // the speaker is not connected yet
  Out(0x61, 0x01);
  EXPECT_FALSE(pit.sounding());  // gate open, output not on the speaker
  Out(0x61, 0x02);
  EXPECT_FALSE(pit.sounding());  // on the speaker, but the counter is held
  Out(0x61, 0x03);
  EXPECT_TRUE(pit.sounding());
  EXPECT_EQ(pit.divisor(), 2982u);

  // A new command stops the counter until both bytes of its count are in.
  Out(0x43, 0xB6);
  EXPECT_FALSE(pit.sounding());
  Out(0x42, 0x89);
  EXPECT_FALSE(pit.sounding());
  Out(0x42, 0x0F);
  EXPECT_TRUE(pit.sounding());
  EXPECT_EQ(pit.divisor(), 3977u);

  // While counting, a new count takes effect with its high byte.
  Out(0x42, 0xA6);
  EXPECT_EQ(pit.divisor(), 3977u);
  Out(0x42, 0x0B);
  EXPECT_EQ(pit.divisor(), 2982u);
}

TEST_F(PitSpeakerTest, CommandsAndCountsAsTheTimerTakesThem) {
  struct Case {
    const char* what;
    std::vector<std::pair<WORD, BYTE>> writes;
    bool sounding;
    std::uint32_t divisor;
  } cases[] = {
      {"count 0 is 65536", {{0x43, 0xB6}, {0x42, 0}, {0x42, 0}}, true, 65536},
      {"mode 7 is mode 3", {{0x43, 0xBE}, {0x42, 0x10}, {0x42, 0x27}}, true, 0x2710},
      {"BCD count", {{0x43, 0xB7}, {0x42, 0x00}, {0x42, 0x10}}, true, 1000},
      {"BCD count 0 is 10000", {{0x43, 0xB7}, {0x42, 0}, {0x42, 0}}, true, 10000},
      {"low byte only", {{0x43, 0x96}, {0x42, 0xC8}}, true, 200},
      {"high byte only", {{0x43, 0xA6}, {0x42, 0x0B}}, true, 0x0B00},
      {"mode 0 makes no tone", {{0x43, 0xB0}, {0x42, 0xA6}, {0x42, 0x0B}}, false, 2982},
      {"a divisor of 1 makes no tone", {{0x43, 0xB6}, {0x42, 1}, {0x42, 0}}, false, 1},
      {"channel 0 is not ours", {{0x43, 0xB6}, {0x42, 0xA6}, {0x42, 0x0B}, {0x43, 0x36}, {0x40, 1}}, true, 2982},
      {"a latch command changes nothing", {{0x43, 0xB6}, {0x42, 0xA6}, {0x42, 0x0B}, {0x43, 0x80}}, true, 2982},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PitSpeaker p(0x03);
    for (auto [port, value] : c.writes) p.write(port, value, 0);
    EXPECT_EQ(p.sounding(), c.sounding);
    EXPECT_EQ(p.divisor(), c.divisor);
  }
}

TEST_F(PitSpeakerTest, ControlPortReadsBackWhatWasWrittenAndTimerPortsFloat) {
  PitSpeaker p(0x30);
  EXPECT_EQ(p.read(0x61), 0x30);
  p.write(0x61, 0xA7, 0);
  EXPECT_EQ(p.read(0x61), 0xA7);
  EXPECT_EQ(p.read(0x42), 0xFF);
  EXPECT_EQ(p.read(0x43), 0xFF);
}

TEST_F(PitSpeakerTest, TimelineKeepsOnlyChangesAndTheLastStateOfEachMillisecond) {
  Out(0x61, 0x03);  // gate open, no count: silent, no change
  EXPECT_TRUE(pit.timeline().empty());
  Tone(2982);
  Tone(3977);  // same millisecond: only the last pitch counts
  t = 5100;
  Tone(3977);  // same pitch: no change
  t = 5150;
  Out(0x61, 0x00);
  t = 5200;
  Out(0x61, 0x03);
  Out(0x61, 0x00);  // on and off within one millisecond: nothing sounded
  std::vector<ToneChange> expected = {{5000, true, 3977, 1193181.0 / 3977}, {5150, false, 0, 0.0}};
  EXPECT_EQ(pit.timeline(), expected);
  EXPECT_FALSE(ToneAt(pit.timeline(), 4999).sounding);
  EXPECT_EQ(ToneAt(pit.timeline(), 5149).divisor, 3977u);

  // Discarding keeps the change in force; a past that ends silent goes.
  pit.discardBefore(5100);
  EXPECT_EQ(pit.timeline(), expected);
  pit.discardBefore(5150);
  EXPECT_TRUE(pit.timeline().empty());
}

// ------------------------------------------------------------------ samples

TEST(SquareWaveRendererTest, RenderingInPiecesGivesTheSameSamplesAsInOneGo) {
  std::vector<ToneChange> tl = {
      {100, true, 2982, 1193181.0 / 2982},
      {137, true, 3977, 1193181.0 / 3977},
      {160, false, 0, 0.0},
      {171, true, 1193, 1193181.0 / 1193},
  };
  auto whole = RenderTimeline(tl, 90, 250);
  SquareWaveRenderer r;
  r.seek(90);
  std::vector<std::int16_t> pieces;
  for (std::size_t n : {1, 7, 479, 1000, 3, 2200, 10000}) {
    std::size_t take = std::min(n, r.samplesUntil(250));
    std::vector<std::int16_t> part(take);
    r.render(tl, part.data(), take);
    pieces.insert(pieces.end(), part.begin(), part.end());
  }
  EXPECT_EQ(r.positionMs(), 250u);
  EXPECT_EQ(pieces, whole);
  ASSERT_EQ(whole.size(), 160u * 48);
  // Silent before, between and only then sounding, starting high.
  EXPECT_EQ(whole[10 * 48 - 1], 0);
  EXPECT_GT(whole[10 * 48], 0);
  EXPECT_EQ(whole[(160 - 90) * 48 + 5], 0);
  EXPECT_GT(whole[(171 - 90) * 48], 0);
}

TEST(SquareWaveRendererTest, InaudibleAndSilentSpansRenderAsZero) {
  // 65535 Hz asks for divisor 18: far above what 48000 samples a second carry.
  std::vector<ToneChange> tl = {{0, true, 18, 1193181.0 / 18}, {10, false, 0, 0.0}};
  for (auto v : RenderTimeline(tl, 0, 30)) ASSERT_EQ(v, 0);
  for (auto v : RenderTimeline({}, 0, 30)) ASSERT_EQ(v, 0);
}

// ------------------------------------------------------------------ Linux provider

std::vector<std::vector<unsigned long>> g_calls;
int g_refuseFrom = 0;  // calls from this one on are refused (0: none granted)

int fakeIoperm(unsigned long from, unsigned long num, int on) {
  g_calls.push_back({from, num, static_cast<unsigned long>(on)});
  return static_cast<int>(g_calls.size()) >= g_refuseFrom && on ? -1 : 0;
}

// A sound server that answers only when let: the audio thread waits in
// the open until then.
class SlowOpen {
 public:
  std::function<void()> Hook() {
    return [s = state_] {
      std::unique_lock lk(s->mu);
      s->asked = true;
      s->cv.notify_all();
      s->cv.wait(lk, [&] { return s->answered; });
    };
  }
  void WaitUntilAsked() {
    std::unique_lock lk(state_->mu);
    state_->cv.wait(lk, [&] { return state_->asked; });
  }
  void Answer() {
    {
      std::lock_guard lk(state_->mu);
      state_->answered = true;
    }
    state_->cv.notify_all();
  }

 private:
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    bool asked = false;
    bool answered = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Ports whose device opens only when its server answers; going, they
// answer first, so that the audio thread can end.
struct SlowDevice {
  explicit SlowDevice(linuxp::LinuxPorts::Options o) : ports(Answered(std::move(o), server)) {}
  ~SlowDevice() { server.Answer(); }
  static linuxp::LinuxPorts::Options Answered(linuxp::LinuxPorts::Options o, SlowOpen& by) {
    o.beforeOpen = by.Hook();
    return o;
  }
  SlowOpen server;
  linuxp::LinuxPorts ports;
};

struct LinuxPortsTest : ::testing::Test {
  LinuxPortsTest() { g_calls.clear(); }
  ~LinuxPortsTest() override { CurrentPlatform().ports = &m.ports; }
  static linuxp::LinuxPorts::Options Refused(std::string device = "nonexistent") {
    g_refuseFrom = 1;
    linuxp::LinuxPorts::Options o;
    o.ioperm = &fakeIoperm;
    o.device = std::move(device);
    return o;
  }
  void PlayTone(linuxp::LinuxPorts& p) {
    p.write(0x61, p.read(0x61) | 3);
    p.write(0x43, 0xB6);
    p.write(0x42, 0xA6);
    p.write(0x42, 0x0B);
  }
  sim::SimMachine m;  // the core clock the emulation stamps its changes with
};

TEST_F(LinuxPortsTest, RealPortsOnlyWhenBothRangesAreGranted) {
  using V = std::vector<std::vector<unsigned long>>;
  {
    g_refuseFrom = 1;
    linuxp::LinuxPorts::Options o;
    o.ioperm = &fakeIoperm;
    linuxp::LinuxPorts p(o);
    EXPECT_FALSE(p.realPorts());
    EXPECT_EQ(g_calls, (V{{0x42, 2, 1}}));
  }
  g_calls.clear();
  {
    // The second range refused: the first is given back.
    g_refuseFrom = 2;
    linuxp::LinuxPorts::Options o;
    o.ioperm = &fakeIoperm;
    linuxp::LinuxPorts p(o);
    EXPECT_FALSE(p.realPorts());
    EXPECT_EQ(g_calls, (V{{0x42, 2, 1}, {0x61, 1, 1}, {0x42, 2, 0}}));
  }
  g_calls.clear();
  {
    g_refuseFrom = 1000;
    linuxp::LinuxPorts::Options o;
    o.ioperm = &fakeIoperm;
    linuxp::LinuxPorts p(o);
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_TRUE(p.realPorts());  // no port is read or written here
#else
    EXPECT_FALSE(p.realPorts());
#endif
  }
#if defined(__x86_64__) || defined(__i386__)
  // Access is given back when the provider goes.
  EXPECT_EQ(g_calls, (V{{0x42, 2, 1}, {0x61, 1, 1}, {0x42, 2, 0}, {0x61, 1, 0}}));
#endif
  g_calls.clear();
  {
    linuxp::LinuxPorts::Options o;
    o.ioperm = nullptr;
    linuxp::LinuxPorts p(o);
    EXPECT_FALSE(p.realPorts());
  }
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(LinuxPortsTest, RefusedAccessFallsBackToTheEmulation) {
  linuxp::LinuxPorts p(Refused());
  ASSERT_FALSE(p.realPorts());
  p.write(0x61, 0x30);
  PlayTone(p);
  EXPECT_EQ(p.read(0x61), 0x33);
  EXPECT_TRUE(p.sounding());
  EXPECT_EQ(p.divisor(), 2982u);
  p.write(0x61, p.read(0x61) & 0xFC);
  EXPECT_FALSE(p.sounding());
  EXPECT_EQ(p.read(0x61), 0x30);
}

TEST_F(LinuxPortsTest, WithoutASoundDeviceTheToneIsSilentAndNothingIsReported) {
  linuxp::LinuxPorts p(Refused("nonexistent"));
  ::testing::internal::CaptureStderr();
  PlayTone(p);
  p.stopAudio();  // the open has been tried once the thread is joined
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  auto s = p.audioStats();
  EXPECT_EQ(s.opened, 0);
  EXPECT_EQ(s.failed, 1);
  EXPECT_EQ(s.frames, 0u);
  // The program goes on: the emulation answers, and no new attempt is made
  // until a quiet spell has passed.
  EXPECT_TRUE(p.sounding());
  p.write(0x42, 0x89);
  p.write(0x42, 0x0F);
  p.stopAudio();
  EXPECT_EQ(p.audioStats().failed, 1);
  EXPECT_EQ(p.divisor(), 3977u);
}

TEST_F(LinuxPortsTest, ToneReachesTheSoundDevice) {
  // ALSA's null device takes samples without any hardware.
  linuxp::LinuxPorts p(Refused("null"));
  PlayTone(p);
  p.stopAudio();
  auto s = p.audioStats();
  EXPECT_EQ(s.failed, 0);
  EXPECT_EQ(s.opened, 1);
  EXPECT_GT(s.frames, 0u);
}

// Waits until the device has been given at least `ms` of sound (false
// after a limit meant only to keep a broken build from hanging).
bool waitForSound(linuxp::LinuxPorts& p, std::uint64_t ms, unsigned rate) {
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (p.audioStats().frames < ms * rate / 1000) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::vector<std::int16_t> readSamples(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);  // the host's own order
  return samples;
}

TEST_F(LinuxPortsTest, TheWholeAlarmComesOutWhenTheDeviceOpensLate) {
  // The alarm's steps (on the core's clock) are all over before the device
  // opens: whether the audio thread began opening while the first tone
  // sounded or had not yet looked, both tones come out whole, in order.
  for (bool openingDuringFirstTone : {true, false}) {
    SCOPED_TRACE(openingDuringFirstTone ? "opening during the first tone" : "opening after the alarm");
    // ALSA's file device keeps every sample it is given.
    TempTree dir{"spk"};
    const std::filesystem::path file = dir / "alarm.raw";
    SlowDevice slow(Refused("file:FILE=" + file.string() + ",FORMAT=raw"));
    CurrentPlatform().ports = &slow.ports;

    TComponent form(nullptr);
    TPCSpeaker sk(&form);
    sk.SoundOn(400);
    if (openingDuringFirstTone) slow.server.WaitUntilAsked();
    sk.Delay(100);
    sk.SoundOff();
    sk.Play(300, 50);
    slow.server.Answer();
    const unsigned rate = 48000;
    ASSERT_TRUE(waitForSound(slow.ports, 250, rate));
    slow.ports.stopAudio();
    auto samples = readSamples(file);

    auto tones = testing_tones::TonesIn(samples, rate);
    std::string heard;
    for (const auto& t : tones) heard += std::to_string(t.hz) + " Hz for " + std::to_string(t.ms) + " ms; ";
    ASSERT_EQ(tones.size(), 2u) << heard;
    EXPECT_NEAR(tones[0].hz, 400.0, 4.0);
    EXPECT_NEAR(tones[1].hz, 300.0, 3.0);
    // Whole: a cut start or end shows as more than half a period missing.
    EXPECT_NEAR(tones[0].ms, 100.0, 1000.0 / 400 / 2);
    EXPECT_NEAR(tones[1].ms, 50.0, 1000.0 / 300 / 2);
  }
}

TEST_F(LinuxPortsTest, WhatNoDeviceCanPlayIsNotKeptForLong) {
  // A minute of alarms, one a second: three changes each.
  linuxp::LinuxPorts missing(Refused("nonexistent"));
  PlayTone(missing);
  missing.stopAudio();  // its open has failed
  ASSERT_EQ(missing.audioStats().failed, 1);
  SlowDevice neverOpens(Refused("null"));
  struct Case {
    const char* what;
    linuxp::LinuxPorts* ports;
  } cases[] = {{"no sound device", &missing}, {"a device that never opens", &neverOpens.ports}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CurrentPlatform().ports = c.ports;
    TComponent form(nullptr);
    TPCSpeaker sk(&form);
    for (int second = 0; second < 60; ++second) {
      sk.Play(400, 100);
      sk.Play(300, 50);
      m.Advance(850);
    }
    EXPECT_LE(c.ports->keptChanges(), 30u);  // no more than some seconds' worth
  }
}

}  // namespace
}  // namespace lumbra
