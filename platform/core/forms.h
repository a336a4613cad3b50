// The class library's Forms unit: forms (form.h), the application object
// (application.h), the screen object (screen.h) and the hint window
// (hint_window.h).
#pragma once

#include "platform/core/application.h"
#include "platform/core/form.h"
#include "platform/core/hint_window.h"
#include "platform/core/screen.h"
