/*
 * Builds a bar of three side-by-side buttons, each with a centred caption holding a word and a
 * count, above a one-pixel line. The factory constructs the view and then builds its children, and
 * the other methods rely on those children existing. Taps are only forwarded to the delegate: the
 * highlight and the counts change when activeButton and setStaticNum are called. Tags tie the
 * parts together, since a caption is found by its tag rather than through a stored pointer.
 */
#include "profiles_accounts/NRGuestStaticView.h"

#include "../common/ProfileUiSupport.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "profiles_accounts/NRStaticProtocol.h"

using pf::gfx::Color;
using pf::gfx::Rect;

std::shared_ptr<NRGuestStaticView> NRGuestStaticView::initWithFrame(const Rect& frame,
                                                                    const std::shared_ptr<NRStaticProtocol>& delegate) {
  // Building is a separate step because build() calls shared_from_this(), which works only once a
  // shared_ptr owns the object, so not from the constructor.
  auto bar = std::make_shared<NRGuestStaticView>(frame, delegate);
  bar->build();
  return bar;
}

NRGuestStaticView::NRGuestStaticView(const Rect& frame, const std::shared_ptr<NRStaticProtocol>& delegate)
    : pf::ui::View(frame), delegate_(delegate) {}

void NRGuestStaticView::build() {
  const Rect f = frame();
  setBackgroundColor(nrprofile::rgb(243, 243, 243, 0.98));
  struct Spec {
    std::shared_ptr<pf::ui::Button>* button;
    Rect frame;
    long tag;
    void (NRStaticProtocol::*action)(pf::ui::Control&);
  };
  // The widths 161, 160 and 159 add up to 480, and each x is the sum of the widths before it, so
  // changing one width means moving the buttons after it.
  const Spec specs[] = {
      {&broadcastButton_, Rect(0, 3, 161, 37), kPostsTag, &NRStaticProtocol::onStaticViewBroadCastClicked},
      {&followButton_, Rect(161, 3, 160, 37), kFollowersTag, &NRStaticProtocol::onStaticViewFollowClicked},
      {&listenButton_, Rect(321, 3, 159, 37), kFollowedTag, &NRStaticProtocol::onStaticViewListenClicked},
  };
  for (const Spec& spec : specs) {
    auto button = std::make_shared<pf::ui::Button>(spec.frame);
    button->setShowsTouchWhenHighlighted(true);
    // The handler holds the delegate weakly, so a button never keeps it alive, and a tap after the
    // delegate is gone does nothing.
    std::weak_ptr<NRStaticProtocol> delegate = delegate_;
    auto action = spec.action;
    button->addTarget(
        std::weak_ptr<const void>(std::static_pointer_cast<const void>(shared_from_this())),
        [delegate, action](pf::ui::Control& sender, const pf::ui::Event*) {
          if (auto d = delegate.lock()) ((*d).*action)(sender);
        },
        pf::ui::kControlEventTouchUpInside);
    auto label = std::make_shared<pf::ui::Label>(Rect(0, 4, spec.frame.size.width, 28));
    label->setTextAlignment(pf::gfx::TextAlignment::Center);
    label->setTextColor(Color::black());
    label->setBackgroundColor(Color::clear());
    label->setFont(pf::gfx::Font::systemFont(16));
    label->setTag(spec.tag);
    button->addSubview(label);
    addSubview(button);
    *spec.button = button;
  }
  auto line = std::make_shared<pf::ui::ImageView>(Rect(0, 40, f.size.width, 1));
  if (auto image = pf::gfx::imageNamed("search_top_bg_line.png")) line->setImage(image->stretchableImage(5, 0));
  addSubview(line);
  // A negative number shows the "-" placeholder until real counts arrive. The captions must
  // already be attached, as they are looked up by tag.
  for (long tag : {kPostsTag, kFollowersTag, kFollowedTag}) setStaticNum(tag, -1);
  activeButton(broadcastButton_.get());
  // The caller's height is ignored in favour of kHeight.
  setFrame(Rect(f.origin.x, f.origin.y, f.size.width, kHeight));
}

std::shared_ptr<pf::ui::Label> NRGuestStaticView::labelWithTag(long tag) const {
  // Dereferences all three buttons unchecked, so build() must have stored them first.
  for (const auto* button : {&broadcastButton_, &followButton_, &listenButton_}) {
    if (auto label = std::dynamic_pointer_cast<pf::ui::Label>((*button)->viewWithTag(tag))) return label;
  }
  return nullptr;
}

void NRGuestStaticView::activeButton(const pf::ui::Button* button) {
  struct Look {
    const std::shared_ptr<pf::ui::Button>* button;
    const char* normal;
    const char* selected;
    long tag;
  };
  const Look looks[] = {{&broadcastButton_, "button_left.png", "button_left_sel.png", kPostsTag},
                        {&followButton_, "button_mid.png", "button_mid_sel.png", kFollowersTag},
                        {&listenButton_, "button_right.png", "button_right_sel.png", kFollowedTag}};
  // Every button is reset first, so at most one stays highlighted. A null or unknown pointer
  // leaves all three plain.
  for (const Look& look : looks) {
    (*look.button)->setBackgroundImage(pf::gfx::imageNamed(look.normal), pf::ui::kControlStateNormal);
    (*look.button)->setBackgroundImage(pf::gfx::imageNamed(look.selected), pf::ui::kControlStateHighlighted);
    if (auto label = labelWithTag(look.tag)) {
      label->setFont(pf::gfx::Font::systemFont(16));
      label->setTextColor(Color::black());
    }
  }
  for (const Look& look : looks) {
    if (!button || look.button->get() != button) continue;
    (*look.button)->setBackgroundImage(pf::gfx::imageNamed(look.selected), pf::ui::kControlStateNormal);
    if (auto label = labelWithTag(look.tag)) {
      label->setFont(pf::gfx::Font::boldSystemFont(16));
      label->setTextColor(nrprofile::rgb(51, 116, 152));
    }
  }
}

void NRGuestStaticView::setStaticNum(long tag, int number) {
  auto label = std::dynamic_pointer_cast<pf::ui::Label>(viewWithTag(tag));
  if (!label) return;
  const char* word = tag == kPostsTag ? "broadcast" : tag == kFollowersTag ? "follower" : tag == kFollowedTag ? "followee" : nullptr;
  // A label whose tag is none of the three is blanked.
  if (!word) {
    label->setText("");
    return;
  }
  // With kPostsTag, 12 gives the localized word plus ":12", 0 gives ":0" and -1 gives ":-".
  label->setText(nrprofile::localized(word) + (number < 0 ? std::string(":-") : std::string(":").append(std::to_string(number))));
}
