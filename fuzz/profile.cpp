// The profile functions over any file: a read into buffers of every small
// size (always terminated, never more than fits, never part of a
// character), then a write of one key that reads back as written and
// leaves another key as it read. The first byte of an input picks the
// buffer size; the rest is the file. The file lives in memory, in a
// process host of this target's own.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/kernel/ini_text.h"
#include "platform/core/kernel/profile.h"
#include "platform/core/platform.h"
#include "platform/core/process_host.h"

namespace {

using namespace lumbra;

constexpr const char* kFile = "/fuzz/lumbra.ini";

// One file, in memory.
class MemoryProcess : public ProcessHost {
 public:
  std::string programPath() override { return "/fuzz/lumbra"; }
  DWORD processId() override { return 1; }
  FileRead readFile(const std::string&, std::size_t, std::vector<std::uint8_t>&) override { return FileRead::CannotOpen; }
  SettingsRead readSettingsFile(const std::string& path, std::size_t maxBytes,
                                std::vector<std::uint8_t>& bytes) override {
    if (path != kFile || !file) return SettingsRead::Missing;
    if (file->size() > maxBytes) return SettingsRead::TooLarge;
    bytes.assign(file->begin(), file->end());
    return SettingsRead::Done;
  }
  DWORD replaceFile(const std::string& path, const std::string& text) override {
    if (path != kFile) return ERROR_ACCESS_DENIED;
    file = text;
    return ERROR_SUCCESS;
  }
  bool directoryWritableByUserAlone(const std::string&) override { return true; }
  bool installedProgramDirectory(const std::string&) override { return false; }
  std::string userConfigDirectory() override { return "/fuzz/"; }
  bool moveAside(const std::string&, std::string& movedTo) override {
    movedTo = std::string(kFile) + ".bad";
    file.reset();
    return true;
  }

  std::optional<std::string> file;
};

class FuzzBackend : public Backend {
 public:
  FuzzBackend() {
    Platform p;
    p.process = &process;
    install(p);
  }
  ~FuzzBackend() override { uninstall(); }
  MemoryProcess process;
};

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzBackend backend;
  if (size == 0) return 0;
  const DWORD bufferSize = 1 + data[0] % 64;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  backend.process.file = text;

  const bool usable = text.find('\0') == std::string::npos;
  const std::optional<std::string> found = usable ? ini::FindValue(text, "TPosSave", "Top") : std::nullopt;
  for (DWORD n : {bufferSize, DWORD{1024}}) {
    std::vector<char> buffer(n + 8, '\x55');
    const DWORD copied = GetPrivateProfileStringA("TPosSave", "Top", "default", buffer.data(), n, kFile);
    check(copied < n && buffer[copied] == '\0');
    for (std::size_t i = n; i < buffer.size(); ++i) check(buffer[i] == '\x55');
    const std::string whole = found.value_or("default");
    check(whole.compare(0, copied, buffer.data(), copied) == 0);
    // Cut between characters only: a cut before a continuation byte is
    // one at the start, or at the end of a run of four or more of them,
    // which no character has (malformed text is cut after stepping back
    // over three).
    auto continuation = [&](std::size_t i) {
      return i < whole.size() && (static_cast<unsigned char>(whole[i]) & 0xC0) == 0x80;
    };
    if (copied > 0 && copied < whole.size() && continuation(copied))
      check(continuation(copied + 1) && continuation(copied + 2) && continuation(copied + 3));
  }

  const std::optional<std::string> left = usable ? ini::FindValue(text, "TPosSave", "Left") : std::nullopt;
  check(WritePrivateProfileStringA("TPosSave", "Top", "-123", kFile) != FALSE);
  check(backend.process.file.has_value());
  check(ini::FindValue(*backend.process.file, "TPosSave", "Top") == std::string("-123"));
  check(ini::FindValue(*backend.process.file, "TPosSave", "Left") == left);
  return 0;
}
