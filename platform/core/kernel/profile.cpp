/*
 * Reads and writes single values of INI files through the platform's process host. Both calls
 * start from readProfile, which sorts the file into a state: the reader takes text only from a
 * usable file and otherwise falls back to the default, while the writer refuses a directory, moves
 * a damaged file aside, edits the text in memory and hands it back whole. No contents are kept
 * between calls, so two writes to one file mean two full reads.
 */
#include "platform/core/kernel/profile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/kernel/ini_text.h"
#include "platform/core/platform.h"
#include "platform/core/process_host.h"
#include "platform/core/text.h"

namespace lumbra {

namespace {

// Null without a platform or a process host; each caller tests for that and has its own answer to
// it.
ProcessHost* host() { return HasPlatform() ? CurrentPlatform().process : nullptr; }

// A profile file as a call finds it.
struct ProfileFile {
  enum class State { Missing, Usable, Damaged, Directory } state = State::Missing;
  std::string text;
  const char* damage = "";  // why a damaged file can't be used
};

ProfileFile readProfile(ProcessHost& h, const std::string& path) {
  ProfileFile file;
  std::vector<std::uint8_t> bytes;
  const SettingsRead read = h.readSettingsFile(path, kMaxProfileFileSize, bytes);
  // A missing file keeps the initial state and empty text, which is what a first write builds on.
  if (read == SettingsRead::Missing) return file;
  if (read == SettingsRead::Directory) {
    file.state = ProfileFile::State::Directory;
    return file;
  }
  if (read != SettingsRead::Done) {
    file.state = ProfileFile::State::Damaged;
    file.damage = SettingsReadProblem(read);
    return file;
  }
  // An empty file may come with no buffer at all: no memchr on it.
  if (std::find(bytes.begin(), bytes.end(), std::uint8_t{0}) != bytes.end()) {
    file.state = ProfileFile::State::Damaged;
    file.damage = "holds NUL bytes";
    return file;
  }
  file.state = ProfileFile::State::Usable;
  file.text.assign(bytes.begin(), bytes.end());
  return file;
}

// A damaged file goes out of the way before anything is written in its
// place; the user's text stays for repair.
bool moveDamagedAside(ProcessHost& h, const std::string& path, const ProfileFile& file) {
  std::string movedTo;
  if (!h.moveAside(path, movedTo)) {
    std::fprintf(stderr, "lumbra: %s %s and can't be moved aside; it is not written over\n", path.c_str(),
                 file.damage);
    return false;
  }
  if (!movedTo.empty())
    std::fprintf(stderr, "lumbra: %s %s; it was moved to %s and a new file started\n", path.c_str(), file.damage,
                 movedTo.c_str());
  return true;
}

std::string_view trimTrailingBlanks(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

DWORD GetPrivateProfileStringA(const char* appName, const char* keyName, const char* defaultValue,
                               char* returnedString, DWORD size, const char* fileName) {
  if (!returnedString || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Terminated before the other checks, so a caller that ignores the error still finds an empty
  // string.
  returnedString[0] = '\0';
  if (!appName || !keyName || !fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::optional<std::string> value;
  if (ProcessHost* h = host()) {
    const ProfileFile file = readProfile(*h, fileName);
    if (file.state == ProfileFile::State::Usable) value = ini::FindValue(file.text, appName, keyName);
  }
  // Set on success too: falling back to the default shows only here, since the returned length
  // looks the same either way.
  SetLastError(value ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
  // With size 5 the limit is 4 bytes, which leaves index 4 for the null. Only the default loses
  // trailing blanks here; a stored value is taken as FindValue gives it.
  const std::string text =
      value ? CutText(*value, size - 1) : CutText(trimTrailingBlanks(defaultValue ? defaultValue : ""), size - 1);
  std::memcpy(returnedString, text.data(), text.size());
  returnedString[text.size()] = '\0';
  return static_cast<DWORD>(text.size());
}

BOOL WritePrivateProfileStringA(const char* appName, const char* keyName, const char* value, const char* fileName) {
  if (!appName || !keyName || !value || !fileName || !ini::ValidSectionName(appName) || !ini::ValidKeyName(keyName) ||
      !ini::ValidValue(value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ProcessHost* h = host();
  const std::string path = fileName;
  // A path ending in '/' can only name a directory, so it is turned down before any file access.
  if (!h || path.empty() || path.back() == '/') {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  ProfileFile file = readProfile(*h, path);
  if (file.state == ProfileFile::State::Directory ||
      (file.state == ProfileFile::State::Damaged && !moveDamagedAside(*h, path, file))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // For a missing or damaged file the text is empty here, so the edit starts from nothing.
  const std::string next = ini::SetValue(file.text, appName, keyName, value);
  // A value the file already holds as written needs no save.
  if (file.state == ProfileFile::State::Usable && next == file.text) return TRUE;
  const DWORD error = h->replaceFile(path, next);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  // The last error is left as it was; only failures set it here.
  return TRUE;
}

std::string GetPrivateProfileDirectory(const std::string& programDirectory) {
  ProcessHost* h = host();
  if (!h) return programDirectory;
  if (!h->installedProgramDirectory(programDirectory) && h->directoryWritableByUserAlone(programDirectory))
    return programDirectory;
  const std::string own = h->userConfigDirectory();
  // With no home to keep it in, the file stays beside the program, where
  // writing it fails as it would anyway.
  return own.empty() ? programDirectory : own;
}

}  // namespace lumbra
