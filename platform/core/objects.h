// The roots of the class hierarchy and the event type, shared by the class
// library and the graphics objects below it.
#pragma once

#include <functional>

namespace lumbra {

class TObject {
 public:
  virtual ~TObject() = default;
};

class TPersistent : public TObject {};

// Events are method references, called only when assigned.
using TNotifyEvent = std::function<void(TObject* sender)>;

}  // namespace lumbra
