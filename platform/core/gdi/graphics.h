// The class library's Graphics unit: colours and GDI objects
// (gdi_objects.h), the canvas (canvas.h), and pictures (pictures.h).
#pragma once

#include "platform/core/gdi/canvas.h"
#include "platform/core/gdi/gdi_objects.h"
#include "platform/core/gdi/pictures.h"
