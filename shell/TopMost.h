// TTopMost: puts the form that owns it into the band of top-most windows or
// takes it out again. Every write is applied, equal or not.
#pragma once

#include "platform/core/vcl/classes.h"

namespace lumbra {

class TTopMost : public TComponent {
 public:
  explicit TTopMost(TComponent* owner);
  ~TTopMost() override;

  bool OnTop() const { return FOnTop; }
  void SetOnTop(bool value);

 private:
  bool FOnTop = true;
};

}  // namespace lumbra
