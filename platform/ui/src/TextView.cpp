// Text views: multi-line editing through the simulated keyboard with the
// change filter, content size from measured text, and the edit actions.
#include "pf/ui/TextView.h"

#include <algorithm>
#include <cmath>

#include "pf/core/NotificationCenter.h"
#include "pf/gfx/AttributedString.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/TextLayouter.h"
#include "pf/ui/Application.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/Pasteboard.h"
#include "pf/ui/Touch.h"
#include "Focus.h"
#include "TextEditing.h"

namespace pf::ui {

using pf::gfx::Color;
using pf::gfx::Rect;
using pf::gfx::Size;

// Holds the text as UTF-8 while ranges count UTF-16 units, and keeps the scrollable content as
// tall as the wrapped text. User edits and replaced ranges meet in change(), which checks the
// range, asks the delegate, replaces, measures again and then reports. Gaining and losing focus
// switch editing_, and a flag shared by the text views tells a handover of focus from a plain end
// of editing. Steps that call the delegate and go on afterwards first take a shared pointer to the
// view, so a delegate that lets go of it cannot destroy it halfway.
TextViewDelegate::~TextViewDelegate() = default;

namespace {
constexpr double kUnbounded = 1e7;
// Another text view taking over keeps the keyboard up.
bool& textViewSwitchingInput() {
  // True only while becomeFirstResponder() runs the base class's part; a text view that resigns
  // during that call reads it and leaves the keyboard alone.
  static bool v = false;
  return v;
}
// The height of the text's lines at a width, paragraph by paragraph: an
// empty paragraph (also after a final line break, where the caret goes) is
// one line of the font.
double linesHeight(const std::string& text, const pf::gfx::Font& font, double width) {
  double height = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    const std::string_view para(text.data() + start, (end == std::string::npos ? text.size() : end) - start);
    height += para.empty() ? font.lineHeight()
                           : pf::gfx::sizeWithFont(para, font, Size{std::max(1.0, width), kUnbounded},
                                                   pf::gfx::LineBreakMode::WordWrap)
                                 .height;
    // Stopping here, not when the text runs out, counts the last paragraph even when it is empty:
    // "a\n" measures "a" and then an empty paragraph, two lines, and an empty text still gives
    // one.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return height;
}
}  // namespace

TextView::TextView() : TextView(Rect()) {}

TextView::TextView(const Rect& frame) : ScrollView(frame), font_(pf::gfx::Font::systemFont(17)) {
  setBackgroundColor(Color::white());
  updateContentSize();
}

TextView::~TextView() = default;

// Setting text from code puts the caret at the end and, unlike change(), tells neither the
// delegate nor the notification center.
void TextView::setText(std::string text) {
  text_ = std::move(text);
  selection_ = {utf16Length(text_), 0};
  updateContentSize();
  setNeedsDisplay();
}

void TextView::setFont(pf::gfx::FontRef font) {
  // Measuring and drawing dereference font_, so null is replaced by the default font here.
  font_ = font ? std::move(font) : pf::gfx::Font::systemFont(17);
  updateContentSize();
  setNeedsDisplay();
}

void TextView::setTextColor(Color c) {
  textColor_ = c;
  setNeedsDisplay();
}

void TextView::setTextAlignment(pf::gfx::TextAlignment a) {
  alignment_ = a;
  setNeedsDisplay();
}

void TextView::setEditable(bool v) {
  editable_ = v;
  if (!v && isFirstResponder()) resignFirstResponder();
}

void TextView::setSelectedRange(TextRange16 r) {
  // Clamping comes before the comparison, so a range that differs only by running past the text
  // counts as no change and the delegate hears nothing.
  r = editing::clamp(text_, r);
  if (r == selection_) return;
  selection_ = r;
  setNeedsDisplay();
  if (auto d = textDelegate()) d->textViewDidChangeSelection(*this);
}

std::string TextView::selectedText() const {
  // The selection counts UTF-16 units but substr() counts bytes: in "éa" the selection {1, 1}
  // becomes bytes 2 to 3, which is "a".
  const std::size_t a = utf8OffsetOfUtf16(text_, selection_.location);
  const std::size_t b = utf8OffsetOfUtf16(text_, selection_.location + selection_.length);
  return text_.substr(a, b - a);
}

double TextView::textHeightForWidth(double width) const {
  // The inset is taken off both sides before wrapping and added back above and below the lines.
  return std::ceil(linesHeight(text_, *font_, width - 2 * kTextInset) + 2 * kTextInset);
}

void TextView::updateContentSize() {
  const double width = bounds().size.width;
  // Remembered so that setFrame() and setBounds() wrap the text again only when the width differs;
  // a new origin or height leaves the line breaks as they are.
  measuredWidth_ = width;
  setContentSize(Size{width, textHeightForWidth(width)});
}

void TextView::scrollRangeToVisible(TextRange16 range) {
  const TextRange16 saved = selection_;
  // caretRect() works from selection_, so the range is lent to it for one call and put back
  // without telling the delegate. The caret sits at the end of a range, so that end is what gets
  // scrolled into view.
  selection_ = editing::clamp(text_, range);
  const Rect caret = caretRect();
  selection_ = saved;
  // Room for the inset below the caret line.
  scrollRectToVisible(Rect(caret.minX(), caret.minY(), caret.size.width, caret.size.height + kTextInset), false);
}

void TextView::setFrame(const Rect& frame) {
  ScrollView::setFrame(frame);
  if (bounds().size.width != measuredWidth_) updateContentSize();
}

void TextView::setBounds(const Rect& b) {
  ScrollView::setBounds(b);
  if (bounds().size.width != measuredWidth_) updateContentSize();
}

void TextView::post(const char* name) {
  pf::core::NotificationCenter::defaultCenter().post(name, pf::core::Value(shared_from_this()));
}

bool TextView::change(TextRange16 range, const std::string& text, bool ask) {
  // A range that does not fit the text is refused before the delegate is asked.
  if (!editing::fits(text_, range)) return false;
  auto keep = shared_from_this();
  if (ask)
    if (auto d = textDelegate(); d && !d->shouldChangeTextInRange(*this, range, text)) return false;
  // The replacement edits text_ in place and returns the new selection. The content size follows
  // before the scroll below, which needs the height of the new text.
  selection_ = editing::replace(text_, range, text);
  updateContentSize();
  setNeedsDisplay();
  if (editing_) scrollRangeToVisible(selection_);
  if (auto d = textDelegate()) d->textViewDidChange(*this);
  post(kTextViewTextDidChangeNotification);
  return true;
}

bool TextView::replaceRange(TextRange16 range, const std::string& text) {
  if (!editable_) return false;
  return change(range, text, true);
}

bool TextView::insertText(const std::string& text) { return replaceRange(selection_, text); }

bool TextView::deleteBackward() {
  if (!editable_) return false;
  // Gives no range when there is nothing to delete, and the method then returns false.
  const auto r = editing::backwardDeletion(text_, selection_);
  return r && change(*r, "", true);
}

bool TextView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  // An input under a modal (an alert, a sheet, a popover) takes no focus
  // while the modal shows.
  if (!canBecomeFirstResponder() || !window() || focus::coveredByModal(*this)) return false;
  auto keep = shared_from_this();
  if (auto d = textDelegate(); d && !d->textViewShouldBeginEditing(*this)) return false;
  // Raised around the base call alone, so that a resignation at another time still lowers the
  // keyboard.
  textViewSwitchingInput() = true;
  const bool ok = ScrollView::becomeFirstResponder();
  textViewSwitchingInput() = false;
  if (!ok) return false;
  // Set only once focus is really gained, because canResignFirstResponder() and
  // resignFirstResponder() take it as the sign that an editing session has to be ended.
  editing_ = true;
  selection_ = {utf16Length(text_), 0};
  Application::sharedApplication().keyboard().show(true);
  if (auto d = textDelegate()) d->textViewDidBeginEditing(*this);
  post(kTextViewTextDidBeginEditingNotification);
  setNeedsDisplay();
  return true;
}

bool TextView::canResignFirstResponder() const {
  auto d = textDelegate();
  // The delegate has a say only during editing; without a session or a delegate the view may
  // always resign.
  return !d || !editing_ || d->textViewShouldEndEditing(const_cast<TextView&>(*this));
}

bool TextView::resignFirstResponder() {
  if (!ScrollView::resignFirstResponder()) return false;
  if (!editing_) return true;
  auto keep = shared_from_this();
  // Cleared before the callbacks, so a resignation started from one of them finds no session and
  // does not report the end twice.
  editing_ = false;
  if (!textViewSwitchingInput() && !editing::keyboardStaysUpAfterResign(*this)) Application::sharedApplication().keyboard().hide(true);
  if (!textViewSwitchingInput()) focus::inputResigned(std::static_pointer_cast<View>(shared_from_this()));
  if (auto d = textDelegate()) d->textViewDidEndEditing(*this);
  post(kTextViewTextDidEndEditingNotification);
  setNeedsDisplay();
  return true;
}

void TextView::touchesEnded(const TouchSet& touches, const Event&) {
  const bool inside = !touches.empty() && bounds().contains(touches.front()->locationInView(this));
  // The end of a drag is a scroll, not a tap, so it neither takes focus nor moves the caret.
  if (!inside || isDragging() || !editable_) return;
  auto keep = shared_from_this();
  // Focus comes first because gaining it puts the caret at the end of the text; the tapped
  // position is set after that. Focus can be refused, hence the second check.
  if (!isFirstResponder()) becomeFirstResponder();
  // A tap in the text puts the caret there.
  if (isFirstResponder()) setSelectedRange({caretIndexAtPoint(touches.front()->locationInView(this)), 0});
}

void TextView::drawRect(pf::gfx::BitmapContext& ctx, const Rect&) {
  const double width = std::max(1.0, bounds().size.width - 2 * kTextInset);
  if (!text_.empty())
    pf::gfx::drawText(ctx, text_, Rect(kTextInset, kTextInset, width, kUnbounded), *font_,
                      pf::gfx::LineBreakMode::WordWrap, alignment_, textColor_);
  // The caret shows only for an empty selection during editing, and is filled after the text so
  // that it lies on top.
  if (editing_ && selection_.length == 0) {
    ctx.setFillColor(Color::rgb255(66, 107, 242));
    ctx.fillRect(caretRect());
  }
}

bool TextView::canPerformAction(const std::string& action, const pf::core::Object*) {
  const std::size_t n = utf16Length(text_);
  if (action == kActionCopy) return selection_.length > 0;
  if (action == kActionCut) return editable_ && selection_.length > 0;
  if (action == kActionPaste) return editable_ && Pasteboard::generalPasteboard()->containsStrings();
  // Offered only while part of the text is still unselected.
  if (action == kActionSelectAll) return n > 0 && selection_.length < n;
  return false;
}

void TextView::performAction(const std::string& action, pf::core::Object* sender) {
  // Checked again here, so a caller that skips canPerformAction() cannot cut from or paste into a
  // view that is not editable.
  if (!canPerformAction(action, sender)) return;
  if (action == kActionCopy || action == kActionCut) {
    // The copy must precede the deletion, since change() replaces both the text and the selection
    // that selectedText() reads.
    Pasteboard::generalPasteboard()->setString(selectedText());
    if (action == kActionCut) change(selection_, "", true);
  } else if (action == kActionPaste) {
    change(selection_, Pasteboard::generalPasteboard()->string().value_or(""), true);
  } else if (action == kActionSelectAll) {
    setSelectedRange({0, utf16Length(text_)});
  }
}

}  // namespace pf::ui
