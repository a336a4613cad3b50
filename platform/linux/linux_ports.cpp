#include "platform/linux/linux_ports.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/core/user/windows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define LUMBRA_HAVE_PORT_IO 1
#else
#define LUMBRA_HAVE_PORT_IO 0
#endif

namespace lumbra::linuxp {

namespace {

// Samples are rendered this far behind the clock, so that a port write made
// a moment ago is in the timeline before its samples are made.
constexpr std::uint64_t kLeadMs = 20;
// How much sound the device is kept ahead by: room for the thread to be
// late without the sound breaking up. Lead plus this is the latency.
constexpr std::uint64_t kAheadMs = 60;
// Further behind than this, the thread was held up and the device has run
// dry: what it missed is played late rather than not at all.
constexpr std::uint64_t kMaxBehindMs = 500;
// Sound later than this is no longer worth playing: its start is cut when
// the device comes to it, and while no device plays, no more is kept.
constexpr std::uint64_t kMaxLateMs = 3000;
constexpr unsigned kDeviceLatencyUs = 250000;
constexpr auto kRound = std::chrono::milliseconds(10);

// A missing device is no error for the program: keep ALSA's own
// diagnostics off its standard error.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
std::once_flag g_quiet;

// Playback starts with the first sample written, not when the buffer is
// full: the thread keeps it only kAheadMs full.
bool startEarly(snd_pcm_t* pcm) {
  snd_pcm_sw_params_t* sw = nullptr;
  if (snd_pcm_sw_params_malloc(&sw) < 0) return false;
  bool ok = snd_pcm_sw_params_current(pcm, sw) >= 0 && snd_pcm_sw_params_set_start_threshold(pcm, sw, 1) >= 0 &&
            snd_pcm_sw_params(pcm, sw) >= 0;
  snd_pcm_sw_params_free(sw);
  return ok;
}

// The device, or null when there is none (or it can't take our format).
snd_pcm_t* openDevice(const LinuxPorts::Options& o) {
  std::call_once(g_quiet, [] { snd_lib_error_set_handler(&quietAlsa); });
  if (o.beforeOpen) o.beforeOpen();
  snd_pcm_t* pcm = nullptr;
  int err = snd_pcm_open(&pcm, o.device.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
  if (err >= 0)
    err = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, o.sampleRate, 1,
                             kDeviceLatencyUs);
  if (err >= 0 && !startEarly(pcm)) err = -EINVAL;
  if (err >= 0) return pcm;
  if (pcm) snd_pcm_close(pcm);
  return nullptr;
}

// A device playing `lag` ms later than it should catches up: silence is
// skipped up to the next change, and sound later than kMaxLateMs is cut.
void catchUp(SquareWaveRenderer& r, const std::vector<ToneChange>& changes, std::uint64_t& lag) {
  std::uint64_t pos = r.positionMs();
  std::uint64_t skip = lag > kMaxLateMs ? lag - kMaxLateMs : 0;
  if (!ToneAt(changes, pos + skip).sounding) {
    auto next = std::upper_bound(changes.begin(), changes.end(), pos + skip,
                                 [](std::uint64_t t, const ToneChange& c) { return t < c.ms; });
    std::uint64_t silence = next == changes.end() ? UINT64_MAX : next->ms - (pos + skip);
    skip += std::min(lag - skip, silence);
  }
  if (skip == 0) return;
  r.seek(pos + skip);
  lag -= skip;
}

bool writeAll(snd_pcm_t* pcm, const std::int16_t* data, std::size_t count, unsigned rate) {
  while (count > 0) {
    snd_pcm_sframes_t n = snd_pcm_writei(pcm, data, count);
    if (n < 0) {
      // An underrun (the thread was late) or a suspend: recover, and put
      // back the margin the device runs ahead by.
      if (snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0) return false;
      std::vector<std::int16_t> pad(rate * kAheadMs / 1000, 0);
      if (snd_pcm_writei(pcm, pad.data(), pad.size()) < 0) return false;
      continue;
    }
    data += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int SystemIoperm(unsigned long from, unsigned long num, int turnOn) {
#if LUMBRA_HAVE_PORT_IO
  return ::ioperm(from, num, turnOn);
#else
  (void)from;
  (void)num;
  (void)turnOn;
  errno = ENOSYS;
  return -1;
#endif
}

LinuxPorts::LinuxPorts() : LinuxPorts(Options{}) {}

LinuxPorts::LinuxPorts(Options options) : options_(std::move(options)), ioperm_(options_.ioperm) {
  if (options_.sampleRate == 0) options_.sampleRate = 48000;
  // Only access the process already holds: ioperm grants it to a process
  // with CAP_SYS_RAWIO and refuses everyone else; nothing is raised here.
  if (LUMBRA_HAVE_PORT_IO && ioperm_ && ioperm_(kPitCounter2Port, 2, 1) == 0) {
    if (ioperm_(kSystemControlPort, 1, 1) == 0)
      real_ = true;
    else
      ioperm_(kPitCounter2Port, 2, 0);
  }
}

LinuxPorts::~LinuxPorts() {
  stopAudio();
  if (real_) {
    ioperm_(kPitCounter2Port, 2, 0);
    ioperm_(kSystemControlPort, 1, 0);
  }
}

BYTE LinuxPorts::read(WORD port) {
#if LUMBRA_HAVE_PORT_IO
  if (real_) return inb(port);
#endif
  // A tone starts with a read of the control port: the audio thread is made
  // here, before the writes, so making it never splits a tone's writes.
  ensureThread();
  std::lock_guard lk(mu_);
  return speaker_.read(port);
}

void LinuxPorts::write(WORD port, BYTE value) {
#if LUMBRA_HAVE_PORT_IO
  if (real_) {
    outb(value, port);
    return;
  }
#endif
  ensureThread();
  std::uint64_t now = NowMs();
  {
    std::lock_guard lk(mu_);
    stampMs_ = std::max(stampMs_, now);
    stampSteady_ = std::chrono::steady_clock::now();
    forgetLocked(now);
    speaker_.write(port, value, now);
  }
  cv_.notify_all();
}

bool LinuxPorts::sounding() const {
  std::lock_guard lk(mu_);
  return speaker_.sounding();
}

std::uint32_t LinuxPorts::divisor() const {
  std::lock_guard lk(mu_);
  return speaker_.divisor();
}

void LinuxPorts::ensureThread() {
  if (!audio_.joinable()) audio_ = std::thread(&LinuxPorts::audioMain, this);
}

void LinuxPorts::stopAudio() {
  {
    std::lock_guard lk(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  if (audio_.joinable()) audio_.join();
  std::lock_guard lk(mu_);
  stop_ = false;
}

LinuxPorts::AudioStats LinuxPorts::audioStats() const {
  std::lock_guard lk(mu_);
  return stats_;
}

std::size_t LinuxPorts::keptChanges() const {
  std::lock_guard lk(mu_);
  return speaker_.timeline().size();
}

std::uint64_t LinuxPorts::horizonLocked() const {
  auto since = std::chrono::steady_clock::now() - stampSteady_;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return stampMs_ + static_cast<std::uint64_t>(std::max<decltype(ms)>(ms, 0));
}

void LinuxPorts::forgetLocked(std::uint64_t now) {
  // Sound that no device is playing or opening for, and none will be opened
  // for (the last open failed a moment ago), is history at once; the rest
  // is kept until played, or until it is too late to be worth playing.
  if (!inSession_ && !opening_ && !wantsDeviceLocked()) playedMs_ = std::max(playedMs_, now);
  std::uint64_t tooLate = now > kMaxLateMs ? now - kMaxLateMs : 0;
  speaker_.discardBefore(std::max(std::min(playedMs_, now), tooLate));
}

void LinuxPorts::giveUpLocked() {
  ++stats_.failed;
  failedAtMs_ = stampMs_;
  playedMs_ = std::max(playedMs_, horizonLocked());
  speaker_.discardBefore(playedMs_);
}

bool LinuxPorts::unplayedSoundLocked() const {
  const auto& changes = speaker_.timeline();
  if (ToneAt(changes, playedMs_).sounding) return true;
  return std::any_of(changes.begin(), changes.end(),
                     [this](const ToneChange& c) { return c.ms > playedMs_ && c.sounding; });
}

std::uint64_t LinuxPorts::firstUnplayedLocked() const {
  // The tone sounding where playing stopped, if one was; else the next change.
  const auto& changes = speaker_.timeline();
  if (ToneAt(changes, playedMs_).sounding) return playedMs_;
  auto next = std::upper_bound(changes.begin(), changes.end(), playedMs_,
                               [](std::uint64_t t, const ToneChange& c) { return t < c.ms; });
  return next == changes.end() ? stampMs_ : next->ms;  // none: all was too late
}

bool LinuxPorts::wantsDeviceLocked() const {
  // A tone however short is played even when it is over before the thread
  // looks. After a failed open, the next try waits for a write a quiet
  // spell later.
  return unplayedSoundLocked() && (stats_.failed == 0 || stampMs_ >= failedAtMs_ + options_.quietMs);
}

void LinuxPorts::audioMain() {
  std::unique_lock lk(mu_);
  for (;;) {
    cv_.wait(lk, [this] { return stop_ || wantsDeviceLocked(); });
    // A tone asked for is tried even when a stop is pending, so that every
    // tone reaches the device (or is known to have failed to).
    if (wantsDeviceLocked()) playSession(lk);
    if (stop_) break;
  }
}

void LinuxPorts::playSession(std::unique_lock<std::mutex>& lk) {
  opening_ = true;
  lk.unlock();
  snd_pcm_t* pcm = openDevice(options_);
  lk.lock();
  opening_ = false;
  if (!pcm) {
    // No sound device: the tones stay silent.
    giveUpLocked();
    return;
  }
  ++stats_.opened;
  inSession_ = true;

  // Playing starts at the first sound not yet played, however long the open
  // took; a device that opened late plays that much later until a silence
  // lets it catch up. In time, it starts with a margin of silence.
  SquareWaveRenderer renderer(options_.sampleRate);
  std::uint64_t h = horizonLocked();
  std::uint64_t inTime = h > kLeadMs + kAheadMs ? h - kLeadMs - kAheadMs : 0;
  std::uint64_t start = std::min(firstUnplayedLocked(), inTime);
  renderer.seek(start);
  std::uint64_t lag = inTime - start;
  std::vector<ToneChange> timeline;
  std::vector<std::int16_t> samples;
  // At least one round, so a tone asked for just before a stop still
  // reaches the device.
  for (;;) {
    h = horizonLocked();
    const auto& changes = speaker_.timeline();
    std::uint64_t pos = renderer.positionMs();
    if (h > pos + kLeadMs + lag + kMaxBehindMs) lag = h - kLeadMs - pos;
    catchUp(renderer, changes, lag);
    pos = renderer.positionMs();
    playedMs_ = pos;
    bool quiet = !speaker_.sounding() && (changes.empty() || pos >= changes.back().ms + options_.quietMs);
    if (quiet) break;
    // Only the change in force at pos and those after it matter.
    auto from = std::upper_bound(changes.begin(), changes.end(), pos,
                                 [](std::uint64_t t, const ToneChange& c) { return t < c.ms; });
    if (from != changes.begin()) --from;
    timeline.assign(from, changes.end());
    std::size_t n = h > kLeadMs + lag ? renderer.samplesUntil(h - kLeadMs - lag) : 0;
    lk.unlock();
    bool written = true;
    if (n > 0) {
      samples.resize(n);
      renderer.render(timeline, samples.data(), n);
      written = writeAll(pcm, samples.data(), n, options_.sampleRate);
    }
    lk.lock();
    if (!written) {
      // The device went away: silent from here, as if it had never opened.
      giveUpLocked();
      break;
    }
    stats_.frames += n;
    playedMs_ = renderer.positionMs();
    if (stop_ || cv_.wait_for(lk, kRound, [this] { return stop_; })) break;
  }
  inSession_ = false;
  lk.unlock();
  snd_pcm_drop(pcm);
  snd_pcm_close(pcm);
  lk.lock();
}

}  // namespace lumbra::linuxp
