/*
 * Presents the core's accessible objects to Qt through two kinds of interface: one for a frame
 * window's widget, which stands for the root of its form's tree, and one for each object below it.
 * Both find their relatives through interfaceFor, which keeps one interface per object in a map,
 * so pointers can be compared. Requests from a reader are answered from the core's current data,
 * while event() carries changes the other way and compares them with the text and state last told.
 * An interface is cut off from its object before Qt deletes it, and the whole map is emptied when
 * listening ends.
 */
#include "platform/linux/qt_accessible.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/linux/host_widget.h"

namespace lumbra::linuxp {

namespace {

// The one tree the widgets' factory answers from.
QtAccessibleTree* currentTree = nullptr;

// The bar's range as the core reports it: percent.
constexpr int kPercentMax = 100;

QAccessible::Role roleOf(DWORD role) {
  switch (role) {
    case ROLE_SYSTEM_WINDOW: return QAccessible::Window;
    case ROLE_SYSTEM_DIALOG: return QAccessible::Dialog;
    case ROLE_SYSTEM_CLIENT: return QAccessible::Client;
    case ROLE_SYSTEM_GROUPING: return QAccessible::Pane;
    case ROLE_SYSTEM_LINK: return QAccessible::Link;
    // Qt's bridge has no lamp: AT-SPI hears of an unknown object for its
    // indicator. A check box that cannot be changed says lit or dark.
    case ROLE_SYSTEM_INDICATOR: return QAccessible::CheckBox;
    case ROLE_SYSTEM_GRAPHIC: return QAccessible::Graphic;
    case ROLE_SYSTEM_STATICTEXT: return QAccessible::StaticText;
    case ROLE_SYSTEM_TEXT: return QAccessible::EditableText;
    case ROLE_SYSTEM_PUSHBUTTON: return QAccessible::Button;
    case ROLE_SYSTEM_PROGRESSBAR: return QAccessible::ProgressBar;
    default: return QAccessible::NoRole;
  }
}

QAccessible::State stateOf(DWORD role, DWORD s) {
  QAccessible::State q;
  q.invisible = (s & STATE_SYSTEM_INVISIBLE) != 0;
  // An invisible object counts as offscreen as well, so either flag of the core sets this one.
  q.offscreen = (s & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN)) != 0;
  q.disabled = (s & STATE_SYSTEM_UNAVAILABLE) != 0;
  q.focusable = (s & STATE_SYSTEM_FOCUSABLE) != 0;
  q.focused = (s & STATE_SYSTEM_FOCUSED) != 0;
  q.readOnly = (s & STATE_SYSTEM_READONLY) != 0;
  if (role == ROLE_SYSTEM_INDICATOR) {
    q.checkable = true;
    q.checked = (s & STATE_SYSTEM_CHECKED) != 0;
    q.readOnly = true;
  }
  // A bar shows a figure; nobody sets it.
  if (role == ROLE_SYSTEM_PROGRESSBAR) q.readOnly = true;
  // Read-only must be settled by now, since editable is its opposite; for roles other than a text
  // box editable stays false.
  if (role == ROLE_SYSTEM_TEXT) q.editable = !q.readOnly;
  return q;
}

QString textOf(const std::string& s) { return QString::fromStdString(s); }

// The child of `parent` at a point of the screen, among the core's children.
QAccessibleInterface* childAtPoint(const QAccessibleInterface* parent, int x, int y) {
  // Runs from the last child to the first, so that where two children overlap the later one is
  // found. A child may be null, as interfaceFor makes nothing while nobody listens.
  for (int i = parent->childCount() - 1; i >= 0; --i) {
    QAccessibleInterface* c = parent->child(i);
    if (c && !c->state().invisible && c->rect().contains(x, y)) return c;
  }
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- an object

class QtObjectAccessible : public QAccessibleInterface,
                           public QAccessibleValueInterface,
                           public QAccessibleActionInterface,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
 public:
  QtObjectAccessible(QtAccessibleTree& tree, AccessibleObject* object, QWidget* window)
      : tree_(tree), object_(object), window_(window), role_(object->Role()) {
    // Taken in the body rather than the initialiser list: these two members are declared before
    // object_, window_ and role_, so state() would otherwise read them before they are set. The
    // snapshot is what the first change event is compared with.
    lastText_ = textOf(object->Value());
    lastState_ = state();
  }

  AccessibleObject* coreObject() const { return object_; }
  // From here on isValid() is false and the methods answer empty without touching the core's
  // object, which may be about to go. Must come before Qt is asked to delete the interface.
  void forget() { object_ = nullptr; }
  // The widget's pointer turns null by itself when the widget is deleted; the object's does so
  // only through forget().
  bool isValid() const override { return object_ && window_; }
  // The core's objects are no QObjects, so events about them are built from the interface instead.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return window_ ? window_->windowHandle() : nullptr; }

  QAccessibleInterface* parent() const override {
    if (!isValid()) return nullptr;
    // For a direct child of the form this gives the window's own interface, which joins the two
    // classes into one tree.
    return tree_.interfaceFor(object_->Parent(), window_);
  }
  int childCount() const override { return isValid() ? object_->ChildCount() : 0; }
  QAccessibleInterface* child(int index) const override {
    if (!isValid()) return nullptr;
    AccessibleObject* c = object_->Child(index);
    return c ? tree_.interfaceFor(c, window_) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // Comparing pointers works because interfaceFor returns the same interface for an object as
    // long as it is in the map.
    for (int i = 0; i < childCount(); ++i)
      if (this->child(i) == child) return i;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override { return childAtPoint(this, x, y); }

  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    switch (t) {
      case QAccessible::Name: return textOf(object_->Name());
      case QAccessible::Description: return textOf(object_->Description());
      case QAccessible::Value: return textOf(object_->Value());
      default: return {};
    }
  }
  void setText(QAccessible::Text t, const QString& text) override {
    if (isValid() && t == QAccessible::Value) object_->SetValue(text.toStdString());
  }
  QRect rect() const override {
    if (!isValid()) return {};
    RECT r = object_->Location();
    // The core's rectangle is relative to the window, so only its corner is mapped to the screen.
    // The right and bottom edges are exclusive: left 10 and right 60 make a width of 50.
    return QRect(window_->mapToGlobal(QPoint(r.left, r.top)), QSize(r.right - r.left, r.bottom - r.top));
  }
  QAccessible::Role role() const override { return roleOf(role_); }
  QAccessible::State state() const override {
    if (!isValid()) return {};
    return stateOf(role_, object_->State());
  }

  // The result travels as a void pointer, and each base class lies at its own offset in the
  // object, so the cast to the exact base has to happen here. Whether there is an action or an
  // editable text is decided anew at each call, from the object's present default action and
  // state.
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (!isValid()) return nullptr;
    switch (t) {
      case QAccessible::ValueInterface:
        return role_ == ROLE_SYSTEM_PROGRESSBAR ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
      case QAccessible::ActionInterface:
        return object_->DefaultAction().empty() ? nullptr : static_cast<QAccessibleActionInterface*>(this);
      case QAccessible::TextInterface:
        return role_ == ROLE_SYSTEM_TEXT ? static_cast<QAccessibleTextInterface*>(this) : nullptr;
      case QAccessible::EditableTextInterface:
        return role_ == ROLE_SYSTEM_TEXT && !state().readOnly ? static_cast<QAccessibleEditableTextInterface*>(this)
                                                              : nullptr;
      default: return nullptr;
    }
  }

  // The value: the bar's percentage.
  QVariant currentValue() const override { return isValid() ? QVariant(textOf(object_->Value()).toInt()) : QVariant(); }
  void setCurrentValue(const QVariant&) override {}  // a bar shows, it takes nothing
  QVariant maximumValue() const override { return kPercentMax; }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 1; }

  // The default action, run from the event loop once the reader's call
  // has had its answer: it may close the window or end the program.
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name != pressAction() || !isValid()) return;
    AccessibleObject* target = object_;
    QtAccessibleTree* tree = &tree_;
    QPointer<QWidget> window = window_;
    QTimer::singleShot(0, [tree, target, window] {
      if (window && tree->interfaceFor(target, window)) target->DoDefaultAction();
    });
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  // The text of a text box; no caret or selection is shown to the reader.
  QString text(int start, int end) const override { return currentText().mid(start, end - start); }
  // Counted in QString's UTF-16 units, as are the offsets of the text and editing methods here.
  // End offsets are exclusive: text(2, 5) gives three units.
  int characterCount() const override { return static_cast<int>(currentText().size()); }
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return {};
  }

  // Typing through the reader: the box takes the whole new text.
  void deleteText(int start, int end) override { setValue(currentText().remove(start, end - start)); }
  void insertText(int offset, const QString& text) override { setValue(currentText().insert(offset, text)); }
  void replaceText(int start, int end, const QString& text) override {
    // Replacing 1 to 3 in "abcd" with "X" hands the core "aXd".
    setValue(currentText().replace(start, end - start, text));
  }

  // What the reader was last told, to tell it what changed.
  QString lastText_;
  QAccessible::State lastState_;

 private:
  QString currentText() const { return isValid() ? textOf(object_->Value()) : QString(); }
  // lastText_ is left alone here: it moves on only when event() reports a value change, which
  // needs the old text for the comparison.
  void setValue(const QString& text) {
    if (isValid()) object_->SetValue(text.toStdString());
  }

  QtAccessibleTree& tree_;
  AccessibleObject* object_;
  QPointer<QWidget> window_;
  // Read once at creation, so role() can still answer after forget().
  DWORD role_;
};

// ---------------------------------------------------------------- a window

// The frame window's widget: its form's name, role and children, with the
// widget's own window state (active, focused) from the toolkit.
class QtWindowAccessible : public QAccessibleWidget {
 public:
  QtWindowAccessible(HostWidget* w, QtAccessibleTree& tree)
      : QAccessibleWidget(w, QAccessible::Window), host_(w), tree_(tree) {}

  QAccessible::Role role() const override {
    AccessibleObject* root = this->root();
    return root ? roleOf(root->Role()) : QAccessible::Window;
  }
  // With a form present, a request for anything but the name or description gets an empty string;
  // the widget's own texts serve only while there is no form.
  QString text(QAccessible::Text t) const override {
    AccessibleObject* root = this->root();
    if (!root) return QAccessibleWidget::text(t);
    switch (t) {
      case QAccessible::Name: return textOf(root->Name());
      case QAccessible::Description: return textOf(root->Description());
      default: return {};
    }
  }
  int childCount() const override {
    AccessibleObject* root = this->root();
    return root ? root->ChildCount() : 0;
  }
  QAccessibleInterface* child(int index) const override {
    AccessibleObject* root = this->root();
    AccessibleObject* c = root ? root->Child(index) : nullptr;
    return c ? tree_.interfaceFor(c, host_) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < childCount(); ++i)
      if (this->child(i) == child) return i;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override { return childAtPoint(this, x, y); }

 private:
  // Looked up on each call and not kept, so a form that comes or goes is noticed at the next
  // question.
  AccessibleObject* root() const { return host_ ? WindowAccessible(host_->handle()) : nullptr; }
  HostWidget* host_;
  QtAccessibleTree& tree_;
};

namespace {

// Qt offers the factory all sorts of objects. Null means "not mine" and lets Qt go on to its other
// factories; an interface that is returned belongs to Qt.
QAccessibleInterface* hostWidgetFactory(const QString&, QObject* object) {
  auto* host = dynamic_cast<HostWidget*>(object);
  if (!host || !currentTree) return nullptr;
  return new QtWindowAccessible(host, *currentTree);
}

}  // namespace

// ---------------------------------------------------------------- the tree

QtAccessibleTree::QtAccessibleTree() {
  // Set before the factory is installed, because the factory answers null without a tree.
  currentTree = this;
  QAccessible::installFactory(hostWidgetFactory);
  QAccessible::installActivationObserver(this);
  // The observer hears of later changes only, so the present state is passed on by hand.
  SetAccessibilityListening(QAccessible::isActive());
}

QtAccessibleTree::~QtAccessibleTree() {
  QAccessible::removeActivationObserver(this);
  QAccessible::removeFactory(hostWidgetFactory);
  // Listening ends before the interfaces go: interfaceFor then refuses to make new ones while the
  // old are being deleted.
  SetAccessibilityListening(false);
  dropAll();
  currentTree = nullptr;
}

void QtAccessibleTree::accessibilityActiveChanged(bool active) {
  SetAccessibilityListening(active);
  if (!active) dropAll();
}

void QtAccessibleTree::dropAll() {
  // The map is emptied before the first deletion, so a lookup made while Qt removes an interface
  // cannot find one that is half gone.
  auto all = std::move(interfaces_);
  interfaces_.clear();
  for (auto& [object, iface] : all) {
    iface->forget();
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
  }
}

QAccessibleInterface* QtAccessibleTree::interfaceFor(AccessibleObject* object, QWidget* window) {
  if (!object || !window) return nullptr;
  // The form's root is answered by the widget's interface and never enters the map; otherwise the
  // same window would show up twice in the tree.
  if (auto* host = dynamic_cast<HostWidget*>(window); host && WindowAccessible(host->handle()) == object)
    return QAccessible::queryAccessibleInterface(window);
  if (auto it = interfaces_.find(object); it != interfaces_.end()) return it->second;
  if (!AccessibilityListening()) return nullptr;
  auto* iface = new QtObjectAccessible(*this, object, window);
  // Registering gives the interface to Qt, and the map holds a plain pointer beside it. Whoever
  // deletes it must therefore take it out of the map first.
  QAccessible::registerAccessibleInterface(iface);
  interfaces_[object] = iface;
  return iface;
}

void QtAccessibleTree::event(DWORD event, QWidget* window, AccessibleObject* object) {
  // Here the object serves only as a key and is not called. It is looked up in the map directly,
  // since interfaceFor might make a new interface for something on its way out.
  if (event == EVENT_OBJECT_DESTROY) {
    auto it = interfaces_.find(object);
    if (it == interfaces_.end()) return;
    QtObjectAccessible* iface = it->second;
    interfaces_.erase(it);
    iface->forget();
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    return;
  }
  // Focus is the one event that may create an interface: a reader has to follow it to an object it
  // has not asked about yet.
  if (event == EVENT_OBJECT_FOCUS) {
    if (QAccessibleInterface* focused = interfaceFor(object, window)) {
      QAccessibleEvent e(focused, QAccessible::Focus);
      QAccessible::updateAccessibility(&e);
    }
    return;
  }
  QAccessibleInterface* target = nullptr;
  auto it = interfaces_.find(object);
  if (it != interfaces_.end())
    target = it->second;
  else if (auto* host = dynamic_cast<HostWidget*>(window); host && WindowAccessible(host->handle()) == object)
    target = QAccessible::queryAccessibleInterface(window);
  // An object nobody has asked for yet is read fresh when someone does.
  if (!target) return;
  // Null when the target is the window's own interface, which keeps no last text or state; its
  // text and state changes are not sent from here.
  auto* own = it != interfaces_.end() ? it->second : nullptr;
  switch (event) {
    case EVENT_OBJECT_NAMECHANGE: {
      QAccessibleEvent e(target, QAccessible::NameChanged);
      QAccessible::updateAccessibility(&e);
      break;
    }
    case EVENT_OBJECT_DESCRIPTIONCHANGE: {
      QAccessibleEvent e(target, QAccessible::DescriptionChanged);
      QAccessible::updateAccessibility(&e);
      break;
    }
    case EVENT_OBJECT_VALUECHANGE: {
      if (target->role() == QAccessible::ProgressBar) {
        // The bar's value arrives as text: "42" is sent as 42, and text that is no whole number as
        // 0.
        QAccessibleValueChangeEvent e(target, textOf(object->Value()).toInt());
        QAccessible::updateAccessibility(&e);
      } else if (own) {
        QString now = textOf(object->Value());
        // Reported as the whole old text replaced by the whole new one from position 0, without
        // working out the part that differs.
        QAccessibleTextUpdateEvent e(target, 0, own->lastText_, now);
        own->lastText_ = now;
        QAccessible::updateAccessibility(&e);
      }
      break;
    }
    case EVENT_OBJECT_STATECHANGE: {
      if (!own) break;
      QAccessible::State now = own->state(), changed;
      // A reference, not a copy: all comparisons must be done before lastState_ is overwritten
      // below.
      const QAccessible::State& was = own->lastState_;
      changed.invisible = now.invisible != was.invisible;
      changed.offscreen = now.offscreen != was.offscreen;
      changed.disabled = now.disabled != was.disabled;
      changed.checked = now.checked != was.checked;
      changed.focused = now.focused != was.focused;
      changed.readOnly = now.readOnly != was.readOnly;
      own->lastState_ = now;
      // The event names which flags changed, not their new values. A lamp going from dark to lit
      // sets only checked; if none of the six flags compared here differs, nothing is sent.
      if (changed == QAccessible::State()) break;
      QAccessibleStateChangeEvent e(target, changed);
      QAccessible::updateAccessibility(&e);
      break;
    }
    default: break;
  }
}

}  // namespace lumbra::linuxp
