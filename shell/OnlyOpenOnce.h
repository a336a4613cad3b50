// TOnlyOpenOnce: lets one copy of the program run. When its form has been
// read, a later copy wakes the first one with a registered message and
// ends before its main window is ever shown; the first copy answers the
// wake-up by restoring itself and coming to the front.
#pragma once

#include <string>

#include "platform/core/vcl/classes.h"
#include "platform/core/wintypes.h"

namespace lumbra {

class TOnlyOpenOnce : public TComponent {
 public:
  explicit TOnlyOpenOnce(TComponent* owner);
  ~TOnlyOpenOnce() override;
  void Loaded() override;

  const std::string& UniqueString() const { return FUniqueString; }
  void SetUniqueString(const std::string& value) { FUniqueString = value; }
  bool IsAppVisible() const { return FIsAppVisible; }
  void SetIsAppVisible(bool value) { FIsAppVisible = value; }

 private:
  std::string FUniqueString;
  bool FIsAppVisible = false;
};

}  // namespace lumbra
