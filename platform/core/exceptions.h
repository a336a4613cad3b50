// The class library's exception classes: failures that matter carry a
// message text and go, when nothing catches them, to the application's
// standard error report. They sit at the core's base because the registry
// and graphics layers below the class library raise them too.
#pragma once

#include <stdexcept>
#include <string>

namespace lumbra {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// Expands a "%s"/"%d" format with the given arguments, the way the class
// library's formatted exception constructors do.
std::string Format(const std::string& fmt, const std::string& arg);

#define LUMBRA_EXCEPTION_CLASS(Name, Base)                       \
  class Name : public Base {                                     \
   public:                                                       \
    explicit Name(const std::string& message) : Base(message) {} \
  };

LUMBRA_EXCEPTION_CLASS(ERegistryException, Exception)
LUMBRA_EXCEPTION_CLASS(EConvertError, Exception)
LUMBRA_EXCEPTION_CLASS(EInOutError, Exception)
LUMBRA_EXCEPTION_CLASS(EStreamError, Exception)
LUMBRA_EXCEPTION_CLASS(EFOpenError, EStreamError)
LUMBRA_EXCEPTION_CLASS(EInvalidGraphic, Exception)
LUMBRA_EXCEPTION_CLASS(EInvalidOperation, Exception)
LUMBRA_EXCEPTION_CLASS(EOutOfResources, Exception)
LUMBRA_EXCEPTION_CLASS(EInvalidCast, Exception)
LUMBRA_EXCEPTION_CLASS(EIniFileException, Exception)

#undef LUMBRA_EXCEPTION_CLASS

// The message of a failed checked typecast.
constexpr const char* SInvalidCast = "Invalid class typecast";

}  // namespace lumbra
