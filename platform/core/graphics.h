// The class library's Graphics unit: colours and GDI objects
// (gdi_objects.h), the canvas (canvas.h), and pictures (pictures.h).
#pragma once

#include "platform/core/canvas.h"
#include "platform/core/gdi_objects.h"
#include "platform/core/pictures.h"
