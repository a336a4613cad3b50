#include "platform/core/user/messages.h"

#include <algorithm>
#include <deque>
#include <map>
#include <unordered_map>
#include <vector>

#include "platform/core/platform.h"
#include "platform/core/reset.h"
#include "platform/core/user/halt.h"
#include "platform/core/user/window_records.h"
#include "platform/core/user/windows.h"

namespace lumbra {

namespace {

struct Posted {
  HWND h;
  UINT msg;
  WPARAM w;
  LPARAM l;
};

struct Timer {
  UINT interval;
  std::uint64_t due;
};

struct MessageQueue {
  std::deque<Posted> queue;
  std::map<std::pair<HWND, UINT>, Timer> timers;
  std::unordered_map<std::string, UINT> registered;
  // Each number's name as first registered.
  std::unordered_map<UINT, std::string> registeredNames;
  UINT nextRegistered = 0xC000;
  ExceptionHandler onException;
  bool quitPosted = false;
  std::optional<std::uint64_t> scheduled;
};

MessageQueue& messageQueue() {
  static MessageQueue q;
  return q;
}

void rescheduleTimers() {
  auto next = NextTimerWake();
  if (next == messageQueue().scheduled) return;
  messageQueue().scheduled = next;
  if (HasPlatform() && CurrentPlatform().events) CurrentPlatform().events->scheduleTimer(next);
}

}  // namespace

LRESULT DispatchToWindow(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto* win = FindWindowRecord(h);
  if (!win) return 0;
  try {
    return CallWindowProcA(win->proc, h, msg, w, l);
  } catch (...) {
    HandleDispatchException(std::current_exception());
  }
  return 0;
}

void ForgetWindowMessages(HWND h) {
  auto& q = messageQueue();
  for (auto it = q.timers.begin(); it != q.timers.end();) {
    if (it->first.first == h)
      it = q.timers.erase(it);
    else
      ++it;
  }
  q.queue.erase(std::remove_if(q.queue.begin(), q.queue.end(), [h](const Posted& p) { return p.h == h; }),
                q.queue.end());
  rescheduleTimers();
}

UINT RegisterWindowMessageA(const std::string& name) {
  if (name.empty()) return 0;
  // Message names compare without case, as the system's atoms do.
  std::string key;
  for (char c : name) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto [it, inserted] = messageQueue().registered.emplace(key, messageQueue().nextRegistered);
  if (inserted) {
    messageQueue().registeredNames.emplace(it->second, name);
    ++messageQueue().nextRegistered;
  }
  return it->second;
}

std::string RegisteredMessageName(UINT msg) {
  auto it = messageQueue().registeredNames.find(msg);
  return it == messageQueue().registeredNames.end() ? std::string() : it->second;
}

BOOL PostMessageA(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (h != 0 && !FindWindowRecord(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  messageQueue().queue.push_back(Posted{h, msg, w, l});
  if (HasPlatform() && CurrentPlatform().events) CurrentPlatform().events->wake();
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  messageQueue().quitPosted = true;
  PostMessageA(0, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

UINT SetTimer(HWND h, UINT id, UINT elapseMs) {
  if (!FindWindowRecord(h)) return 0;
  UINT interval = std::max<UINT>(elapseMs, 10);  // the system's minimum
  messageQueue().timers[{h, id}] = Timer{interval, NowMs() + interval};
  rescheduleTimers();
  return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND h, UINT id) {
  BOOL ok = messageQueue().timers.erase({h, id}) ? TRUE : FALSE;
  rescheduleTimers();
  return ok;
}

std::uint64_t NowMs() {
  if (HasPlatform() && CurrentPlatform().events) return CurrentPlatform().events->nowMs();
  return 0;
}

bool HasPostedMessages() { return !messageQueue().queue.empty(); }

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* /*handles*/, BOOL /*waitAll*/, DWORD milliseconds,
                                DWORD /*wakeMask*/) {
  if (!HasPlatform() || !CurrentPlatform().events) return WAIT_TIMEOUT;
  const std::uint64_t start = NowMs();
  const std::uint64_t until = milliseconds == INFINITE ? UINT64_MAX : start + milliseconds;
  CurrentPlatform().events->waitEvents(until);
  return NowMs() < until ? WAIT_OBJECT_0 + count : WAIT_TIMEOUT;
}

std::optional<std::uint64_t> NextTimerDue() {
  std::optional<std::uint64_t> next;
  for (auto& [key, t] : messageQueue().timers)
    if (!next || t.due < *next) next = t.due;
  return next;
}

std::optional<std::uint64_t> NextTimerWake() {
  // Each timer may be served up to a tenth of its interval late (a timer
  // message is never early, and the system's own timer tick was coarser
  // than that); the wake-up goes to the latest due time that keeps every
  // timer within its allowance, so timers of different phases share one
  // wake-up: the one-second meter then rides on a sampling tick. Due times
  // stay on their fixed-rate grid, so no timer loses ticks over time.
  std::optional<std::uint64_t> latestAllowed;
  for (auto& [key, t] : messageQueue().timers) {
    const std::uint64_t allowed = t.due + t.interval / 10;
    if (!latestAllowed || allowed < *latestAllowed) latestAllowed = allowed;
  }
  std::optional<std::uint64_t> wake;
  for (auto& [key, t] : messageQueue().timers)
    if (t.due <= *latestAllowed && (!wake || t.due > *wake)) wake = t.due;
  return wake;
}

void PumpMessages() {
  // The host's wake-up may be what called us; whatever happens below, the
  // next one is armed again at the end.
  messageQueue().scheduled.reset();
  // Posted messages first, in order, including those posted meanwhile.
  auto drain = [] {
    while (!messageQueue().queue.empty()) {
      Posted p = messageQueue().queue.front();
      messageQueue().queue.pop_front();
      if (p.h == 0) continue;  // thread messages (WM_QUIT) are read by the loop owner
      DispatchToWindow(p.h, p.msg, p.w, p.l);
    }
  };
  drain();
  // Then each timer that is due now fires once; a slow handler never builds
  // a backlog, as WM_TIMER is synthesised only when the queue is empty.
  std::uint64_t now = NowMs();
  std::vector<std::pair<std::pair<HWND, UINT>, std::uint64_t>> due;
  for (auto& [key, t] : messageQueue().timers)
    if (t.due <= now) due.emplace_back(key, t.due);
  std::sort(due.begin(), due.end(), [](auto& a, auto& b) { return a.second < b.second; });
  for (auto& [key, when] : due) {
    auto it = messageQueue().timers.find(key);
    if (it == messageQueue().timers.end() || it->second.due > now) continue;  // killed or reset meanwhile
    std::uint64_t next = it->second.due + it->second.interval;
    if (next <= now) next = now + it->second.interval;
    it->second.due = next;
    DispatchToWindow(key.first, WM_TIMER, key.second, 0);
    drain();
  }
  rescheduleTimers();
}

void SetExceptionHandler(ExceptionHandler handler) { messageQueue().onException = std::move(handler); }

void HandleDispatchException(std::exception_ptr e) {
  if (TakeHalt(e)) return;
  if (messageQueue().onException) {
    auto handler = messageQueue().onException;
    handler(e);
  }
}

void ResetMessageState() { messageQueue() = MessageQueue{}; }

std::size_t TimerCount() { return messageQueue().timers.size(); }

}  // namespace lumbra
