/*
 * Draws a bar of four buttons, each with a caption and a count, plus a badge for new followers.
 * build() makes the buttons and gives each caption label a tag; setStaticNum and activeButton
 * later find the labels by these tags. A tap is only passed on to the delegate: the highlighted
 * button changes when activeButton is called, not by the tap itself.
 */
#include "profiles_accounts/NRProfileStaticView.h"

#include "pf/core/Bundle.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "profiles_accounts/NRStaticProtocol.h"

using pf::gfx::Color;
using pf::gfx::Rect;

namespace {


using pf::core::localized;

// Gives the localization key of a caption, or null for a tag that is not one of the four, which
// setStaticNum answers with an empty label.
const char* wordForTag(long tag) {
  switch (tag) {
    case NRProfileStaticView::kPostsTag: return "broadcast";
    case NRProfileStaticView::kFavoritesTag: return "favorite";
    case NRProfileStaticView::kFollowersTag: return "follower";
    case NRProfileStaticView::kFollowedTag: return "followee";
    default: return nullptr;
  }
}

}  // namespace

std::shared_ptr<NRProfileStaticView> NRProfileStaticView::initWithFrame(
    const Rect& frame, const std::shared_ptr<NRStaticProtocol>& delegate) {
  auto view = std::make_shared<NRProfileStaticView>(frame, delegate);
  // Runs after make_shared because the button targets are registered through shared_from_this().
  view->build();
  return view;
}

NRProfileStaticView::NRProfileStaticView(const Rect& frame, const std::shared_ptr<NRStaticProtocol>& delegate)
    : pf::ui::View(frame), delegate_(delegate) {}

NRProfileStaticView::~NRProfileStaticView() {
  for (auto* button : {&broadcastButton_, &favoriteButton_, &followButton_, &listenButton_}) {
    // The pointers are still null if build() never ran.
    if (*button) (*button)->removeFromSuperview();
  }
  if (newFriendLabel_) newFriendLabel_->removeFromSuperview();
  if (newFriendView_) newFriendView_->removeFromSuperview();
}

void NRProfileStaticView::build() {
  const double width = frame().size.width;
  setBackgroundColor(Color::rgb255(243, 243, 243, 0.98));

  // One row per button. The button member points at the field to fill, and action is a member
  // function pointer, so a single loop can wire all four.
  struct Spec {
    std::shared_ptr<pf::ui::Button>* button;
    Rect frame;
    long tag;
    void (NRStaticProtocol::*action)(pf::ui::Control&);
  };
  // Each button starts where the one before ends: 121 + 120 + 120 + 119 covers 480 points.
  const Spec specs[] = {
      {&broadcastButton_, Rect(0, 3, 121, 37), kPostsTag, &NRStaticProtocol::onStaticViewBroadCastClicked},
      {&favoriteButton_, Rect(121, 3, 120, 37), kFavoritesTag, &NRStaticProtocol::onStaticViewFavoriteClicked},
      {&followButton_, Rect(241, 3, 120, 37), kFollowersTag, &NRStaticProtocol::onStaticViewFollowClicked},
      {&listenButton_, Rect(361, 3, 119, 37), kFollowedTag, &NRStaticProtocol::onStaticViewListenClicked},
  };
  for (const Spec& spec : specs) {
    auto button = std::make_shared<pf::ui::Button>(spec.frame);
    button->setShowsTouchWhenHighlighted(true);
    // Held weakly, so a tap after the delegate has gone does nothing.
    std::weak_ptr<NRStaticProtocol> delegate = delegate_;
    auto action = spec.action;
    button->addTarget(
        std::weak_ptr<const void>(std::static_pointer_cast<const void>(shared_from_this())),
        [delegate, action](pf::ui::Control& sender, const pf::ui::Event*) {
          if (auto d = delegate.lock()) ((*d).*action)(sender);
        },
        pf::ui::kControlEventTouchUpInside);
    auto label = std::make_shared<pf::ui::Label>(Rect(0, 4, spec.frame.size.width, 28));
    label->setTextColor(Color::black());
    label->setTextAlignment(pf::gfx::TextAlignment::Center);
    label->setBackgroundColor(Color::clear());
    label->setFont(pf::gfx::Font::systemFont(16));
    // The tag belongs on the label and not on the button, because the lookups cast the tagged view
    // to Label and would get null for a button.
    label->setTag(spec.tag);
    button->addSubview(label);
    addSubview(button);
    *spec.button = button;
  }
  // Shows a dash for each count until real numbers arrive. The loop relies on the tags being
  // consecutive from kPostsTag to kFollowedTag.
  for (long tag = kPostsTag; tag <= kFollowedTag; ++tag) setStaticNum(tag, -1);
  // Must follow the loop that creates the buttons, as activeButton dereferences all four.
  activeButton(broadcastButton_.get());

  // Spans 330 to 368, across the border at 361 between the followers and followed buttons. It is
  // added after them so that it draws on top, and stays hidden until setNewFollower gets a
  // positive count.
  newFriendView_ = std::make_shared<pf::ui::ImageView>(Rect(330, -1, 38, 30));
  newFriendView_->setImage(pf::gfx::imageNamed("newfriendTip.png"));
  newFriendView_->setBackgroundColor(Color::clear());
  newFriendView_->setHidden(true);
  newFriendLabel_ = std::make_shared<pf::ui::Label>(Rect(0, 1, 38, 20));
  newFriendLabel_->setTextColor(Color::white());
  newFriendLabel_->setTextAlignment(pf::gfx::TextAlignment::Center);
  newFriendLabel_->setBackgroundColor(Color::clear());
  newFriendLabel_->setFont(pf::gfx::Font::systemFont(14));
  newFriendView_->addSubview(newFriendLabel_);
  addSubview(newFriendView_);

  auto line = std::make_shared<pf::ui::ImageView>(Rect(0, 40, width, 1));
  if (auto image = pf::gfx::imageNamed("search_top_bg_line.png")) line->setImage(image->stretchableImage(5, 0));
  addSubview(line);

  // Only the width of the frame passed in survives; the origin becomes zero and the height
  // kHeight.
  Rect bar = frame();
  bar.size = {width, kHeight};
  bar.origin = {0, 0};
  setFrame(bar);
}

// Searches inside each button in turn and skips those not yet created. Returns null when no label
// carries the tag.
std::shared_ptr<pf::ui::Label> NRProfileStaticView::labelWithTag(long tag) const {
  for (const auto* button : {&broadcastButton_, &favoriteButton_, &followButton_, &listenButton_}) {
    if (!*button) continue;
    if (auto label = std::dynamic_pointer_cast<pf::ui::Label>((*button)->viewWithTag(tag))) return label;
  }
  return nullptr;
}

// Works in two passes: first all buttons return to the plain look, then the one whose address
// matches is marked. A null or foreign pointer therefore leaves none marked.
void NRProfileStaticView::activeButton(const pf::ui::Button* button) {
  struct Look {
    const std::shared_ptr<pf::ui::Button>* button;
    const char* normal;
    const char* highlighted;
    long tag;
  };
  const Look looks[] = {
      {&broadcastButton_, "leftImage.png", "leftImageH.png", kPostsTag},
      {&favoriteButton_, "midImage.png", "midImageH.png", kFavoritesTag},
      {&followButton_, "midImage.png", "midImageH.png", kFollowersTag},
      {&listenButton_, "rightImage.png", "rightImageH.png", kFollowedTag},
  };
  for (const Look& look : looks) {
    (*look.button)->setBackgroundImage(pf::gfx::imageNamed(look.normal), pf::ui::kControlStateNormal);
    (*look.button)->setBackgroundImage(pf::gfx::imageNamed(look.highlighted), pf::ui::kControlStateHighlighted);
    if (auto label = labelWithTag(look.tag)) {
      label->setFont(pf::gfx::Font::systemFont(16));
      label->setTextColor(Color::black());
    }
  }
  for (const Look& look : looks) {
    // The selected button uses its highlighted picture for the normal state too, so it looks
    // pressed at rest.
    if (look.button->get() != button || !button) continue;
    (*look.button)->setBackgroundImage(pf::gfx::imageNamed(look.highlighted), pf::ui::kControlStateNormal);
    if (auto label = labelWithTag(look.tag)) {
      label->setFont(pf::gfx::Font::boldSystemFont(16));
      label->setTextColor(Color::rgb255(51, 116, 152));
    }
  }
}

// A count of 12 reads as the caption followed by ":12", zero gives ":0", and a negative number
// stands for unknown and gives ":-".
void NRProfileStaticView::setStaticNum(long tag, int number) {
  auto label = std::dynamic_pointer_cast<pf::ui::Label>(viewWithTag(tag));
  if (!label) return;
  const char* word = wordForTag(tag);
  if (!word) {
    label->setText("");
    return;
  }
  label->setText(localized(word) + (number < 0 ? std::string(":-") : std::string(":").append(std::to_string(number))));
}

// Counts below 1 hide the badge. 99 is shown as it is, while 100 and above become "99+" to fit the
// narrow label.
void NRProfileStaticView::setNewFollower(int count) {
  if (count < 1) {
    newFriendView_->setHidden(true);
    return;
  }
  newFriendLabel_->setText(count < 100 ? std::to_string(count) : std::string("99+"));
  newFriendView_->setHidden(false);
}
