// The frame each window manager drew around a titled window of ours, kept
// between runs. Window managers that don't answer a frame estimate before
// a window is mapped (KWin) would otherwise have a saved outer size turned
// into a client size with a guessed frame, and the window would grow or
// shrink by the difference at every start.
#pragma once

#include <optional>
#include <string>

#include "platform/linux/x11_window_manager.h"

namespace lumbra::linuxp {

class FrameMemory {
 public:
  // `path`: an INI file of our own; empty means the per-user cache file.
  explicit FrameMemory(std::string path = {});

  // Nullopt for a window manager not seen before, or a record that makes
  // no sense (it is then simply written anew).
  std::optional<ReportedFrame> recall(const std::string& windowManager) const;
  // Written only when it differs from what is kept; the file is replaced
  // atomically.
  void remember(const std::string& windowManager, const ReportedFrame& frame);

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace lumbra::linuxp
