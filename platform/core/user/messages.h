// The message queue and timers of the one user-interface thread: posted
// messages, registered message numbers, timers with their wake-ups shared,
// waiting for messages, and where an exception that leaves a handler goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/wintypes.h"

namespace lumbra {

UINT RegisterWindowMessageA(const std::string& name);
// The name a registered message number was made from; empty for others.
std::string RegisteredMessageName(UINT msg);

BOOL PostMessageA(HWND h, UINT msg, WPARAM w, LPARAM l);
void PostQuitMessage(int exitCode);

UINT SetTimer(HWND h, UINT id, UINT elapseMs);
BOOL KillTimer(HWND h, UINT id);
// Timers set and not yet killed.
std::size_t TimerCount();

// Sleeps until a message waits for the thread (a posted message, a due timer
// or input from the window system) or `milliseconds` pass. Only the message
// queue is waited on: `count` must be 0. WAIT_OBJECT_0 + count when the wait
// ended early, WAIT_TIMEOUT when the time ran out.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask);

// Dispatches every posted message and every timer that is due, then returns.
// Called by the event host; nests freely.
void PumpMessages();
// True when a posted message is waiting.
bool HasPostedMessages();
// When the next core timer is due.
std::optional<std::uint64_t> NextTimerDue();
// When the event host should next wake for the timers: at or after the
// next due time, late by at most a tenth of any timer's interval, so that
// timers due close together are served by one wake-up.
std::optional<std::uint64_t> NextTimerWake();
std::uint64_t NowMs();

// What happens to an exception that leaves a dispatched message: the
// application object installs its error report here.
using ExceptionHandler = std::function<void(std::exception_ptr)>;
void SetExceptionHandler(ExceptionHandler handler);
void HandleDispatchException(std::exception_ptr e);

}  // namespace lumbra
