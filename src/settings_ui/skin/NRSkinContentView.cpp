/*
 * Runs a scrolling row of background thumbnails in which a picture is chosen, added, deleted or
 * shared. NRSkinBgImageMan holds the list and the current index; the view keeps a fixed set of
 * buttons and repaints them from it, through rebuildSlots after an add or delete and through
 * redrawMarks when just the choice may have moved. The delegate is then asked to switch the
 * background. Own thumbnails stay blank until initSkinBtnThumbImage is called. Adding goes from
 * the blank slot through a photo picker in a popover to an alert that can open the editor.
 */
#include "settings_ui/NRSkinContentView.h"

#include "SettingNotKept.h"

#include <algorithm>

#include "app_shell/NRTipsView.h"
#include "app_shell_ui/NRBaseUIViewController.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRScreenRequest.h"
#include "foundation/NRConfig.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "settings_diagnostics/NRSkinBgImageMan.h"
#include "settings_ui/NRSkinContentViewProtocol.h"

using pf::gfx::Rect;

namespace {

std::string localizedInSkinContentView(const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); }

// A skin change the disk did not take, said at once (the full disk named
// when that is why).
void tellNotKept(const char* key, int error) {
  auto tips = NRTipsView::shareInstance();
  // A tip still on screen is taken down first, so the failure message replaces it.
  tips->hide();
  tips->showFailedTips(localizedInSkinContentView(NRConfig::notKeptKey(key, error).c_str()), 2.0, false);
}

// These widths must agree with those of NRSkinMainView::layerFrame, since the panel is laid out to
// fill that layer from side to side.
double screenWidth(int orientation) { return pf::ui::isPortrait(orientation) ? 768 : 1024; }

double slotX(int slot) { return NRSkinContentView::kSlotX + NRSkinContentView::kSlotStep * slot; }

}  // namespace

// Construction takes two steps because build() calls shared_from_this(), which works only once a
// shared_ptr owns the view. A view made without this call has no buttons.
std::shared_ptr<NRSkinContentView> NRSkinContentView::initWithFrame(const Rect& frame) {
  auto view = std::make_shared<NRSkinContentView>(frame);
  view->build();
  return view;
}

NRSkinContentView::NRSkinContentView(const Rect& frame) : pf::ui::View(frame) {}

NRSkinContentView::~NRSkinContentView() {
  if (popover_) {
    // The delegate is cleared before the dismissal, so the popover cannot call back into a view
    // that is being destroyed. The alert below is cut off in the same way, as it may outlast the
    // view.
    popover_->setDelegate({});
    if (popover_->isPopoverVisible()) popover_->dismissPopoverAnimated(false);
  }
  if (shareAlert_) shareAlert_->setDelegate({});
}

// Below kSlots items the width also leaves room for the blank slot after the last picture; at
// kSlots or more there is no blank slot and the width stops growing. The result is at least the
// visible width, so a short row still fills the view.
double NRSkinContentView::contentWidthFor(int itemCount, double width) {
  const double content = itemCount >= kSlots ? kSlots * kSlotStep + kSlotX : itemCount * kSlotStep + 178;
  return std::max(content, width);
}

void NRSkinContentView::build() {
  const double width = frame().size.width;
  auto self = std::static_pointer_cast<NRSkinContentView>(shared_from_this());
  bgView_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, width, kHeight));
  if (auto bg = pf::gfx::imageNamed("img_right_title_bg.png")) bgView_->setImage(bg->stretchableImage(4, 0));
  addSubview(bgView_);
  scrollView_ = std::make_shared<pf::ui::ScrollView>(Rect(0, 0, width, kHeight));
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  scrollView_->setScrollsToTop(false);
  scrollView_->setDelegate(self);
  addSubview(scrollView_);
  // All the thumb buttons are made once and kept; rebuildSlots later restyles or hides them. The
  // tag carries the slot number, which is how a touch is traced back to a picture.
  for (int slot = 0; slot < kSlots; ++slot) {
    auto thumb = std::make_shared<pf::ui::Button>(Rect(slotX(slot), kSlotY, kSlotWidth, kItemHeight));
    thumb->setTag(kThumbTag + slot);
    thumb->addTarget(self, &NRSkinContentView::thumbButtonTouched, pf::ui::kControlEventTouchDown);
    scrollView_->addSubview(thumb);
  }
  // The first kBuiltInCount slots get no delete or share button, so code that looks one up must
  // skip those slots or it gets null.
  for (int slot = NRSkinBgImageMan::kBuiltInCount; slot < kSlots; ++slot) {
    const double x = slotX(slot);
    // The 30 by 30 button is shifted by 15 both ways, which centres it on the thumbnail's top left
    // corner.
    auto del = std::make_shared<pf::ui::Button>(Rect(x - 15, kSlotY - 15, 30, 30));
    del->setTag(kDeleteTagBase + slot);
    del->setImage(pf::gfx::imageNamed("userskindel.png"), pf::ui::kControlStateNormal);
    del->addTarget(self, &NRSkinContentView::deleteButtonClicked, pf::ui::kControlEventTouchUpInside);
    scrollView_->addSubview(del);
    auto share = std::make_shared<pf::ui::Button>(Rect(x + 90, kSlotY + 57, 49, 49));
    share->setTag(kShareTagBase + slot);
    share->setImage(pf::gfx::imageNamed("huanfu_share_bt_default.png"), pf::ui::kControlStateNormal);
    share->setImage(pf::gfx::imageNamed("huanfu_share_bt_pressed.png"), pf::ui::kControlStateHighlighted);
    share->addTarget(self, &NRSkinContentView::shareButtonClicked, pf::ui::kControlEventTouchUpInside);
    scrollView_->addSubview(share);
  }
  // This must be set before the call below, because rebuildSlots returns at once while it is
  // false.
  built_ = true;
  rebuildSlots();
}

// Searches the scroll view's direct children and returns the first with this tag, so the thumb,
// delete and share tag ranges must not overlap. It gives null before the scroll view exists, for
// an unknown tag, or when the match is not a button.
std::shared_ptr<pf::ui::Button> NRSkinContentView::buttonWithTag(long tag) const {
  if (!scrollView_) return nullptr;
  for (const auto& v : scrollView_->subviews())
    if (v->tag() == tag) return std::dynamic_pointer_cast<pf::ui::Button>(v);
  return nullptr;
}

void NRSkinContentView::setOwnThumb(int slot) {
  auto button = buttonWithTag(kThumbTag + slot);
  if (!button) return;
  auto man = NRSkinBgImageMan::sharedInstance();
  button->setBackgroundImage(man->getThumbBgImage(slot, button->frame().size), pf::ui::kControlStateNormal);
}

// Lays out every slot again from the manager's current count, so it must run after each change to
// the list. With a count of 5, slots 0 to 4 show pictures, slot 5 becomes the blank one that opens
// the picker, and any later slots are hidden.
void NRSkinContentView::rebuildSlots() {
  if (!built_) return;
  auto man = NRSkinBgImageMan::sharedInstance();
  const int count = man->getBgItemCount();
  // The value -1 means that no blank slot has been found yet, and it remains when the row is full.
  blankTag_ = -1;
  for (int slot = 0; slot < kSlots; ++slot) {
    auto button = buttonWithTag(kThumbTag + slot);
    const double x = slotX(slot);
    if (slot < count) {
      button->setFrame(Rect(x, kSlotY, kSlotWidth, kItemHeight));
      button->setImage(pf::gfx::imageNamed("huanfu_photo_pressed.png"), pf::ui::kControlStateHighlighted);
      button->setImageEdgeInsets({0, 0, -5, 0});
      if (slot < NRSkinBgImageMan::kBuiltInCount) {
        button->setBackgroundImage(pf::gfx::imageNamed("base" + std::to_string(slot) + "_thumb.png"),
                                   pf::ui::kControlStateNormal);
      } else if (thumbsLoaded_) {
        // The thumbnail is fetched again by index, so after a deletion a slot shows whichever
        // picture now has that number.
        setOwnThumb(slot);
      } else {
        button->setBackgroundImage(nullptr, pf::ui::kControlStateNormal);
      }
      button->setHidden(false);
    } else {
      button->setFrame(Rect(x, kSlotY, kSlotWidth, kEmptyHeight));
      button->setImage(pf::gfx::imageNamed("huanfu_userf_defatlu.png"), pf::ui::kControlStateNormal);
      button->setImage(pf::gfx::imageNamed("huanfu_user_pressed.png"), pf::ui::kControlStateHighlighted);
      button->setImageEdgeInsets({0, 0, 0, 0});
      button->setBackgroundImage(nullptr, pf::ui::kControlStateNormal);
      // Only the first slot past the pictures is shown as blank, and its tag is what
      // thumbButtonTouched compares with to open the picker.
      const bool first = blankTag_ < 0;
      if (first) blankTag_ = kThumbTag + slot;
      button->setHidden(!first);
    }
    if (slot >= NRSkinBgImageMan::kBuiltInCount) {
      buttonWithTag(kDeleteTagBase + slot)->setHidden(slot >= count);
      buttonWithTag(kShareTagBase + slot)->setHidden(slot >= count);
    }
  }
  scrollView_->setContentSize({contentWidthFor(count, scrollView_->frame().size.width), kHeight});
  redrawMarks();
}

void NRSkinContentView::redrawMarks() {
  auto man = NRSkinBgImageMan::sharedInstance();
  // The count is capped at kSlots because no button exists beyond that, and the lookup below would
  // give null.
  const int count = std::min(man->getBgItemCount(), kSlots);
  for (int slot = 0; slot < count; ++slot) {
    const char* name = slot == man->curBgImageIndex() ? "huanfu_photo_select.png" : "huanfu_photo_default.png";
    buttonWithTag(kThumbTag + slot)->setImage(pf::gfx::imageNamed(name), pf::ui::kControlStateNormal);
  }
}

// Fills in the user's own thumbnails, once. NRSkinMainView calls it when the slide-in animation
// stops, which keeps the image work out of the animation. From then on rebuildSlots loads them
// itself, because the flag is set.
void NRSkinContentView::initSkinBtnThumbImage() {
  if (thumbsLoaded_) return;
  thumbsLoaded_ = true;
  auto man = NRSkinBgImageMan::sharedInstance();
  const int count = std::min(man->getBgItemCount(), kSlots);
  for (int slot = NRSkinBgImageMan::kBuiltInCount; slot < count; ++slot) setOwnThumb(slot);
}

void NRSkinContentView::rotateToInterfaceOrientation(int orientation) {
  const double width = screenWidth(orientation);
  Rect f = frame();
  f.size.width = width;
  setFrame(f);
  bgView_->setFrame(Rect(0, 0, width, kHeight));
  scrollView_->setFrame(Rect(0, 0, width, kHeight));
  const double content = contentWidthFor(NRSkinBgImageMan::sharedInstance()->getBgItemCount(), width);
  scrollView_->setContentSize({content, kHeight});
  // A row scrolled further than the turned width needs (to its end in
  // portrait, then turned to landscape where it fits) shows its start again:
  // content that fits cannot be dragged back.
  const pf::gfx::Point at = scrollView_->contentOffset();
  // For example, content 1100 wide can be scrolled to 332 at width 768, but only to 76 at width
  // 1024, so an offset of 332 is pulled back to 76.
  const double furthest = std::max(0.0, content - width);
  if (at.x > furthest) scrollView_->setContentOffset({furthest, at.y});
  // An open photo picker stays open through the turn: it is placed again by
  // its ＋ once the turn's layout has run.
}

void NRSkinContentView::serviceWillEnterForeground() {
  // The manager goes first, since the marks and the delegate's background are both drawn from its
  // state.
  NRSkinBgImageMan::sharedInstance()->serviceWillEnterForeground();
  redrawMarks();
  if (auto d = delegate()) d->switchBgImage();
}

// ---- actions ----

void NRSkinContentView::thumbButtonTouched(pf::ui::Control& control) {
  const long tag = control.tag();
  // The blank slot is tested before the busy check below, so the picker can open even while the
  // delegate reports isShowBging().
  if (tag == blankTag_) {
    openImagePicker(buttonWithTag(tag));
    return;
  }
  auto d = delegate();
  if (d && d->isShowBging()) return;
  // Whether the choice changed does not matter: the root page shows the
  // current choice anyway. A choice the settings file did not keep holds for
  // this run and is said at once.
  int notKept = 0;
  NRSkinBgImageMan::sharedInstance()->switchBgImage(static_cast<int>(tag - kThumbTag), &notKept);
  // The marks move only when the delegate accepts the switch; with no delegate, or a false answer,
  // the old mark stays.
  if (d && d->switchBgImage()) redrawMarks();
  if (notKept != 0) settings_ui::tellSettingNotKept("str_skin_switch_not_kept", notKept);
}

void NRSkinContentView::deleteButtonClicked(pf::ui::Control& control) {
  auto d = delegate();
  if (d && d->isShowBging()) return;
  // A refused deletion leaves the row and the background untouched.
  if (!NRSkinBgImageMan::sharedInstance()->deleteOneItem(static_cast<int>(control.tag() - kDeleteTagBase))) return;
  rebuildSlots();
  if (d) d->switchBgImage();
}

void NRSkinContentView::shareButtonClicked(pf::ui::Control& control) {
  auto image = NRSkinBgImageMan::sharedInstance()->getSelfDefineBgImageByIndex(static_cast<int>(control.tag() - kShareTagBase));
  if (image) openEditor(image);
}

void NRSkinContentView::openImagePicker(const std::shared_ptr<pf::ui::Button>& button) {
  if (!button) return;
  // Any earlier popover is closed first, so this view holds at most one at a time.
  dismissPopover(false);
  auto picker = NRSkinPhotoPicker::create();
  auto self = std::static_pointer_cast<NRSkinContentView>(shared_from_this());
  picker->setDelegate(self);
  popover_ = std::make_shared<pf::ui::PopoverController>(picker);
  popover_->setDelegate(self);
  imagePopoverOwnBtn_ = button;
  // The rectangle is the button's own bounds, given in the button's coordinates. If the popover
  // cannot be presented, both references are dropped so that no unseen popover is kept.
  if (!popover_->presentPopoverFromRect(button->bounds(), button, pf::ui::kPopoverArrowDirectionRight, true)) {
    popover_.reset();
    imagePopoverOwnBtn_.reset();
  }
}

void NRSkinContentView::dismissPopover(bool animated) {
  if (!popover_) return;
  // The member is emptied and the delegate cleared before dismissing, so a notification sent
  // during the dismissal finds nothing left to change. The local pointer keeps the popover alive
  // until the call returns.
  auto popover = std::move(popover_);
  popover->setDelegate({});
  if (popover->isPopoverVisible()) popover->dismissPopoverAnimated(animated);
}

void NRSkinContentView::popoverControllerDidDismissPopover(pf::ui::PopoverController& popover) {
  // The comparison keeps a late notice from an older popover from clearing a newer one.
  if (popover_.get() == &popover) popover_.reset();
}

void NRSkinContentView::imagePickerDidFinishPickingImage(NRSkinPhotoPicker&, const std::shared_ptr<pf::gfx::Image>& image) {
  auto self = std::static_pointer_cast<NRSkinContentView>(shared_from_this());
  auto man = NRSkinBgImageMan::sharedInstance();
  int error = 0;
  // The manager fills in the error when an add fails. A null image skips the add and leaves error
  // at 0, so the picker closes without a message.
  if (image && man->addOneItem(image, &error)) {
    rebuildSlots();
    if (thumbsLoaded_) setOwnThumb(man->getBgItemCount() - 1);
    const double content = scrollView_->contentSize().width;
    // The last 20 points of the content are scrolled into view, which brings the end of the row on
    // screen after the new picture is placed.
    scrollView_->scrollRectToVisible(Rect(content - 20, 0, 20, kHeight), true);
    if (auto d = delegate()) d->switchBgImage(image);
    if (!NRConfig::isCancelShareBackgroundImage()) {
      // The picture is held until the alert is answered, because the share answer needs it after
      // this call has returned.
      keptImage_ = image;
      shareAlert_ = std::make_shared<pf::ui::AlertView>(
          localizedInSkinContentView("str_shareAlert_title_text"), localizedInSkinContentView("str_shareAlert_content_text"), self,
          localizedInSkinContentView("str_shareAlert_cancelBtn_Text"),
          std::vector<std::string>{localizedInSkinContentView("str_shareAlert_shareBtn_Text"), localizedInSkinContentView("str_shareAlert_neverTipBtn_Text")});
      shareAlert_->show();
    }
  }
  dismissPopover(true);
  // Nothing was added: said at once, not a picker that closes on nothing.
  if (error != 0) tellNotKept("str_skin_add_fail", error);
}

// Index 1 is the share button and 2 the never-ask button, following the order of the titles passed
// to the alert. Whatever the answer, the kept picture and the alert are released at the end.
void NRSkinContentView::clickedButtonAtIndex(pf::ui::AlertView& alert, long index) {
  if (shareAlert_.get() != &alert) return;
  if (index == 1 && keptImage_) openEditor(keptImage_);
  // Not asked again this run either way; a choice the settings file did not
  // keep is said (the next start would ask again).
  if (index == 2 && !NRConfig::setCancelShareBackgroundImage(true))
    settings_ui::tellSettingNotKept("str_shareAlert_never_not_kept", NRConfig::lastSaveError());
  keptImage_.reset();
  shareAlert_.reset();
}

void NRSkinContentView::openEditor(const std::shared_ptr<const pf::gfx::Image>& image) {
  NRScreenRequest request;
  request.kind = NRScreenKind::Editor;
  request.text = localizedInSkinContentView("str_shareBgImage_content_text");
  // The request takes a pointer to a non-const image, so constness is cast away here; the picture
  // itself is not changed in this function.
  request.defaultImage = std::const_pointer_cast<pf::gfx::Image>(image);
  auto editor = NRPageFactory::makeScreen(request);
  if (!editor) return;
  // The page under the chooser hosts the editor.
  for (auto v = superview(); v; v = v->superview()) {
    if (auto page = std::dynamic_pointer_cast<NRBaseUIViewController>(v->viewController())) {
      page->setPostViewController(editor);
      return;
    }
  }
}
