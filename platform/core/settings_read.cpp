/*
 * Turns a read result into fixed words for a message. The switch has no default, and a value
 * outside the enum reaches the last return and gives an empty text too.
 */
#include "platform/core/process_host.h"

namespace lumbra {

const char* SettingsReadProblem(SettingsRead result) {
  switch (result) {
    case SettingsRead::Done:
    case SettingsRead::Missing: return "";
    case SettingsRead::Directory: return "is a directory, not a file";
    case SettingsRead::NotAFile: return "is a pipe, a socket or a device, not a file";
    case SettingsRead::ForeignLink: return "is a symbolic link of another user's, which is not followed";
    case SettingsRead::Unreadable: return "can't be read";
    case SettingsRead::TooLarge: return "is too large to be a settings file";
  }
  return "";
}

}  // namespace lumbra
