#include "platform/linux/help_document.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QUrl>
#include <filesystem>
#include <string_view>

#include "platform/core/launcher.h"
#include "platform/core/text.h"

namespace lumbra::linuxp {

namespace {

// The WinHelp commands that mean something here.
constexpr UINT kHelpContext = 1, kHelpQuit = 2;
constexpr std::string_view kDocumentExtension = ".html";
constexpr std::string_view kInstalledDir = "../share/lumbra";
constexpr std::string_view kDataSubdir = "lumbra";
constexpr std::string_view kDefaultDataDirs = "/usr/local/share:/usr/share";
constexpr std::string_view kContextAnchor = "context-";

bool plainFileName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// "lumbra98.hlp" -> "lumbra98.html"; a name without an extension gets one.
std::string documentName(const std::string& helpFile) {
  const auto dot = helpFile.rfind('.');
  return (dot == std::string::npos || dot == 0 ? helpFile : helpFile.substr(0, dot)) + std::string(kDocumentExtension);
}

std::vector<std::string> splitDataDirs(std::string_view value) {
  if (value.empty()) value = kDefaultDataDirs;
  std::vector<std::string> dirs;
  while (true) {
    const auto colon = value.find(':');
    const std::string_view dir = value.substr(0, colon);
    if (!dir.empty() && dir.front() == '/') dirs.emplace_back(dir);
    if (colon == std::string_view::npos) break;
    value.remove_prefix(colon + 1);
  }
  return dirs;
}

bool readableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

std::string joined(const std::string& dir, std::string_view sub, const std::string& name) {
  std::filesystem::path p(dir);
  if (!sub.empty()) p /= sub;
  return (p / name).lexically_normal().string();
}

}  // namespace

HelpDocument::HelpDocument(Launcher& launcher, std::string programDirectory, std::optional<std::string> dataDirs)
    : launcher_(launcher),
      programDirectory_(std::move(programDirectory)),
      dataDirs_(splitDataDirs(dataDirs.value_or(std::string()))) {}

std::vector<std::string> HelpDocument::places(const std::string& helpFile) const {
  if (!plainFileName(helpFile)) return {};
  const std::string name = documentName(helpFile);
  std::vector<std::string> out;
  if (!programDirectory_.empty()) {
    out.push_back(joined(programDirectory_, {}, name));
    out.push_back(joined(programDirectory_, kInstalledDir, name));
  }
  for (const std::string& dir : dataDirs_) out.push_back(joined(dir, kDataSubdir, name));
  return out;
}

std::string HelpDocument::find(const std::string& helpFile) const {
  for (const std::string& place : places(helpFile))
    if (readableFile(place)) return place;
  return {};
}

bool HelpDocument::show(const std::string& helpFile, UINT command, DWORD data) {
  if (!plainFileName(helpFile)) return false;
  if (command == kHelpQuit) return true;
  const std::string document = find(helpFile);
  if (document.empty()) return false;
  // Percent-encoded: whatever the path holds, the opener gets one plain
  // ASCII address.
  QUrl url = QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(document)));
  if (command == kHelpContext) url.setFragment(ToQString(std::string(kContextAnchor) + std::to_string(data)));
  return launcher_.open(url.toEncoded().toStdString());
}

}  // namespace lumbra::linuxp
