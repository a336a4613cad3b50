#include "shell/PCSpk.h"

#include <cstdint>

#include "platform/core/kernel/kernel.h"
#include "platform/core/kernel/ports.h"
#include "platform/core/user/windows.h"
#include "platform/core/vcl/forms.h"

namespace lumbra {

namespace {
constexpr WORD kCounter2 = 0x42;
constexpr WORD kTimerCommand = 0x43;
constexpr WORD kSystemControl = 0x61;
// Channel 2, low byte then high byte, mode 3 (square wave), binary.
constexpr BYTE kSquareWaveCommand = 0xB6;
constexpr std::uint32_t kTimerClock = 1193181;
// The speaker's bits of the system control port: bit 0 opens the gate of
// timer channel 2, bit 1 connects the timer's output to the speaker. The
// other bits belong to other hardware and are written back as read.
constexpr BYTE kGateBit = 0x01;
constexpr BYTE kDataBit = 0x02;
constexpr BYTE kToneBits = kGateBit | kDataBit;
constexpr BYTE kOtherHardwareBits = static_cast<BYTE>(~kToneBits);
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
  std::uint32_t Divisor = kTimerClock / Frequency;
  BYTE Port61 = PortRead(kSystemControl);
  if ((Port61 & kToneBits) == 0) {
    // A fresh tone: open the gate first, then set the timer up. A tone
    // already sounding keeps its mode and only gets the new divisor.
    PortWrite(kSystemControl, Port61 | kToneBits);
    PortWrite(kTimerCommand, kSquareWaveCommand);
  }
  PortWrite(kCounter2, static_cast<int>(Divisor & 0xFF));
  PortWrite(kCounter2, static_cast<int>((Divisor >> 8) & 0xFF));
}

void TPCSpeaker::SoundOff() { PortWrite(kSystemControl, PortRead(kSystemControl) & kOtherHardwareBits); }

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
