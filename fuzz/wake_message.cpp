// The single-instance socket's message reader, fed as the listener feeds it:
// every prefix of what a peer sent. A complete message encodes back to the
// same bytes, and no proper prefix of one is complete.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/linux/wake_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumbra::linuxp;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  bool invalid = false;
  for (std::size_t n = 0; n <= bytes.size(); ++n) {
    WakeMessage message;
    const WakeDecode d = DecodeWakeMessage(bytes.substr(0, n), &message);
    // Once invalid, more bytes never make it a message.
    if (invalid && d != WakeDecode::Invalid) std::abort();
    if (d == WakeDecode::Invalid) invalid = true;
    if (d == WakeDecode::Complete) {
      if (n != bytes.size() && DecodeWakeMessage(bytes.substr(0, n + 1), &message) != WakeDecode::Invalid) std::abort();
      if (EncodeWakeMessage(message) != bytes.substr(0, n)) std::abort();
      if (message.name.size() > kMaxWakeNameBytes) std::abort();
    }
  }
  return 0;
}
