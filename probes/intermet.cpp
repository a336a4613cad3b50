#include "probes/intermet.h"

#include <algorithm>
#include <string>

#include "platform/core/dialup.h"
#include "platform/core/platform.h"

namespace lumbra {

namespace {

DialupSource* dialup() { return HasPlatform() ? CurrentPlatform().dialup : nullptr; }

// 32-bit signed arithmetic that wraps, as the counters and samples do.
std::int32_t wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }
std::int32_t sub32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t mul32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
std::int32_t add32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
// Division toward zero; the one quotient that doesn't fit wraps.
std::int32_t div32(std::int32_t a, std::int32_t b) { return wrap(static_cast<std::int64_t>(a) / b); }

std::int32_t le32(const BYTE* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                   static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

std::string lowered(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

TInterMeter::TInterMeter(TComponent* owner) : TPanel(owner) {
  SetWidth(56);
  SetHeight(56);
  SetVisible(true);
  SetEnabled(true);
  FBevelOuter = TBevelCut::bvLowered;
  FDisplayColor = clBtnFace;
  FInColor = clGreen;
  FOutColor = clRed;
  Samples.fill(0);
  ReadBuffer.reset(new BYTE[kReadBufferSize]());
  SampleIndex = 1;
  Scale = 1800;
  StatusWindow = 0;
  MeterTimer = new TTimer(this);
  MeterTimer->SetInterval(1000);
  MeterTimer->OnTimer = [this](TObject* sender) { MeterTick(sender); };
  MeterTimer->SetEnabled(!Designing());
  HistoryBitmap = std::make_unique<TBitmap>();
  HistoryBitmap->SetSize(1, 1);
  FTimeOut = 5;
}

TInterMeter::~TInterMeter() {
  HistoryBitmap.reset();
  ReadBuffer.reset();
  ReleaseProcessHandle();
  // The timer goes with the other owned components; it must not tick into a
  // half-destroyed control meanwhile.
  if (MeterTimer) MeterTimer->OnTimer = nullptr;
}

void TInterMeter::ReleaseProcessHandle() {
  if (ProcessHandle != 0)
    if (auto* d = dialup()) d->CloseProcess(ProcessHandle);
  ProcessHandle = 0;
}

// ---------------------------------------------------------------- properties

bool TInterMeter::Active() const { return MeterTimer ? MeterTimer->Enabled() : false; }

void TInterMeter::SetActive(bool value) {
  if (Designing() && !FDesignActive) value = false;
  // An enabled timer keeps its rhythm when enabled again.
  if (MeterTimer) MeterTimer->SetEnabled(value);
}

void TInterMeter::SetTimeOut(int value) {
  StableCount = 0;
  FTimeOut = value;
}

void TInterMeter::RepaintAll() {
  RedrawAll = true;
  // The form paints its controls when the window system asks; the flag makes
  // that next paint a full redraw.
  Invalidate();
}

void TInterMeter::SetBevelOuter(TPanelBevel value) {
  FBevelOuter = value;
  RepaintAll();
}

void TInterMeter::SetDisplayColor(TColor value) {
  FDisplayColor = value;
  RepaintAll();
}

void TInterMeter::SetInColor(TColor value) {
  FInColor = value;
  RepaintAll();
}

void TInterMeter::SetOutColor(TColor value) {
  FOutColor = value;
  RepaintAll();
}

// ---------------------------------------------------------------- discovery and reading

HWND TInterMeter::FindStatusWindow() {
  DialupSource* source = dialup();
  if (!source) return 0;
  // 1. The first process whose lowered path holds the program's name.
  bool matched = false;
  if (auto snapshot = source->ProcessSnapshot()) {
    for (const DialupProcess& entry : *snapshot) {
      if (lowered(entry.exeFile).find(kDialupProgram) != std::string::npos) {
        ProcessId = entry.processId;
        matched = true;
        break;
      }
    }
  }
  // 2. The snapshot is gone with its scope. 3. No program, no window.
  if (!matched) return 0;
  // 4. Only the first matching process is tried.
  HWND window = source->StatusLink(ProcessId);
  if (window == 0) return 0;
  ProcessHandle = source->OpenProcess(ProcessId);
  StatusWindow = window;
  return window;
}

void TInterMeter::ReadCounters(std::int32_t& speed, std::int32_t& received, std::int32_t& sent) {
  DialupSource* source = dialup();
  if (!source || StatusWindow == 0) return;
  if (!source->ReadStatus(ProcessHandle, StatusWindow, ReadBuffer.get())) return;
  speed = le32(ReadBuffer.get() + kDialupSpeedOffset);
  received = le32(ReadBuffer.get() + kDialupReceivedOffset);
  sent = le32(ReadBuffer.get() + kDialupSentOffset);
}

// ---------------------------------------------------------------- the tick

void TInterMeter::MeterTick(TObject* /*Sender*/) {
  // 1.
  if (Designing() && !FDesignActive) return;
  // 2.
  bool found = false, lost = false, stable = false, connectedNow = false;
  // 3.
  if (StatusWindow != 0) {
    DialupSource* source = dialup();
    if (!source || !source->LinkExists(StatusWindow)) {
      StatusWindow = 0;
      lost = true;
      ReleaseProcessHandle();
    }
  }
  // 4. A link lost above can be replaced in the same tick.
  if (StatusWindow == 0)
    if (FindStatusWindow() != 0) found = true;
  // 5.
  std::int32_t speed = 0, received = 0, sent = 0;
  // 6.
  if (StatusWindow != 0) {
    ReadCounters(speed, received, sent);
    bool quiet = received == FReceived;
    if (FUseSentToDetermineStable) quiet = quiet && sent == FSent;
    if (quiet && !WaitingForTraffic) {
      StableCount = add32(StableCount, 1);
      if (StableCount == FTimeOut) stable = true;
    } else {
      StableCount = 0;
    }
    if (speed == 0 && received == 0 && sent == 0) {
      StatusWindow = 0;
      ReleaseProcessHandle();
      lost = true;
      found = false;
    }
  }
  // 7.
  ++SampleIndex;
  if (SampleIndex > kSampleCount) SampleIndex = 1;
  // 8. No traffic is counted for a tick without counters.
  if (received == 0 && sent == 0) {
    received = FReceived;
    sent = FSent;
  }
  // 9.
  Samples[static_cast<std::size_t>(SampleIndex)] = add32(mul32(sub32(received, FReceived), 10000), sub32(sent, FSent));
  // 10.
  ScrollPending = true;
  Invalidate();
  // 11.
  if (WaitingForTraffic && FReceived != received) {
    WaitingForTraffic = false;
    connectedNow = true;
  }
  // 12.
  FReceived = received;
  FSent = sent;
  // 13. Speed and Scale are taken once and kept.
  if (FSpeed == 0) {
    FSpeed = speed;
    if (speed != 0) Scale = speed / 8;
  }
  // 14. At most one state event.
  if (lost) {
    FConnected = false;
    if (OnDisconnect) OnDisconnect();
  } else if (found) {
    WaitingForTraffic = true;
  } else if (stable) {
    if (OnStable) OnStable();
  } else if (connectedNow) {
    FConnected = true;
    if (OnConnect) OnConnect();
  }
  // 15.
  if (OnScan) OnScan();
}

// ---------------------------------------------------------------- drawing

void TInterMeter::DrawColumn(int x, std::int32_t v, int h) {
  TCanvas& c = HistoryBitmap->Canvas();
  if (Scale == 0) Scale = 1;
  // Rows below the graph are never seen; lines there are cut at its bottom
  // edge, which leaves every pixel of the column as it would be.
  auto visible = [h](std::int32_t y) { return std::min<std::int32_t>(y, h); };
  std::int32_t low = (v == 0 ? 1 : v) % 10000;
  std::int32_t y1 = sub32(h, div32(mul32(h, low), Scale));
  if (y1 < 0) y1 = 0;
  c.MoveTo(x, h);
  c.Pen().SetColor(FOutColor);
  c.LineTo(x, visible(y1));
  std::int32_t high = v / 10000;
  std::int32_t y2 = sub32(y1, div32(mul32(h, high), Scale));
  if (y2 < 0) y2 = 0;
  c.Pen().SetColor(FInColor);
  c.LineTo(x, visible(y2));
  c.Pen().SetColor(FDisplayColor);
  c.LineTo(x, -1);
}

void TInterMeter::Paint(TCanvas& canvas) {
  TRect client = ClientRect();
  int W = client.width(), H = client.height();
  // 1. The frame: three rings, top and left edges in A, bottom and right in B.
  TColor A = clBtnFace, B = clBtnFace;
  if (FBevelOuter == TBevelCut::bvLowered) {
    A = clBtnShadow;
    B = cl3DLight;
  } else if (FBevelOuter == TBevelCut::bvRaised) {
    A = cl3DLight;
    B = clBtnShadow;
  }
  for (int i = 0; i < 3; ++i) {
    int left = i, top = i, right = W - 1 - i, bottom = H - 1 - i;
    canvas.MoveTo(right, top);
    canvas.Pen().SetColor(A);
    canvas.LineTo(left, top);
    canvas.LineTo(left, bottom);
    canvas.Pen().SetColor(B);
    canvas.LineTo(right, bottom);
    canvas.LineTo(right, top);
  }
  // 2. The inner area.
  int Wb = W - 6, Hb = H - 6;
  bool scroll = ScrollPending;
  ScrollPending = false;
  // 3. Full redraw or scroll by one column.
  // Too small for a graph: the frame is all there is.
  if (Wb <= 0 || Hb <= 0) return;
  int firstColumn = -1;
  if (HistoryBitmap->Width() != Wb || HistoryBitmap->Height() != Hb || RedrawAll) {
    HistoryBitmap->SetSize(Wb, Hb);
    RedrawAll = false;
    firstColumn = 0;
  } else if (scroll) {
    TCanvas& bc = HistoryBitmap->Canvas();
    if (Wb > 1) bc.CopyRect(Rect(0, 0, Wb - 1, Hb), bc, Rect(1, 0, Wb, Hb));
    firstColumn = Wb - 1;
  }
  // 4. Right to left, from the newest sample back through the ring.
  if (firstColumn >= 0) {
    int slot = SampleIndex;
    for (int x = Wb - 1; x >= firstColumn; --x) {
      DrawColumn(x, Samples[static_cast<std::size_t>(slot)], Hb);
      if (--slot < 1) slot = kSampleCount;
    }
  }
  // 6.
  canvas.CopyRect(Rect(3, 3, Wb + 3, Hb + 3), HistoryBitmap->Canvas(), Rect(0, 0, Wb, Hb));
}

void TInterMeter::PaintTo(QImage& image) {
  if (image.isNull() || image.width() != Width() || image.height() != Height())
    image = QImage(std::max(1, Width()), std::max(1, Height()), QImage::Format_RGB32);
  TCanvas canvas(&image);
  Paint(canvas);
  canvas.Flush();
}

}  // namespace lumbra
