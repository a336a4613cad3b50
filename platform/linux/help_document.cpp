/*
 * Turns a help file name into the address of an HTML document and hands it to the launcher. show
 * checks the name and the command, then find tries the candidates from places in order and takes
 * the first readable one. The directories are fixed at construction, but the files are looked for
 * anew on each call.
 */
#include "platform/linux/help_document.h"

#include <QByteArray>
#include <QFile>
#include <QUrl>
#include <string_view>

#include "platform/core/launcher.h"
#include "platform/core/text.h"
#include "platform/linux/program_data_places.h"

namespace lumbra::linuxp {

namespace {

// The WinHelp commands that mean something here.
constexpr UINT kHelpContext = 1, kHelpQuit = 2;
constexpr std::string_view kDocumentExtension = ".html";
constexpr std::string_view kContextAnchor = "context-";

// A ".." is refused anywhere, even in "a..b". A NUL would cut the path short once it is passed on
// as a C string.
bool plainFileName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// "lumbra98.hlp" -> "lumbra98.html"; a name without an extension gets one.
std::string documentName(const std::string& helpFile) {
  // Only the last dot counts: "a.b.hlp" gives "a.b.html". A leading dot starts no extension, so
  // ".hlp" gives ".hlp.html".
  const auto dot = helpFile.rfind('.');
  return (dot == std::string::npos || dot == 0 ? helpFile : helpFile.substr(0, dot)) + std::string(kDocumentExtension);
}

}  // namespace

HelpDocument::HelpDocument(Launcher& launcher, std::string programDirectory, std::optional<std::string> dataDirs)
    : launcher_(launcher), directories_(ProgramDataDirectories(programDirectory, dataDirs)) {}

std::vector<std::string> HelpDocument::places(const std::string& helpFile) const {
  if (!plainFileName(helpFile)) return {};
  const std::string name = documentName(helpFile);
  std::vector<std::string> out;
  for (const std::string& dir : directories_) out.push_back(ProgramDataPath(dir, name));
  return out;
}

std::string HelpDocument::find(const std::string& helpFile) const {
  for (const std::string& place : places(helpFile))
    if (ReadableProgramFile(place)) return place;
  return {};
}

bool HelpDocument::show(const std::string& helpFile, UINT command, DWORD data) {
  if (!plainFileName(helpFile)) return false;
  // Comes before the search, so quitting succeeds even when no document is installed.
  if (command == kHelpQuit) return true;
  const std::string document = find(helpFile);
  if (document.empty()) return false;
  // Percent-encoded: whatever the path holds, the opener gets one plain
  // ASCII address.
  QUrl url = QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(document)));
  // Set as the fragment, apart from the path, so a '#' in a directory name is encoded and can't
  // start the anchor. A data of 42 gives "#context-42".
  if (command == kHelpContext) url.setFragment(ToQString(std::string(kContextAnchor) + std::to_string(data)));
  return launcher_.open(url.toEncoded().toStdString());
}

}  // namespace lumbra::linuxp
