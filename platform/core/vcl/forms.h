// The class library's Forms unit: forms (form.h), the application object
// (application.h), the screen object (screen.h) and the hint window
// (hint_window.h).
#pragma once

#include "platform/core/vcl/application.h"
#include "platform/core/vcl/form.h"
#include "platform/core/vcl/hint_window.h"
#include "platform/core/vcl/screen.h"
