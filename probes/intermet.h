// TInterMeter: a panel that watches the dial-up connection. Once a second it
// looks for the dial-up networking program and the status link it runs,
// reads the line speed and byte counters, keeps a ring of per-tick traffic
// samples, tracks whether a connection is up and raises its events. It draws
// the samples as a scrolling bar graph inside a three-pixel frame.
//
// The program is found by name in the process snapshot; its status dialog
// and the record behind it through the dial-up operations of the platform.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/gdi/graphics.h"
#include "platform/core/vcl/extctrls.h"
#include "platform/core/vcl/timers.h"

namespace lumbra {

// Connection events carry nothing, not even a sender.
using TNotifyConnection = std::function<void()>;
using TPanelBevel = TBevelCut;

class TInterMeter : public TPanel {
 public:
  static constexpr int kSampleCount = 1024;
  static constexpr int kReadBufferSize = 37;
  static constexpr UINT kTickMs = 1000;
  static constexpr int kDefaultSize = 56;
  static constexpr std::int32_t kDefaultTimeOut = 5;
  // Bytes a tick that fill the graph's height until a line speed is read:
  // an eighth of 14400 bits per second.
  static constexpr std::int32_t kInitialScale = 1800;
  static constexpr std::int32_t kBitsPerByte = 8;
  // A sample is (received bytes) x kReceivedWeight + (sent bytes).
  static constexpr std::int32_t kReceivedWeight = 10000;
  // The frame's rings, in pixels on each side.
  static constexpr int kFrameWidth = 3;

  explicit TInterMeter(TComponent* owner);
  ~TInterMeter() override;

  // Published, in their declared order.
  TNotifyConnection OnConnect;     // traffic seen after a status link was found
  TNotifyConnection OnDisconnect;  // the link went away or gave no data
  TNotifyConnection OnStable;      // TimeOut quiet ticks in a row
  TNotifyConnection OnScan;        // end of every tick

  int TimeOut() const { return FTimeOut; }
  void SetTimeOut(int value);
  TPanelBevel BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TPanelBevel value);
  TColor DisplayColor() const { return FDisplayColor; }
  void SetDisplayColor(TColor value);
  TColor InColor() const { return FInColor; }
  void SetInColor(TColor value);
  TColor OutColor() const { return FOutColor; }
  void SetOutColor(TColor value);
  int Received() const { return FReceived; }
  int Sent() const { return FSent; }
  int Speed() const { return FSpeed; }
  bool Connected() const { return FConnected; }
  bool UseSentToDetermineStable() const { return FUseSentToDetermineStable; }
  void SetUseSentToDetermineStable(bool value) { FUseSentToDetermineStable = value; }
  bool Active() const;
  void SetActive(bool value);
  bool DesignActive() const { return FDesignActive; }
  void SetDesignActive(bool value) { FDesignActive = value; }

  // The timer's handler.
  void MeterTick(TObject* Sender);

  // Draws the frame and the graph with the canvas's origin at the control.
  void Paint(TCanvas& canvas) override;
  // The frame's rings and the graph cover it, once there is room for both.
  bool Opaque() const override { return Width() > 2 * kFrameWidth && Height() > 2 * kFrameWidth; }
  // Paints the control into an image of its own size (tests, previews).
  void PaintTo(QImage& image);

  // A picture to a screen reader, described by the last tick's traffic.
  DWORD AccessibleRole() const override;
  std::string AccessibleDescription() const override;

 protected:
  HWND FindStatusWindow();
  void ReadCounters(std::int32_t& speed, std::int32_t& received, std::int32_t& sent);
  void DrawColumn(int x, std::int32_t v, int h);
  void ReleaseProcessHandle();
  void RepaintAll();

  bool RedrawAll = false;
  std::int32_t StableCount = 0;
  bool WaitingForTraffic = false;
  HANDLE ProcessHandle = 0;
  DWORD ProcessId = 0;
  std::unique_ptr<TBitmap> HistoryBitmap;
  TPanelBevel FBevelOuter = TBevelCut::bvLowered;
  TColor FDisplayColor = clBtnFace;
  TColor FInColor = clGreen;
  TColor FOutColor = clRed;
  TTimer* MeterTimer = nullptr;  // owned as a component of the control
  HWND StatusWindow = 0;
  std::int32_t FReceived = 0;
  std::int32_t FSent = 0;
  std::int32_t FSpeed = 0;
  std::int32_t FTimeOut = kDefaultTimeOut;
  std::int32_t Scale = kInitialScale;
  // Slots 1 to 1024; slot 0 is not used.
  std::array<std::int32_t, kSampleCount + 1> Samples{};
  std::int32_t SampleIndex = 1;
  bool FConnected = false;
  bool FUseSentToDetermineStable = false;
  bool FDesignActive = false;
  std::unique_ptr<BYTE[]> ReadBuffer;

  // The form paints all its controls together, so a paint of the form is not
  // by itself a new column: the graph moves only for a paint this control
  // asked for with a new sample.
  bool ScrollPending = false;

 private:
  // What one tick found out; at most one of these becomes an event.
  struct TickEvents {
    bool found = false;
    bool lost = false;
    bool stable = false;
    bool connectedNow = false;
  };
  // The counters as the tick read them; all 0 when nothing was read.
  struct TickCounters {
    std::int32_t speed = 0;
    std::int32_t received = 0;
    std::int32_t sent = 0;
  };

  bool FindDialupProcess();
  // The tick's steps, in order.
  void DropVanishedLink(TickEvents& events);
  TickCounters ReadLink(TickEvents& events);
  void AddSample(TickCounters& counters);
  void TakeCounters(const TickCounters& counters, TickEvents& events);
  void RaiseStateEvent(const TickEvents& events);

  void PaintFrame(TCanvas& canvas, int width, int height);
  // Brings the graph's bitmap up to date for an inner area of this size.
  void UpdateHistory(int width, int height, bool scroll);
};

}  // namespace lumbra
