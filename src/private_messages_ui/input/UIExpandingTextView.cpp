/*
 * Keeps an inner text view, its frame picture and the outer view at matching heights as the text
 * changes. Construction goes through initWithFrame, then build, which creates the parts and
 * measures the minimum height. The maximum height starts at 0, so setMaximumNumberOfLines has to
 * be called before the view can grow. From then on each text change ends up in textViewDidChange,
 * which derives the height from the inner view's content, resizes, switches scrolling and tells
 * the delegate. The two height limits describe the inner view; the outer view is 4 points taller.
 */
#include "private_messages_ui/UIExpandingTextView.h"

#include <cmath>

#include "PmUiSupport.h"
#include "pf/gfx/Font.h"
#include "pf/ui/ImageView.h"

using pf::gfx::Rect;

namespace {

Rect insetBy(const Rect& r, double dx, double dy) {
  return Rect(r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy);
}

}  // namespace

void UIExpandingTextViewInternal::setContentOffsetKeepingInsets(pf::gfx::Point offset) {
  const double bottom = contentInset().bottom;
  if (isDragging() || isDecelerating() ||
      (isScrollEnabled() && offset.y < contentSize().height - frame().size.height + bottom))
    setContentInset(pf::gfx::EdgeInsets{});
  setContentOffset(offset, false);
}

// A bottom inset of exactly 12 is kept, while 20, for example, becomes 4; left and right pass
// through unchanged.
void UIExpandingTextViewInternal::setContentInsetClamped(pf::gfx::EdgeInsets inset) {
  inset.top = 0;
  if (inset.bottom > 12) inset.bottom = 4;
  setContentInset(inset);
}

// build runs after make_shared because it calls shared_from_this, which needs an owning shared_ptr
// and so cannot work inside the constructor.
std::shared_ptr<UIExpandingTextView> UIExpandingTextView::initWithFrame(const Rect& frame) {
  auto view = std::make_shared<UIExpandingTextView>(frame);
  view->build();
  return view;
}

UIExpandingTextView::UIExpandingTextView(const Rect& frame) : pf::ui::View(frame) {}

UIExpandingTextView::~UIExpandingTextView() {
  // The inner view is shared and may outlive this object, so the link back is cut here.
  if (internal_) internal_->setTextDelegate({});
}

void UIExpandingTextView::build() {
  forceSizeUpdate_ = false;
  setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  const Rect b = bounds();
  internal_ = std::make_shared<UIExpandingTextViewInternal>(insetBy(b, 4, 2));
  internal_->setTextDelegate(std::static_pointer_cast<UIExpandingTextView>(shared_from_this()));
  internal_->setFont(pf::gfx::Font::systemFont(kFontSize));
  // This placeholder makes the sizeToFit inside setMinimumNumberOfLines return early; the view
  // takes its first height below, once the text is empty.
  internal_->setText("-");
  internal_->setScrollEnabled(false);
  internal_->setOpaque(false);
  internal_->setBackgroundColor(pf::gfx::Color::clear());
  internal_->setShowsHorizontalScrollIndicator(false);
  internal_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  frameImage_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, b.size.width, b.size.height));
  frameImage_->setImage(pmui::stretchable(kFrameDefault, 10, 10));
  frameImage_->setContentMode(pf::ui::ContentMode::ScaleToFill);
  addSubview(frameImage_);
  addSubview(internal_);
  setMinimumNumberOfLines(1);
  animateHeightChange_ = true;
  internal_->setText("");
  sizeToFit();
}

// "W", then for three lines or more n - 2 copies of "\n|W|".
int UIExpandingTextView::probeHeight(int lines) {
  // The real text is swapped out for the measurement and put back afterwards. The selection is not
  // restored here, so both callers save it and set it again.
  std::string probe = "W";
  for (int i = 0; i < lines - 2; ++i) probe += "\n|W|";
  const std::string saved = internal_->text();
  internal_->setText(probe);
  const double h = internal_->contentSize().height;
  internal_->setText(saved);
  return static_cast<int>(h);
}

// The delegate is detached while the probe text is in place, so that measuring is not taken for an
// edit. The closing sizeToFit changes the height only if the text is empty.
void UIExpandingTextView::setMinimumNumberOfLines(int n) {
  const auto selection = internal_->selectedRange();
  internal_->setHidden(true);
  internal_->setTextDelegate({});
  minimumHeight_ = probeHeight(n);
  internal_->setHidden(false);
  internal_->setTextDelegate(std::static_pointer_cast<UIExpandingTextView>(shared_from_this()));
  internal_->setSelectedRange(selection);
  minimumNumberOfLines_ = n;
  sizeToFit();
}

void UIExpandingTextView::setMaximumNumberOfLines(int n) {
  const auto selection = internal_->selectedRange();
  internal_->setHidden(true);
  internal_->setTextDelegate({});
  // Adds 2 points per line to the measured height, so n = 4 gives the probe's height plus 8. The
  // view is not resized here; textViewDidChange reads the new limit.
  maximumHeight_ = static_cast<int>(std::floor(probeHeight(n) + 2.0 * n));
  internal_->setHidden(false);
  internal_->setTextDelegate(std::static_pointer_cast<UIExpandingTextView>(shared_from_this()));
  internal_->setSelectedRange(selection);
  maximumNumberOfLines_ = n;
}

// For a frame of 320 x 40 the inner view gets 312 x 36 at (4, 2) and the picture 320 x 42. The
// null checks cover calls made before build.
void UIExpandingTextView::setFrame(const Rect& frame) {
  if (frameImage_) frameImage_->setFrame(Rect(0, 0, frame.size.width, frame.size.height + 2));
  if (internal_) internal_->setFrame(insetBy(Rect(0, 0, frame.size.width, frame.size.height), 4, 2));
  pf::ui::View::setFrame(frame);
}

void UIExpandingTextView::sizeToFit() {
  if (!internal_ || !internal_->text().empty()) return;
  Rect f = frame();
  // The extra 4 points are the inner view's 2-point margins above and below, which leave it
  // exactly minimumHeight_.
  f.size.height = minimumHeight_ + 4;
  setFrame(f);
}

void UIExpandingTextView::clearText() {
  internal_->setText("");
  // Calling the change handler directly makes the height and the delegate follow a text set by
  // code.
  textViewDidChange(*internal_);
}

void UIExpandingTextView::setText(const std::string& text) {
  internal_->setText(text);
  textViewDidChange(*internal_);
}

// Both limits were measured in the old font, so they are measured again with the line counts
// already stored.
void UIExpandingTextView::setFont(pf::gfx::FontRef font) {
  internal_->setFont(std::move(font));
  setMaximumNumberOfLines(maximumNumberOfLines_);
  setMinimumNumberOfLines(minimumNumberOfLines_);
}

bool UIExpandingTextView::resignFirstResponder() {
  pf::ui::View::resignFirstResponder();
  // The inner view is the one being edited, so its answer is the result.
  return internal_->resignFirstResponder();
}

const std::string& UIExpandingTextView::text() const { return internal_->text(); }
bool UIExpandingTextView::hasText() const { return !internal_->text().empty(); }
pf::gfx::FontRef UIExpandingTextView::font() const { return internal_->font(); }
pf::ui::TextRange16 UIExpandingTextView::selectedRange() const { return internal_->selectedRange(); }
void UIExpandingTextView::setSelectedRange(pf::ui::TextRange16 range) { internal_->setSelectedRange(range); }
bool UIExpandingTextView::isEditable() const { return internal_->isEditable(); }
void UIExpandingTextView::setEditable(bool v) { internal_->setEditable(v); }
void UIExpandingTextView::setReturnKeyType(pf::ui::ReturnKeyType t) { internal_->setReturnKeyType(t); }
void UIExpandingTextView::scrollRangeToVisible(pf::ui::TextRange16 range) { internal_->scrollRangeToVisible(range); }

bool UIExpandingTextView::textViewShouldBeginEditing(pf::ui::TextView&) {
  auto d = delegate();
  return d ? d->expandingTextViewShouldBeginEditing(*this) : true;
}

void UIExpandingTextView::textViewDidBeginEditing(pf::ui::TextView&) {
  frameImage_->setImage(pmui::stretchable(kFrameFocus, 10, 10));
  if (auto d = delegate()) d->expandingTextViewDidBeginEditing(*this);
}

bool UIExpandingTextView::textViewShouldEndEditing(pf::ui::TextView&) {
  auto d = delegate();
  return d ? d->expandingTextViewShouldEndEditing(*this) : true;
}

void UIExpandingTextView::textViewDidEndEditing(pf::ui::TextView&) {
  frameImage_->setImage(pmui::stretchable(kFrameDefault, 10, 10));
  if (auto d = delegate()) d->expandingTextViewDidEndEditing(*this);
}

bool UIExpandingTextView::shouldChangeTextInRange(pf::ui::TextView& textView, pf::ui::TextRange16,
                                                  const std::string& replacement) {
  // Refuses only a deletion in an already empty text; other edits pass.
  return !(textView.text().empty() && replacement.empty());
}

void UIExpandingTextView::textViewDidChangeSelection(pf::ui::TextView&) {
  if (auto d = delegate()) d->expandingTextViewDidChangeSelection(*this);
}

void UIExpandingTextView::textViewDidChange(pf::ui::TextView&) {
  // Holds the view alive in case a delegate call below releases its last outside owner.
  auto keep = shared_from_this();
  int h = static_cast<int>(internal_->contentSize().height);
  if (h < minimumHeight_ || !hasText()) h = minimumHeight_;
  // A settled inner frame is exactly h points high, so equality means there is nothing to resize.
  // forceSizeUpdate_ overrides this for a single pass.
  if (h != static_cast<int>(internal_->frame().size.height) || forceSizeUpdate_) {
    forceSizeUpdate_ = false;
    // With a maximum of 80, an inner height of 55 and content of 95, h becomes 80 and the view
    // grows to the limit. At 80 with content of 110 it is cut to 80 again, so the delegate can be
    // told of a height it already has.
    if (h > maximumHeight_ && internal_->frame().size.height <= maximumHeight_) h = maximumHeight_;
    if (h <= maximumHeight_) {
      auto d = delegate();
      if (d) d->expandingTextViewWillChangeHeight(*this, static_cast<float>(h + 4));
      auto apply = [this, h] {
        Rect f = frame();
        f.size.height = h + 4;
        pf::ui::View::setFrame(f);
        frameImage_->setFrame(Rect(0, 0, f.size.width, h + 6));
        // bounds() already has the new height h + 4, so the 2-point margins leave the inner view h
        // points, the value compared on the next change.
        internal_->setFrame(insetBy(bounds(), 4, 2));
        // Below the limit the whole text shows from its first line.
        if (h < maximumHeight_) internal_->setContentOffset({0, 0}, false);
      };
      if (animateHeightChange_) {
        // The completion may run after the view is gone, so it holds only a weak reference.
        std::weak_ptr<UIExpandingTextView> weak = std::static_pointer_cast<UIExpandingTextView>(shared_from_this());
        pf::ui::View::animateWithDuration(0.1, apply, [weak](bool) {
          if (auto view = weak.lock()) view->growDidStop();
        });
      } else {
        apply();
        if (d) d->expandingTextViewDidChangeHeight(*this, static_cast<float>(h + 4));
      }
    }
    // Tests h after the cut above: at the limit or beyond it the text scrolls, and shrinking below
    // it turns scrolling off again.
    if (h < maximumHeight_) {
      internal_->setScrollEnabled(false);
    } else {
      internal_->setScrollEnabled(true);
    }
  }
  // Sent even when the height stays the same, and after any willChangeHeight from this pass.
  if (auto d = delegate()) d->expandingTextViewDidChange(*this);
}

// The animated path reports the finished height from here, using the frame as it stands when the
// animation ends.
void UIExpandingTextView::growDidStop() {
  if (auto d = delegate()) d->expandingTextViewDidChangeHeight(*this, static_cast<float>(frame().size.height));
}
