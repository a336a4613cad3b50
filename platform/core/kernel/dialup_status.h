// The dial-up networking program's connection status dialog. On Windows the
// traffic meter walked the top-level windows from the taskbar down for a
// dialog the program's process owns, and took the dialog's DWL_USER value
// as the address of the 36-byte status record inside that process, read
// with ReadProcessMemory (toolhelp.h). Here the system's dial-up service
// answers the same three questions, whatever it runs on.
#pragma once

#include <algorithm>
#include <cstddef>

#include "platform/core/wintypes.h"

namespace lumbra {

// The status record: 32-bit little-endian fields.
constexpr std::size_t kDialupRecordSize = 36;
constexpr std::size_t kDialupSpeedOffset = 4;      // line speed, bits per second
constexpr std::size_t kDialupReceivedOffset = 28;  // bytes received since the link began
constexpr std::size_t kDialupSentOffset = 32;      // bytes sent since the link began

// Fills a status record: zeros but for the three fields the meter reads.
inline void WriteDialupRecord(BYTE* record, DWORD speed, DWORD received, DWORD sent) {
  auto put32 = [record](std::size_t at, DWORD v) {
    for (std::size_t i = 0; i < 4; ++i) record[at + i] = static_cast<BYTE>(v >> (8 * i));
  };
  std::fill(record, record + kDialupRecordSize, BYTE{0});
  put32(kDialupSpeedOffset, speed);
  put32(kDialupReceivedOffset, received);
  put32(kDialupSentOffset, sent);
}

// The name of the dial-up program as it appears in a process's path,
// lowered ("rnaapp.exe" on Windows 9x).
const char* DialupProgramName();
// The status dialog the process shows; 0 when it shows none.
HWND FindStatusDialog(DWORD processId);
// Whether the dialog still exists.
BOOL IsStatusDialog(HWND dialog);
// Where its status record lies in the program's memory.
DWORD GetStatusRecordAddress(HWND dialog);

}  // namespace lumbra
