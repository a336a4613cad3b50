#include "shell/PosSaver.h"

#include <algorithm>

#include "platform/core/kernel/own_process.h"
#include "platform/core/kernel/profile.h"
#include "platform/core/user/monitors.h"
#include "platform/core/vcl/exceptions.h"
#include "platform/core/vcl/forms.h"
#include "platform/core/vcl/inifiles.h"

namespace lumbra {

namespace {

constexpr const char* kSection = "TPosSave";
constexpr DWORD kProgramPathSize = 4096;

// The four keys in the order they are read and written, each with the
// form's property it keeps.
struct PositionKey {
  const char* name;
  int (TControl::*get)() const;
  void (TControl::*set)(int);
};
constexpr PositionKey kKeys[] = {
    {"Top", &TControl::Top, &TControl::SetTop},
    {"Left", &TControl::Left, &TControl::SetLeft},
    {"Width", &TControl::Width, &TControl::SetWidth},
    {"Height", &TControl::Height, &TControl::SetHeight},
};

// A place is off every screen when the window's top band, where it is
// grabbed to be moved (the window manager's title, or our own title band
// when that is off), shows less than a patch of kGrabWidth x kGrabHeight
// on every monitor's work area.
constexpr int kGrabBandHeight = 32;
constexpr int kGrabWidth = 32;
constexpr int kGrabHeight = 8;

bool canBeGrabbed(const RECT& window) {
  const RECT band{window.left, window.top, window.right, std::min(window.bottom, window.top + kGrabBandHeight)};
  bool grabbed = false;
  EnumDisplayMonitors(&band, [&](HMONITOR monitor, const RECT&) {
    MONITORINFO info;
    if (!GetMonitorInfoA(monitor, &info)) return TRUE;
    const RECT& work = info.rcWork;
    grabbed = std::min(band.right, work.right) - std::max(band.left, work.left) >= kGrabWidth &&
              std::min(band.bottom, work.bottom) - std::max(band.top, work.top) >= kGrabHeight;
    return grabbed ? FALSE : TRUE;
  });
  return grabbed;
}

// Moves a form that is off every screen the least way that puts it whole
// onto the nearest screen's work area (its top-left corner, when it is
// larger than that); any other place stays exactly.
void bringOntoAScreen(TForm& form) {
  const RECT window{form.Left(), form.Top(), form.Left() + form.Width(), form.Top() + form.Height()};
  if (canBeGrabbed(window)) return;
  MONITORINFO info;
  if (!GetMonitorInfoA(MonitorFromRect(&window, MONITOR_DEFAULTTONEAREST), &info)) return;
  const RECT& work = info.rcWork;
  form.SetLeft(std::max(work.left, std::min(window.left, work.right - form.Width())));
  form.SetTop(std::max(work.top, std::min(window.top, work.bottom - form.Height())));
}

TForm& ownerForm(const TComponent& c) {
  auto* form = dynamic_cast<TForm*>(c.Owner());
  if (!form) throw EInvalidCast(SInvalidCast);
  return *form;
}

}  // namespace

TPosSaver::TPosSaver(TComponent* owner) : TComponent(owner) {}

std::string TPosSaver::PositionFilePath() const {
  char program[kProgramPathSize];
  // A path cut to fit the buffer comes back with the buffer's size.
  const DWORD length = std::min(GetModuleFileNameA(0, program, kProgramPathSize), kProgramPathSize - 1);
  const std::string path(program, length);
  return GetPrivateProfileDirectory(path.substr(0, path.rfind('/') + 1)) + FIniName;
}

void TPosSaver::LoadPosition() {
  TForm& form = ownerForm(*this);
  const TIniFile ini(PositionFilePath());
  for (const PositionKey& key : kKeys) (form.*key.set)(ini.ReadInteger(kSection, key.name, (form.*key.get)()));
  // Written under another session, with a monitor since unplugged or at a
  // larger resolution: a place no one could reach comes back.
  bringOntoAScreen(form);
}

void TPosSaver::SavePosition() {
  TForm& form = ownerForm(*this);
  const TIniFile ini(PositionFilePath());
  for (const PositionKey& key : kKeys) ini.WriteInteger(kSection, key.name, (form.*key.get)());
}

}  // namespace lumbra
