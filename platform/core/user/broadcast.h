// Messages broadcast to the top-level windows of every running program.
// Between programs only registered messages travel (their names mean the
// same everywhere), and they reach the copy of this program that holds the
// marker of the same name (kernel_objects.h).
#pragma once

#include <string>

#include "platform/core/wintypes.h"

namespace lumbra {

constexpr DWORD BSF_IGNORECURRENTTASK = 0x00000002;
constexpr DWORD BSF_POSTMESSAGE = 0x00000010;
constexpr DWORD BSM_ALLCOMPONENTS = 0x00000000;
constexpr DWORD BSM_APPLICATIONS = 0x00000008;

// Only posted broadcasts are made; a positive value when the message went
// out, -1 when it could not be sent.
LONG BroadcastSystemMessage(DWORD flags, DWORD* recipients, UINT msg, WPARAM w, LPARAM l);

// A broadcast from another program arrived: the registered message of that
// name is posted to every top-level window of this one.
void DeliverBroadcast(const std::string& name, WPARAM w, LPARAM l);

}  // namespace lumbra
