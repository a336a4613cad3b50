/*
 * Edits one line of text through two character indices, the caret and an anchor; the span between
 * them, in either direction, is the selection. Keys and the mouse either move the caret through
 * moveCaret or change the text through replaceSelection, and both bring the caret back into view.
 * CaptionChanged handles a new text, with typing_ telling the user's edits from text set by the
 * program. Painting and hit testing share textArea and scroll_, so a click finds the character
 * drawn under it.
 */
#include "platform/core/vcl/edit.h"

#include <cstdlib>

#include "platform/core/vcl/control_drawing.h"

namespace lumbra {

TEdit::TEdit(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 121, 21);
  SetColor(clWindow);
  SetTabStop(true);
  SetCursor(crIBeam);
}

void TEdit::SetBorderStyle(TBorderStyle s) {
  // Every framed style is stored as bsSingle, the one value textArea and Paint test for.
  if (s != TBorderStyle::bsNone) s = TBorderStyle::bsSingle;
  if (s == borderStyle_) return;
  borderStyle_ = s;
  scrollToCaret();
  Invalidate();
}

void TEdit::SetCtl3D(bool v) {
  if (v == ctl3D_) return;
  ctl3D_ = v;
  scrollToCaret();
  Invalidate();
}

int TEdit::SelStart() const { return std::min(caret_, anchor_); }
int TEdit::SelLength() const { return std::abs(caret_ - anchor_); }

void TEdit::SetSelLength(int n) {
  int start = SelStart();
  // The start is read before this line because SelStart depends on both ends. With caret 2, anchor
  // 5 and n = 10 in an 8-character text, the anchor becomes 2 and the caret 8; a negative n leaves
  // an empty selection.
  anchor_ = start;
  caret_ = std::clamp(start + std::max(0, n), 0, static_cast<int>(Text().size()));
  scrollToCaret();
  Invalidate();
}

// Relies on caret and anchor staying within the text, as substr throws when the start lies beyond
// the end.
std::string TEdit::SelText() const { return Text().substr(static_cast<std::size_t>(SelStart()), SelLength()); }

void TEdit::SelectAll() {
  anchor_ = 0;
  caret_ = static_cast<int>(Text().size());
  scrollToCaret();
  Invalidate();
}

void TEdit::CaptionChanged() {
  int len = static_cast<int>(Text().size());
  if (typing_) {
    // replaceSelection has already placed the caret for the new text, so it is only held within
    // the length here.
    caret_ = std::min(caret_, len);
    anchor_ = std::min(anchor_, len);
  } else {
    // Text set from outside: the caret goes back to the start.
    caret_ = anchor_ = 0;
    scroll_ = 0;
  }
  scrollToCaret();
  Invalidate();
  // The text stored with a form is no change.
  if (!Loading()) Change();
}

void TEdit::Change() {
  if (OnChange) OnChange(this);
}

// At the default 121 by 21 with the sunken edge, the text gets x from 3 to 118 and y from 3 to 19.
TRect TEdit::textArea() const {
  TRect r = ClientRect();
  if (borderStyle_ == TBorderStyle::bsSingle) r = Inset(r, ctl3D_ ? 2 : 1);
  // A pixel of air on either side; below a frame, one above too.
  r.left += 1;
  r.right -= 1;
  if (borderStyle_ == TBorderStyle::bsSingle) r.top += 1;
  return r;
}

int TEdit::textWidth(const std::string& s) const {
  TCanvas measure;
  measure.Font().Assign(Font());
  return measure.TextWidth(s);
}

// Measures every prefix of the text and takes the character boundary nearest to x. A tie keeps the
// earlier one: with boundaries at 0, 6 and 12 pixels, a target of 9 gives index 1.
int TEdit::positionAt(int x) const {
  int target = x - textArea().left + scroll_;
  const std::string& text = Text();
  int best = 0, bestDist = std::abs(target);
  for (std::size_t i = 1; i <= text.size(); ++i) {
    int d = std::abs(textWidth(text.substr(0, i)) - target);
    if (d < bestDist) {
      best = static_cast<int>(i);
      bestDist = d;
    }
  }
  return best;
}

void TEdit::scrollToCaret() {
  int room = std::max(1, static_cast<int>(textArea().width()));
  int x = textWidth(Text().substr(0, static_cast<std::size_t>(caret_)));
  // Scrolls just far enough to put the caret on the last visible pixel: with room 115 and the
  // caret at 200, scroll_ becomes 86 and the caret shows at 114.
  if (x - scroll_ > room - 1) scroll_ = x - room + 1;
  if (x < scroll_) scroll_ = x;
  scroll_ = std::max(0, scroll_);
}

// Clamps the position, so callers may pass one step past either end. Without extend the anchor
// follows and the selection collapses.
void TEdit::moveCaret(int pos, bool extend) {
  caret_ = std::clamp(pos, 0, static_cast<int>(Text().size()));
  if (!extend) anchor_ = caret_;
  scrollToCaret();
  Invalidate();
}

void TEdit::replaceSelection(const std::string& with) {
  int start = SelStart();
  std::string text = Text();
  text.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(SelLength()), with);
  // Set before the text, so that an OnChange handler already sees the new caret. Replacing
  // characters 1 to 3 of "abcd" with "X" gives "aXd" and caret 2.
  caret_ = anchor_ = start + static_cast<int>(with.size());
  typing_ = true;
  try {
    SetText(text);
  } catch (...) {
    // An exception from a change handler must not leave the flag set, or the next text set by the
    // program would keep the old caret.
    typing_ = false;
    throw;
  }
  typing_ = false;
  scrollToCaret();
  Invalidate();
}

void TEdit::KeyDown(WORD& key, TShiftState shift) {
  // The inherited handling goes first and takes the key by reference, so the switch below acts on
  // whatever key it leaves.
  TWinControl::KeyDown(key, shift);
  bool extend = (shift & ssShift) != 0;
  int len = static_cast<int>(Text().size());
  switch (key) {
    // Without Shift, an arrow key first collapses a selection to its edge: with 2 to 5 selected,
    // Left goes to 2 and Right to 5.
    case VK_LEFT: moveCaret(!extend && SelLength() > 0 ? SelStart() : caret_ - 1, extend); break;
    case VK_RIGHT: moveCaret(!extend && SelLength() > 0 ? SelStart() + SelLength() : caret_ + 1, extend); break;
    case VK_HOME: moveCaret(0, extend); break;
    case VK_END: moveCaret(len, extend); break;
    case VK_DELETE:
      if (readOnly_) break;
      if (SelLength() == 0) {
        if (caret_ >= len) break;
        // Selects the character after the caret, so that deleting it is an ordinary replacement.
        anchor_ = caret_ + 1;
      }
      replaceSelection("");
      break;
    default: break;
  }
}

void TEdit::KeyPress(char& key) {
  TWinControl::KeyPress(key);
  if (key == 0 || readOnly_) return;
  if (key == '\b') {
    // Backspace arrives as a character, as the window system translates it.
    if (SelLength() == 0) {
      if (caret_ == 0) return;
      anchor_ = caret_ - 1;
    }
    replaceSelection("");
    return;
  }
  // The cast matters where char is signed: accented letters above 127 would otherwise be negative
  // and be dropped as control characters.
  if (static_cast<unsigned char>(key) < 32 || key == 127) return;
  // The selection is about to be replaced, so a full box still accepts a character typed over
  // selected text.
  int lengthAfter = static_cast<int>(Text().size()) - SelLength() + 1;
  if (maxLength_ > 0 && lengthAfter > maxLength_) return;
  replaceSelection(std::string(1, key));
}

void TEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TWinControl::MouseDown(button, shift, x, y);
  if (button == TMouseButton::mbLeft) moveCaret(positionAt(x), (shift & ssShift) != 0);
}

void TEdit::MouseMove(TShiftState shift, int x, int y) {
  TWinControl::MouseMove(shift, x, y);
  if ((shift & ssLeft) && Focused()) moveCaret(positionAt(x), true);
}

void TEdit::FocusChanged(bool focused) {
  // Losing the focus keeps the selection; Paint just stops showing it.
  if (focused && autoSelect_) SelectAll();
  Invalidate();
}

void TEdit::Paint(TCanvas& canvas) {
  TRect r = ClientRect();
  if (borderStyle_ == TBorderStyle::bsSingle) {
    if (ctl3D_) {
      DrawEdgeSunken(canvas, r);
    } else {
      canvas.Brush().SetColor(clWindowFrame);
      canvas.FrameRect(r);
      r = Inset(r, 1);
    }
  }
  canvas.Brush().SetColor(Color());
  canvas.FillRect(r);
  TRect area = textArea();
  const std::string& text = Text();
  int lineHeight = canvas.TextHeight(text);
  int x0 = area.left - scroll_;
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  if (!Enabled()) canvas.Font().SetColor(clGrayText);
  canvas.TextRect(area, x0, area.top, text);
  bool focused = Focused();
  if (focused && SelLength() > 0) {
    int sx = x0 + canvas.TextWidth(text.substr(0, static_cast<std::size_t>(SelStart())));
    std::string sel = SelText();
    // The band is cut to the text area so that a partly scrolled-out selection stays off the
    // frame, while its text is still drawn from sx to line up with the text beneath.
    TRect band{std::max(sx, static_cast<int>(area.left)), area.top,
               std::min(sx + canvas.TextWidth(sel), static_cast<int>(area.right)), area.top + lineHeight};
    canvas.Brush().SetColor(clHighlight);
    canvas.FillRect(band);
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    TColor old = canvas.Font().Color();
    canvas.Font().SetColor(clHighlightText);
    canvas.TextRect(band, sx, area.top, sel);
    canvas.Font().SetColor(old);
  }
  if (focused) {
    int cx = x0 + canvas.TextWidth(text.substr(0, static_cast<std::size_t>(caret_)));
    if (cx >= area.left - 1 && cx < area.right + 1) {
      canvas.Pen().SetColor(clWindowText);
      canvas.MoveTo(cx, area.top);
      canvas.LineTo(cx, std::min(static_cast<int>(area.top) + lineHeight, static_cast<int>(r.bottom)));
    }
  }
}

}  // namespace lumbra
