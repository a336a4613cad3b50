#include "shell/PCSpk.h"

#include <cstdint>

#include "platform/core/kernel/kernel.h"
#include "platform/core/kernel/ports.h"
#include "platform/core/kernel/speaker_ports.h"
#include "platform/core/user/windows.h"
#include "platform/core/vcl/forms.h"

namespace lumbra {

namespace {
// Channel 2, low byte then high byte, mode 3 (square wave), binary.
constexpr BYTE kSquareWaveCommand = 0xB6;
// The system control port's bits besides the speaker's belong to other
// hardware and are written back as read.
constexpr BYTE kOtherHardwareBits = static_cast<BYTE>(~kSpeakerOnBits);
// Lower frequencies have a divisor that does not fit the 16-bit counter.
constexpr WORD kHighestRefusedHz = 18;
}  // namespace

TPCSpeaker::TPCSpeaker(TComponent* owner) : TComponent(owner) {}

void TPCSpeaker::Play(WORD Frequency, LONG Duration) {
  SoundOn(Frequency);
  Delay(Duration);
  SoundOff();
}

void TPCSpeaker::SoundOn(WORD Frequency) {
  if (Frequency <= kHighestRefusedHz) return;
  std::uint32_t Divisor = kPitClockHz / Frequency;
  BYTE Port61 = PortRead(kSystemControlPort);
  if ((Port61 & kSpeakerOnBits) == 0) {
    // A fresh tone: open the gate first, then set the timer up. A tone
    // already sounding keeps its mode and only gets the new divisor.
    PortWrite(kSystemControlPort, Port61 | kSpeakerOnBits);
    PortWrite(kPitCommandPort, kSquareWaveCommand);
  }
  PortWrite(kPitCounter2Port, static_cast<int>(Divisor & 0xFF));
  PortWrite(kPitCounter2Port, static_cast<int>((Divisor >> 8) & 0xFF));
}

void TPCSpeaker::SoundOff() { PortWrite(kSystemControlPort, PortRead(kSystemControlPort) & kOtherHardwareBits); }

void TPCSpeaker::Delay(LONG Milliseconds) {
  DWORD Start = GetTickCount();
  for (;;) {
    Application()->ProcessMessages();
    // Taken as a signed 32-bit number, the difference survives the wrap of
    // the tick count.
    LONG Elapsed = static_cast<LONG>(GetTickCount() - Start);
    if (Elapsed >= Milliseconds) break;
    // Between rounds the thread sleeps until a message, a timer or the end
    // of the wait comes, rather than spinning.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(Milliseconds - Elapsed), QS_ALLINPUT);
  }
}

BYTE TPCSpeaker::PortRead(WORD Port) { return PortIn(Port); }

void TPCSpeaker::PortWrite(WORD Port, int Value) { PortOut(Port, static_cast<BYTE>(Value & 0xFF)); }

}  // namespace lumbra
