/*
 * Shows how many words may still be typed, with a clear button that slides in beside the number.
 * The owner passes the current text to updateRemainingInputWords, which counts it, stores the
 * remainder in leftCount_ and lets showCount pick the colour and show or hide the button. The
 * button's alpha doubles as the record of whether it is shown. The view's width follows the
 * label's right edge, and clicks go to the delegate.
 */
#include "compose/NREditControlView.h"

#include <cmath>
#include <cstdio>

#include "ComposeSupport.h"
#include "compose/NREditUtilities.h"
#include "pf/gfx/Font.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"

using pf::gfx::Rect;

std::shared_ptr<NREditControlView> NREditControlView::initWithFrame(const Rect& frame) {
  auto view = std::make_shared<NREditControlView>(frame);
  view->build();
  return view;
}

NREditControlView::NREditControlView(const Rect& frame) : pf::ui::View(frame) {}
NREditControlView::~NREditControlView() = default;

void NREditControlView::build() {
  // The height starts at zero; layoutSubviews and the two animations give the label its line
  // height.
  numberLable_ = std::make_shared<pf::ui::Label>(Rect(kLabelX, 0, kLabelWidth, 0));
  numberLable_->setBackgroundColor(pf::gfx::Color::clear());
  numberLable_->setFont(pf::gfx::Font::systemFont(18));
  addSubview(numberLable_);

  const auto clearSize = compose::imageSize("clear.png");
  clearButton_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  clearButton_->setFrame(Rect(0, 0, clearSize.width, clearSize.height));
  clearButton_->setBackgroundImage(compose::image("clear.png"), pf::ui::kControlStateNormal);
  clearButton_->setBackgroundImage(compose::image("clear_pressed.png"), pf::ui::kControlStateHighlighted);
  clearButton_->setBackgroundColor(pf::gfx::Color::clear());
  std::weak_ptr<NREditControlView> weak = std::static_pointer_cast<NREditControlView>(shared_from_this());
  clearButton_->addTarget(
      weak,
      [weak](pf::ui::Control&, const pf::ui::Event*) {
        // The button itself is passed on, so the delegate can tell by its tag which control was
        // clicked.
        if (auto self = weak.lock()) self->buttonClicked(self->clearButton_);
      },
      pf::ui::kControlEventTouchUpInside);
  // The button stays in the view and is hidden by alpha alone, which isAvailableForClearButton
  // reads.
  clearButton_->setAlpha(0);
  addSubview(clearButton_);

  auto cutline = compose::image("toolbar_cutline.png");
  // A missing image gives a zero size, so the divider takes no room.
  const auto cutSize = cutline ? cutline->size() : pf::gfx::Size{};
  cutlineView_ = std::make_shared<pf::ui::ImageView>(Rect(clearButton_->frame().maxX(), 0, cutSize.width, cutSize.height));
  cutlineView_->setImage(cutline);
  cutlineView_->setAlpha(0);
  addSubview(cutlineView_);

  fitWidthToLabel();
}

double NREditControlView::centredY(double height) const { return (bounds().size.height - height) / 2; }

void NREditControlView::fitWidthToLabel() {
  Rect f = frame();
  // Origin and height stay as they are. The toolbar places its draft button from this view's right
  // edge, so the width must match the label.
  f.size.width = numberLable_->frame().maxX();
  setFrame(f);
}

std::int32_t NREditControlView::countText(const std::optional<std::string>& text) {
  // A null text counts as nothing and leaves both cut indexes as they were, while an empty text
  // sets them to 0.
  if (!text) return 0;
  indexOfCutOff_ = 0;
  indexOfMaxTextCount_ = 0;
  // An ASCII character weighs half a word and any other a whole one, rounded up: "abc" is 3 halves
  // and counts as 2 words.
  const std::int32_t words = NREditUtilities::stringLengthWithUTF8(*text);
  if (words >= NREditUtilities::kWordLimit) {
    indexOfCutOff_ = NREditUtilities::kWordLimit;
    // indexOfMaxTextCount_ stays 0 until the hard limit is reached, so 0 means there is no cut at
    // that limit.
    if (words >= NREditUtilities::kHardLimit) indexOfMaxTextCount_ = NREditUtilities::kHardLimit;
  } else {
    indexOfCutOff_ = words;
  }
  return 2 * words;
}

void NREditControlView::updateRemainingInputWords(const std::optional<std::string>& text) {
  const std::int32_t twice = countText(text);
  // countText returns double the words, so both sides are compared in halves. For "abc" it returns
  // 4 and the remainder is kWordLimit - 2. Beyond the hard limit the number stops falling and
  // shows the floor value.
  leftCount_ = twice > 2 * NREditUtilities::kHardLimit ? NREditUtilities::kLeftCountFloor
                                                        : NREditUtilities::kWordLimit - twice / 2;
  showCount(false, text);
}

void NREditControlView::updateRemainingInputWords(const std::optional<std::string>& text,
                                                  const std::optional<std::string>& labelText) {
  std::optional<std::string> counted = text;
  // The label text uses up the allowance as if typed in front of the text.
  if (labelText && !labelText->empty()) counted = *labelText + text.value_or("");
  const std::int32_t twice = countText(counted);
  leftCount_ = twice > 2 * NREditUtilities::kHardLimit ? NREditUtilities::kLeftCountFloor
                                                        : NREditUtilities::kWordLimit - twice / 2;
  // Only the typed text is passed, not the joined one: with a label but an empty field the count
  // drops, yet there is nothing to clear and the button goes away.
  showCount(true, text);
}

void NREditControlView::showCount(bool clearFollowsText, const std::optional<std::string>& text) {
  // Sixteen bytes hold any 32-bit value: the longest, -2147483648, needs 11 characters and the
  // ending zero.
  char number[16];
  std::snprintf(number, sizeof number, "%d", static_cast<int>(leftCount_));
  numberLable_->setText(number);
  // Over the limit the clear button is shown even if the typed text is empty, because this test
  // comes before the one on clearFollowsText.
  if (leftCount_ < 0) {
    numberLable_->setTextColor(compose::rgb(kOverColour));
    if (!isAvailableForClearButton()) addClearButton();
  } else if (leftCount_ == NREditUtilities::kWordLimit) {
    numberLable_->setTextColor(compose::rgb(kNormalColour));
    if (isAvailableForClearButton()) removeClearButton();
  } else {
    numberLable_->setTextColor(compose::rgb(kNormalColour));
    if (clearFollowsText && (!text || text->empty())) {
      removeClearButton();
    } else if (!isAvailableForClearButton()) {
      addClearButton();
    }
  }
}

bool NREditControlView::isAvailableForClearButton() const { return clearButton_->alpha() > 0; }

void NREditControlView::addClearButton() {
  const double lineHeight = numberLable_->font()->lineHeight();
  const Rect clear = clearButton_->frame();
  // Heights are settled before the animation starts, so that only the label's sideways move and
  // the fade are animated.
  numberLable_->setFrame(Rect(numberLable_->frame().origin.x, centredY(lineHeight), kLabelWidth, lineHeight));
  clearButton_->setFrame(Rect(clear.origin.x, centredY(clear.size.height), clear.size.width, clear.size.height));
  const Rect cut = cutlineView_->frame();
  cutlineView_->setFrame(Rect(clearButton_->frame().maxX(), centredY(cut.size.height), cut.size.width, cut.size.height));
  std::weak_ptr<NREditControlView> weak = std::static_pointer_cast<NREditControlView>(shared_from_this());
  pf::ui::View::animateWithDuration(kAnimationDuration, [weak, lineHeight] {
    auto self = weak.lock();
    if (!self) return;
    // The number moves clear of whatever stands to its left: with a button 30 wide and a divider 2
    // wide it starts at 30 + 2 + 8 = 40, or at 34 when the divider is hidden.
    const double x = self->cutlineView_->isHidden() ? self->clearButton_->frame().maxX() + 4
                                                    : self->cutlineView_->frame().maxX() + 8;
    self->numberLable_->setFrame(Rect(x, self->centredY(lineHeight), kLabelWidth, lineHeight));
    self->clearButton_->setAlpha(1);
    self->cutlineView_->setAlpha(1);
  });
  fitWidthToLabel();
}

void NREditControlView::removeClearButton() {
  const double lineHeight = numberLable_->font()->lineHeight();
  std::weak_ptr<NREditControlView> weak = std::static_pointer_cast<NREditControlView>(shared_from_this());
  pf::ui::View::animateWithDuration(kAnimationDuration, [weak, lineHeight] {
    auto self = weak.lock();
    if (!self) return;
    // Moves the number back to kLabelX, the place build gave it, while the button and divider fade
    // out.
    self->numberLable_->setFrame(Rect(kLabelX, self->centredY(lineHeight), kLabelWidth, lineHeight));
    self->clearButton_->setAlpha(0);
    self->cutlineView_->setAlpha(0);
  });
  fitWidthToLabel();
}

void NREditControlView::buttonClicked(const std::shared_ptr<pf::ui::Button>& button) {
  if (auto delegate = delegate_.lock()) delegate->buttonClicked(button);
}

void NREditControlView::layoutSubviews() {
  const double lineHeight = numberLable_->font()->lineHeight();
  // Only the vertical positions are worked out again. The label keeps its x, so a layout pass does
  // not undo the slide made for the clear button.
  numberLable_->setFrame(Rect(numberLable_->frame().origin.x, centredY(lineHeight), kLabelWidth, lineHeight));
  const Rect clear = clearButton_->frame();
  clearButton_->setFrame(Rect(clear.origin.x, centredY(clear.size.height), clear.size.width, clear.size.height));
  const Rect cut = cutlineView_->frame();
  // Placed after the button because it starts at the button's right edge.
  cutlineView_->setFrame(Rect(clearButton_->frame().maxX(), centredY(cut.size.height), cut.size.width, cut.size.height));
}
