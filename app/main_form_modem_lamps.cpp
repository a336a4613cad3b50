// The modem presentation: the byte counts, the TX and RX lamps, the CD lamp
// with the state text, and the alarm of a lost connection.
#include <cstdint>
#include <string>

#include "app/Unit1.h"
#include "platform/core/vcl/sysutils.h"

namespace lumbra {

namespace {

// Growth of a byte count beyond this lights its lamp.
constexpr std::uint32_t kLampThresholdBytes = 200u;

// The falling two-tone alarm of a lost connection.
struct Tone {
  WORD hz;
  LONG ms;
};
constexpr Tone kAlarm[] = {{400, 100}, {300, 50}};

// The TX and RX lamps share these steps: a byte count's box changed, and
// the lamp's timer ran out.
void countChanged(TEdit* count, std::int32_t& last, TTimer* lampTimer, TPanel* lamp, TColor litColor,
                  const char* hintTail) {
  std::int32_t n = StrToInt(count->Text());
  // Grown by more than the threshold since the last change (wrapping as the
  // 32-bit counts do).
  if (static_cast<std::int32_t>(static_cast<std::uint32_t>(last) + kLampThresholdBytes) < n) {
    lampTimer->SetEnabled(true);
    lamp->SetColor(litColor);
  }
  last = n;
  lamp->SetHint(count->Text() + hintTail);
}

void lampOff(TPanel* lamp, TTimer* lampTimer) {
  lamp->SetColor(clBtnFace);
  lampTimer->SetEnabled(false);
}

}  // namespace

void TForm1::imConnect() {
  LastSent = 0;
  cd->SetColor(clYellow);
  cd->SetHint("Connected");
  connected->SetText("Connected");
}

void TForm1::imDisconnect() {
  cd->SetColor(clRed);
  cd->SetHint("Not Connected");
  connected->SetText("Not Connected");
}

void TForm1::imScan() {
  Edit1->SetText(std::to_string(im->Sent()));
  Edit2->SetText(std::to_string(im->Received()));
}

void TForm1::Edit1Change(TObject* /*Sender*/) { countChanged(Edit1, LastSent, Timer3, tx, clLime, " bytes sent"); }

void TForm1::Edit2Change(TObject* /*Sender*/) {
  countChanged(Edit2, LastReceived, Timer2, rx, clRed, " bytes received");
}

void TForm1::Timer3Timer(TObject* /*Sender*/) { lampOff(tx, Timer3); }

void TForm1::Timer2Timer(TObject* /*Sender*/) { lampOff(rx, Timer2); }

void TForm1::connectedChange(TObject* /*Sender*/) { ccheck->SetEnabled(!ccheck->Enabled()); }

void TForm1::ccheckTimer(TObject* /*Sender*/) {
  // Half a second after the state text changed: the falling two-tone alarm
  // when it is not "Connected".
  if (connected->Text() != "Connected")
    for (const Tone& tone : kAlarm) sk->Play(tone.hz, tone.ms);
  ccheck->SetEnabled(!ccheck->Enabled());
}

}  // namespace lumbra
