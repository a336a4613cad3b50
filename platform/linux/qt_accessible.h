// The core's accessible objects on Qt's accessibility, and through its
// bridge on AT-SPI: each frame window's widget answers with its form's
// tree, and each object of the tree gets an interface when a reader first
// asks for it. While no assistive technology listens, the core is told so
// and nothing is made or sent.
#pragma once

#include <QAccessible>
#include <unordered_map>

#include "platform/core/user/accessible.h"

class QWidget;

namespace lumbra::linuxp {

class QtObjectAccessible;

class QtAccessibleTree : public QAccessible::ActivationObserver {
 public:
  QtAccessibleTree();
  ~QtAccessibleTree() override;
  QtAccessibleTree(const QtAccessibleTree&) = delete;
  QtAccessibleTree& operator=(const QtAccessibleTree&) = delete;

  // The interface of an object of the tree in `window`, made on first use;
  // the window's own for the tree's root.
  QAccessibleInterface* interfaceFor(AccessibleObject* object, QWidget* window);
  // An event of the core (EVENT_OBJECT_*) for an object of `window`.
  void event(DWORD event, QWidget* window, AccessibleObject* object);
  void accessibilityActiveChanged(bool active) override;

 private:
  // Every interface made goes, as the reader that asked for them has.
  void dropAll();
  std::unordered_map<AccessibleObject*, QtObjectAccessible*> interfaces_;
};

}  // namespace lumbra::linuxp
