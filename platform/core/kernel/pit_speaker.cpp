#include "platform/core/kernel/pit_speaker.h"

#include <algorithm>

namespace lumbra {

namespace {

// A command byte: counter (bits 7-6), access (5-4), mode (3-1), BCD (0).
constexpr int kCommandCounterShift = 6;
constexpr int kCommandAccessShift = 4;
constexpr int kCommandAccessMask = 3;
constexpr int kCommandModeShift = 1;
constexpr int kCommandModeMask = 7;
constexpr BYTE kCommandBcdBit = 0x01;
// Only channel 2 drives the speaker; 3 in the counter bits is the read-back
// command, which changes no counter's setup.
constexpr int kSpeakerCounter = 2;

// A count of 0 stands for the counter's full range.
constexpr std::uint32_t kFullBinaryCount = 65536;
constexpr std::uint32_t kFullBcdCount = 10000;
// A divisor of 1 holds the output without a wave.
constexpr std::uint32_t kLowestToneDivisor = 2;

// The timer's ports are write-only here and, like any port nobody answers,
// read all ones.
constexpr BYTE kUnclaimedPortValue = 0xFF;

constexpr std::uint64_t kMsPerSecond = 1000;

int canonicalMode(int mode) {
  if (mode == kPitModeRateGeneratorAgain) return kPitModeRateGenerator;
  if (mode == kPitModeSquareWaveAgain) return kPitModeSquareWave;
  return mode;
}

bool sameSound(const ToneChange& a, const ToneChange& b) { return a.sounding == b.sounding && a.divisor == b.divisor; }

std::uint32_t bcdValue(std::uint32_t raw) {
  return ((raw >> 12) & 0xF) * 1000 + ((raw >> 8) & 0xF) * 100 + ((raw >> 4) & 0xF) * 10 + (raw & 0xF);
}

}  // namespace

ToneChange ToneAt(const std::vector<ToneChange>& timeline, std::uint64_t ms) {
  auto it = std::upper_bound(timeline.begin(), timeline.end(), ms,
                             [](std::uint64_t t, const ToneChange& c) { return t < c.ms; });
  if (it == timeline.begin()) return ToneChange{ms, false, 0, 0.0};
  return *(it - 1);
}

// ------------------------------------------------------------------ ports

PitSpeaker::PitSpeaker(BYTE control) : control_(control) {}

void PitSpeaker::write(WORD port, BYTE value, std::uint64_t ms) {
  switch (port) {
    case kPitCommandPort: command(value); break;
    case kPitCounter2Port: load(value); break;
    case kSystemControlPort: control_ = value; break;
    default: return;
  }
  record(ms);
}

BYTE PitSpeaker::read(WORD port) const { return port == kSystemControlPort ? control_ : kUnclaimedPortValue; }

void PitSpeaker::command(BYTE value) {
  if ((value >> kCommandCounterShift) != kSpeakerCounter) return;
  int access = (value >> kCommandAccessShift) & kCommandAccessMask;
  if (access == kPitAccessLatch) return;  // the count goes on
  access_ = access;
  mode_ = canonicalMode((value >> kCommandModeShift) & kCommandModeMask);
  bcd_ = (value & kCommandBcdBit) != 0;
  // A new command stops the counter until its count has been written.
  counting_ = false;
  highNext_ = false;
}

void PitSpeaker::load(BYTE value) {
  std::uint32_t raw;
  if (access_ == kPitAccessLowByte) {
    raw = value;
  } else if (access_ == kPitAccessHighByte) {
    raw = static_cast<std::uint32_t>(value) << 8;
  } else if (!highNext_) {
    pendingLow_ = value;
    highNext_ = true;
    return;  // the count takes effect with its high byte
  } else {
    raw = static_cast<std::uint32_t>(value) << 8 | pendingLow_;
    highNext_ = false;
  }
  std::uint32_t count = bcd_ ? bcdValue(raw) : raw;
  if (count == 0) count = bcd_ ? kFullBcdCount : kFullBinaryCount;
  divisor_ = count;
  counting_ = true;
}

bool PitSpeaker::sounding() const {
  // Only the square-wave mode makes a tone.
  return (control_ & kSpeakerOnBits) == kSpeakerOnBits && counting_ && mode_ == kPitModeSquareWave &&
         divisor_ >= kLowestToneDivisor;
}

ToneChange PitSpeaker::current(std::uint64_t ms) const {
  if (!sounding()) return ToneChange{ms, false, 0, 0.0};
  return ToneChange{ms, true, divisor_, static_cast<double>(kPitClockHz) / divisor_};
}

void PitSpeaker::record(std::uint64_t ms) {
  if (!timeline_.empty() && timeline_.back().ms >= ms) {
    // Same instant (or a clock that stepped back): the latest state wins.
    ms = timeline_.back().ms;
    timeline_.pop_back();
  }
  ToneChange now = current(ms);
  ToneChange before = timeline_.empty() ? ToneChange{} : timeline_.back();
  if (!sameSound(before, now)) timeline_.push_back(now);
}

void PitSpeaker::discardBefore(std::uint64_t ms) {
  auto it = std::upper_bound(timeline_.begin(), timeline_.end(), ms,
                             [](std::uint64_t t, const ToneChange& c) { return t < c.ms; });
  if (it == timeline_.begin()) return;
  --it;                     // the change in force at ms
  if (!it->sounding) ++it;  // silence is what an empty past means anyway
  timeline_.erase(timeline_.begin(), it);
}

// ------------------------------------------------------------------ samples

SquareWaveRenderer::SquareWaveRenderer(unsigned sampleRate, std::int16_t amplitude)
    : rate_(sampleRate ? sampleRate : kDefaultSampleRate), amplitude_(amplitude) {}

void SquareWaveRenderer::seek(std::uint64_t ms) {
  originMs_ = ms;
  done_ = 0;
  phase_ = 0.0;
  wasSounding_ = false;
}

std::uint64_t SquareWaveRenderer::positionMs() const { return originMs_ + done_ * kMsPerSecond / rate_; }

std::size_t SquareWaveRenderer::samplesUntil(std::uint64_t ms) const {
  if (ms <= originMs_) return 0;
  // First sample index whose time is at or after ms.
  std::uint64_t end = ((ms - originMs_) * rate_ + kMsPerSecond - 1) / kMsPerSecond;
  return end > done_ ? static_cast<std::size_t>(end - done_) : 0;
}

void SquareWaveRenderer::render(const std::vector<ToneChange>& timeline, std::int16_t* out, std::size_t count) {
  std::uint64_t tone_ms = 0;
  std::uint64_t next_change = 0;  // the tone below holds until this time
  ToneChange tone;
  bool known = false;
  for (std::size_t i = 0; i < count; ++i, ++done_) {
    std::uint64_t t = originMs_ + done_ * kMsPerSecond / rate_;
    if (!known || t >= next_change || t < tone_ms) {
      tone = ToneAt(timeline, t);
      tone_ms = t;
      auto nxt = std::upper_bound(timeline.begin(), timeline.end(), t,
                                  [](std::uint64_t v, const ToneChange& c) { return v < c.ms; });
      next_change = nxt == timeline.end() ? UINT64_MAX : nxt->ms;
      known = true;
    }
    bool audible = tone.sounding && tone.frequency > 0.0 && tone.frequency < rate_ / 2.0;
    if (!audible) {
      out[i] = 0;
      wasSounding_ = false;
      continue;
    }
    if (!wasSounding_) phase_ = 0.0;  // a new tone starts its wave afresh
    wasSounding_ = true;
    out[i] = phase_ < 0.5 ? amplitude_ : static_cast<std::int16_t>(-amplitude_);
    phase_ += tone.frequency / rate_;
    phase_ -= static_cast<double>(static_cast<long>(phase_));
  }
}

std::vector<std::int16_t> RenderTimeline(const std::vector<ToneChange>& timeline, std::uint64_t fromMs,
                                         std::uint64_t toMs, unsigned sampleRate) {
  SquareWaveRenderer r(sampleRate);
  r.seek(fromMs);
  std::vector<std::int16_t> out(toMs > fromMs ? r.samplesUntil(toMs) : 0);
  r.render(timeline, out.data(), out.size());
  return out;
}

}  // namespace lumbra
