/*
 * Lays out the profile editor's introduction box, face picture and character counter, and holds
 * the introduction to a weighted length limit. Text set by the owner or typed by the user leads to
 * a recount, which redraws the counter. Typing past the limit is allowed; only the length check
 * made on saving opens a sheet that offers to cut or clear the text. Face taps are passed to a
 * weakly held delegate. An instance has to come from initWithFrame, since the constructor alone
 * creates no subviews.
 */
#include "profiles_accounts/NREditProfileBriefView.h"

#include "../common/ProfileUiSupport.h"
#include "pf/core/RunLoop.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/Text.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"

using nrprofile::localized;
using nrprofile::rgb;
using pf::gfx::Rect;

// Walks UTF-8 text and returns its weight together with the byte offset where it has to be cut to
// fit. ASCII weighs 1, other characters up to U+FFFF weigh 2 and those above weigh 4, so "a中"
// weighs 3 and takes 4 bytes.
NREditProfileBriefView::Count NREditProfileBriefView::countText(const std::string& text) {
  Count count;
  std::size_t length = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  // The bounds test comes first, so a sequence broken off at the end of the text is never read
  // past its last byte.
  auto continuation = [&](std::size_t at) { return at < n && (bytes[at] & 0xC0) == 0x80; };
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = bytes[i];
    // These defaults also serve a stray or incomplete byte: it counts as one unit of weight 1 and
    // the walk moves on by one byte, so the loop always ends.
    std::size_t size = 1;
    std::uint32_t code = b;
    bool decoded = b < 0x80;
    if ((b & 0xE0) == 0xC0 && continuation(i + 1)) {
      size = 2;
      code = ((b & 0x1Fu) << 6) | (bytes[i + 1] & 0x3Fu);
      decoded = true;
    } else if ((b & 0xF0) == 0xE0 && continuation(i + 1) && continuation(i + 2)) {
      size = 3;
      // For example, E4 B8 AD gives 0x4000 | 0xE00 | 0x2D = 0x4E2D, which weighs 2.
      code = ((b & 0x0Fu) << 12) | ((bytes[i + 1] & 0x3Fu) << 6) | (bytes[i + 2] & 0x3Fu);
      decoded = true;
    } else if ((b & 0xF8) == 0xF0 && continuation(i + 1) && continuation(i + 2) && continuation(i + 3)) {
      size = 4;
      code = ((b & 0x07u) << 18) | ((bytes[i + 1] & 0x3Fu) << 12) | ((bytes[i + 2] & 0x3Fu) << 6) | (bytes[i + 3] & 0x3Fu);
      decoded = true;
    }
    int weight = 1;
    if (decoded) weight = code < 0x80 ? 1 : code < 0x10000 ? 2 : 4;
    count.weight += weight;
    length += size;
    i += size;
    // Moves on only while the text so far fits, and after a whole character, so a cut here never
    // splits one. Weight only grows, so once over the limit the offset stays put; a character of
    // weight 2 that starts one below the limit is left out entirely.
    if (count.weight < kMaxWeight + 1) count.indexOfCutOff = static_cast<int>(length);
  }
  return count;
}

std::shared_ptr<NREditProfileBriefView> NREditProfileBriefView::initWithFrame(
    const Rect& frame, const std::shared_ptr<NREditProfileBriefViewProtocol>& delegate) {
  auto area = std::make_shared<NREditProfileBriefView>(frame, delegate);
  // Building waits until a shared_ptr owns the view, because build() calls shared_from_this(),
  // which fails inside the constructor.
  area->build();
  return area;
}

NREditProfileBriefView::NREditProfileBriefView(const Rect& frame,
                                               const std::shared_ptr<NREditProfileBriefViewProtocol>& delegate)
    : pf::ui::View(frame), delegate_(delegate) {}

NREditProfileBriefView::~NREditProfileBriefView() {
  if (actionSheet_) {
    // The delegate is cleared before the sheet is dismissed, so the dismissal does not call back
    // into a view being destroyed.
    actionSheet_->setDelegate({});
    if (actionSheet_->isVisible()) actionSheet_->dismissWithClickedButtonIndex(-1, false);
  }
}

void NREditProfileBriefView::build() {
  const double w = frame().size.width, h = frame().size.height;
  auto self = std::static_pointer_cast<NREditProfileBriefView>(shared_from_this());
  // The button handlers capture this weak pointer: the view holds its buttons, and a strong
  // capture would form a cycle that keeps it alive.
  std::weak_ptr<NREditProfileBriefView> weak = self;
  const auto owner = std::weak_ptr<const void>(std::static_pointer_cast<const void>(self));
  auto stretched = [](const char* name, int caps) -> std::shared_ptr<const pf::gfx::Image> {
    auto image = pf::gfx::imageNamed(name);
    return image ? image->stretchableImage(caps, caps) : nullptr;
  };
  bgImageView_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, w, h));
  bgImageView_->setImage(stretched("edit_profile_content_bg.png", 15));
  addSubview(bgImageView_);
  auto box = std::make_shared<pf::ui::ImageView>(Rect(110, 10, w - 127, 177));
  box->setImage(stretched("edit_profile_textbox_bg.png", 15));
  addSubview(box);

  auto introduce = std::make_shared<pf::ui::Button>(Rect(112, 10, 420, 26));
  auto introduceLabel = std::make_shared<pf::ui::Label>(Rect(10, 10, 120, 20));
  introduceLabel->setText(localized("str_edit_profile_introduce"));
  introduceLabel->setFont(pf::gfx::Font::systemFont(18));
  introduceLabel->setTextColor(rgb(136, 136, 136));
  introduceLabel->setBackgroundColor(pf::gfx::Color::clear());
  introduce->addSubview(introduceLabel);
  introduce->addTarget(
      owner, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto area = weak.lock()) area->editSummary();
      },
      pf::ui::kControlEventTouchUpInside);
  addSubview(introduce);

  textView_ = std::make_shared<pf::ui::TextView>(Rect(116, 40, w - 136, 137));
  textView_->setFont(pf::gfx::Font::systemFont(18));
  textView_->setTextColor(rgb(51, 51, 51));
  textView_->setBackgroundColor(pf::gfx::Color::clear());
  textView_->setTextDelegate(self);
  addSubview(textView_);

  auto headFrame = std::make_shared<pf::ui::ImageView>(Rect(12, 11, 92, 92));
  headFrame->setImage(pf::gfx::imageNamed("edit_profile_head_bg.png"));
  addSubview(headFrame);
  headButton_ = std::make_shared<pf::ui::Button>(Rect(18, 17, 80, 80));
  headImageView_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, 80, 80));
  headImageView_->setImage(pf::gfx::imageNamed("defaultface.png"));
  headImageView_->layer()->setCornerRadius(4);
  headImageView_->setClipsToBounds(true);
  headImageView_->layer()->setBorderWidth(0.1);
  headImageView_->layer()->setBorderColor(pf::gfx::Color::rgba(0.5, 0.5, 0.5, 1));
  headButton_->addSubview(headImageView_);
  headButton_->addTarget(
      owner, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto area = weak.lock()) area->onHeadImageClicked();
      },
      pf::ui::kControlEventTouchUpInside);
  addSubview(headButton_);

  changeFaceButton_ = std::make_shared<pf::ui::Button>(Rect(17, 107, 84, 26));
  changeFaceButton_->layer()->setCornerRadius(4);
  changeFaceButton_->setBackgroundColor(rgb(203, 205, 209));
  changeFaceButton_->setTitle(localized("str_edit_profile_changeface"), pf::ui::kControlStateNormal);
  changeFaceButton_->setTitleColor(rgb(102, 104, 111), pf::ui::kControlStateNormal);
  changeFaceButton_->titleLabel()->setFont(pf::gfx::Font::systemFont(15));
  changeFaceButton_->addTarget(
      owner, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto area = weak.lock()) area->onHeadImageClicked();
      },
      pf::ui::kControlEventTouchUpInside);
  addSubview(changeFaceButton_);

  // The width here is provisional; updateCharacterCounter() refits the button to its number.
  textCountButton_ = std::make_shared<pf::ui::Button>(Rect(w - 31, 195, 15, 18));
  textCountButton_->titleLabel()->setFont(pf::gfx::Font::systemFont(18));
  textCountButton_->setContentHorizontalAlignment(pf::ui::ControlContentHorizontalAlignment::Right);
  textCountButton_->setTitleEdgeInsets(pf::gfx::EdgeInsets{0, 4, 0, 4});
  textCountButton_->setBackgroundColor(pf::gfx::Color::clear());
  textCountButton_->addTarget(
      owner, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto area = weak.lock()) area->hideKeyboard();
      },
      pf::ui::kControlEventTouchDown);
  addSubview(textCountButton_);
}

void NREditProfileBriefView::setSummary(const std::string& summary) {
  textView_->setText(summary);
  updateCharacterCounter();
}

std::string NREditProfileBriefView::summary() const { return textView_->text(); }

void NREditProfileBriefView::setHeadImageView(const std::shared_ptr<const pf::gfx::Image>& image) {
  // A null picture is ignored, so the default face or the one set before stays; the editor may
  // pass null when it opens.
  if (image) headImageView_->setImage(image);
}

void NREditProfileBriefView::updateCharacterCounter() {
  if (!textCountButton_) return;
  const Count count = countText(textView_->text());
  indexOfCutOff_ = count.indexOfCutOff;
  const int w = count.weight;
  // The number shown is in units of weight 2. Room left is rounded down and any excess is rounded
  // up: one below the limit gives 1 / 2 = 0, one over gives -2 / 2 = -1, three over gives -4 / 2 =
  // -2. Without the extra 1, a text one over would show 0.
  const int r = w <= kMaxWeight ? kMaxWeight - w : kMaxWeight - 1 - w;
  const std::string title = std::to_string(r / 2);
  textCountButton_->setTitle(title, pf::ui::kControlStateNormal);
  // r skips -1, so each text over the limit is red and one exactly at the limit is not.
  textCountButton_->setTitleColor(r < -1 ? rgb(204, 5, 5) : rgb(115, 134, 158), pf::ui::kControlStateNormal);
  const double titleWidth = pf::gfx::sizeWithFont(title, *pf::gfx::Font::systemFont(18)).width;
  const Rect f = textCountButton_->frame();
  // Keeps the right edge 20 points inside the view whatever the number's width: with a view of 582
  // and a title of 24, x is 528 and the width 34, ending at 562.
  textCountButton_->setFrame(Rect(frame().size.width - titleWidth - 30, f.origin.y, titleWidth + 10, f.size.height));
}

// More than a query: a text over the limit also opens the sheet. The save stops on false and is
// not resumed by the choice made there, so it has to be started again.
bool NREditProfileBriefView::isSummaryLengthNormal() {
  if (countText(textView_->text()).weight <= kMaxWeight) return true;
  handleMoreText();
  return false;
}

void NREditProfileBriefView::handleMoreText() {
  // The sheet is kept while in use, so relayoutActionSheet() can show the same one again; after a
  // dismissal reported to this view, a new one is made.
  if (!actionSheet_) {
    actionSheet_ = std::make_shared<pf::ui::ActionSheet>(
        localized("str_edit_profile_summary_length_reachmax"),
        std::static_pointer_cast<NREditProfileBriefView>(shared_from_this()), localized("str_edit_profile_cancel"),
        localized("str_edit_profile_summary_cut_tail"),
        std::vector<std::string>{localized("str_edit_profile_summary_clear_all")});
  }
  actionSheet_->showFromRect(Rect(0, 0, frame().size.width, frame().size.height / 3),
                             std::static_pointer_cast<pf::ui::View>(shared_from_this()), false);
}

void NREditProfileBriefView::relayoutActionSheet() {
  if (!actionSheet_ || !actionSheet_->isVisible()) return;
  // Closed without a choice, then shown again over the area as it now lies.
  auto sheet = actionSheet_;
  // Detached during the dismissal, since didDismissWithButtonIndex() would take the sheet out of
  // actionSheet_. The delegate is put back before the sheet is shown again, or the user's choice
  // would go unheard.
  sheet->setDelegate({});
  sheet->dismissWithClickedButtonIndex(-1, false);
  sheet->setDelegate(std::static_pointer_cast<NREditProfileBriefView>(shared_from_this()));
  actionSheet_ = sheet;
  handleMoreText();
}

void NREditProfileBriefView::clickedButtonAtIndex(pf::ui::ActionSheet& sheet, long index) {
  if (index == sheet.destructiveButtonIndex()) {
    // Counted afresh, so the offset fits the text being cut. The part kept weighs no more than
    // kMaxWeight.
    const Count count = countText(textView_->text());
    textView_->setText(textView_->text().substr(0, static_cast<std::size_t>(count.indexOfCutOff)));
  } else if (index != sheet.cancelButtonIndex()) {
    // The remaining button clears the whole text; cancel leaves it as typed.
    textView_->setText("");
  }
  updateCharacterCounter();
}

void NREditProfileBriefView::didDismissWithButtonIndex(pf::ui::ActionSheet&, long) {
  auto sheet = std::move(actionSheet_);
  // The empty task holds a reference until the run loop gets to it, so the sheet is not destroyed
  // while its own callback is still running.
  pf::core::RunLoop::current()->perform([sheet] {});
}

void NREditProfileBriefView::editSummary() { textView_->becomeFirstResponder(); }

void NREditProfileBriefView::hideKeyboard() { textView_->resignFirstResponder(); }

void NREditProfileBriefView::onHeadImageClicked() {
  // Both the picture and the button below it lead here; the text box gives up focus before the
  // delegate opens anything.
  textView_->resignFirstResponder();
  if (auto d = delegate_.lock()) d->onHeadImageClicked();
}

void NREditProfileBriefView::textViewDidChange(pf::ui::TextView&) { updateCharacterCounter(); }

void NREditProfileBriefView::textViewDidBeginEditing(pf::ui::TextView&) { updateCharacterCounter(); }
