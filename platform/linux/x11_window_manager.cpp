/*
 * Talks to the X11 window manager over the toolkit's own xcb connection: properties and client
 * messages go out, properties and replies come back. Connect gives an object only on an X11
 * display. The constructor interns the atoms and sets the optional ones to none when the window
 * manager doesn't list them, so later methods need only compare with none. The setters end in a
 * flush, while setState and askWindowManager merely queue their requests and leave the flush to
 * the caller. The object is also a native event filter that turns property, reparent and destroy
 * events into its two callbacks.
 */
#include "platform/linux/x11_window_manager.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace lumbra::linuxp {

namespace {

// The Motif WM hints record: flags, functions, decorations, input mode,
// status; the flags say which of the next fields count.
constexpr std::uint32_t kMotifFields = 5;
constexpr std::uint32_t kMotifFlagsField = 0, kMotifDecorationsField = 2;
// Set in the flags word, or the decorations word is ignored.
constexpr std::uint32_t kMotifHintsDecorations = 1u << 1;
constexpr std::uint32_t kDecorBorder = 1u << 1, kDecorResizeHandle = 1u << 2, kDecorTitle = 1u << 3,
                        kDecorMenu = 1u << 4, kDecorMinimize = 1u << 5, kDecorMaximize = 1u << 6;

// _NET_WM_STATE client message: the action, the state, a second state, and
// where the request comes from.
constexpr std::uint32_t kStateRemove = 0, kStateAdd = 1;
constexpr std::uint32_t kSourceApplication = 1;
// Property lengths are asked for in 32-bit units, so these two count atoms directly; the name's
// limit is in bytes and is divided by 4 where it is used. Whatever lies beyond a limit isn't read.
constexpr std::uint32_t kMaxStates = 1024;
constexpr std::uint32_t kMaxSupported = 4096;
constexpr std::uint32_t kMaxNameBytes = 256;

// _NET_MOVERESIZE_WINDOW: which of x, y, width, height count, and where the
// request comes from, above the gravity in the first word.
// How long the window manager is given to answer a frame estimate: 100 ms.
constexpr int kFrameEstimateAttempts = 50;
// Fifty pauses of 2000 microseconds make the 100 ms; the round trips to the server come on top.
constexpr useconds_t kFrameEstimatePauseUs = 2000;
// The gravity fills the low byte, so the flags start at bit 8. Bits 10 and 11, for width and
// height, are left unset because a move here doesn't resize.
constexpr std::uint32_t kMoveResizeX = 1u << 8, kMoveResizeY = 1u << 9, kMoveResizeFromApplication = 1u << 12;

// xcb hands out replies allocated with malloc, and the caller must release them with free, not
// delete.
struct FreeReply {
  void operator()(void* p) const { std::free(p); }
};
using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, FreeReply>;

// Waits for the reply, so each call costs a round trip to the server. The result is null when the
// request fails, as for a window that is already gone; the error itself is dropped. The property
// is left in place.
PropertyReply getProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
                          std::uint32_t length) {
  return PropertyReply(xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, length), nullptr));
}

// A property that isn't set comes back with format 0, so it gives an empty vector just as a failed
// read does. The value length is in bytes: 20 bytes make five values.
std::vector<std::uint32_t> values32(const PropertyReply& r) {
  if (!r || r->format != 32) return {};
  auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
  return std::vector<std::uint32_t>(data, data + xcb_get_property_value_length(r.get()) / 4);
}

}  // namespace

// With a state that drops the title, BorderOnly gives 2 + 4 = 6; without one it gives 0, the same
// as None. Full gives 2 + 4 + 8 + 16 + 32 + 64 = 126.
std::uint32_t MotifDecorations(Decorations decorations, bool titleDroppedByState) {
  switch (decorations) {
    case Decorations::None: return 0;
    case Decorations::BorderOnly: return titleDroppedByState ? kDecorBorder | kDecorResizeHandle : 0;
    case Decorations::Full:
    default: return kDecorBorder | kDecorResizeHandle | kDecorTitle | kDecorMenu | kDecorMinimize | kDecorMaximize;
  }
}

// The connection stays the toolkit's and is never closed here. It is null before the application
// object exists and on platforms other than X11. The root window is that of the first screen in
// the connection's setup.
std::unique_ptr<X11WindowManager> X11WindowManager::Connect() {
  auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = app ? app->connection() : nullptr;
  if (!c) return nullptr;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  if (!screens.rem) return nullptr;
  return std::unique_ptr<X11WindowManager>(new X11WindowManager(c, screens.data->root));
}

// Support is looked up once, here, so the answers are those of the window manager running at this
// moment. The application object must already exist, as the event filter is installed on it.
X11WindowManager::X11WindowManager(xcb_connection_t* connection, std::uint32_t root)
    : connection_(connection), root_(root) {
  motifHints_ = atom("_MOTIF_WM_HINTS");
  frameExtents_ = atom("_NET_FRAME_EXTENTS");
  wmState_ = atom("_NET_WM_STATE");
  wmStateAbove_ = atom("_NET_WM_STATE_ABOVE");
  wmStateSkipTaskbar_ = atom("_NET_WM_STATE_SKIP_TASKBAR");
  wmStateSkipPager_ = atom("_NET_WM_STATE_SKIP_PAGER");
  wmStateUndecorated_ = atom("_OB_WM_STATE_UNDECORATED");
  if (!supported(wmStateUndecorated_)) wmStateUndecorated_ = XCB_ATOM_NONE;
  moveResize_ = atom("_NET_MOVERESIZE_WINDOW");
  if (!supported(moveResize_)) moveResize_ = XCB_ATOM_NONE;
  requestFrameExtents_ = atom("_NET_REQUEST_FRAME_EXTENTS");
  if (!supported(requestFrameExtents_)) requestFrameExtents_ = XCB_ATOM_NONE;
  QCoreApplication::instance()->installNativeEventFilter(this);
}

X11WindowManager::~X11WindowManager() {
  // The application may be gone before this object; then there is nothing left to remove the
  // filter from.
  if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

// The 0 has the server create a name it doesn't know yet, so getting an atom says nothing about
// support; that takes supported(). None comes back only when the request fails.
std::uint32_t X11WindowManager::atom(const char* name) {
  auto cookie = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::char_traits<char>::length(name)), name);
  std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(xcb_intern_atom_reply(connection_, cookie, nullptr));
  return reply ? reply->atom : static_cast<std::uint32_t>(XCB_ATOM_NONE);
}

// Reads the root's list anew on each call. An atom that is none counts as unsupported, even if the
// list could not be read.
bool X11WindowManager::supported(std::uint32_t a) {
  std::vector<std::uint32_t> atoms =
      values32(getProperty(connection_, root_, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, kMaxSupported));
  return a != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), a) != atoms.end();
}

void X11WindowManager::setDecorations(WindowId window, Decorations decorations, bool mapped) {
  // Keep the functions the toolkit offered; only the decorations change.
  std::vector<std::uint32_t> hints = values32(getProperty(connection_, window, motifHints_, motifHints_, kMotifFields));
  // A window without hints gives an empty vector. Padding it with zeros to five words keeps the
  // two writes below in range and leaves the flags of the other fields unset.
  hints.resize(kMotifFields, 0);
  hints[kMotifFlagsField] |= kMotifHintsDecorations;
  hints[kMotifDecorationsField] = MotifDecorations(decorations, wmStateUndecorated_ != XCB_ATOM_NONE);
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, motifHints_, motifHints_, 32, kMotifFields,
                      hints.data());
  // BorderOnly and None both ask for the undecorated state; only the hints written above, 6
  // against 0, tell them apart. Going back to Full takes the state off again.
  if (wmStateUndecorated_ != XCB_ATOM_NONE)
    setState(window, wmStateUndecorated_, decorations != Decorations::Full, mapped);
  xcb_flush(connection_);
}

void X11WindowManager::setAbove(WindowId window, bool above, bool mapped) {
  setState(window, wmStateAbove_, above, mapped);
  xcb_flush(connection_);
}

void X11WindowManager::setSkipTaskbar(WindowId window, bool skip, bool mapped) {
  setState(window, wmStateSkipTaskbar_, skip, mapped);
  setState(window, wmStateSkipPager_, skip, mapped);
  xcb_flush(connection_);
}

void X11WindowManager::setTransientFor(WindowId window, WindowId owner) {
  if (owner)
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                        &owner);
  else
    xcb_delete_property(connection_, window, XCB_ATOM_WM_TRANSIENT_FOR);
  xcb_flush(connection_);
}

// Values not given stay zero, because the event starts out zeroed. The message is only queued, and
// nothing tells whether the window manager acts on it.
void X11WindowManager::askWindowManager(WindowId window, std::uint32_t type,
                                        std::initializer_list<std::uint32_t> data) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = type;
  std::copy(data.begin(), data.end(), event.data.data32);
  // The window manager is the client that holds the substructure redirect selection on the root,
  // so an event sent there with these masks reaches it.
  xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
}

// For a mapped window the window manager owns the property, so the change is requested; for an
// unmapped one the property is rewritten directly. A wrong `mapped` therefore takes the wrong
// path.
void X11WindowManager::setState(WindowId window, std::uint32_t state, bool on, bool mapped) {
  if (mapped) {
    askWindowManager(window, wmState_, {on ? kStateAdd : kStateRemove, state, 0, kSourceApplication});
  } else {
    // Other states in the property (the toolkit's, the taskbar's) stay.
    std::vector<std::uint32_t> states = values32(getProperty(connection_, window, wmState_, XCB_ATOM_ATOM, kMaxStates));
    // Erasing first keeps the state from being listed twice: turning B on in A, B gives A, B
    // again, and turning it off gives A.
    std::erase(states, state);
    if (on) states.push_back(state);
    if (states.empty())
      xcb_delete_property(connection_, window, wmState_);
    else
      xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, wmState_, XCB_ATOM_ATOM, 32,
                          static_cast<std::uint32_t>(states.size()), states.data());
  }
}

std::optional<ReportedFrame> X11WindowManager::frameExtents(WindowId window) {
  std::vector<std::uint32_t> v = values32(getProperty(connection_, window, frameExtents_, XCB_ATOM_CARDINAL, 4));
  // Anything but four values counts as no report, which also covers a missing property and a
  // window that is gone.
  if (v.size() != 4) return std::nullopt;
  // Left, right, top, bottom.
  return ReportedFrame{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3])};
}

std::optional<ReportedFrame> X11WindowManager::drawnFrame(WindowId window) {
  // A window the window manager hasn't framed yet has no report at all.
  std::optional<ReportedFrame> reported = frameExtents(window);
  if (!reported) return std::nullopt;
  std::unique_ptr<xcb_query_tree_reply_t, FreeReply> tree(
      xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
  // Zeros mean that there is known to be no frame, while nullopt means nothing is known yet. If
  // the tree query fails, the reported frame stands.
  if (tree && tree->parent == root_) return ReportedFrame{};
  return reported;
}

// Blocks the caller until the answer comes or the attempts run out.
std::optional<ReportedFrame> X11WindowManager::estimateFrame() {
  if (requestFrameExtents_ == XCB_ATOM_NONE) return std::nullopt;
  // A window of our own that is never mapped stands for the ones to come.
  const xcb_window_t probe = xcb_generate_id(connection_);
  // X refuses a window of zero size, hence 1 by 1.
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  askWindowManager(probe, requestFrameExtents_, {});
  xcb_flush(connection_);
  // The answer is a property set on the window: asked for until it is
  // there, for a short while only.
  std::optional<ReportedFrame> frame;
  for (int attempt = 0; attempt < kFrameEstimateAttempts && !frame; ++attempt) {
    frame = frameExtents(probe);
    if (!frame) usleep(kFrameEstimatePauseUs);
  }
  // Reached with or without an answer, so the probe never outlives the call.
  xcb_destroy_window(connection_, probe);
  xcb_flush(connection_);
  return frame;
}

std::string X11WindowManager::name() {
  std::vector<std::uint32_t> check =
      values32(getProperty(connection_, root_, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 1));
  if (check.size() != 1) return {};
  // The check window named by the root carries the name. 256 / 4 asks for 64 units, so a longer
  // name is cut at 256 bytes.
  PropertyReply r = getProperty(connection_, check[0], atom("_NET_WM_NAME"), atom("UTF8_STRING"), kMaxNameBytes / 4);
  if (!r || r->format != 8) return {};
  // The value has no terminating zero, so its length must be passed along.
  return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                     static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
}

// True means the request was sent, not that the frame has moved. Negative positions survive the
// casts as two's complement: -10 travels as 0xFFFFFFF6.
bool X11WindowManager::moveFrame(WindowId window, int x, int y) {
  if (moveResize_ == XCB_ATOM_NONE) return false;
  // North-west gravity: the point given is the frame's top-left.
  askWindowManager(window, moveResize_,
                   {XCB_GRAVITY_NORTH_WEST | kMoveResizeX | kMoveResizeY | kMoveResizeFromApplication,
                    static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)});
  xcb_flush(connection_);
  return true;
}

// Translates the window's own 0, 0, which is the client area's corner inside any frame, whereas
// moveFrame takes the frame's corner. Nullopt when the server gives no reply, as for a destroyed
// window.
std::optional<std::pair<int, int>> X11WindowManager::rootPosition(WindowId window) {
  xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
      connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr);
  if (!reply) return std::nullopt;
  const std::pair<int, int> position{reply->dst_x, reply->dst_y};
  std::free(reply);
  return position;
}

bool X11WindowManager::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  // The top bit marks events that another client sent with SendEvent; without clearing it those
  // would match no case.
  switch (event->response_type & ~0x80) {
    case XCB_PROPERTY_NOTIFY: {
      auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
      if (notify->atom == frameExtents_ && onFrameChanged) onFrameChanged(notify->window);
      break;
    }
    case XCB_REPARENT_NOTIFY:
      // The `window` field is the one that got a new parent, while `event` is the one the notice
      // was selected on.
      if (onFrameChanged) onFrameChanged(reinterpret_cast<xcb_reparent_notify_event_t*>(event)->window);
      break;
    case XCB_DESTROY_NOTIFY:
      if (onDestroyed) onDestroyed(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
      break;
    default: break;
  }
  return false;  // the toolkit sees it too
}

}  // namespace lumbra::linuxp
