/*
 * Checks the verb, hands the document or address to the platform's launcher, and reduces the
 * outcome to one of two codes, on either side of the limit of 32.
 */
#include "platform/core/user/shell_execute.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/core/launcher.h"
#include "platform/core/platform.h"

namespace lumbra {

namespace {

// Verbs compare without case, as the shell's do.
bool isOpenVerb(std::string_view verb) {
  constexpr std::string_view kOpen = "open";
  // Giving both ends makes the lengths count too, so "op" and "opened" don't match. Only the
  // caller's letters are lowered, as kOpen is lower case already.
  return std::equal(verb.begin(), verb.end(), kOpen.begin(), kOpen.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

}  // namespace

HINSTANCE ShellExecuteA(HWND /*owner*/, const char* operation, const char* file, const char* /*parameters*/,
                        const char* /*directory*/, int /*showCommand*/) {
  if (operation && !isOpenVerb(operation)) return SE_ERR_NOASSOC;
  Launcher* opener = HasPlatform() ? CurrentPlatform().launcher : nullptr;
  if (!opener || !file) return SE_ERR_NOASSOC;
  return opener->open(file) ? kShellExecuteStarted : SE_ERR_NOASSOC;
}

}  // namespace lumbra
