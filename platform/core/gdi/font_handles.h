// Font objects by handle, as gdi32 keeps them: a font is described by a
// LOGFONTA record, made with CreateFontIndirectA, read back with GetObjectA
// and freed with DeleteObject. A canvas font can take such a handle, which
// is how a caption is drawn turned (lfEscapement).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/wintypes.h"

namespace lumbra {

using HGDIOBJ = std::uint32_t;
using HFONT = HGDIOBJ;

constexpr int LF_FACESIZE = 32;

// The 60-byte logical font record.
struct LOGFONTA {
  LONG lfHeight = 0;
  LONG lfWidth = 0;
  LONG lfEscapement = 0;   // tenths of a degree, counter-clockwise
  LONG lfOrientation = 0;
  LONG lfWeight = 0;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  char lfFaceName[LF_FACESIZE] = {};
};
static_assert(sizeof(LOGFONTA) == 60);

constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_TT_ONLY_PRECIS = 7;

// 0 when the record cannot make a font (an empty face name).
HFONT CreateFontIndirectA(const LOGFONTA& lf);
// Copies up to `size` bytes of the object's record into `out`; returns the
// bytes copied, 0 for an unknown handle.
int GetObjectA(HGDIOBJ object, int size, void* out);
BOOL DeleteObject(HGDIOBJ object);
// Font handles made and not yet deleted.
std::size_t FontHandleCount();

}  // namespace lumbra
