#include "platform/linux/x11_shell_windows.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/linux/runtime_dir.h"
#include "platform/linux/x11_display_name.h"

namespace lumbra::linuxp {

namespace {

constexpr const char* kNoteName = "hidden-windows";
// Longest lists read: the window manager's clients, a window's types.
constexpr std::uint32_t kMaxClients = 4096;
constexpr std::uint32_t kMaxTypes = 32;
// Every event sent to the server is this long, whatever its kind.
constexpr std::size_t kWireEventSize = 32;

struct FreeReply {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// The windows we look at may go away at any moment: a reply that is an
// error is simply none, and the error must not reach the toolkit's queue,
// which would report it.
template <typename T, typename Cookie, typename Fetch>
Reply<T> answer(xcb_connection_t* c, Cookie cookie, Fetch fetch) {
  xcb_generic_error_t* error = nullptr;
  Reply<T> reply(fetch(c, cookie, &error));
  std::free(error);
  return reply;
}

Reply<xcb_get_property_reply_t> propertyAnswer(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
  return answer<xcb_get_property_reply_t>(c, cookie, xcb_get_property_reply);
}

std::vector<std::uint32_t> values32(const Reply<xcb_get_property_reply_t>& r) {
  if (!r || r->format != 32) return {};
  auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
  return std::vector<std::uint32_t>(data, data + xcb_get_property_value_length(r.get()) / 4);
}

std::vector<std::uint32_t> children(xcb_connection_t* c, xcb_query_tree_cookie_t cookie) {
  auto tree = answer<xcb_query_tree_reply_t>(c, cookie, xcb_query_tree_reply);
  if (!tree) return {};
  const xcb_window_t* kids = xcb_query_tree_children(tree.get());
  return std::vector<std::uint32_t>(kids, kids + xcb_query_tree_children_length(tree.get()));
}

bool holds(const std::vector<std::uint32_t>& values, std::uint32_t v) {
  return std::find(values.begin(), values.end(), v) != values.end();
}

// Requests on other clients' windows, which may be gone by the time the
// server sees them: an error is dropped here rather than reported by the
// toolkit.
void quietly(xcb_connection_t* c, xcb_void_cookie_t cookie) { xcb_discard_reply(c, cookie.sequence); }

xcb_window_t rootOf(xcb_connection_t* c, const std::string& display) {
  char* host = nullptr;
  int number = 0, screen = 0;
  if (!display.empty() && xcb_parse_display(display.c_str(), &host, &number, &screen)) std::free(host);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; it.rem && i < screen; ++i) xcb_screen_next(&it);
  if (!it.rem) it = xcb_setup_roots_iterator(xcb_get_setup(c));
  return it.rem ? it.data->root : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

}  // namespace

std::unique_ptr<X11ShellWindows> X11ShellWindows::ForApplication() {
  auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = app ? app->connection() : nullptr;
  // Not $DISPLAY: a -display option on the command line wins over it.
  const std::string display = ConnectedDisplayName();
  std::string notePath;
  if (c) {
    std::string error;
    const std::string dir = RuntimeDirectory(&error);
    if (dir.empty())
      std::fprintf(stderr, "lumbra: %s; the taskbar and the desktop are not hidden without a place to note them\n",
                   error.c_str());
    else
      notePath = dir + kNoteName;
  }
  return std::make_unique<X11ShellWindows>(c, display, notePath);
}

X11ShellWindows::X11ShellWindows(xcb_connection_t* connection, const std::string& display, std::string notePath)
    : connection_(connection && !xcb_connection_has_error(connection) ? connection : nullptr),
      notePath_(std::move(notePath)) {
  taken_.display = DisplayKey(display);
  taken_.pid = static_cast<int>(getpid());
  taken_.startTime = ProcessStartTime(taken_.pid).value_or(0);
  if (!connection_) return;
  root_ = rootOf(connection_, display);
  if (root_ == XCB_WINDOW_NONE) {
    connection_ = nullptr;
    return;
  }
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  idBase_ = setup->resource_id_base;
  idMask_ = setup->resource_id_mask;
  clientList_ = atom("_NET_CLIENT_LIST");
  windowType_ = atom("_NET_WM_WINDOW_TYPE");
  typeDock_ = atom("_NET_WM_WINDOW_TYPE_DOCK");
  typeDesktop_ = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
  putBackOrphans();
}

X11ShellWindows::~X11ShellWindows() {
  // Over a broken connection nothing can be put back: the note stays for
  // the next start.
  if (!connection_ || xcb_connection_has_error(connection_)) return;
  if (!taken_.panel.empty()) show(ShellRole::Panel);
  if (!taken_.desktop.empty()) show(ShellRole::Desktop);
}

std::uint32_t X11ShellWindows::atom(const char* name) {
  auto cookie = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  auto reply = answer<xcb_intern_atom_reply_t>(connection_, cookie, xcb_intern_atom_reply);
  return reply ? reply->atom : static_cast<std::uint32_t>(XCB_ATOM_NONE);
}

std::uint32_t X11ShellWindows::typeAtom(ShellRole role) const {
  return role == ShellRole::Panel ? typeDock_ : typeDesktop_;
}

bool X11ShellWindows::ours(WindowId window) const { return (window & ~idMask_) == idBase_; }

std::vector<X11ShellWindows::WindowId> X11ShellWindows::candidates() {
  auto listCookie = xcb_get_property(connection_, 0, root_, clientList_, XCB_ATOM_WINDOW, 0, kMaxClients);
  std::vector<WindowId> all = children(connection_, xcb_query_tree(connection_, root_));
  // One level down: a reparenting window manager keeps its clients in
  // frames of its own.
  std::vector<xcb_query_tree_cookie_t> frames;
  frames.reserve(all.size());
  for (WindowId w : all) frames.push_back(xcb_query_tree(connection_, w));
  const std::size_t topLevel = all.size();
  for (std::size_t i = 0; i < topLevel; ++i) {
    const std::vector<WindowId> inside = children(connection_, frames[i]);
    all.insert(all.end(), inside.begin(), inside.end());
  }
  const std::vector<WindowId> listed = values32(propertyAnswer(connection_, listCookie));
  all.insert(all.end(), listed.begin(), listed.end());
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

std::vector<X11ShellWindows::Found> X11ShellWindows::find(std::uint32_t type) {
  std::vector<WindowId> windows = candidates();
  std::erase_if(windows, [this](WindowId w) { return ours(w); });
  // All questions go out before the first answer is waited for.
  std::vector<xcb_get_property_cookie_t> types;
  std::vector<xcb_get_window_attributes_cookie_t> states;
  types.reserve(windows.size());
  states.reserve(windows.size());
  for (WindowId w : windows) {
    types.push_back(xcb_get_property(connection_, 0, w, windowType_, XCB_ATOM_ATOM, 0, kMaxTypes));
    states.push_back(xcb_get_window_attributes(connection_, w));
  }
  std::vector<Found> found;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const bool ofType = holds(values32(propertyAnswer(connection_, types[i])), type);
    auto state = answer<xcb_get_window_attributes_reply_t>(connection_, states[i], xcb_get_window_attributes_reply);
    if (!ofType || !state) continue;
    found.push_back(Found{windows[i], state->map_state != XCB_MAP_STATE_UNMAPPED,
                          state->map_state == XCB_MAP_STATE_VIEWABLE});
  }
  return found;
}

void X11ShellWindows::withdraw(WindowId window) {
  quietly(connection_, xcb_unmap_window_checked(connection_, window));
  // ICCCM: the synthetic UnmapNotify reaches the window manager even when
  // the window was not mapped where it looks (an iconified client).
  xcb_unmap_notify_event_t unmap{};
  unmap.response_type = XCB_UNMAP_NOTIFY;
  unmap.event = root_;
  unmap.window = window;
  unmap.from_configure = 0;
  char wire[kWireEventSize] = {};
  static_assert(sizeof unmap <= kWireEventSize);
  std::memcpy(wire, &unmap, sizeof unmap);
  quietly(connection_,
          xcb_send_event_checked(connection_, 0, root_,
                                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, wire));
}

int X11ShellWindows::putBack(const std::vector<WindowId>& windows, std::uint32_t type) {
  std::vector<xcb_get_property_cookie_t> types;
  std::vector<xcb_get_window_attributes_cookie_t> states;
  for (WindowId w : windows) {
    types.push_back(xcb_get_property(connection_, 0, w, windowType_, XCB_ATOM_ATOM, 0, kMaxTypes));
    states.push_back(xcb_get_window_attributes(connection_, w));
  }
  int mapped = 0;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    // A window gone, shown again by someone else, or an id now given to
    // another kind of window is left as it is.
    const bool ofType = holds(values32(propertyAnswer(connection_, types[i])), type);
    auto state = answer<xcb_get_window_attributes_reply_t>(connection_, states[i], xcb_get_window_attributes_reply);
    if (!ofType || !state || state->map_state != XCB_MAP_STATE_UNMAPPED) continue;
    quietly(connection_, xcb_map_window_checked(connection_, windows[i]));
    ++mapped;
  }
  xcb_flush(connection_);
  return mapped;
}

bool X11ShellWindows::present(ShellRole role) { return connection_ && !find(typeAtom(role)).empty(); }

bool X11ShellWindows::shown(ShellRole role) {
  if (!connection_) return false;
  const std::vector<Found> found = find(typeAtom(role));
  return std::any_of(found.begin(), found.end(), [](const Found& f) { return f.viewable; });
}

bool X11ShellWindows::setShown(ShellRole role, bool shown) {
  if (!connection_) return false;
  return shown ? show(role) : hide(role);
}

bool X11ShellWindows::hide(ShellRole role) {
  const std::vector<Found> found = find(typeAtom(role));
  if (found.empty()) return false;
  HiddenWindowsRecord next = taken_;
  std::vector<WindowId>& list = role == ShellRole::Panel ? next.panel : next.desktop;
  std::vector<WindowId> off;
  for (const Found& f : found) {
    if (!f.mapped) continue;
    off.push_back(f.id);
    if (!holds(list, f.id)) list.push_back(f.id);
  }
  if (off.empty()) return true;
  // Noted before anything goes, so that no kill leaves a window off that
  // no note names.
  if (notePath_.empty()) return false;
  std::string error;
  if (!WriteHiddenWindows(notePath_, next, &error)) {
    std::fprintf(stderr, "lumbra: %s; nothing is hidden\n", error.c_str());
    return false;
  }
  taken_ = std::move(next);
  for (WindowId w : off) withdraw(w);
  xcb_flush(connection_);
  return true;
}

bool X11ShellWindows::show(ShellRole role) {
  if (taken(role).empty()) return false;
  const int mapped = putBack(taken(role), typeAtom(role));
  taken(role).clear();
  std::string error;
  // The windows are back whatever happens to the note; one left behind
  // names only mapped windows, which a later start leaves alone.
  if (!WriteHiddenWindows(notePath_, taken_, &error)) std::fprintf(stderr, "lumbra: %s\n", error.c_str());
  return mapped > 0;
}

void X11ShellWindows::putBackOrphans() {
  if (notePath_.empty()) return;
  const HiddenWindowsNote note = ReadHiddenWindows(notePath_);
  if (note.state == HiddenWindowsNote::State::Missing) return;
  if (note.state == HiddenWindowsNote::State::Bad) {
    std::fprintf(stderr, "lumbra: %s; nothing is shown again from it\n", note.problem.c_str());
    return;
  }
  const HiddenWindowsRecord& r = note.record;
  if (JudgeHiddenWindows(r, taken_.display, ProcessStartTime(r.pid)) == RecordVerdict::LeaveAlone) return;
  putBack(r.panel, typeDock_);
  putBack(r.desktop, typeDesktop_);
  std::string error;
  if (!WriteHiddenWindows(notePath_, HiddenWindowsRecord{}, &error)) std::fprintf(stderr, "lumbra: %s\n", error.c_str());
}

}  // namespace lumbra::linuxp
