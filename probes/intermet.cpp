#include "probes/intermet.h"

#include <algorithm>
#include <string>

#include "platform/core/kernel/dialup_status.h"
#include "platform/core/kernel/toolhelp.h"
#include "platform/core/text.h"

namespace lumbra {

namespace {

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

}  // namespace

TInterMeter::TInterMeter(TComponent* owner) : TPanel(owner) {
  SetWidth(kDefaultSize);
  SetHeight(kDefaultSize);
  SetVisible(true);
  SetEnabled(true);
  FBevelOuter = TBevelCut::bvLowered;
  FDisplayColor = clBtnFace;
  FInColor = clGreen;
  FOutColor = clRed;
  Samples.fill(0);
  ReadBuffer.reset(new BYTE[kReadBufferSize]());
  SampleIndex = 1;
  Scale = kInitialScale;
  StatusWindow = 0;
  MeterTimer = new TTimer(this);
  MeterTimer->SetInterval(kTickMs);
  MeterTimer->OnTimer = [this](TObject* sender) { MeterTick(sender); };
  MeterTimer->SetEnabled(!Designing());
  HistoryBitmap = std::make_unique<TBitmap>();
  HistoryBitmap->SetSize(1, 1);
  FTimeOut = kDefaultTimeOut;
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
  if (ProcessHandle != 0) CloseHandle(ProcessHandle);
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
  // No program, no window; only the first matching process is tried.
  if (!FindDialupProcess()) return 0;
  HWND window = FindStatusDialog(ProcessId);
  if (window == 0) return 0;
  ProcessHandle = OpenProcess(PROCESS_VM_READ, FALSE, ProcessId);
  StatusWindow = window;
  return window;
}

// The first process whose lowered path holds the program's name becomes
// ProcessId; the snapshot is closed whatever the walk found.
bool TInterMeter::FindDialupProcess() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  const std::string program = DialupProgramName();
  bool matched = false;
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (AsciiLoweredHolds(entry.szExeFile, program)) {
      ProcessId = entry.th32ProcessID;
      matched = true;
      break;
    }
  }
  CloseHandle(snapshot);
  return matched;
}

void TInterMeter::ReadCounters(std::int32_t& speed, std::int32_t& received, std::int32_t& sent) {
  if (StatusWindow == 0) return;
  const DWORD address = GetStatusRecordAddress(StatusWindow);
  if (address == 0) return;
  if (!ReadProcessMemory(ProcessHandle, address, ReadBuffer.get(), kDialupRecordSize, nullptr)) return;
  speed = le32(ReadBuffer.get() + kDialupSpeedOffset);
  received = le32(ReadBuffer.get() + kDialupReceivedOffset);
  sent = le32(ReadBuffer.get() + kDialupSentOffset);
}

// ---------------------------------------------------------------- the tick

void TInterMeter::MeterTick(TObject* /*Sender*/) {
  // In the form designer the meter stays still unless it may run there.
  if (Designing() && !FDesignActive) return;
  TickEvents events;
  DropVanishedLink(events);
  // A link lost above can be replaced in the same tick.
  if (StatusWindow == 0)
    if (FindStatusWindow() != 0) events.found = true;
  TickCounters counters = ReadLink(events);
  AddSample(counters);
  TakeCounters(counters, events);
  RaiseStateEvent(events);
  NotifyAccessible(EVENT_OBJECT_DESCRIPTIONCHANGE);
  // Every tick that ran ends with a scan, whatever happened.
  if (OnScan) OnScan();
}

void TInterMeter::DropVanishedLink(TickEvents& events) {
  if (StatusWindow == 0) return;
  if (!IsStatusDialog(StatusWindow)) {
    StatusWindow = 0;
    events.lost = true;
    ReleaseProcessHandle();
  }
}

// Reads the counters of the link, if there is one, and counts the quiet
// ticks; a link that gives nothing at all counts as lost.
TInterMeter::TickCounters TInterMeter::ReadLink(TickEvents& events) {
  TickCounters counters;
  if (StatusWindow == 0) return counters;
  ReadCounters(counters.speed, counters.received, counters.sent);
  bool quiet = counters.received == FReceived;
  if (FUseSentToDetermineStable) quiet = quiet && counters.sent == FSent;
  if (quiet && !WaitingForTraffic) {
    StableCount = add32(StableCount, 1);
    if (StableCount == FTimeOut) events.stable = true;
  } else {
    StableCount = 0;
  }
  if (counters.speed == 0 && counters.received == 0 && counters.sent == 0) {
    StatusWindow = 0;
    ReleaseProcessHandle();
    events.lost = true;
    events.found = false;
  }
  return counters;
}

// The tick's traffic goes into the next slot of the ring, and the graph
// moves by one column at the next paint.
void TInterMeter::AddSample(TickCounters& counters) {
  ++SampleIndex;
  if (SampleIndex > kSampleCount) SampleIndex = 1;
  // No traffic is counted for a tick without counters.
  if (counters.received == 0 && counters.sent == 0) {
    counters.received = FReceived;
    counters.sent = FSent;
  }
  Samples[static_cast<std::size_t>(SampleIndex)] =
      add32(mul32(sub32(counters.received, FReceived), kReceivedWeight), sub32(counters.sent, FSent));
  ScrollPending = true;
  Invalidate();
}

// The first change of the received count after a link was found is the
// connection. Speed and Scale are taken once and kept.
void TInterMeter::TakeCounters(const TickCounters& counters, TickEvents& events) {
  if (WaitingForTraffic && FReceived != counters.received) {
    WaitingForTraffic = false;
    events.connectedNow = true;
  }
  FReceived = counters.received;
  FSent = counters.sent;
  if (FSpeed == 0) {
    FSpeed = counters.speed;
    if (counters.speed != 0) Scale = counters.speed / kBitsPerByte;
  }
}

// At most one state event a tick, the first that applies.
void TInterMeter::RaiseStateEvent(const TickEvents& events) {
  if (events.lost) {
    FConnected = false;
    if (OnDisconnect) OnDisconnect();
  } else if (events.found) {
    WaitingForTraffic = true;
  } else if (events.stable) {
    if (OnStable) OnStable();
  } else if (events.connectedNow) {
    FConnected = true;
    if (OnConnect) OnConnect();
  }
}

// ---------------------------------------------------------------- drawing

void TInterMeter::DrawColumn(int x, std::int32_t v, int h) {
  TCanvas& c = HistoryBitmap->Canvas();
  if (Scale == 0) Scale = 1;
  // Rows below the graph are never seen; lines there are cut at its bottom
  // edge, which leaves every pixel of the column as it would be.
  auto visible = [h](std::int32_t y) { return std::min<std::int32_t>(y, h); };
  std::int32_t low = (v == 0 ? 1 : v) % kReceivedWeight;
  std::int32_t y1 = sub32(h, div32(mul32(h, low), Scale));
  if (y1 < 0) y1 = 0;
  c.MoveTo(x, h);
  c.Pen().SetColor(FOutColor);
  c.LineTo(x, visible(y1));
  std::int32_t high = v / kReceivedWeight;
  std::int32_t y2 = sub32(y1, div32(mul32(h, high), Scale));
  if (y2 < 0) y2 = 0;
  c.Pen().SetColor(FInColor);
  c.LineTo(x, visible(y2));
  c.Pen().SetColor(FDisplayColor);
  c.LineTo(x, -1);
}

void TInterMeter::Paint(TCanvas& canvas) {
  TRect client = ClientRect();
  PaintFrame(canvas, client.width(), client.height());
  int graphWidth = client.width() - 2 * kFrameWidth, graphHeight = client.height() - 2 * kFrameWidth;
  bool scroll = ScrollPending;
  ScrollPending = false;
  // Too small for a graph: the frame is all there is.
  if (graphWidth <= 0 || graphHeight <= 0) return;
  UpdateHistory(graphWidth, graphHeight, scroll);
  canvas.CopyRect(Rect(kFrameWidth, kFrameWidth, graphWidth + kFrameWidth, graphHeight + kFrameWidth),
                  HistoryBitmap->Canvas(), Rect(0, 0, graphWidth, graphHeight));
}

// Three rings, top and left edges in one colour, bottom and right in the
// other, by the bevel.
void TInterMeter::PaintFrame(TCanvas& canvas, int width, int height) {
  TColor A = clBtnFace, B = clBtnFace;
  if (FBevelOuter == TBevelCut::bvLowered) {
    A = clBtnShadow;
    B = cl3DLight;
  } else if (FBevelOuter == TBevelCut::bvRaised) {
    A = cl3DLight;
    B = clBtnShadow;
  }
  for (int i = 0; i < kFrameWidth; ++i) {
    int left = i, top = i, right = width - 1 - i, bottom = height - 1 - i;
    canvas.MoveTo(right, top);
    canvas.Pen().SetColor(A);
    canvas.LineTo(left, top);
    canvas.LineTo(left, bottom);
    canvas.Pen().SetColor(B);
    canvas.LineTo(right, bottom);
    canvas.LineTo(right, top);
  }
}

// A full redraw when the size changed or one was asked for, else a scroll
// by one column when a new sample came; the columns are drawn right to
// left, from the newest sample back through the ring.
void TInterMeter::UpdateHistory(int width, int height, bool scroll) {
  int firstColumn = -1;
  if (HistoryBitmap->Width() != width || HistoryBitmap->Height() != height || RedrawAll) {
    HistoryBitmap->SetSize(width, height);
    RedrawAll = false;
    firstColumn = 0;
  } else if (scroll) {
    TCanvas& bc = HistoryBitmap->Canvas();
    if (width > 1) bc.CopyRect(Rect(0, 0, width - 1, height), bc, Rect(1, 0, width, height));
    firstColumn = width - 1;
  }
  if (firstColumn < 0) return;
  int slot = SampleIndex;
  for (int x = width - 1; x >= firstColumn; --x) {
    DrawColumn(x, Samples[static_cast<std::size_t>(slot)], height);
    if (--slot < 1) slot = kSampleCount;
  }
}

void TInterMeter::PaintTo(QImage& image) {
  if (image.isNull() || image.width() != Width() || image.height() != Height())
    image = QImage(std::max(1, Width()), std::max(1, Height()), QImage::Format_RGB32);
  TCanvas canvas(&image);
  Paint(canvas);
  canvas.Flush();
}

// ---------------------------------------------------------------- to a reader

DWORD TInterMeter::AccessibleRole() const { return ExplicitAccessibleRole().value_or(ROLE_SYSTEM_GRAPHIC); }

// The newest column as the graph draws it: received bytes in the high part
// of the sample, sent bytes in the low part, over one tick of a second.
std::string TInterMeter::AccessibleDescription() const {
  if (!FConnected) return "No connection";
  std::int32_t v = Samples[static_cast<std::size_t>(SampleIndex)];
  return "Receiving " + std::to_string(v / kReceivedWeight) + " bytes/s, sending " +
         std::to_string(v % kReceivedWeight) + " bytes/s";
}

}  // namespace lumbra
