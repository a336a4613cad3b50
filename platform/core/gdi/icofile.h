// Windows icon and cursor files. The decoders are declared in graphics.h;
// this header adds the error they raise, which keeps the short reason a
// file was refused beside the class library's message.
#pragma once

#include <string>

#include "platform/core/exceptions.h"

namespace lumbra {

// The text every malformed icon or cursor reports.
inline constexpr const char* kInvalidIconText = "Icon image is not valid";
// The text of a file that can't be opened ("%s": the path as given).
inline constexpr const char* kCannotOpenFileText = "Cannot open file %s";

class EInvalidIconData : public EInvalidGraphic {
 public:
  explicit EInvalidIconData(std::string reason) : EInvalidGraphic(kInvalidIconText), reason_(std::move(reason)) {}
  const std::string& Reason() const { return reason_; }

 private:
  std::string reason_;
};

// Files larger than this are refused before they are read: no icon or
// cursor the program uses comes near it.
inline constexpr long long kMaxIconFileBytes = 16 * 1024 * 1024;
// The largest picture accepted, in either direction.
inline constexpr int kMaxIconSide = 1024;

}  // namespace lumbra
