/*
 * Turns a marker name into lock and socket paths that share one stem. MarkerPathsIn works out how
 * many bytes the stem may take, and MarkerFileStem escapes the name and shortens it if needed.
 * Nothing is read from the disk, so the same directory and name give the same paths in any
 * process.
 */
#include "platform/linux/marker_paths.h"

#include <limits.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <algorithm>

#include "platform/linux/unix_socket_address.h"

namespace lumbra::linuxp {

namespace {

constexpr std::string_view kLockSuffix = ".lock";
constexpr std::string_view kSocketSuffix = ".sock";
constexpr std::size_t kEscapeBytes = 3;  // "%XX"
constexpr std::size_t kDigestHexDigits = kMarkerDigestBytes - 1;

bool keptAsIs(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

// "a b/c" becomes "a%20b%2Fc". '%' is itself escaped, to %25, so a name that contains the text
// "%20" can't meet one that contains a space.
std::string escaped(std::string_view name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(name.size());
  for (unsigned char c : name) {
    if (keptAsIs(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

std::string digestHex(std::string_view name) {
  const QByteArray digest = QCryptographicHash::hash(QByteArrayView(name.data(), static_cast<qsizetype>(name.size())),
                                                     QCryptographicHash::Sha256);
  return digest.toHex().left(kDigestHexDigits).toStdString();
}

}  // namespace

std::string MarkerFileStem(std::string_view name, std::size_t maxBytes) {
  std::string stem = escaped(name);
  if (stem.size() <= maxBytes) return stem;
  // Cut where no %XX is split, then the digest of the whole name.
  std::size_t keep = maxBytes > kMarkerDigestBytes ? maxBytes - kMarkerDigestBytes : 0;
  // With maxBytes 50, keep is 50 - 33 = 17. A '%' at 15 would need bytes up to 18, so the cut
  // moves back to 15; one at 14 ends exactly at 17 and stays.
  const std::size_t lastEscape = stem.rfind('%', keep == 0 ? 0 : keep - 1);
  if (keep > 0 && lastEscape != std::string::npos && lastEscape + kEscapeBytes > keep) keep = lastEscape;
  stem.resize(keep);
  return stem + "~" + digestHex(name);
}

MarkerPaths MarkerPathsIn(const std::string& dir, std::string_view name) {
  const std::size_t forFileName = NAME_MAX - std::max(kLockSuffix.size(), kSocketSuffix.size());
  // The socket's whole path fits an address when the directory leaves room
  // for at least a digest; else its file name alone must (the socket is then
  // reached through its directory).
  const std::size_t used = dir.size() + kSocketSuffix.size();
  // With 107 path bytes, a directory of 69 leaves 107 - 74 = 33, just enough for a digest; one of
  // 70 leaves 32, and the file name's own limit applies. The comparison keeps the unsigned
  // subtraction from wrapping.
  const std::size_t besideDirectory =
      used < UnixSocketAddress::kMaxPathBytes ? UnixSocketAddress::kMaxPathBytes - used : 0;
  const std::size_t alone = UnixSocketAddress::maxFileNameBytes() - kSocketSuffix.size();
  const std::size_t forSocket = besideDirectory >= kMarkerDigestBytes ? besideDirectory : alone;
  const std::string stem = MarkerFileStem(name, std::min(forFileName, forSocket));
  MarkerPaths paths;
  paths.lock = dir + stem + std::string(kLockSuffix);
  paths.socket = dir + stem + std::string(kSocketSuffix);
  return paths;
}

}  // namespace lumbra::linuxp
