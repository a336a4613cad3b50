// The run-time library's halt. It lives in the user layer, whose message
// dispatch ends the event loop when a handler halts.
#pragma once

#include "platform/core/user/halt.h"
