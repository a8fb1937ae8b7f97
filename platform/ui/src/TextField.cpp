// Text fields: editing through the simulated keyboard with the change filter.
#include "pf/ui/TextField.h"

#include <algorithm>
#include <cmath>

#include "pf/core/NotificationCenter.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/ui/Application.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/Touch.h"

namespace pf::ui {

using pf::gfx::Color;
using pf::gfx::Rect;
using pf::gfx::Size;

TextFieldDelegate::~TextFieldDelegate() = default;

namespace {
std::size_t sequenceLength(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c >> 5) == 6) return 2;
  if ((c >> 4) == 14) return 3;
  if ((c >> 3) == 30) return 4;
  return 1;  // a stray byte counts as one unit
}
// Another text input taking over keeps the keyboard up.
bool& switchingInput() {
  static bool v = false;
  return v;
}
}  // namespace

std::size_t utf16Length(const std::string& text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = sequenceLength(static_cast<unsigned char>(text[i]));
    n += len == 4 ? 2 : 1;
    i += len;
  }
  return n;
}

std::size_t utf8OffsetOfUtf16(const std::string& text, std::size_t position) {
  std::size_t units = 0, i = 0;
  while (i < text.size() && units < position) {
    const std::size_t len = sequenceLength(static_cast<unsigned char>(text[i]));
    units += len == 4 ? 2 : 1;
    i = std::min(text.size(), i + len);
  }
  return i;
}

TextField::TextField() : TextField(Rect()) {}
TextField::TextField(const Rect& frame) : Control(frame), font_(pf::gfx::Font::systemFont(17)) {
  setContentVerticalAlignment(ControlContentVerticalAlignment::Top);
}
TextField::~TextField() = default;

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

void TextField::setSelectedRange(TextRange16 r) {
  const std::size_t n = utf16Length(text_);
  r.location = std::min(r.location, n);
  r.length = std::min(r.length, n - r.location);
  selection_ = r;
}

void TextField::post(const char* name) {
  pf::core::NotificationCenter::defaultCenter().post(name, pf::core::Value(shared_from_this()));
}

bool TextField::replaceRange(TextRange16 range, const std::string& text) {
  const std::size_t n = utf16Length(text_);
  if (range.location > n || range.length > n - range.location) return false;
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->shouldChangeCharactersInRange(*this, range, text)) return false;
  const std::size_t a = utf8OffsetOfUtf16(text_, range.location);
  const std::size_t b = utf8OffsetOfUtf16(text_, range.location + range.length);
  text_.replace(a, b - a, text);
  selection_ = {range.location + utf16Length(text), 0};
  setNeedsDisplay();
  post(kTextFieldTextDidChangeNotification);
  sendActionsForControlEvents(kControlEventEditingChanged);
  return true;
}

bool TextField::insertText(const std::string& text) {
  if (text == "\n") return returnKey();
  return replaceRange(selection_, text);
}

bool TextField::deleteBackward() {
  TextRange16 r = selection_;
  if (r.length == 0) {
    if (r.location == 0) return false;
    // One character back (a surrogate pair is one character).
    const std::size_t end = utf8OffsetOfUtf16(text_, r.location);
    std::size_t begin = end - 1;
    while (begin > 0 && (static_cast<unsigned char>(text_[begin]) & 0xC0) == 0x80) --begin;
    const std::size_t units = std::max<std::size_t>(1, utf16Length(text_.substr(begin, end - begin)));
    r = {r.location - std::min(units, r.location), std::min(units, r.location)};
  }
  return replaceRange(r, "");
}

bool TextField::returnKey() {
  auto keep = shared_from_this();
  const bool ok = !delegate() || delegate()->textFieldShouldReturn(*this);
  if (ok) sendActionsForControlEvents(kControlEventEditingDidEndOnExit);
  return ok;
}

bool TextField::clear() {
  if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return false;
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
  for (std::size_t i = 0, n = utf16Length(text_); i < n; ++i) dots += "\xE2\x97\x8F";  // a black circle
  return dots;
}

bool TextField::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder() || !window()) return false;
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
  switchingInput() = true;
  const bool ok = Control::becomeFirstResponder();
  switchingInput() = false;
  if (!ok) return false;
  editing_ = true;
  if (clearsOnBegin_) text_.clear();
  setSelectedRange({utf16Length(text_), 0});
  Application::sharedApplication().keyboard().show(true);
  if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
  post(kTextFieldTextDidBeginEditingNotification);
  sendActionsForControlEvents(kControlEventEditingDidBegin);
  setNeedsDisplay();
  return true;
}

bool TextField::canResignFirstResponder() const {
  auto d = delegate();
  return !d || !editing_ || d->textFieldShouldEndEditing(const_cast<TextField&>(*this));
}

bool TextField::resignFirstResponder() {
  if (!Control::resignFirstResponder()) return false;
  if (!editing_) return true;
  auto keep = shared_from_this();
  editing_ = false;
  if (!switchingInput()) Application::sharedApplication().keyboard().hide(true);
  if (auto d = delegate()) d->textFieldDidEndEditing(*this);
  post(kTextFieldTextDidEndEditingNotification);
  sendActionsForControlEvents(kControlEventEditingDidEnd);
  setNeedsDisplay();
  return true;
}

void TextField::touchesEnded(const TouchSet& touches, const Event& event) {
  const bool inside = !touches.empty() && bounds().contains(touches.front()->locationInView(this));
  Control::touchesEnded(touches, event);
  if (inside && !isFirstResponder()) becomeFirstResponder();
}

Size TextField::sizeThatFits(Size size) const {
  return {size.width, std::ceil(font_->lineHeight()) + (borderStyle_ == TextBorderStyle::None ? 0 : 14)};
}

void TextField::drawRect(pf::gfx::BitmapContext& ctx, const Rect&) {
  const Rect b = bounds();
  if (borderStyle_ == TextBorderStyle::RoundedRect || borderStyle_ == TextBorderStyle::Bezel) {
    ctx.setFillColor(Color::white());
    ctx.beginPath();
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
  const double pad = borderStyle_ == TextBorderStyle::None ? 0 : 8;
  const double lh = font_->lineHeight();
  const Rect line(b.minX() + pad, b.minY() + std::round((b.size.height - lh) / 2), std::max(0.0, b.size.width - 2 * pad),
                  lh + 0.01);
  const bool placeholder = text_.empty();
  pf::gfx::drawText(ctx, displayText(), line, *font_, pf::gfx::LineBreakMode::Clip, alignment_,
                    placeholder ? Color::whiteLevel(0.7) : textColor_);
}

}  // namespace pf::ui
