/*
 * Builds a wake-up's bytes and judges whether the bytes received so far make one. Both directions
 * go byte by byte through the same two helpers, so the host's byte order and struct padding don't
 * matter. The decoder keeps nothing between calls: its caller passes everything received from the
 * start each time.
 */
#include "platform/linux/wake_message.h"

#include <algorithm>
#include <cstdint>

namespace lumbra::linuxp {

namespace {

constexpr std::size_t kWOffset = 4;
constexpr std::size_t kLOffset = 8;
constexpr std::size_t kLengthOffset = 12;

void putLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint32_t getLittleEndian(std::string_view in, std::size_t offset, int bytes) {
  std::uint32_t value = 0;
  // The cast through unsigned char stops sign extension: a byte 0xFF held as a signed char would
  // otherwise set all the higher bits too.
  for (int i = 0; i < bytes; ++i)
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[offset + i])) << (8 * i);
  return value;
}

}  // namespace

std::string EncodeWakeMessage(const WakeMessage& message) {
  if (message.name.size() > kMaxWakeNameBytes) return {};
  std::string out(kWakeMagic);
  putLittleEndian(out, message.w, 4);
  putLittleEndian(out, static_cast<std::uint32_t>(message.l), 4);
  putLittleEndian(out, static_cast<std::uint32_t>(message.name.size()), 2);
  out += message.name;
  return out;
}

WakeDecode DecodeWakeMessage(std::string_view bytes, WakeMessage* out) {
  // Garbage is refused as soon as its first bytes differ from the magic.
  const std::size_t magicSeen = std::min(bytes.size(), kWakeMagic.size());
  if (bytes.substr(0, magicSeen) != kWakeMagic.substr(0, magicSeen)) return WakeDecode::Invalid;
  if (bytes.size() < kWakeHeaderBytes) return WakeDecode::Incomplete;
  const std::size_t nameBytes = getLittleEndian(bytes, kLengthOffset, 2);
  // The field can hold up to 65535, so an oversized name is refused from the header alone, before
  // waiting for its bytes.
  if (nameBytes > kMaxWakeNameBytes) return WakeDecode::Invalid;
  const std::size_t total = kWakeHeaderBytes + nameBytes;
  if (bytes.size() < total) return WakeDecode::Incomplete;
  if (bytes.size() > total) return WakeDecode::Invalid;
  // `out` is first written here, so Incomplete and Invalid leave it untouched.
  out->w = getLittleEndian(bytes, kWOffset, 4);
  out->l = static_cast<LPARAM>(getLittleEndian(bytes, kLOffset, 4));
  out->name.assign(bytes.substr(kWakeHeaderBytes));
  return WakeDecode::Complete;
}

}  // namespace lumbra::linuxp
