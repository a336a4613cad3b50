// The REGEDIT4 reader and writer: any text is either refused with
// Regedit4Error or read into a tree whose text reads back into the same tree
// (writing what was read is stable after one round).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/kernel/regedit4.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumbra;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string root = "HKEY_CURRENT_USER";
  RegistryTree tree;
  try {
    tree = ParseRegedit4(text, root);
  } catch (const Regedit4Error&) {
    return 0;
  }
  std::string once;
  try {
    once = WriteRegedit4(tree, root);
  } catch (const Regedit4Error&) {
    return 0;  // a name no line can hold: refused at save, not lost silently
  }
  const std::string twice = WriteRegedit4(ParseRegedit4(once, root), root);
  if (once != twice) std::abort();
  return 0;
}
