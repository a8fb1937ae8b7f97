#include "private_messages_ui/YLPrivateMessageInputView.h"

#include <algorithm>

#include "PmUiSupport.h"
#include "compose/NREditUtilities.h"
#include "pf/core/Unicode.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImagePickerSource.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"

using pf::gfx::Rect;

namespace {

constexpr const char* kSendDefault = "t_pelto_letter_content_send_bt_default.png";
constexpr const char* kSendPressed = "t_pelto_letter_content_send_bt_pressed.png";
constexpr const char* kFaceDefault = "t_pelto_letter_content_icon_biaoqing_default.png";
constexpr const char* kFacePressed = "t_pelto_letter_content_icon_biaoqing_pressed.png";
constexpr const char* kBackground = "t_pelto_letter_content_write_bg.png";

bool onlyWhiteSpace(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

std::string trimmed(const std::string& text) {
  const auto isSpace = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::size_t b = 0, e = text.size();
  while (b < e && isSpace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && isSpace(static_cast<unsigned char>(text[e - 1]))) --e;
  return text.substr(b, e - b);
}

// The first n UTF-16 units of the text, one less when the cut would split
// a surrogate pair.
std::string firstUnits(const std::string& text, std::size_t n) {
  std::u16string units = pf::core::utf8ToUtf16(text);
  if (units.size() <= n) return text;
  if (n > 0 && pf::core::isHighSurrogate(units[n - 1])) --n;
  units.resize(n);
  return pf::core::utf16ToUtf8(units);
}

}  // namespace

std::shared_ptr<YLPrivateMessageInputView> YLPrivateMessageInputView::initWithFrame(const Rect& frame) {
  auto bar = std::make_shared<YLPrivateMessageInputView>(frame);
  bar->buildSubView();
  return bar;
}

YLPrivateMessageInputView::YLPrivateMessageInputView(const Rect& frame) : pf::ui::View(frame) {}

YLPrivateMessageInputView::~YLPrivateMessageInputView() {
  if (actionSheet_) {
    actionSheet_->setDelegate({});
    actionSheet_->dismissWithClickedButtonIndex(999, false);
  }
}

void YLPrivateMessageInputView::setFrame(const Rect& frame) {
  pf::ui::View::setFrame(frame);
  updateButtonRow();
}

void YLPrivateMessageInputView::didMoveToSuperview() { updateButtonRow(); }

void YLPrivateMessageInputView::updateButtonRow() {
  auto page = superview();
  const Rect bar = frame();
  for (const auto* button : {&sharpBtn_, &atBtn_, &faceBtn_, &cameraBtn_, &picBtn_}) {
    if (!*button) continue;
    const Rect f = (*button)->frame();
    const Rect inPage(bar.origin.x + f.origin.x, bar.origin.y + f.origin.y, f.size.width, f.size.height);
    const Rect seen = page ? page->bounds() : inPage;
    const bool whole = inPage.minX() >= seen.minX() && inPage.minY() >= seen.minY() && inPage.maxX() <= seen.maxX() &&
                       inPage.maxY() <= seen.maxY();
    (*button)->setHidden(!whole);
  }
}

std::shared_ptr<pf::ui::Button> YLPrivateMessageInputView::rowButton(double x, const char* normal, const char* pressed,
                                                                     void (YLPrivateMessageInputView::*action)()) {
  auto button = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  button->setFrame(Rect(x, textView_->frame().maxY() + 3, 42, 42));
  button->setAutoresizingMask(pf::ui::kAutoresizingFlexibleTopMargin);
  button->setImage(pmui::image(normal), pf::ui::kControlStateNormal);
  button->setImage(pmui::image(pressed), pf::ui::kControlStateHighlighted);
  std::weak_ptr<YLPrivateMessageInputView> weak = std::static_pointer_cast<YLPrivateMessageInputView>(shared_from_this());
  button->addTarget(
      weak, [weak, action](pf::ui::Control&, const pf::ui::Event*) {
        if (auto bar = weak.lock()) ((*bar).*action)();
      },
      pf::ui::kControlEventTouchUpInside);
  addSubview(button);
  return button;
}

void YLPrivateMessageInputView::buildSubView() {
  auto self = std::static_pointer_cast<YLPrivateMessageInputView>(shared_from_this());
  std::weak_ptr<YLPrivateMessageInputView> weak = self;
  // 1. The text view.
  textView_ = UIExpandingTextView::initWithFrame(Rect(17, 14, 357, 39));
  textView_->internalTextView()->setScrollIndicatorInsets(pf::gfx::EdgeInsets{4, 0, 4, 0});
  textView_->setDelegate(self);
  textView_->setReturnKeyType(pf::ui::ReturnKeyType::Default);
  textView_->setMaximumNumberOfLines(kMaxLines);
  addSubview(textView_);
  // 2. The send button.
  sendBtn_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  const auto sendSize = pmui::imageSize(kSendDefault);
  sendBtn_->setFrame(Rect(bounds().size.width - 17 - sendSize.width, textView_->frame().minY() + 2, sendSize.width,
                          sendSize.height));
  sendBtn_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleLeftMargin);
  sendBtn_->setBackgroundImage(pmui::image(kSendDefault), pf::ui::kControlStateNormal);
  sendBtn_->setBackgroundImage(pmui::image(kSendPressed), pf::ui::kControlStateHighlighted);
  sendBtn_->setTitle(std::string("发送"), pf::ui::kControlStateNormal);
  sendBtn_->setTitleColor(pf::gfx::Color::white(), pf::ui::kControlStateNormal);
  sendBtn_->addTarget(
      weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto bar = weak.lock()) bar->sendBtnAction();
      },
      pf::ui::kControlEventTouchUpInside);
  addSubview(sendBtn_);
  // 3. The counter.
  editControlView_ = NREditControlView::initWithFrame(Rect(9, 67, 1, 30));
  if (editControlView_->cutlineView()) editControlView_->cutlineView()->setHidden(true);
  editControlView_->setDelegate(std::static_pointer_cast<NREditControlDelegate>(self));
  editControlView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleTopMargin);
  addSubview(editControlView_);
  updateCharacterCounter();
  // 4. The button row.
  sharpBtn_ = rowButton(195, "t_pelto_letter_content_icon_huati_default.png",
                        "t_pelto_letter_content_icon_huati_pressed.png", &YLPrivateMessageInputView::sharpBtnAction);
  atBtn_ = rowButton(sharpBtn_->frame().maxX() + 15, "t_pelto_letter_content_icon_at_default.png",
                     "t_pelto_letter_content_icon_at_pressed.png", &YLPrivateMessageInputView::atBtnAction);
  faceBtn_ = rowButton(atBtn_->frame().maxX() + 15, kFaceDefault, kFacePressed, &YLPrivateMessageInputView::faceBtnAction);
  cameraBtn_ = rowButton(faceBtn_->frame().maxX() + 15, "post_camera.png", "post_camera_pressed.png",
                         &YLPrivateMessageInputView::cameraBtnAction);
  cameraBtn_->setEnabled(pf::ui::ImagePickerSource::isSourceTypeAvailable(pf::ui::ImagePickerSourceType::Camera));
  picBtn_ = rowButton(cameraBtn_->frame().maxX() + 15, "post_pic.png", "post_pic_pressed.png",
                      &YLPrivateMessageInputView::picBtnAction);
  // 5. The background, behind everything.
  backgroundView_ = std::make_shared<pf::ui::ImageView>(bounds());
  backgroundView_->setImage(pmui::stretchable(kBackground, 10, 10));
  backgroundView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleHeight | pf::ui::kAutoresizingFlexibleWidth);
  addSubview(backgroundView_);
  sendSubviewToBack(backgroundView_);
  updateButtonRow();
}

// ---- Keyboard and text -------------------------------------------------------------------

void YLPrivateMessageInputView::openKeyboard() { textView_->internalTextView()->becomeFirstResponder(); }

void YLPrivateMessageInputView::closeKeyboard() { textView_->resignFirstResponder(); }

bool YLPrivateMessageInputView::isKeyboardAvailable() const { return textView_->internalTextView()->isFirstResponder(); }

void YLPrivateMessageInputView::clearText() {
  textView_->clearText();
  updateCharacterCounter();
}

void YLPrivateMessageInputView::insertText(const std::string& text) {
  const std::u16string old = pf::core::utf8ToUtf16(textView_->text());
  const std::u16string inserted = pf::core::utf8ToUtf16(text);
  const std::size_t p = std::min(textLocation_.location, old.size());
  const std::u16string now = old.substr(0, p) + inserted + old.substr(p);
  textLocation_.location = p + inserted.size();
  textView_->setText(pf::core::utf16ToUtf8(now));
  textView_->setSelectedRange(textLocation_);
  updateCharacterCounter();
}

void YLPrivateMessageInputView::updateFaceButton(bool keyboard) {
  faceBtn_->setImage(pmui::image(keyboard ? "post_keyboard.png" : kFaceDefault), pf::ui::kControlStateNormal);
  faceBtn_->setImage(pmui::image(keyboard ? "post_keyboard_pressed.png" : kFacePressed),
                     pf::ui::kControlStateHighlighted);
}

void YLPrivateMessageInputView::updateCharacterCounter() {
  const std::string text = textView_->text();
  editControlView_->updateRemainingInputWords(text);
  const int left = editControlView_->leftCount();
  if (!text.empty() && onlyWhiteSpace(text)) {
    sendBtn_->setEnabled(false);
  } else if (left == NREditUtilities::kLeftCountFloor) {
    // Far too long: the text is cut at once (the send button and the label
    // keep their state).
    const std::size_t units = pf::core::utf8ToUtf16(text).size();
    textView_->scrollRangeToVisible(pf::ui::TextRange16{units > 0 ? units - 1 : 0, units > 0 ? 1u : 0u});
    textView_->internalTextView()->setText(
        firstUnits(text, static_cast<std::size_t>(editControlView_->indexOfMaxTextCount())));
  } else if (left < 0) {
    sendBtn_->setEnabled(true);
  } else {
    sendBtn_->setEnabled(left != NREditUtilities::kWordLimit);
  }
  if (auto d = delegate()) d->inputTextDidChange(*this);
}

// ---- Buttons ------------------------------------------------------------------------------

void YLPrivateMessageInputView::sendBtnAction() {
  if (editControlView_->leftCount() >= 0)
    expandingTextViewShouldReturn(*textView_);
  else
    showCutSheet();
}

void YLPrivateMessageInputView::rememberSelection() { textLocation_ = textView_->selectedRange(); }

void YLPrivateMessageInputView::sharpBtnAction() {
  rememberSelection();
  if (auto d = delegate()) d->topicButtonAction();
}

void YLPrivateMessageInputView::atBtnAction() {
  rememberSelection();
  if (auto d = delegate()) d->referButtonAction();
}

void YLPrivateMessageInputView::faceBtnAction() {
  rememberSelection();
  if (auto d = delegate()) d->faceSelectButtonAction();
}

void YLPrivateMessageInputView::cameraBtnAction() {
  rememberSelection();
  if (auto d = delegate()) d->cameraButtonAction();
}

void YLPrivateMessageInputView::picBtnAction() {
  rememberSelection();
  if (auto d = delegate()) d->picButtonAction();
}

// ---- Text view delegate -----------------------------------------------------------------------

bool YLPrivateMessageInputView::expandingTextViewShouldBeginEditing(UIExpandingTextView&) {
  auto d = delegate();
  return d ? d->inputViewShouldBeginEditing(*this) : true;
}

bool YLPrivateMessageInputView::expandingTextViewShouldEndEditing(UIExpandingTextView&) {
  auto d = delegate();
  return d ? d->inputViewShouldEndEditing(*this) : true;
}

void YLPrivateMessageInputView::expandingTextViewDidBeginEditing(UIExpandingTextView&) {
  if (auto d = delegate()) d->inputViewDidBeginEditing(*this);
}

void YLPrivateMessageInputView::expandingTextViewDidEndEditing(UIExpandingTextView&) {
  // A sheet of the bar's own takes the focus as it shows: that one stays.
  if (actionSheet_ && actionSheet_->isVisible()) dismissSheet();
  if (auto d = delegate()) d->inputViewDidEndEditing(*this);
}

void YLPrivateMessageInputView::expandingTextViewDidChange(UIExpandingTextView&) { updateCharacterCounter(); }

void YLPrivateMessageInputView::expandingTextViewWillChangeHeight(UIExpandingTextView& view, float height) {
  const float d = static_cast<float>(view.frame().size.height) - height;
  if (d == 0) return;
  Rect f = frame();
  f.origin.y += d;
  f.size.height -= d;
  setFrame(f);
  if (auto del = delegate()) del->viewRectChange(d);
}

bool YLPrivateMessageInputView::expandingTextViewShouldReturn(UIExpandingTextView& view) {
  auto d = delegate();
  if (d && !trimmed(view.text()).empty()) d->sendButtonAction(view.text());
  return false;
}

// ---- Sheets --------------------------------------------------------------------------------------

void YLPrivateMessageInputView::showCutSheet() {
  dismissSheet();
  auto self = std::static_pointer_cast<YLPrivateMessageInputView>(shared_from_this());
  actionSheet_ = std::make_shared<pf::ui::ActionSheet>(
      "", std::static_pointer_cast<pf::ui::ActionSheetDelegate>(self), std::nullopt,
      pmui::localized("str_clear_over_words"), std::vector<std::string>{pmui::localized("str_clear_all_words")});
  actionSheet_->setTag(kCutSheetTag);
  actionSheetTag_ = kCutSheetTag;
  actionSheet_->showFromRect(sendBtn_->frame(), self, true);
}

void YLPrivateMessageInputView::showClearSheet() {
  dismissSheet();
  auto self = std::static_pointer_cast<YLPrivateMessageInputView>(shared_from_this());
  actionSheet_ = std::make_shared<pf::ui::ActionSheet>(
      "", std::static_pointer_cast<pf::ui::ActionSheetDelegate>(self), std::nullopt,
      pmui::localized("edit_clearTextButton_clear"),
      std::vector<std::string>{pmui::localized("edit_clearTextButton_cancel")});
  actionSheet_->setTag(kClearSheetTag);
  actionSheetTag_ = kClearSheetTag;
  auto label = editControlView_->numberLable();
  actionSheet_->showFromRect(label ? label->frame() : editControlView_->bounds(), editControlView_, true);
}

void YLPrivateMessageInputView::dismissSheet() {
  if (!actionSheet_) return;
  auto sheet = actionSheet_;
  sheet->dismissWithClickedButtonIndex(999, false);
  actionSheet_.reset();
}

void YLPrivateMessageInputView::buttonClicked(const std::shared_ptr<pf::ui::Button>&) { showClearSheet(); }

void YLPrivateMessageInputView::clickedButtonAtIndex(pf::ui::ActionSheet& sheet, long index) {
  auto keep = shared_from_this();
  if (index == sheet.cancelButtonIndex() && index >= 0) return;
  if (sheet.tag() == kCutSheetTag) {
    if (index == 0) {
      std::string cut = NREditUtilities::substringToIndexWithUTF8(textView_->text(), editControlView_->indexOfCutOff());
      while (!cut.empty() && !pf::core::isValidUtf8(cut)) cut = firstUnits(cut, pf::core::utf8ToUtf16(cut).size() - 1);
      textView_->setText(cut);
      updateCharacterCounter();
    } else if (index == 1 || sheet.numberOfButtons() < 2) {
      clearText();
    }
  } else if (sheet.tag() == kClearSheetTag) {
    if (index == 0) clearText();
  }
}

void YLPrivateMessageInputView::willDismissWithButtonIndex(pf::ui::ActionSheet& sheet, long) {
  if (actionSheet_.get() == &sheet) actionSheet_.reset();
}

void YLPrivateMessageInputView::layoutFromInterfaceOrientation(int) {
  if (!actionSheet_) return;
  const long tag = actionSheet_->tag();
  if (tag != kCutSheetTag && tag != kClearSheetTag) return;
  dismissSheet();
  if (tag == kCutSheetTag)
    showCutSheet();
  else
    showClearSheet();
}
