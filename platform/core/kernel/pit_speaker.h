// The PC speaker as the program programs it: channel 2 of an 8254
// interval timer (ports 0x42 and 0x43) and the speaker gate of the system
// control port (0x61). Backends that may not touch the hardware feed the
// same port writes in here and play what it says: a timeline of tone
// changes, turned into PCM samples by SquareWaveRenderer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/kernel/speaker_ports.h"
#include "platform/core/wintypes.h"

namespace lumbra {

// The counter modes of the 8254, as bits 3-1 of a command give them; 6 and
// 7 are the rate generator and the square wave again.
constexpr int kPitModeInterruptOnTerminalCount = 0;
constexpr int kPitModeOneShot = 1;
constexpr int kPitModeRateGenerator = 2;
constexpr int kPitModeSquareWave = 3;
constexpr int kPitModeSoftwareStrobe = 4;
constexpr int kPitModeHardwareStrobe = 5;
constexpr int kPitModeRateGeneratorAgain = 6;
constexpr int kPitModeSquareWaveAgain = 7;

// How a counter takes its count, as bits 5-4 of a command give it; 0 is not
// an access mode but the latch command.
constexpr int kPitAccessLatch = 0;
constexpr int kPitAccessLowByte = 1;
constexpr int kPitAccessHighByte = 2;
constexpr int kPitAccessLowThenHigh = 3;

constexpr unsigned kDefaultSampleRate = 48000;

// From `ms` on, the speaker sounds a square wave of `frequency` Hz
// (kPitClockHz / divisor) or is silent (frequency and divisor 0).
struct ToneChange {
  std::uint64_t ms = 0;
  bool sounding = false;
  std::uint32_t divisor = 0;
  double frequency = 0.0;
  bool operator==(const ToneChange&) const = default;
};

// What sounds at `ms` by a timeline sorted by time: silence before its first
// change.
ToneChange ToneAt(const std::vector<ToneChange>& timeline, std::uint64_t ms);

class PitSpeaker {
 public:
  // `control`: the system control port's value at power-on.
  explicit PitSpeaker(BYTE control = 0);

  // A port write at core time `ms`. Ports other than 0x42, 0x43 and 0x61
  // are not ours and are ignored.
  void write(WORD port, BYTE value, std::uint64_t ms);
  // 0x61 reads back as last written (bits 2..7 belong to other hardware and
  // are kept as they are); the timer's ports are write-only here and, like
  // any other port, read 0xFF.
  BYTE read(WORD port) const;

  BYTE control() const { return control_; }
  void setControl(BYTE value, std::uint64_t ms) { write(kSystemControlPort, value, ms); }
  bool sounding() const;
  // The counter's divisor (0: no count loaded since the last command).
  std::uint32_t divisor() const { return counting_ ? divisor_ : 0; }
  int mode() const { return mode_; }

  // Every change of what sounds, in time order; changes within one
  // millisecond collapse into the last of them.
  const std::vector<ToneChange>& timeline() const { return timeline_; }
  // Forgets what no longer matters for anything at or after `ms` (the
  // change in force at `ms` stays).
  void discardBefore(std::uint64_t ms);

 private:
  void command(BYTE value);
  void load(BYTE value);
  void record(std::uint64_t ms);
  ToneChange current(std::uint64_t ms) const;

  BYTE control_ = 0;
  int access_ = kPitAccessLowThenHigh;
  int mode_ = kPitModeInterruptOnTerminalCount;
  bool bcd_ = false;
  bool counting_ = false;  // a full count has been written since the command
  bool highNext_ = false;  // low/high access: the next byte is the high one
  BYTE pendingLow_ = 0;
  std::uint32_t divisor_ = 0;
  std::vector<ToneChange> timeline_;
};

// Renders a timeline as signed 16-bit mono PCM: a square wave while the
// speaker sounds, zero while it is silent. The wave's phase runs on across
// pitch changes (as the counter's output does) and restarts with each new
// tone; frequencies at or above half the sample rate are inaudible and
// render as silence rather than aliasing.
class SquareWaveRenderer {
 public:
  static constexpr std::int16_t kDefaultAmplitude = 6000;

  explicit SquareWaveRenderer(unsigned sampleRate = kDefaultSampleRate, std::int16_t amplitude = kDefaultAmplitude);

  unsigned sampleRate() const { return rate_; }
  // The next sample is the one at core time `ms`.
  void seek(std::uint64_t ms);
  // Core time of the next sample, rounded down to the millisecond.
  std::uint64_t positionMs() const;
  // How many samples take the position up to (not including) `ms`.
  std::size_t samplesUntil(std::uint64_t ms) const;
  // Renders the next `count` samples and advances the position.
  void render(const std::vector<ToneChange>& timeline, std::int16_t* out, std::size_t count);

 private:
  unsigned rate_;
  std::int16_t amplitude_;
  std::uint64_t originMs_ = 0;
  std::uint64_t done_ = 0;  // samples rendered since originMs_
  double phase_ = 0.0;      // cycles, in [0, 1)
  bool wasSounding_ = false;
};

// The samples of [fromMs, toMs) of a timeline, rendered in one go.
std::vector<std::int16_t> RenderTimeline(const std::vector<ToneChange>& timeline, std::uint64_t fromMs,
                                         std::uint64_t toMs, unsigned sampleRate = kDefaultSampleRate);

}  // namespace lumbra
