// I/O ports on Linux. Where the process already holds access to the
// speaker's ports (ioperm for 0x42-0x43 and 0x61 succeeds without raising
// any privilege) the bytes go to the hardware. Otherwise they go to an
// emulated timer channel 2 and speaker gate, and a small audio thread plays
// its tones through ALSA: the device is opened with a tone, closed after a
// quiet spell, and silently absent when there is none. A device slow to
// open still gets every tone whole, played late.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/core/kernel/pit_speaker.h"
#include "platform/core/kernel/ports.h"

namespace lumbra::linuxp {

// The system's ioperm on x86; elsewhere there are no such ports and it
// always refuses.
int SystemIoperm(unsigned long from, unsigned long num, int turnOn);

class LinuxPorts : public PortIo {
 public:
  using IopermFn = int (*)(unsigned long from, unsigned long num, int turnOn);

  struct Options {
    // How port access is asked for; null: never (always emulate).
    IopermFn ioperm = &SystemIoperm;
    // The ALSA playback device of the emulated speaker.
    std::string device = "default";
    unsigned sampleRate = 48000;
    // The device is closed after this long without a tone.
    std::uint64_t quietMs = 2000;
    // Runs on the audio thread just before each open of the device: tests
    // stand in a slow sound server with it.
    std::function<void()> beforeOpen;
  };

  struct AudioStats {
    int opened = 0;            // devices opened
    int failed = 0;            // opens (or writes) that failed
    std::uint64_t frames = 0;  // samples handed to the device
  };

  LinuxPorts();
  explicit LinuxPorts(Options options);
  ~LinuxPorts() override;
  LinuxPorts(const LinuxPorts&) = delete;
  LinuxPorts& operator=(const LinuxPorts&) = delete;

  BYTE read(WORD port) override;
  void write(WORD port, BYTE value) override;

  // True when the bytes go to the hardware.
  bool realPorts() const { return real_; }
  // Emulated state (meaningless with real ports).
  bool sounding() const;
  std::uint32_t divisor() const;
  // Ends the audio thread, if one runs, and waits for it; the next port
  // access makes a new one.
  void stopAudio();
  AudioStats audioStats() const;
  // How many tone changes the emulation keeps for the audio thread.
  std::size_t keptChanges() const;

 private:
  void ensureThread();
  void audioMain();
  void playSession(std::unique_lock<std::mutex>& lk);
  void forgetLocked(std::uint64_t now);
  void giveUpLocked();
  bool unplayedSoundLocked() const;
  std::uint64_t firstUnplayedLocked() const;
  bool wantsDeviceLocked() const;
  std::uint64_t horizonLocked() const;

  Options options_;
  IopermFn ioperm_ = nullptr;
  bool real_ = false;

  mutable std::mutex mu_;
  std::condition_variable cv_;
  PitSpeaker speaker_;
  // The core time of the latest port write and the steady clock then: the
  // audio thread tells core time from them without touching the core.
  std::uint64_t stampMs_ = 0;
  std::chrono::steady_clock::time_point stampSteady_;
  // Sound before this core time has been handed to the device or given up
  // for lost; what comes after it is kept until it has been played.
  std::uint64_t playedMs_ = 0;
  bool opening_ = false;    // the device is being opened
  bool inSession_ = false;  // the device is open
  bool stop_ = false;
  AudioStats stats_;
  std::uint64_t failedAtMs_ = 0;
  // Made on the first access to the emulated ports, it sleeps until a tone
  // sounds; started and joined by the program's thread only.
  std::thread audio_;
};

}  // namespace lumbra::linuxp
