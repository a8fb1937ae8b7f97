/*
 * Puts the editor's panel together from title bar, receiver row, text, tool bar, quoted message
 * and picture preview, and keeps them in step with the type of post. Events of the parts arrive
 * here as delegate calls and most are passed on to the panel's own delegate. Each change of text,
 * type or picture leads to a new count of the characters left, and that count, with the text and
 * the picture, decides whether Send is enabled. The parts must all exist before the first count,
 * so build makes them first and sets the type last.
 */
#include "compose/NREditView.h"

#include "ComposeSupport.h"
#include "compose/NREditUtilities.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "pf/core/Format.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"

using pf::gfx::Rect;

namespace {

// An empty text is blank too. Only ASCII white space is tested, so a full-width space counts as
// text.
bool isBlank(const std::string& text) {
  for (unsigned char c : text)
    if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')) return false;
  return true;
}

// Drops a broken tail: the longest start that is whole UTF-8.
std::string wholeUtf8(std::string text) {
  // Each round checks from the start and takes one character off the end until the rest is whole.
  // "ab" followed by the first two bytes of a three-byte character fails at index 2, loses both
  // bytes and comes back as "ab". A bad byte in the middle costs everything after it as well.
  while (!text.empty()) {
    std::size_t i = 0;
    bool ok = true;
    while (i < text.size()) {
      const unsigned char b = text[i];
      // The lead byte gives the character's length; 0 marks a byte that can't start one, such as a
      // stray continuation byte.
      const int n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
      bool good = n > 0 && i + n <= text.size();
      for (int k = 1; good && k < n; ++k) good = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
      if (!good) {
        ok = false;
        break;
      }
      i += n;
    }
    if (ok) return text;
    // Drop the last character (its lead byte and what follows).
    std::size_t cut = text.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  return text;
}

// Counts UTF-16 units without converting: continuation bytes add nothing, a four-byte character
// adds two for its surrogate pair and any other adds one. An "a" and an emoji outside the basic
// plane make 3.
std::size_t utf16Length(const std::string& s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char b = s[i];
    if ((b & 0xC0) == 0x80) continue;
    n += (b & 0xF8) == 0xF0 ? 2 : 1;
  }
  return n;
}

}  // namespace

std::shared_ptr<NREditView> NREditView::initWithFrame(const Rect& frame, std::int32_t type, bool originalTextView) {
  auto view = std::make_shared<NREditView>(frame);
  view->build(type, originalTextView);
  return view;
}

NREditView::NREditView(const Rect& frame) : pf::ui::View(frame) {}
NREditView::~NREditView() = default;

// Needs a shared_ptr owner, because the view gives itself to its parts as their delegate. The
// content view's first frame is provisional; relayoutViewsWithType sets the real one.
void NREditView::build(std::int32_t type, bool originalTextView) {
  const double w = bounds().size.width;
  auto self = std::static_pointer_cast<NREditView>(shared_from_this());
  contentView_ = NREditContentView::initWithFrame(frame(), type);
  contentView_->setDelegate(std::static_pointer_cast<NREditContentViewDelegate>(self));
  addSubview(contentView_);
  userList_ = NREditUserList::initWithFrame(Rect(0, 48, 700, 50));
  userList_->setDelegate(std::static_pointer_cast<NREditUserListDelegate>(self));
  addSubview(userList_);
  toolBarView_ = NREditToolBarView::initWithFrame(Rect(0, 254, w, 52), type);
  toolBarView_->setDelegate(std::static_pointer_cast<NREditToolBarViewDelegate>(self));
  addSubview(toolBarView_);
  originalTextView_ = NREditOriginalTextView::initWithFrame(Rect(4, 300, w - 8, 72));
  addSubview(originalTextView_);
  titleView_ = NREditTitleView::initWithFrame(Rect(0, 0, w, 51));
  titleView_->setDelegate(std::static_pointer_cast<NREditTitleViewDelegate>(self));
  addSubview(titleView_);
  // Must come after the title bar is made: it ends in a count, and applyCount switches the Send
  // button there.
  relayoutViewsWithType(type, originalTextView);
}

void NREditView::relayoutViewsWithType(std::int32_t type, bool originalTextView) {
  const double w = bounds().size.width;
  toolBarView_->relayoutViewsWithType(type);
  if (picView_) picView_->relayoutViewsWithType(type);
  contentView_->setEditType(type);
  // The receiver row takes 50 from the text for type 6: 98 + 156 and 48 + 206 both end at 254,
  // where the tool bar starts.
  if (type == 6) {
    contentView_->setFrame(Rect(0, 98, w, 156));
    userList_->setHidden(false);
  } else {
    contentView_->setFrame(Rect(0, 48, w, 206));
    userList_->setHidden(true);
  }
  contentView_->layoutSubviews();
  originalTextView_->setHidden(!originalTextView);
  // Set before the count, since runCounter chooses by type_ whether the share label counts too.
  type_ = type;
  runCounter();
}

// Type 3 names toAccount, type 4 the author of msgData. A missing account gives an empty name, and
// an account without a nickname is shown by its id. Types without a case, such as 1, 9 and 10, get
// the broadcast title.
void NREditView::setTitleView(std::int32_t type, const std::shared_ptr<NRDataMsgRecord>& msgData,
                              const std::shared_ptr<NRDataSimpleAccount>& toAccount) {
  auto nameOf = [](const std::shared_ptr<NRDataSimpleAccount>& account) -> std::string {
    if (!account) return {};
    if (account->nickName()) return *account->nickName();
    return account->accountId().value_or("");
  };
  auto format = [](const char* key, const std::string& name) {
    return pf::core::formatString(compose::localized(key), {pf::core::Value(name)});
  };
  std::string title;
  switch (type) {
    case 2: title = compose::localized("edit_title_comment"); break;
    case 3: title = format("edit_title_toTalk", nameOf(toAccount)); break;
    case 4: title = format("edit_title_toTalk", nameOf(msgData ? msgData->account() : nullptr)); break;
    case 5: title = compose::localized("edit_title_reboardcast"); break;
    case 6: title = format("edit_title_privateMsg", nameOf(toAccount)); break;
    case 7: title = compose::localized("edit_title_feedback"); break;
    case 8: title = compose::localized("edit_title_new_microgroup"); break;
    default: title = compose::localized("edit_title_boardcast"); break;
  }
  titleView_->titleLable()->setText(title);
}

// Each argument is optional and leaves its part alone when absent, so the head picture can be
// replaced once it is loaded without giving the text again.
void NREditView::setOriginalText(const std::optional<std::string>& text, std::shared_ptr<const pf::gfx::Image> head) {
  if (text) originalTextView_->originalText()->setText(*text);
  if (head) originalTextView_->head()->setImage(std::move(head));
}

std::shared_ptr<pf::ui::TextView> NREditView::getTextViewOfEditContent() const { return contentView_->textView(); }

void NREditView::setTextToEditContent(const std::optional<std::string>& text) {
  contentView_->textView()->setText(wholeUtf8(text.value_or("")));
  runCounter();
}

void NREditView::setTextToShareContentLable(const std::string& text) {
  if (type_ == 9) contentView_->shareContentLable()->setText(text);
}

// For type 9 the label belongs to the content: label "T@bob " and typed "hi" give "T@bob :hi", and
// with nothing typed the label stands alone. NREditViewController::typedAfterShareLabel takes this
// apart again, so the two must agree on the ":".
std::string NREditView::getContentViewText() const {
  const std::string& typed = contentView_->textView()->text();
  if (type_ != 9) return typed;
  const std::string& label = contentView_->shareContentLable()->text();
  return typed.empty() ? label : label + ":" + typed;
}

// Type 5 may go out without any words of its own.
bool NREditView::isEditviewTextValid() const { return !isBlank(contentView_->textView()->text()) || type_ == 5; }

bool NREditView::hasUserInUserList() const { return !userList_->userLabelText().empty(); }

// A picture that is fading out no longer counts, although its view is still there until the
// animation ends.
bool NREditView::hasPicImage() const { return picView_ && !picLeaving_ && picView_->alpha() != 0; }

// Replaces a picture at once, without fading the old one. The new preview starts transparent at x
// 700 and slides left into place.
void NREditView::addPicView(const std::shared_ptr<const pf::gfx::Image>& image) {
  if (picView_) {
    picView_->removeFromSuperview();
    picView_.reset();
  }
  picLeaving_ = false;
  const bool share = type_ == 9;
  picView_ = NREditPicView::initWithFrame(share ? Rect(700, 185, 110, 117) : Rect(700, 206, 105, 90), type_);
  picView_->setAlpha(0);
  picView_->setImageToImageView(image);
  picView_->setDelegate(std::static_pointer_cast<NREditView>(shared_from_this()));
  addSubview(picView_);
  std::weak_ptr<NREditPicView> pane = picView_;
  pf::ui::View::animateWithDuration(0.5, [pane, share] {
    if (auto p = pane.lock()) {
      const auto s = p->frame().size;
      p->setFrame(share ? Rect(575, 185, s.width, s.height) : Rect(580, 206, s.width, s.height));
      p->setAlpha(1);
    }
  });
  titleView_->sendButton()->setEnabled(true);
}

void NREditView::removePicView() {
  setUserInteractionEnabled(false);
  if (picView_) {
    const bool share = type_ == 9;
    // Set before the count at the end of this method: hasPicImage must already be false there, or
    // Send would stay enabled for a post left with neither words nor picture.
    picLeaving_ = true;
    std::weak_ptr<NREditView> weak = std::static_pointer_cast<NREditView>(shared_from_this());
    std::weak_ptr<NREditPicView> pane = picView_;
    pf::ui::View::animateWithDuration(
        0.5,
        [pane, share] {
          if (auto p = pane.lock()) {
            p->setFrame(share ? Rect(700, 185, 110, 117) : Rect(700, 206, 90, 90));
            p->setAlpha(0);
          }
        },
        [weak, pane](bool) {
          auto s = weak.lock();
          auto p = pane.lock();
          // A new picture may have been added while the old one faded; then picView_ is another
          // view and must not be dropped, nor its flag touched.
          if (!s || !p || s->picView_ != p) return;
          p->removeFromSuperview();
          s->picView_.reset();
          s->picLeaving_ = false;
        });
  }
  setUserInteractionEnabled(true);
  updateCharacterCounter(*contentView_->textView(), *contentView_->shareContentLable());
}

bool NREditView::isKeyboardAvailable() const { return contentView_->textView()->isFirstResponder(); }

void NREditView::showKeyboard() {
  if (!contentView_->textView()->isFirstResponder()) contentView_->textView()->becomeFirstResponder();
}

void NREditView::hideKeyboard() {
  if (contentView_->textView()->isFirstResponder()) contentView_->textView()->resignFirstResponder();
}

void NREditView::runCounter() {
  if (type_ == 9)
    updateCharacterCounter(*contentView_->textView(), *contentView_->shareContentLable());
  else
    updateCharacterCounter(*contentView_->textView());
}

void NREditView::updateCharacterCounter(pf::ui::TextView& textView) {
  toolBarView_->editControlView()->updateRemainingInputWords(std::string(textView.text()));
  applyCount(textView);
}

void NREditView::updateCharacterCounter(pf::ui::TextView& textView, const pf::ui::Label& shareLabel) {
  toolBarView_->editControlView()->updateRemainingInputWords(std::string(textView.text()), shareLabel.text());
  applyCount(textView);
}

// Reads the counter's last result, so updateRemainingInputWords must have run for the same text
// just before.
void NREditView::applyCount(pf::ui::TextView& textView) {
  auto counter = toolBarView_->editControlView();
  leftCount_ = counter->leftCount();
  indexOfCutOff_ = counter->indexOfCutOff();
  const std::int32_t maxIndex = counter->indexOfMaxTextCount();
  auto send = titleView_->sendButton();
  const std::string text = textView.text();
  // White space alone is no post: Send then depends on the picture, whatever the count says. Type
  // 5 doesn't come here, as its text is valid in any case.
  if (!text.empty() && !isEditviewTextValid()) {
    send->setEnabled(hasPicImage());
    return;
  }
  // The counter has reached its floor: the text is cut at the index the counter gives, so it can't
  // grow further.
  if (leftCount_ == NREditUtilities::kLeftCountFloor) {
    const std::string cut = NREditUtilities::substringToIndexWithUTF8(text, maxIndex);
    const std::size_t last = utf16Length(text);
    // The range is in UTF-16 units and points at the last one: a text of 10 units gives 9, and the
    // test keeps an empty text from wrapping below zero.
    textView.scrollRangeToVisible({last > 0 ? last - 1 : 0, 0});
    textView.setText(cut);
    send->setEnabled(true);
  } else if (leftCount_ < 0) {
    // Over the limit but not yet at the floor, the text is left whole and Send stays enabled.
    send->setEnabled(true);
  } else if (leftCount_ == NREditUtilities::kWordLimit) {
    // The whole limit is still left, so nothing countable was typed: only type 5 or a picture
    // makes this a post.
    send->setEnabled(type_ == 5 || hasPicImage());
  } else {
    send->setEnabled(true);
  }
}

void NREditView::textViewDidChangeForContent(pf::ui::TextView& textView) {
  // Counts first, so that the delegate finds the count and the Send button already up to date.
  runCounter();
  if (auto d = delegate_.lock()) d->textViewDidChangeForContent(textView);
}

void NREditView::titlebarButtonClicked(const std::shared_ptr<pf::ui::Button>& button) {
  if (auto d = delegate_.lock()) d->editViewTitlebarButtonClicked(button);
}

void NREditView::toolbarButtonClicked(const std::shared_ptr<pf::ui::Button>& button) {
  if (auto d = delegate_.lock()) d->editViewToolbarButtonClicked(button);
}

void NREditView::toolbarCheckBoxClicked(bool checked) { checked_ = checked; }

void NREditView::editUserListaAddUserButtonClicked(NREditUserList& list) {
  if (auto d = delegate_.lock()) d->editViewUserListAddUserButtonClicked(list.addUserButtonView());
}

void NREditView::picViewImageButtonClicked() {
  if (auto d = delegate_.lock()) d->picViewImageButtonClicked();
}

void NREditView::picViewCancelButtonClicked() {
  if (auto d = delegate_.lock()) d->picViewCancelButtonClicked();
}
