/*
 * Serves the registry calls by passing them to the platform's store for each root key. Opening or
 * creating a key files a record of store, path and rights under a new handle in one process-wide
 * map; later calls turn the handle back into that record, check the rights where reading or
 * changing a value needs them, and give the store the path. The predefined roots need no opening
 * and resolve on each use to an empty path with full rights.
 */
#include "platform/core/kernel/registry.h"

#include <cstring>
#include <map>
#include <string_view>

#include "platform/core/handle_counter.h"
#include "platform/core/platform.h"
#include "platform/core/reset.h"

namespace lumbra {

namespace {

// A handle stands for a path, not for a node in the store. The store is borrowed and must outlive
// the record.
struct OpenKeyRecord {
  RegistryStore* store = nullptr;
  std::string path;
  REGSAM access = 0;
};

// Opened keys count up from here and stay below the predefined root keys.
constexpr HKEY kFirstKeyHandle = 0x1000;
constexpr HKEY kFirstPredefinedKey = HKEY_CLASSES_ROOT;

struct RegistryState {
  std::map<HKEY, OpenKeyRecord> keys;
  // Never restarted, so a handle kept across a reset can't name a new key.
  HandleCounter handles{kFirstKeyHandle, kFirstPredefinedKey};
};

RegistryState& registryState() {
  static RegistryState s;
  return s;
}

// Asking for any one of these makes an open or create call request write access from the store.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

bool isPredefined(HKEY k) { return k == HKEY_CLASSES_ROOT || k == HKEY_CURRENT_USER || k == HKEY_LOCAL_MACHINE; }

// Resolves a handle (predefined or opened) to its store, path and rights.
bool resolve(HKEY key, OpenKeyRecord* out) {
  // Roots are looked up in the current platform, so one without a store fails like an unknown
  // handle. The caller gets a copy of the record.
  if (isPredefined(key)) {
    RegistryStore* s = RootStore(key);
    if (!s) return false;
    *out = OpenKeyRecord{s, "", KEY_ALL_ACCESS};
    return true;
  }
  auto it = registryState().keys.find(key);
  if (it == registryState().keys.end()) return false;
  *out = it->second;
  return true;
}

// `base` with `subKey`'s names below it; empty names (doubled or outer
// backslashes) are dropped.
std::string below(const std::string& base, const char* subKey) {
  // For a root the base is empty and the joining backslash is dropped again. "Software" with
  // "lumbra\" gives Software\lumbra; a null subKey names the base itself.
  return subKey ? NormalRegPath(base + '\\' + subKey) : NormalRegPath(base);
}

HKEY newHandle(const OpenKeyRecord& rec) {
  auto& s = registryState();
  HKEY h;
  // Passes over numbers still in use, so a new handle can't overwrite an open record.
  do h = s.handles.Take();
  while (s.keys.count(h));
  s.keys[h] = rec;
  return h;
}

std::string nameOf(const char* name) { return name ? std::string(name) : std::string(); }

}  // namespace

RegistryStore* RootStore(HKEY root) {
  if (!HasPlatform()) return nullptr;
  switch (root) {
    case HKEY_CURRENT_USER: return CurrentPlatform().userRegistry;
    case HKEY_LOCAL_MACHINE: return CurrentPlatform().machineRegistry;
    case HKEY_CLASSES_ROOT: return CurrentPlatform().classesRegistry;
    default: return nullptr;
  }
}

LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD, REGSAM desired, HKEY* result) {
  // The result is zeroed straight after this test, so each later failure leaves 0 rather than a
  // stale handle.
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = 0;
  OpenKeyRecord base;
  if (!resolve(key, &base)) return ERROR_INVALID_HANDLE;
  const std::string path = below(base.path, subKey);
  if (LONG e = base.store->openKey(path, (desired & kWriteRights) != 0); e != ERROR_SUCCESS) return e;
  *result = newHandle(OpenKeyRecord{base.store, path, desired});
  return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD, char*, DWORD, REGSAM desired, const void*, HKEY* result,
                     DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = 0;
  OpenKeyRecord base;
  if (!resolve(key, &base)) return ERROR_INVALID_HANDLE;
  const std::string path = below(base.path, subKey);
  bool created = false;
  if (LONG e = base.store->createKey(path, (desired & kWriteRights) != 0, &created); e != ERROR_SUCCESS) return e;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = newHandle(OpenKeyRecord{base.store, path, desired});
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, const char* name, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize) {
  // Looked up in place (values are read on every sampling tick); a root
  // key's record is made here.
  OpenKeyRecord root;
  // Points at the local root record or into the map, which spares copying the path; nothing in
  // this call changes the map while the pointer is used.
  const OpenKeyRecord* k = &root;
  if (isPredefined(key)) {
    if (!resolve(key, &root)) return ERROR_INVALID_HANDLE;
  } else {
    auto it = registryState().keys.find(key);
    if (it == registryState().keys.end()) return ERROR_INVALID_HANDLE;
    k = &it->second;
  }
  if (!(k->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (data && !dataSize) return ERROR_INVALID_PARAMETER;
  RegValue v;
  if (LONG e = k->store->queryValue(k->path, nameOf(name), &v); e != ERROR_SUCCESS) return e;
  if (type) *type = v.type;
  const auto size = static_cast<DWORD>(v.data.size());
  if (!dataSize) return ERROR_SUCCESS;
  // A 4-byte value with room for 2 copies nothing, sets the size to 4 and returns ERROR_MORE_DATA;
  // the type has already been given. With null data the call succeeds and reports just the size.
  if (data && *dataSize < size) {
    *dataSize = size;
    return ERROR_MORE_DATA;
  }
  if (data && size) std::memcpy(data, v.data.data(), size);
  *dataSize = size;
  return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, const char* name, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
  OpenKeyRecord k;
  if (!resolve(key, &k)) return ERROR_INVALID_HANDLE;
  if (!(k.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  // Null data with size 0 is allowed and stores an empty value.
  if (!data && dataSize) return ERROR_INVALID_PARAMETER;
  RegValue v{type, data ? std::vector<BYTE>(data, data + dataSize) : std::vector<BYTE>{}};
  return k.store->setValue(k.path, nameOf(name), v);
}

LONG RegDeleteValueA(HKEY key, const char* name) {
  OpenKeyRecord k;
  if (!resolve(key, &k)) return ERROR_INVALID_HANDLE;
  if (!(k.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  return k.store->deleteValue(k.path, nameOf(name));
}

LONG RegCloseKey(HKEY key) {
  // Roots have no record to drop, so closing one succeeds any number of times; closing an opened
  // key twice fails the second time.
  if (isPredefined(key)) return ERROR_SUCCESS;
  return registryState().keys.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryChangeCount(HKEY key, std::uint64_t* count) {
  if (!count) return ERROR_INVALID_PARAMETER;
  OpenKeyRecord k;
  if (!resolve(key, &k)) return ERROR_INVALID_HANDLE;
  const auto changes = k.store->changeCount();
  // Tells a store that keeps no count apart from one whose count is 0.
  if (!changes) return ERROR_NOT_SUPPORTED;
  *count = *changes;
  return ERROR_SUCCESS;
}

std::size_t OpenRegistryKeyCount() { return registryState().keys.size(); }

// Handles still held become invalid at once; the stores and their values are not touched.
void ResetRegistryState() { registryState().keys.clear(); }

}  // namespace lumbra
