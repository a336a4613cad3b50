// The wake-up a later copy of the program sends to the copy holding a
// marker: the marker's name and two message words, in a small fixed layout.
// Decoding is a pure function of the bytes received so far, so a peer that
// sends garbage, too little or too much is told apart without a socket.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/wintypes.h"

namespace lumbra::linuxp {

struct WakeMessage {
  std::string name;
  WPARAM w = 0;
  LPARAM l = 0;
};

// Layout: "LMW1", w (4 bytes), l (4 bytes), the name's length (2 bytes),
// all little-endian, then the name's bytes.
constexpr std::string_view kWakeMagic = "LMW1";
constexpr std::size_t kWakeHeaderBytes = 4 + 4 + 4 + 2;
constexpr std::size_t kMaxWakeNameBytes = 512;
constexpr std::size_t kMaxWakeMessageBytes = kWakeHeaderBytes + kMaxWakeNameBytes;

// The bytes to send; empty when the name is longer than kMaxWakeNameBytes.
std::string EncodeWakeMessage(const WakeMessage& message);

enum class WakeDecode {
  Complete,    // `bytes` is exactly one message; it is in `out`
  Incomplete,  // a true beginning of a message; more must come
  Invalid,     // not a message, or more bytes than the message it begins
};

WakeDecode DecodeWakeMessage(std::string_view bytes, WakeMessage* out);

}  // namespace lumbra::linuxp
