/*
 * Keeps one table of open handles, each a mapping or a token, beside a count of the marker names
 * this process holds. Creating a named mapping claims its name on the instance bus, and closing
 * the last counted handle gives the name back. Opening a token stores the access asked for, which
 * a later privilege change checks before it turns to the power host. CloseHandle searches this
 * table first, then accepts the pseudo handle, then tries the toolhelp handles.
 */
#include "platform/core/kernel/kernel_objects.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "platform/core/handle_counter.h"
#include "platform/core/instance_bus.h"
#include "platform/core/kernel/toolhelp.h"
#include "platform/core/platform.h"
#include "platform/core/power.h"
#include "platform/core/reset.h"
#include "platform/core/user/broadcast.h"

namespace lumbra {

namespace {

// Kernel object handles are the core's own, in a range of their own.
constexpr HANDLE kFirstKernelHandle = 0x7E000010u;
// The same number as INVALID_HANDLE_VALUE, as in Win32, so CloseHandle returns TRUE for that value
// too.
constexpr HANDLE kCurrentProcess = 0xFFFFFFFFu;
constexpr DWORD kTokenAccessKnown = TOKEN_QUERY | TOKEN_ADJUST_PRIVILEGES;

// The local identifiers of the privileges the system knows by name (the
// values are the system's own).
struct Privilege {
  const char* name;
  DWORD luid;
};
constexpr Privilege kPrivileges[] = {
    {"SeSystemtimePrivilege", 12},     {"SeShutdownPrivilege", 19}, {"SeDebugPrivilege", 20},
    {"SeRemoteShutdownPrivilege", 24}, {"SeTimeZonePrivilege", 34},
};
// Must equal the SeShutdownPrivilege entry in the table above: callers get the number from there,
// and AdjustTokenPrivileges recognises the privilege by comparing with this one.
constexpr DWORD kShutdownLuid = 19;

struct Mapping {
  std::string name;  // empty: unnamed
};
struct Token {
  DWORD access = 0;
};
struct KernelObject {
  enum class Kind { Mapping, Token } kind;
  Mapping mapping;
  Token token;
};

struct KernelObjects {
  std::map<HANDLE, KernelObject> open;
  // Markers this process holds, by name, with the count of open handles.
  std::map<std::string, int> held;
  HandleCounter handles{kFirstKernelHandle};
  // The last state the power host confirmed. AdjustTokenPrivileges compares with it to tell
  // whether a call changed anything.
  bool shutdownEnabled = false;
  // Keeps the bus receiver from being installed twice, and tells ResetKernelObjects whether there
  // is one to remove.
  bool receiverSet = false;
};

KernelObjects& kernelObjects() {
  static KernelObjects k;
  return k;
}

InstanceBus* bus() { return HasPlatform() ? CurrentPlatform().instances : nullptr; }
PowerHost* power() { return HasPlatform() ? CurrentPlatform().power : nullptr; }

HANDLE add(KernelObject object) {
  HANDLE h = kernelObjects().handles.Take();
  kernelObjects().open.emplace(h, std::move(object));
  return h;
}

// The casts to unsigned char keep bytes above 0x7F from reaching tolower as negative numbers, for
// which it isn't defined.
bool iequals(const std::string& a, const char* b) {
  std::string other(b);
  return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Posts under a held marker's name reach this process's windows.
void listenForPosts(InstanceBus& b) {
  if (kernelObjects().receiverSet) return;
  kernelObjects().receiverSet = true;
  b.setReceiver([](const std::string& name, WPARAM w, LPARAM l) { DeliverBroadcast(name, w, l); });
}

// The marker `name`: held by this process already, taken now, or another's.
MarkerClaim claim(const std::string& name) {
  // The bus isn't asked about a name already held here. HeldByPeer makes the caller report
  // ERROR_ALREADY_EXISTS, just as for another process's marker.
  if (kernelObjects().held.count(name)) return MarkerClaim::HeldByPeer;
  InstanceBus* b = bus();
  // Without a bus the name is known to this process alone.
  MarkerClaim c = b ? b->claimMarker(name) : MarkerClaim::Taken;
  if (c == MarkerClaim::Taken && b) listenForPosts(*b);
  return c;
}

// An empty name is never a key in held, so unnamed mappings and those made on another process's
// marker end at the first test. With two counted handles on a name, the first close lowers 2 to 1
// and stops; the second reaches 0, forgets the name and releases the marker.
void closeMapping(const Mapping& m) {
  auto it = kernelObjects().held.find(m.name);
  if (it == kernelObjects().held.end() || --it->second > 0) return;
  kernelObjects().held.erase(it);
  if (InstanceBus* b = bus()) b->releaseMarker(m.name);
}

}  // namespace

HANDLE CreateFileMappingA(HANDLE file, const SECURITY_ATTRIBUTES* /*attributes*/, DWORD protect,
                          DWORD /*maximumSizeHigh*/, DWORD maximumSizeLow, const char* name) {
  if (file != INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if ((protect != PAGE_READONLY && protect != PAGE_READWRITE) || maximumSizeLow == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string n = name ? name : "";
  if (n.empty()) {
    // Success has to clear the last error, because a valid handle comes back for an existing
    // marker too and only the error code tells the two cases apart.
    SetLastError(ERROR_SUCCESS);
    return add(KernelObject{KernelObject::Kind::Mapping, {}, {}});
  }
  // Read before the claim, which answers HeldByPeer both for a name of our own and for another
  // process's. Only this flag tells whether the new handle must be counted.
  bool ownedHere = kernelObjects().held.count(n) > 0;
  switch (claim(n)) {
    case MarkerClaim::Taken:
      kernelObjects().held[n] = 1;
      SetLastError(ERROR_SUCCESS);
      return add(KernelObject{KernelObject::Kind::Mapping, {n}, {}});
    case MarkerClaim::HeldByPeer:
      if (ownedHere) ++kernelObjects().held[n];
      SetLastError(ERROR_ALREADY_EXISTS);
      // Another process's object: closing this handle releases nothing.
      return add(KernelObject{KernelObject::Kind::Mapping, {ownedHere ? n : std::string()}, {}});
    case MarkerClaim::Failed: break;
  }
  SetLastError(ERROR_ACCESS_DENIED);
  return 0;
}

HANDLE GetCurrentProcess() { return kCurrentProcess; }

BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token) {
  if (!token) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *token = 0;
  PowerHost* p = power();
  if (process != kCurrentProcess || !p || !p->tokenAvailable()) {
    // Without a power host the answer is ERROR_NO_TOKEN, whatever the process handle. With one, a
    // foreign process handle or an unavailable token gives ERROR_ACCESS_DENIED.
    SetLastError(p ? ERROR_ACCESS_DENIED : ERROR_NO_TOKEN);
    return FALSE;
  }
  // One unknown bit refuses the whole request: 0x28 asks for both known rights and passes, while
  // 0x2A leaves 0x02 after the mask and fails.
  if (desiredAccess & ~kTokenAccessKnown) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  *token = add(KernelObject{KernelObject::Kind::Token, {}, {desiredAccess}});
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL LookupPrivilegeValueA(const char* systemName, const char* name, LUID* luid) {
  if (systemName && *systemName) {
    // Only the local system's privileges can be told.
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!name || !luid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (const Privilege& p : kPrivileges) {
    if (iequals(name, p.name)) {
      *luid = LUID{p.luid, 0};
      SetLastError(ERROR_SUCCESS);
      return TRUE;
    }
  }
  SetLastError(ERROR_NO_SUCH_PRIVILEGE);
  return FALSE;
}

BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAllPrivileges, const TOKEN_PRIVILEGES* newState,
                           DWORD bufferLength, TOKEN_PRIVILEGES* previousState, DWORD* returnLength) {
  auto it = kernelObjects().open.find(token);
  if (it == kernelObjects().open.end() || it->second.kind != KernelObject::Kind::Token) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const DWORD access = it->second.token.access;
  // Asking for the previous state is a query, so it needs TOKEN_QUERY on top of the right to
  // adjust.
  if (!(access & TOKEN_ADJUST_PRIVILEGES) || (previousState && !(access & TOKEN_QUERY))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!disableAllPrivileges && (!newState || newState->PrivilegeCount > 1)) {
    // The record has room for one entry.
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Tested before the host is asked, so that a buffer that is too small leaves the privilege as it
  // was.
  if (previousState && bufferLength < sizeof(TOKEN_PRIVILEGES)) {
    if (returnLength) *returnLength = sizeof(TOKEN_PRIVILEGES);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  bool wasEnabled = kernelObjects().shutdownEnabled;
  bool touchesShutdown =
      disableAllPrivileges || (newState->PrivilegeCount == 1 && newState->Privileges[0].Luid == LUID{kShutdownLuid, 0});
  // newState can't be null here, since the check above lets null through only when every privilege
  // is being disabled. The result is used only when touchesShutdown is true.
  bool enable = !disableAllPrivileges && (newState->Privileges[0].Attributes & SE_PRIVILEGE_ENABLED);
  DWORD result = ERROR_SUCCESS;
  bool changed = false;
  if (touchesShutdown) {
    PowerHost* p = power();
    switch (p ? p->setShutdownPrivilege(enable) : PrivilegeChange::Failed) {
      case PrivilegeChange::Done:
        changed = wasEnabled != enable;
        kernelObjects().shutdownEnabled = enable;
        break;
      case PrivilegeChange::NotGranted:
        // A token without the privilege: named, it is not assigned; with
        // every privilege disabled there is nothing to tell.
        if (!disableAllPrivileges) result = ERROR_NOT_ALL_ASSIGNED;
        break;
      case PrivilegeChange::Failed: SetLastError(ERROR_ACCESS_DENIED); return FALSE;
    }
  } else if (newState->PrivilegeCount == 1) {
    // No other privilege is held by this process.
    result = ERROR_NOT_ALL_ASSIGNED;
  }
  // The record lists only what this call changed, so passing it back as newState restores the
  // earlier state. Enabling from the disabled state records LUID 19 with attributes 0; enabling
  // again changes nothing and records a count of 0.
  if (previousState) {
    *previousState = TOKEN_PRIVILEGES{};
    if (changed) {
      previousState->PrivilegeCount = 1;
      previousState->Privileges[0] = LUID_AND_ATTRIBUTES{LUID{kShutdownLuid, 0}, wasEnabled ? SE_PRIVILEGE_ENABLED : 0};
    }
  }
  if (returnLength) *returnLength = previousState ? sizeof(TOKEN_PRIVILEGES) : 0;
  SetLastError(result);
  return TRUE;
}

BOOL CloseHandle(HANDLE h) {
  auto it = kernelObjects().open.find(h);
  if (it != kernelObjects().open.end()) {
    // Moved out before the erase, which destroys the table's entry while closeMapping still needs
    // the name.
    KernelObject object = std::move(it->second);
    kernelObjects().open.erase(it);
    if (object.kind == KernelObject::Kind::Mapping) closeMapping(object.mapping);
    return TRUE;
  }
  if (h == kCurrentProcess) return TRUE;
  if (CloseToolhelpHandle(h)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

// Releases each held marker once, whatever its handle count, and takes the receiver off the bus.
// Both steps read the old state, so they must come before it is replaced.
void ResetKernelObjects() {
  if (InstanceBus* b = bus()) {
    for (const auto& [name, count] : kernelObjects().held) b->releaseMarker(name);
    if (kernelObjects().receiverSet) b->setReceiver(nullptr);
  }
  kernelObjects() = KernelObjects{};
}

// Counts this table alone; handles closed through CloseToolhelpHandle aren't in it.
std::size_t KernelHandleCount() { return kernelObjects().open.size(); }

}  // namespace lumbra
