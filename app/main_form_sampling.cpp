// The sampling tick: the resource and memory gauges, their colour bands,
// the tray picture and tooltip, and the "&Set" button that sets its pace.
#include <cstdint>
#include <string>

#include "app/Unit1.h"
#include "app/sampling_interval.h"
#include "probes/resources.h"

namespace lumbra {

namespace {

// Percentages run to 100; a resource gauge shows the used part.
constexpr int kFullPercent = 100;

// A resource gauge's band by its used percentage; the System gauge's band
// also names the tray picture.
struct Band {
  int usedBelow;
  TColor color;
  const char* iconFile;
};
constexpr Band kBands[] = {{33, clLime, "3.ico"}, {66, clYellow, "2.ico"}, {kFullPercent, clRed, "1.ico"}};

}  // namespace

const char* TForm1::ApplyBand(TGauge* gauge) {
  std::int64_t used = gauge->Progress();
  for (const Band& band : kBands) {
    if (used < band.usedBelow) {
      gauge->SetForeColor(band.color);
      return band.iconFile;
    }
  }
  return nullptr;  // nothing free: the colour stays, no picture is loaded
}

void TForm1::Timer1Timer(TObject* /*Sender*/) {
  // Starts the meter on the first tick; later writes change nothing.
  im->SetActive(true);
  // Fresh memory figures for the memory gauge.
  info->Refresh();
  ShowFreeResources();
  ShowMemoryInUse();
  ApplyBands();
  WriteTrayToolTip();
}

// The bars show the used percentage, the hints the free one. The probe is
// asked again for the hint, so bar and hint may come from two readings.
void TForm1::ShowFreeResources() {
  struct Resource {
    TGauge* gauge;
    WORD kind;
    const char* hint;
  };
  const Resource resources[] = {{Gauge1, GFSR_GDIRESOURCES, "GDI Resources Free "},
                                {Gauge2, GFSR_USERRESOURCES, "User Resources Free "},
                                {Gauge3, GFSR_SYSTEMRESOURCES, "System Resources Free "}};
  for (const Resource& r : resources) {
    r.gauge->SetProgress(kFullPercent - static_cast<int>(GetFreeResources(r.kind)));
    r.gauge->SetHint(r.hint + std::to_string(GetFreeResources(r.kind)) + " %");
  }
}

void TForm1::ShowMemoryInUse() {
  Gauge4->SetMaxValue(static_cast<std::int64_t>(info->MemoryTotalPhys()));
  Gauge4->SetProgress(Gauge4->MaxValue() - static_cast<std::int64_t>(info->MemoryAvailPhys()));
  Gauge4->SetHint("Physical Memory Free " + std::to_string(info->MemoryAvailPhys()) + " bytes");
}

// The System gauge's band picks the tray picture, which reaches the tray
// with the tooltip write that follows.
void TForm1::ApplyBands() {
  ApplyBand(Gauge1);
  ApplyBand(Gauge2);
  if (const char* iconFile = ApplyBand(Gauge3)) tic->Icon()->LoadFromFile(iconFile);
}

void TForm1::WriteTrayToolTip() {
  tic->SetToolTip("User: " + std::to_string(Gauge2->Progress()) + "%" + " GDI: " + std::to_string(Gauge1->Progress()) +
                  "%" + " Bytes Sent: " + Edit1->Text() + " Bytes Received: " + Edit2->Text());
}

void TForm1::Button1Click(TObject* /*Sender*/) { Timer1->SetInterval(SamplingInterval(Edit3->Text())); }

}  // namespace lumbra
