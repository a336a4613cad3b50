/*
 * Goes to the profile functions for each value and keeps nothing but the file name between calls.
 * The integer methods work through the string ones, so they share their length limit on reading
 * and their exception on a failed write.
 */
#include "platform/core/vcl/inifiles.h"

#include "platform/core/kernel/profile.h"
#include "platform/core/vcl/exceptions.h"
#include "platform/core/vcl/sysutils.h"

namespace lumbra {

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue) const {
  char buffer[kValueBufferSize];
  // The returned length leaves out the terminating zero. A value that does not fit is cut to 1023
  // bytes.
  const DWORD length = GetPrivateProfileStringA(section.c_str(), ident.c_str(), defaultValue.c_str(), buffer,
                                                sizeof buffer, fileName_.c_str());
  return std::string(buffer, length);
}

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) const {
  if (!WritePrivateProfileStringA(section.c_str(), ident.c_str(), value.c_str(), fileName_.c_str()))
    throw EIniFileException(Format("Unable to write to %s", fileName_));
}

int TIniFile::ReadInteger(const std::string& section, const std::string& ident, int defaultValue) const {
  // The empty default makes a missing key fail the conversion below, which then gives
  // `defaultValue`. A stored "0x1F" becomes "$1F" and reads as 31.
  std::string text = ReadString(section, ident, "");
  // C's hexadecimal prefix, as the run-time library's '$'; "0x" alone is
  // no number at all.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.replace(0, 2, "$");
  return StrToIntDef(text, defaultValue);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, int value) const {
  WriteString(section, ident, std::to_string(value));
}

}  // namespace lumbra
