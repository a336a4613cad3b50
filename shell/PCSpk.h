// TPCSpeaker: sounds a tone of a given frequency for a given time on the
// PC's built-in speaker, by programming channel 2 of the interval timer and
// the speaker gate through the I/O ports.
#pragma once

#include "platform/core/vcl/classes.h"
#include "platform/core/wintypes.h"

namespace lumbra {

class TPCSpeaker : public TComponent {
 public:
  explicit TPCSpeaker(TComponent* owner);

  // SoundOn, Delay, SoundOff: all three, also when the frequency is refused.
  void Play(WORD Frequency, LONG Duration);
  // Starts a tone, or changes the pitch of the one sounding. 18 Hz and below
  // are refused: their divisor does not fit the 16-bit counter.
  void SoundOn(WORD Frequency);
  void SoundOff();
  // Waits while the program keeps serving its messages.
  void Delay(LONG Milliseconds);
  BYTE PortRead(WORD Port);
  // Sends the low byte of Value.
  void PortWrite(WORD Port, int Value);
};

}  // namespace lumbra
