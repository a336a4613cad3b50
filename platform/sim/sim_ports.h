// The simulated I/O ports: every access is recorded with its time, and the
// speaker's ports feed an emulated timer channel 2 and speaker gate whose
// tone timeline tests can render into samples.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/kernel/pit_speaker.h"
#include "platform/core/kernel/ports.h"

namespace lumbra::sim {

class SimPorts : public PortIo {
 public:
  struct Access {
    bool write = false;
    WORD port = 0;
    BYTE value = 0;
    std::uint64_t ms = 0;
    bool operator==(const Access&) const = default;
  };

  BYTE read(WORD port) override;
  void write(WORD port, BYTE value) override;

  // Sets what the system control port (0x61) holds, as other hardware
  // left it; not recorded as an access.
  void SetControl(BYTE value);
  // The writes only, in order.
  std::vector<Access> Writes() const;
  // When each tone began: the times of the commands that set counter 2 up
  // as a square wave, as the speaker's code sends one a tone.
  std::vector<std::uint64_t> ToneStarts() const;
  void Clear() { log.clear(); }

  std::vector<Access> log;
  PitSpeaker speaker;
};

}  // namespace lumbra::sim
