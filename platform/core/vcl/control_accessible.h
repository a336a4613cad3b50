// A control's accessible object: the control's own answers, and its place
// in the tree of its form (visible children that are objects of their own).
#pragma once

#include "platform/core/user/accessible.h"

namespace lumbra {

class TControl;

class TControlAccessible : public AccessibleObject {
 public:
  explicit TControlAccessible(TControl& control) : control_(control) {}
  DWORD Role() const override;
  std::string Name() const override;
  std::string Description() const override;
  std::string Value() const override;
  bool SetValue(const std::string& value) override;
  DWORD State() const override;
  std::string DefaultAction() const override;
  bool DoDefaultAction() override;
  RECT Location() const override;
  AccessibleObject* Parent() const override;
  int ChildCount() const override;
  AccessibleObject* Child(int index) const override;

 private:
  TControl& control_;
};

// The caption as read aloud: "&&" is an ampersand, a single "&" only marks
// the mnemonic; surrounding blanks go.
std::string TextWithoutAccelerators(const std::string& caption);

}  // namespace lumbra
