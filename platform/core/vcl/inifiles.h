// The class library's INI object: named values of a private profile file,
// read and written through the profile functions on every call.
#pragma once

#include <string>

namespace lumbra {

class TIniFile {
 public:
  explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

  const std::string& FileName() const { return fileName_; }

  // The value text, at most kValueBufferSize - 1 bytes; `defaultValue` when
  // the file, the section or the key is missing.
  std::string ReadString(const std::string& section, const std::string& ident, const std::string& defaultValue) const;
  // Raises EIniFileException "Unable to write to %s" with the file name
  // when the write fails.
  void WriteString(const std::string& section, const std::string& ident, const std::string& value) const;
  // The value text as an integer (StrToIntDef), "0x"/"0X" read as the '$'
  // of hexadecimal; `defaultValue` for anything that isn't one.
  int ReadInteger(const std::string& section, const std::string& ident, int defaultValue) const;
  // Written in decimal.
  void WriteInteger(const std::string& section, const std::string& ident, int value) const;

  static constexpr unsigned kValueBufferSize = 1024;

 private:
  std::string fileName_;
};

}  // namespace lumbra
