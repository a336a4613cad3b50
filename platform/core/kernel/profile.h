// The Win32 private profile functions: one value of an INI text file read or
// written by section and key (the file's text itself: ini_text.h), over the
// platform's settings files.
//
// The file is read afresh on every call. One the program can't use (it
// can't be read, is not a regular file, is larger than kMaxProfileFileSize
// or holds NUL bytes) reads as empty; the first write moves it aside (a
// line on stderr tells where) and starts a new file, or fails rather than
// write over it when it can't be moved.
#pragma once

#include <cstddef>
#include <string>

#include "platform/core/wintypes.h"

namespace lumbra {

// Far beyond any file of a few settings.
constexpr std::size_t kMaxProfileFileSize = 1024 * 1024;

// The value of `keyName` in section `appName` of the file, or `defaultValue`
// (null: empty; trailing blanks dropped) when the file, the section or the
// key is missing (GetLastError ERROR_FILE_NOT_FOUND). Copies at most
// size - 1 bytes, never part of a character, and a terminating null into
// `returnedString`; returns the number of bytes copied. Section and key
// must be given: listing the names is not offered (0, ERROR_INVALID_PARAMETER).
DWORD GetPrivateProfileStringA(const char* appName, const char* keyName, const char* defaultValue,
                               char* returnedString, DWORD size, const char* fileName);

// Sets `keyName` in section `appName` to `value`, creating the file, the
// section and the key as needed and leaving every other byte of the file as
// it was; the file is replaced whole, atomically. Nonzero on success; FALSE
// with GetLastError when the file can't be written (ERROR_ACCESS_DENIED,
// ERROR_PATH_NOT_FOUND, ERROR_DISK_FULL ...) or a name or the value can't
// be written into a line (ERROR_INVALID_PARAMETER): all three must be
// given, with no line break, no '=' in the key, no ']' in the section.
BOOL WritePrivateProfileStringA(const char* appName, const char* keyName, const char* value, const char* fileName);

// The directory, with its closing '/', in which a program whose file lies
// in `programDirectory` keeps its private profile file: that directory when
// the program is not an installed copy and the user may write there, else
// the user's own configuration directory (made when the file is first
// written). A 9x user could always write beside the program; an installed
// program's directory is not the user's, even where root may write to it.
std::string GetPrivateProfileDirectory(const std::string& programDirectory);

}  // namespace lumbra
