// Text fields: editing through the simulated keyboard with the change filter.
#include "pf/ui/TextField.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "pf/core/NotificationCenter.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/ui/Application.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/Touch.h"
#include "Focus.h"
#include "TextEditing.h"

namespace pf::ui {

using pf::gfx::Color;
using pf::gfx::Rect;
using pf::gfx::Size;

TextFieldDelegate::~TextFieldDelegate() = default;

namespace {
// Another text input taking over keeps the keyboard up.
bool& textFieldSwitchingInput() {
  // One flag for the text fields together, set while a field takes the focus. A field that resigns
  // meanwhile then leaves the keyboard up.
  static bool v = false;
  return v;
}
}  // namespace

TextField::TextField() : TextField(Rect()) {}
TextField::TextField(const Rect& frame) : Control(frame), font_(pf::gfx::Font::systemFont(17)) {
  setContentVerticalAlignment(ControlContentVerticalAlignment::Top);
}
TextField::~TextField() = default;

// Puts the caret at the end. Unlike typed edits, this asks no delegate and sends no notification
// or event.
void TextField::setText(std::string text) {
  text_ = std::move(text);
  const std::size_t end = utf16Length(text_);
  selection_ = {end, 0};
  setNeedsDisplay();
}

void TextField::setPlaceholder(std::string p) {
  placeholder_ = std::move(p);
  setNeedsDisplay();
}
void TextField::setFont(pf::gfx::FontRef f) {
  // A null font falls back to the system font, because layout and drawing dereference font_
  // unchecked.
  font_ = f ? std::move(f) : pf::gfx::Font::systemFont(17);
  setNeedsDisplay();
}
void TextField::setTextColor(Color c) {
  textColor_ = c;
  setNeedsDisplay();
}
void TextField::setTextAlignment(pf::gfx::TextAlignment a) {
  alignment_ = a;
  setNeedsDisplay();
}
void TextField::setBorderStyle(TextBorderStyle s) {
  borderStyle_ = s;
  setNeedsDisplay();
}
void TextField::setSecureTextEntry(bool v) {
  secure_ = v;
  setNeedsDisplay();
}

void TextField::setClearButtonMode(TextFieldViewMode m) {
  clearButtonMode_ = m;
  setNeedsDisplay();
}

namespace {
constexpr double kClearButtonSide = 19;
constexpr double kClearButtonGap = 4;
}  // namespace

// Returns an empty rectangle when the button is not shown; drawing, touch handling and text layout
// rely on that. A bordered field 200 wide and 31 high with its origin at zero has the button at x
// 177, y 6, with sides of 19.
Rect TextField::clearButtonRect() const {
  bool shown = false;
  switch (clearButtonMode_) {
    case TextFieldViewMode::Never: shown = false; break;
    case TextFieldViewMode::WhileEditing: shown = editing_; break;
    case TextFieldViewMode::UnlessEditing: shown = !editing_; break;
    case TextFieldViewMode::Always: shown = true; break;
  }
  const Rect b = bounds();
  if (!shown || text_.empty() || b.size.width < kClearButtonSide + kClearButtonGap) return Rect();
  const double side = std::min(kClearButtonSide, b.size.height);
  const double pad = borderStyle_ == TextBorderStyle::None ? 0 : kClearButtonGap;
  return Rect(b.maxX() - pad - side, b.minY() + std::round((b.size.height - side) / 2), side, side);
}

void TextField::setSelectedRange(TextRange16 r) {
  selection_ = editing::clamp(text_, r);
  setNeedsDisplay();
}

void TextField::post(const char* name) {
  pf::core::NotificationCenter::defaultCenter().post(name, pf::core::Value(shared_from_this()));
}

// The path for typed text and backward deletion. The delegate is asked while the old text is still
// in place; after the change the caret moves behind the new text, then the notification goes out
// before the control event. A range that does not fit is refused, not clamped.
bool TextField::replaceRange(TextRange16 range, const std::string& text) {
  if (!editing::fits(text_, range)) return false;
  // Keeps the field alive should the delegate or an observer release it.
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->shouldChangeCharactersInRange(*this, range, text)) return false;
  selection_ = editing::replace(text_, range, text);
  setNeedsDisplay();
  post(kTextFieldTextDidChangeNotification);
  sendActionsForControlEvents(kControlEventEditingChanged);
  return true;
}

bool TextField::insertText(const std::string& text) {
  // Just a lone newline acts as the return key; longer text containing one is inserted as it is.
  if (text == "\n") return returnKey();
  return replaceRange(selection_, text);
}

bool TextField::deleteBackward() {
  const auto r = editing::backwardDeletion(text_, selection_);
  // With the caret at the start there is nothing to delete, and the result is false without asking
  // the delegate.
  return r && replaceRange(*r, "");
}

// The text is left unchanged; without a delegate, return is accepted.
bool TextField::returnKey() {
  auto keep = shared_from_this();
  const bool ok = !delegate() || delegate()->textFieldShouldReturn(*this);
  if (ok) sendActionsForControlEvents(kControlEventEditingDidEndOnExit);
  return ok;
}

bool TextField::clear() {
  if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return false;
  // Clearing an empty field succeeds without telling observers of a change.
  if (text_.empty()) return true;
  text_.clear();
  selection_ = {0, 0};
  setNeedsDisplay();
  post(kTextFieldTextDidChangeNotification);
  sendActionsForControlEvents(kControlEventEditingChanged);
  return true;
}

std::string TextField::displayText() const {
  if (text_.empty()) return placeholder_;
  if (!secure_) return text_;
  std::string dots;
  // One dot for each UTF-16 unit, so a surrogate pair shows two and a caret position equals the
  // number of dots before it.
  for (std::size_t i = 0, n = utf16Length(text_); i < n; ++i) dots += "\xE2\x97\x8F";  // a black circle
  return dots;
}

bool TextField::becomeFirstResponder() {
  // A field that already has the focus succeeds without repeating the begin events.
  if (isFirstResponder()) return true;
  // An input under a modal (an alert, a sheet, a popover) takes no focus
  // while the modal shows.
  if (!canBecomeFirstResponder() || !window() || focus::coveredByModal(*this)) return false;
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
  // The flag covers just this call, in which the previous input may resign, and is cleared before
  // a failure returns.
  textFieldSwitchingInput() = true;
  const bool ok = Control::becomeFirstResponder();
  textFieldSwitchingInput() = false;
  if (!ok) return false;
  editing_ = true;
  // This clearing sends no change notification, and the caret is set afterwards so that it fits
  // the emptied text.
  if (clearsOnBegin_) text_.clear();
  setSelectedRange({utf16Length(text_), 0});
  Application::sharedApplication().keyboard().show(true);
  if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
  post(kTextFieldTextDidBeginEditingNotification);
  sendActionsForControlEvents(kControlEventEditingDidBegin);
  setNeedsDisplay();
  return true;
}

// The delegate is asked only while editing is under way. The cast is needed because it takes a
// non-const field.
bool TextField::canResignFirstResponder() const {
  auto d = delegate();
  return !d || !editing_ || d->textFieldShouldEndEditing(const_cast<TextField&>(*this));
}

bool TextField::resignFirstResponder() {
  if (!Control::resignFirstResponder()) return false;
  // The focus was held without editing, so there is no end to report.
  if (!editing_) return true;
  auto keep = shared_from_this();
  // Cleared before the callbacks, so a nested resign does not report the end twice.
  editing_ = false;
  // The keyboard goes unless another text field is taking over or the presented controller holding
  // this field keeps it up.
  if (!textFieldSwitchingInput() && !editing::keyboardStaysUpAfterResign(*this)) Application::sharedApplication().keyboard().hide(true);
  if (!textFieldSwitchingInput()) focus::inputResigned(std::static_pointer_cast<View>(shared_from_this()));
  if (auto d = delegate()) d->textFieldDidEndEditing(*this);
  post(kTextFieldTextDidEndEditingNotification);
  sendActionsForControlEvents(kControlEventEditingDidEnd);
  setNeedsDisplay();
  return true;
}

// Whether the touch is on the clear button while it shows. The button's
// area is a little larger than the cross it draws, as a finger is.
bool TextField::touchOnClearButton(const TouchSet& touches) const {
  const Rect clear = clearButtonRect();
  return !touches.empty() && !clear.isEmpty() &&
         clear.insetBy(-kClearButtonGap, -kClearButtonGap).contains(touches.front()->locationInView(this));
}

// Remembers whether the press began on the clear button; the release needs this, and drawing
// darkens the button by it.
void TextField::touchesBegan(const TouchSet& touches, const Event& event) {
  clearPressed_ = touchOnClearButton(touches);
  Control::touchesBegan(touches, event);
}

void TextField::touchesEnded(const TouchSet& touches, const Event& event) {
  const bool inside = !touches.empty() && bounds().contains(touches.front()->locationInView(this));
  // Clearing takes a press and a release that are both on the button, so sliding onto it or off it
  // does nothing.
  const bool onClear = clearPressed_ && inside && touchOnClearButton(touches);
  clearPressed_ = false;
  auto keep = shared_from_this();
  Control::touchesEnded(touches, event);
  // Clearing comes before focusing, so editing begins with the text already emptied. A tap on the
  // button focuses the field too.
  if (onClear) clear();
  if (inside && !isFirstResponder()) becomeFirstResponder();
  // A tap in the text puts the caret there.
  if (inside && !onClear && isFirstResponder()) {
    // Runs after focusing, which puts the caret at the end, so the tapped position wins.
    setSelectedRange({caretIndexAtPoint(touches.front()->locationInView(this)), 0});
    setNeedsDisplay();
  }
}

Rect TextField::textLineRect() const {
  const Rect b = bounds();
  const double pad = borderStyle_ == TextBorderStyle::None ? 0 : 8;
  const double lh = font_->lineHeight();
  const Rect clear = clearButtonRect();
  // Reserves the button's room less the padding already taken off. In a bordered field 200 wide
  // the button starts at 177, giving 200 - 177 + 4 - 8 = 19; the text is 165 wide and ends at 173,
  // a gap of 4 before the button.
  const double clearWidth = clear.isEmpty() ? 0 : b.maxX() - clear.minX() + kClearButtonGap - pad;
  return Rect(b.minX() + pad, b.minY() + std::round((b.size.height - lh) / 2),
              std::max(0.0, b.size.width - 2 * pad - clearWidth), lh + 0.01);
}

// Where the text's first character starts, as the line's alignment puts it.
double TextField::textStartX() const {
  const Rect line = textLineRect();
  // An empty field starts at the left edge whatever the alignment, so the caret does not follow a
  // centred or right-aligned placeholder.
  if (text_.empty() || alignment_ == pf::gfx::TextAlignment::Left) return line.minX();
  // Capped at the line's width, so text too long for the field never starts left of the line. Text
  // 40 wide, centred in a line of 100 that starts at 8, begins at 38.
  const double width = std::min(line.size.width, pf::gfx::sizeWithFont(displayText(), *font_).width);
  return alignment_ == pf::gfx::TextAlignment::Center ? line.minX() + (line.size.width - width) / 2
                                                      : line.maxX() - width;
}

namespace {
// The width of the displayed text before a caret position (secure entry
// shows a dot for each unit).
double prefixWidth(const TextField& field, std::size_t position) {
  const std::string shown = field.displayText();
  // Under secure entry the position indexes the dots: position 2 is byte 6, as a dot takes three
  // bytes. Otherwise the byte offset comes from the text, which is what is shown.
  const std::size_t end = field.isSecureTextEntry() ? utf8OffsetOfUtf16(shown, position)
                                                    : utf8OffsetOfUtf16(field.text(), position);
  return pf::gfx::sizeWithFont(std::string_view(shown).substr(0, end), *field.font()).width;
}
}  // namespace

Rect TextField::caretRect() const {
  const Rect line = textLineRect();
  const double x = textStartX() + (text_.empty() ? 0 : prefixWidth(*this, selection_.location + selection_.length));
  // The caret is 2 wide and is held inside the line's right edge when the text runs past it.
  return Rect(std::min(x, std::max(line.minX(), line.maxX() - 2)), line.minY(), 2, font_->lineHeight());
}

// Measures the prefix at each character boundary and takes the nearest, so a tap never lands
// inside a surrogate pair. The cost grows with the text's length.
std::size_t TextField::caretIndexAtPoint(pf::gfx::Point point) const {
  if (text_.empty()) return 0;
  const double start = textStartX();
  return editing::nearestPosition(editing::caretPositions(text_, 0, utf16Length(text_)), point.x,
                                  [&](std::size_t p) { return start + prefixWidth(*this, p); });
}

bool TextField::moveCaret(CaretMove move) {
  const TextRange16 was = selection_;
  const std::size_t start = selection_.location, end = selection_.location + selection_.length;
  std::size_t at = end;
  switch (move) {
    // A selection collapses to its edge instead of stepping: with units 2 to 5 selected, Left
    // gives 2 and Right gives 5.
    case CaretMove::Left: at = selection_.length ? start : editing::stepCaret(text_, start, false); break;
    case CaretMove::Right: at = selection_.length ? end : editing::stepCaret(text_, end, true); break;
    case CaretMove::LineStart: at = 0; break;
    case CaretMove::LineEnd: at = utf16Length(text_); break;
    case CaretMove::Up:
    // A single line has nowhere to go, so the selection stays as it was.
    case CaretMove::Down: return false;
  }
  setSelectedRange({at, 0});
  setNeedsDisplay();
  // True if the selection changed, which includes collapsing it; Left at the start gives false.
  return !(selection_ == was);
}

Size TextField::sizeThatFits(Size size) const {
  // Takes the offered width as it is; only the height depends on the font and border.
  return {size.width, std::ceil(font_->lineHeight()) + (borderStyle_ == TextBorderStyle::None ? 0 : 14)};
}

void TextField::drawRect(pf::gfx::BitmapContext& ctx, const Rect&) {
  const Rect b = bounds();
  if (borderStyle_ == TextBorderStyle::RoundedRect || borderStyle_ == TextBorderStyle::Bezel) {
    ctx.setFillColor(Color::white());
    ctx.beginPath();
    // The half-unit inset keeps the one-unit border stroke, centred on this path, within the
    // bounds.
    ctx.addRoundedRect(b.insetBy(0.5, 0.5), borderStyle_ == TextBorderStyle::RoundedRect ? 7 : 0);
    ctx.fillPath();
  }
  if (borderStyle_ != TextBorderStyle::None) {
    ctx.setStrokeColor(Color::rgb255(150, 150, 150));
    ctx.setLineWidth(1);
    ctx.beginPath();
    ctx.addRoundedRect(b.insetBy(0.5, 0.5), borderStyle_ == TextBorderStyle::RoundedRect ? 7 : 0);
    ctx.strokePath();
  }
  const Rect line = textLineRect();
  const Rect clear = clearButtonRect();
  const bool placeholder = text_.empty();
  pf::gfx::drawText(ctx, displayText(), line, *font_, pf::gfx::LineBreakMode::Clip, alignment_,
                    placeholder ? Color::whiteLevel(0.7) : textColor_);
  // The caret shows only while editing with nothing selected.
  if (editing_ && selection_.length == 0) {
    ctx.setFillColor(Color::rgb255(66, 107, 242));
    ctx.fillRect(caretRect());
  }
  if (!clear.isEmpty()) {
    // A grey disc with a white cross.
    ctx.setFillColor(Color::whiteLevel(clearPressed_ ? 0.45 : 0.7));
    ctx.beginPath();
    ctx.addEllipseInRect(clear);
    ctx.fillPath();
    // The cross reaches 0.27 of the width from the centre each way, about 5.1 for a button of 19,
    // so it stays within the disc.
    const double c = clear.size.width * 0.27;
    const double mx = clear.midX(), my = clear.midY();
    ctx.setStrokeColor(Color::white());
    ctx.setLineWidth(2);
    ctx.beginPath();
    ctx.moveTo(mx - c, my - c);
    ctx.lineTo(mx + c, my + c);
    ctx.moveTo(mx + c, my - c);
    ctx.lineTo(mx - c, my + c);
    ctx.strokePath();
  }
}

}  // namespace pf::ui
