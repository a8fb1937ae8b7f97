// Text fields: editing through the simulated keyboard with the change filter.
#include "pf/ui/TextField.h"

#include <algorithm>
#include <cmath>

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
  static bool v = false;
  return v;
}
}  // namespace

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

void TextField::setClearButtonMode(TextFieldViewMode m) {
  clearButtonMode_ = m;
  setNeedsDisplay();
}

namespace {
constexpr double kClearButtonSide = 19;
constexpr double kClearButtonGap = 4;
}  // namespace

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

void TextField::setSelectedRange(TextRange16 r) { selection_ = editing::clamp(text_, r); }

void TextField::post(const char* name) {
  pf::core::NotificationCenter::defaultCenter().post(name, pf::core::Value(shared_from_this()));
}

bool TextField::replaceRange(TextRange16 range, const std::string& text) {
  if (!editing::fits(text_, range)) return false;
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->shouldChangeCharactersInRange(*this, range, text)) return false;
  selection_ = editing::replace(text_, range, text);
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
  const auto r = editing::backwardDeletion(text_, selection_);
  return r && replaceRange(*r, "");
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
  // An input under a modal (an alert, a sheet, a popover) takes no focus
  // while the modal shows.
  if (!canBecomeFirstResponder() || !window() || focus::coveredByModal(*this)) return false;
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
  textFieldSwitchingInput() = true;
  const bool ok = Control::becomeFirstResponder();
  textFieldSwitchingInput() = false;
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
  if (!textFieldSwitchingInput() && !editing::keyboardStaysUpAfterResign(*this)) Application::sharedApplication().keyboard().hide(true);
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

void TextField::touchesBegan(const TouchSet& touches, const Event& event) {
  clearPressed_ = touchOnClearButton(touches);
  Control::touchesBegan(touches, event);
}

void TextField::touchesEnded(const TouchSet& touches, const Event& event) {
  const bool inside = !touches.empty() && bounds().contains(touches.front()->locationInView(this));
  const bool onClear = clearPressed_ && inside && touchOnClearButton(touches);
  clearPressed_ = false;
  auto keep = shared_from_this();
  Control::touchesEnded(touches, event);
  if (onClear) clear();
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
  const Rect clear = clearButtonRect();
  const double clearWidth = clear.isEmpty() ? 0 : b.maxX() - clear.minX() + kClearButtonGap - pad;
  const Rect line(b.minX() + pad, b.minY() + std::round((b.size.height - lh) / 2),
                  std::max(0.0, b.size.width - 2 * pad - clearWidth), lh + 0.01);
  const bool placeholder = text_.empty();
  pf::gfx::drawText(ctx, displayText(), line, *font_, pf::gfx::LineBreakMode::Clip, alignment_,
                    placeholder ? Color::whiteLevel(0.7) : textColor_);
  if (!clear.isEmpty()) {
    // A grey disc with a white cross.
    ctx.setFillColor(Color::whiteLevel(clearPressed_ ? 0.45 : 0.7));
    ctx.beginPath();
    ctx.addEllipseInRect(clear);
    ctx.fillPath();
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
