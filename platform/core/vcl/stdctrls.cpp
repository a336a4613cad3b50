/*
 * Draws a label, a one-line edit field and a push button, and handles the input of the last two.
 * The edit field keeps a caret and an anchor, with the selection between them; typing goes through
 * replaceSelection, and caret moves end by scrolling the caret into view. The button keeps the
 * mouse and the space bar as separate reasons for being held down, and shows itself pressed from
 * them. State changes only ask for a repaint; the Paint methods draw from the stored state.
 */
#include "platform/core/vcl/stdctrls.h"

#include <QFontMetrics>
#include <QStringList>
#include <cstdlib>

#include "platform/core/text.h"

namespace lumbra {

namespace {

// A positive `d` moves the edges inward: {0, 0, 10, 10} with 2 gives {2, 2, 8, 8}.
TRect inflate(TRect r, int d) { return TRect{r.left + d, r.top + d, r.right - d, r.bottom - d}; }

// The dotted focus rectangle: every other pixel of the outline.
void drawFocusRect(TCanvas& canvas, const TRect& r) {
  if (r.width() <= 0 || r.height() <= 0) return;
  for (int x = r.left; x < r.right; ++x) {
    // Odd or even is judged on x + y, so the dots carry on evenly around the corners. Right and
    // bottom lie just outside the rectangle, hence the - 1 for the far edges.
    if ((x + r.top) % 2 == 0) canvas.SetPixel(x, r.top, clWindowFrame);
    if ((x + r.bottom - 1) % 2 == 0) canvas.SetPixel(x, r.bottom - 1, clWindowFrame);
  }
  for (int y = r.top; y < r.bottom; ++y) {
    if ((r.left + y) % 2 == 0) canvas.SetPixel(r.left, y, clWindowFrame);
    if ((r.right - 1 + y) % 2 == 0) canvas.SetPixel(r.right - 1, y, clWindowFrame);
  }
}

// How far italic glyphs lean past their advance: the label keeps that room
// on the right so the last letter is not cut.
int italicOverhang(const TFont& font, const std::string& caption, bool accelChars) {
  if (!(font.Style() & fsItalic)) return 0;
  const QString all = ToQString(caption);
  QString shown;
  for (qsizetype i = 0; i < all.size(); ++i) {
    if (accelChars && all[i] == QLatin1Char('&')) {
      // A lone "&" takes no room, at the end of the text either; "A&&B" is measured as "A&B".
      if (i + 1 >= all.size() || all[i + 1] != QLatin1Char('&')) continue;  // a marker
      ++i;                                                                  // "&&" shows one "&"
    }
    shown += all[i];
  }
  QFontMetrics m(font.ToQFont());
  int extra = 0;
  // Each line leans on its own, so the largest lean decides. Empty lines have no glyphs to
  // measure.
  for (const QString& line : shown.split(QLatin1Char('\n')))
    if (!line.isEmpty()) extra = std::max(extra, m.boundingRect(line).right() + 1 - m.horizontalAdvance(line));
  return extra;
}

}  // namespace

void DrawDisabledText(TCanvas& canvas, const std::string& text, TRect r, UINT format) {
  TColor old = canvas.Font().Color();
  // The light copy lies one pixel down and right and is drawn first, so the dark copy covers it
  // where they overlap and the text looks engraved.
  TRect lit{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
  canvas.Font().SetColor(clBtnHighlight);
  canvas.DrawText(text, lit, format);
  canvas.Font().SetColor(clBtnShadow);
  canvas.DrawText(text, r, format);
  // The canvas belongs to the caller, who gets its font colour back.
  canvas.Font().SetColor(old);
}

// ---------------------------------------------------------------- TLabel

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {
  SetParentColor(true);
  SetBounds(0, 0, 65, 17);
  AdjustBounds();
}

UINT TLabel::TextFormat() const {
  // Used for measuring and for painting alike; a flag set in only one of them would make the size
  // and the drawn text disagree.
  UINT f = DT_EXPANDTABS | AlignmentFormat(alignment_);
  if (wordWrap_) f |= DT_WORDBREAK;
  if (!showAccelChar_) f |= DT_NOPREFIX;
  return f;
}

void TLabel::AdjustBounds() {
  if (!autoSize_) return;
  TCanvas measure;
  measure.Font().Assign(Font());
  // An empty caption still takes a line.
  std::string text = Caption().empty() ? std::string(" ") : Caption();
  // With wrapping the present width is the limit for the lines and the height follows; without it
  // both come from the text.
  TRect r{0, 0, wordWrap_ ? Width() : 0, 0};
  measure.DrawText(text, r, TextFormat() | DT_CALCRECT);
  int width = r.width();
  if (!wordWrap_) width += italicOverhang(Font(), text, showAccelChar_);
  // Keeps the right edge still: Left 50 and Width 80 with a new width of 100 give Left 30, and the
  // edge stays at 130.
  int left = Left();
  // A right-justified label grows to the left.
  if (alignment_ == TAlignment::taRightJustify) left += Width() - width;
  SetBounds(left, Top(), width, r.height());
}

void TLabel::CaptionChanged() {
  // Asked for first, while the old bounds still hold.
  Invalidate();
  AdjustBounds();
}

void TLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustBounds();
}

void TLabel::SetAlignment(TAlignment a) {
  if (a == alignment_) return;
  alignment_ = a;
  Invalidate();
}

void TLabel::SetAutoSize(bool v) {
  if (v == autoSize_) return;
  autoSize_ = v;
  AdjustBounds();
}

void TLabel::SetShowAccelChar(bool v) {
  if (v == showAccelChar_) return;
  showAccelChar_ = v;
  Invalidate();
  AdjustBounds();
}

void TLabel::SetTransparent(bool v) {
  if (v == transparent_) return;
  transparent_ = v;
  Invalidate();
}

void TLabel::SetWordWrap(bool v) {
  if (v == wordWrap_) return;
  wordWrap_ = v;
  Invalidate();
  AdjustBounds();
}

void TLabel::SetLayout(TTextLayout l) {
  if (l == layout_) return;
  layout_ = l;
  Invalidate();
}

void TLabel::Paint(TCanvas& canvas) {
  TRect r = ClientRect();
  if (!transparent_) {
    canvas.Brush().SetColor(Color());
    canvas.FillRect(r);
  }
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  if (Caption().empty()) return;
  UINT format = TextFormat();
  // Centred and right-justified text would lean past the right edge; left-justified text has the
  // room AdjustBounds added after it.
  if (alignment_ != TAlignment::taLeftJustify && !wordWrap_)
    r.right -= italicOverhang(Font(), Caption(), showAccelChar_);
  if (layout_ != TTextLayout::tlTop) {
    // Measured on a copy, as DT_CALCRECT overwrites the rectangle it is given and `r` is still
    // needed.
    TRect calc = r;
    canvas.DrawText(Caption(), calc, format | DT_CALCRECT);
    int spare = r.height() - calc.height();
    r.top += layout_ == TTextLayout::tlCenter ? spare / 2 : spare;
  }
  if (Enabled())
    canvas.DrawText(Caption(), r, format);
  else
    DrawDisabledText(canvas, Caption(), r, format);
}

// ---------------------------------------------------------------- TEdit

TEdit::TEdit(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 121, 21);
  SetColor(clWindow);
  SetTabStop(true);
  SetCursor(crIBeam);
}

void TEdit::SetBorderStyle(TBorderStyle s) {
  // Any style other than bsNone counts as a single frame, so the rest of the class has just two
  // cases.
  if (s != TBorderStyle::bsNone) s = TBorderStyle::bsSingle;
  if (s == borderStyle_) return;
  borderStyle_ = s;
  // The frame takes room from the text area, so the caret may now lie outside the visible part.
  scrollToCaret();
  Invalidate();
}

void TEdit::SetCtl3D(bool v) {
  if (v == ctl3D_) return;
  ctl3D_ = v;
  scrollToCaret();
  Invalidate();
}

// The caret may be on either side of the anchor: caret 2 with anchor 5 gives start 2 and length 3.
int TEdit::SelStart() const { return std::min(caret_, anchor_); }
int TEdit::SelLength() const { return std::abs(caret_ - anchor_); }

void TEdit::SetSelStart(int pos) {
  pos = std::clamp(pos, 0, static_cast<int>(Text().size()));
  caret_ = anchor_ = pos;
  scrollToCaret();
  Invalidate();
}

void TEdit::SetSelLength(int n) {
  int start = SelStart();
  // The anchor goes to the left end first, whichever way the selection ran; the caret then marks
  // the right end. A negative length counts as 0.
  anchor_ = start;
  caret_ = std::clamp(start + std::max(0, n), 0, static_cast<int>(Text().size()));
  scrollToCaret();
  Invalidate();
}

std::string TEdit::SelText() const { return Text().substr(static_cast<std::size_t>(SelStart()), SelLength()); }

void TEdit::SelectAll() {
  anchor_ = 0;
  caret_ = static_cast<int>(Text().size());
  scrollToCaret();
  Invalidate();
}

void TEdit::CaptionChanged() {
  int len = static_cast<int>(Text().size());
  // The text is being changed by replaceSelection, which has already placed the caret; it only has
  // to stay within the text. A text set by an OnChange handler during typing is treated the same
  // way.
  if (typing_) {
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

TRect TEdit::textArea() const {
  TRect r = ClientRect();
  // The sunken edge is two pixels wide, the flat frame one. A client area of 121 by 21 with the
  // sunken edge leaves {3, 3, 118, 19} for text.
  if (borderStyle_ == TBorderStyle::bsSingle) r = inflate(r, ctl3D_ ? 2 : 1);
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

int TEdit::positionAt(int x) const {
  // Turns a client coordinate into a distance from the start of the text, counting the part
  // scrolled out on the left.
  int target = x - textArea().left + scroll_;
  const std::string& text = Text();
  int best = 0, bestDist = std::abs(target);
  // Looks for the gap between characters nearest to the target. With ends at 6 and 12, a target of
  // 10 gives position 2; at 9 both are equally near and the earlier, 1, stays.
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
  // At least one pixel, so a control narrower than its frame still has a valid range.
  int room = std::max(1, static_cast<int>(textArea().width()));
  int x = textWidth(Text().substr(0, static_cast<std::size_t>(caret_)));
  // Scrolls just far enough for the caret to stand on the last pixel: room 115 and x 130 give
  // scroll 16, which puts it at 114.
  if (x - scroll_ > room - 1) scroll_ = x - room + 1;
  // The caret lies left of the visible part, so the view moves back to it.
  if (x < scroll_) scroll_ = x;
  scroll_ = std::max(0, scroll_);
}

void TEdit::moveCaret(int pos, bool extend) {
  // Callers may pass a position one outside the text, as the arrow keys do at either end.
  caret_ = std::clamp(pos, 0, static_cast<int>(Text().size()));
  // Leaving the anchor behind is what makes or extends a selection.
  if (!extend) anchor_ = caret_;
  scrollToCaret();
  Invalidate();
}

// Serves inserting and deleting: with no selection `with` is inserted, and with empty text the
// selection is removed.
void TEdit::replaceSelection(const std::string& with) {
  int start = SelStart();
  std::string text = Text();
  text.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(SelLength()), with);
  // Set before SetText, so that CaptionChanged and an OnChange handler see the new position.
  // Replacing "el" in "hello" by "a" gives "halo" with the caret at 2.
  caret_ = anchor_ = start + static_cast<int>(with.size());
  typing_ = true;
  try {
    SetText(text);
  } catch (...) {
    // An exception, from an OnChange handler for one, must not leave the flag set, or later text
    // from outside would keep the old caret.
    typing_ = false;
    throw;
  }
  typing_ = false;
  scrollToCaret();
  Invalidate();
}

void TEdit::KeyDown(WORD& key, TShiftState shift) {
  TWinControl::KeyDown(key, shift);
  bool extend = (shift & ssShift) != 0;
  int len = static_cast<int>(Text().size());
  switch (key) {
    // Without Shift, an arrow key first collapses a selection to its end on that side instead of
    // moving one character.
    case VK_LEFT: moveCaret(!extend && SelLength() > 0 ? SelStart() : caret_ - 1, extend); break;
    case VK_RIGHT: moveCaret(!extend && SelLength() > 0 ? SelStart() + SelLength() : caret_ + 1, extend); break;
    case VK_HOME: moveCaret(0, extend); break;
    case VK_END: moveCaret(len, extend); break;
    case VK_DELETE:
      if (readOnly_) break;
      if (SelLength() == 0) {
        if (caret_ >= len) break;
        // Selects the character after the caret, so that one path deletes both it and a real
        // selection.
        anchor_ = caret_ + 1;
      }
      replaceSelection("");
      break;
    default: break;
  }
}

void TEdit::KeyPress(char& key) {
  TWinControl::KeyPress(key);
  // The base method takes the key by reference, so it may come back as 0; nothing is left to type
  // then.
  if (key == 0 || readOnly_) return;
  if (key == '\b') {
    // Backspace arrives as a character, as the window system translates it.
    if (SelLength() == 0) {
      if (caret_ == 0) return;
      // Selects the character before the caret for removal.
      anchor_ = caret_ - 1;
    }
    replaceSelection("");
    return;
  }
  // Char may be signed; without the cast, bytes above 127 would be negative and be dropped as
  // control characters.
  if (static_cast<unsigned char>(key) < 32 || key == 127) return;
  // The selected characters make room for the new one: 10 characters with 3 selected become 8,
  // which still fits a limit of 8. A limit of 0 means none.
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
  // The anchor stays where the button went down, so dragging selects from there.
  if ((shift & ssLeft) && Focused()) moveCaret(positionAt(x), true);
}

void TEdit::FocusChanged(bool focused) {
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
      r = inflate(r, 1);
    }
  }
  canvas.Brush().SetColor(Color());
  canvas.FillRect(r);
  TRect area = textArea();
  const std::string& text = Text();
  int lineHeight = canvas.TextHeight(text);
  // The text starts left of the area by the scrolled amount; TextRect clips it to the area.
  int x0 = area.left - scroll_;
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  if (!Enabled()) canvas.Font().SetColor(clGrayText);
  canvas.TextRect(area, x0, area.top, text);
  bool focused = Focused();
  // A selection is kept but not shown while the control lacks the focus.
  if (focused && SelLength() > 0) {
    int sx = x0 + canvas.TextWidth(text.substr(0, static_cast<std::size_t>(SelStart())));
    std::string sel = SelText();
    // The band is cut to the visible area, but the text below is drawn from the uncut `sx`, so its
    // letters fall exactly on those already drawn.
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
    // One pixel of slack on either side takes in the margin, so a caret at the very edge is still
    // drawn.
    if (cx >= area.left - 1 && cx < area.right + 1) {
      canvas.Pen().SetColor(clWindowText);
      canvas.MoveTo(cx, area.top);
      canvas.LineTo(cx, std::min(static_cast<int>(area.top) + lineHeight, static_cast<int>(r.bottom)));
    }
  }
}

// ---------------------------------------------------------------- TButton

TButton::TButton(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 75, 25);
  SetTabStop(true);
}

void TButton::setPressed(bool v) {
  if (v == pressed_) return;
  pressed_ = v;
  Invalidate();
}

void TButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TWinControl::MouseDown(button, shift, x, y);
  if (button != TMouseButton::mbLeft) return;
  // Remembers that the press began on this button; MouseMove follows the pointer only after such a
  // press.
  mouseDown_ = true;
  setPressed(true);
}

void TButton::MouseMove(TShiftState shift, int x, int y) {
  TWinControl::MouseMove(shift, x, y);
  // Held down: pushed in while the mouse is over it, out when it strays.
  if (mouseDown_) setPressed(ClientRect().contains(x, y) || spaceDown_);
}

// A push button comes out before it reports the click, so a handler that
// takes its time shows it released.
void TButton::Click() {
  if (mouseDown_) {
    mouseDown_ = false;
    setPressed(spaceDown_);
  }
  TWinControl::Click();
}

void TButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == TMouseButton::mbLeft) {
    mouseDown_ = false;
    // The button stays in if the space bar is still held.
    setPressed(spaceDown_);
  }
  TWinControl::MouseUp(button, shift, x, y);
}

void TButton::KeyDown(WORD& key, TShiftState shift) {
  TWinControl::KeyDown(key, shift);
  // Return clicks at once on the key's press, while the space bar only pushes the button in and
  // waits for KeyUp.
  if (!Enabled()) return;
  if (key == VK_SPACE) {
    spaceDown_ = true;
    setPressed(true);
  } else if (key == VK_RETURN) {
    Click();
  }
}

void TButton::KeyUp(WORD& key, TShiftState shift) {
  TWinControl::KeyUp(key, shift);
  // A release counts only if the press was seen here and the focus was kept since.
  if (key != VK_SPACE || !spaceDown_) return;
  spaceDown_ = false;
  setPressed(mouseDown_);
  // The click comes with the release, as with the mouse.
  if (!mouseDown_ && Enabled()) Click();
}

void TButton::FocusChanged(bool focused) {
  if (!focused) {
    // Forgets a held space bar, so letting it go later gives no click. A mouse hold is left as it
    // is.
    spaceDown_ = false;
    setPressed(mouseDown_);
  }
  Invalidate();
}

void TButton::Paint(TCanvas& canvas) {
  TRect r = ClientRect();
  bool focused = Focused();
  // The extra frame takes one pixel all round and the rest of the button shrinks to fit inside it.
  if (focused) {
    canvas.Brush().SetColor(clWindowFrame);
    canvas.FrameRect(r);
    r = inflate(r, 1);
  }
  if (pressed_) {
    canvas.Brush().SetColor(clBtnShadow);
    canvas.FrameRect(r);
    r = inflate(r, 1);
  } else {
    // Two bevels, one inside the other, make the raised edge; the pressed state has a single flat
    // frame instead.
    Frame3D(canvas, r, clBtnHighlight, cl3DDkShadow, 1);
    Frame3D(canvas, r, cl3DLight, clBtnShadow, 1);
  }
  canvas.Brush().SetColor(Color());
  canvas.FillRect(r);
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  TRect text = r;
  // Shifting the caption one pixel right and down makes it move in with the button.
  if (pressed_) text = TRect{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
  UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  if (Enabled())
    canvas.DrawText(Caption(), text, format);
  else
    DrawDisabledText(canvas, Caption(), text, format);
  // Taken from the client area and not from `r`, whose size differs between pressed and released,
  // so the dots stay in place. A button of 75 by 25 gets {4, 4, 71, 21}.
  if (focused) drawFocusRect(canvas, inflate(ClientRect(), 4));
}

}  // namespace lumbra
