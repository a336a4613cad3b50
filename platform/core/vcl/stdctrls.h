// Labels, edit boxes and push buttons, drawn in the Windows 95 look.
#pragma once

#include "platform/core/vcl/button.h"
#include "platform/core/vcl/control_drawing.h"
#include "platform/core/vcl/edit.h"
#include "platform/core/vcl/label.h"
