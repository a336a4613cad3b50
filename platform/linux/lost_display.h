// What is left of the display once its connection broke: no call reaches
// X; the frame is the one last seen, so the saved place and size stay right.
#pragma once

#include <string>
#include <vector>

#include "platform/core/providers.h"

namespace lumbra::linuxp {

class LostDisplay : public DisplayHost {
 public:
  LostDisplay(FrameExtents titled, FrameExtents bordered, POINT screen)
      : titled_(titled), bordered_(bordered), screen_(screen) {}
  void createWindow(HWND, HostWindowKind) override {}
  void destroyWindow(HWND) override {}
  void setCaption(HWND, const std::string&) override {}
  void setGeometry(HWND, int, int, int, int) override {}
  void setVisible(HWND, bool) override {}
  void setMinimized(HWND, bool) override {}
  void setStyle(HWND, DWORD, DWORD) override {}
  void setTopMost(HWND, bool) override {}
  void setOwner(HWND, HWND) override {}
  void setTaskbarEntry(HWND, bool) override {}
  void setIcon(HWND, HICON) override {}
  void setCursor(HWND, HCURSOR) override {}
  void invalidate(HWND, const RECT*) override {}
  void setForeground(HWND) override {}
  FrameExtents frameExtents(HWND, DWORD style) override;
  POINT cursorPos() override { return POINT{}; }
  POINT screenSize() override { return screen_; }
  // Nobody could answer a box: its text goes to the error log.
  int messageBox(HWND, const std::string& text, const std::string&, UINT) override;
  void logError(const std::string& text) override;
  UINT popupMenu(HWND, const std::vector<HostMenuItem>&, int, int) override { return 0; }

 private:
  FrameExtents titled_, bordered_;
  POINT screen_;
};

}  // namespace lumbra::linuxp
