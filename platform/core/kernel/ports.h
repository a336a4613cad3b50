// Byte-wide I/O ports. The PC speaker programs the interval timer and the
// system control port through them; a backend gives real port access where
// the process already holds it and an emulation of those ports elsewhere.
#pragma once

#include "platform/core/wintypes.h"

namespace lumbra {

class PortIo {
 public:
  virtual ~PortIo() = default;
  virtual BYTE read(WORD port) = 0;
  virtual void write(WORD port, BYTE value) = 0;
};

// The processor's port input and output, as the program sees them. With no
// port provider installed nothing answers: reads float high (0xFF) and
// writes are lost, as on an empty bus.
BYTE PortIn(WORD port);
void PortOut(WORD port, BYTE value);

}  // namespace lumbra
