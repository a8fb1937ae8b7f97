/*
 * Builds and updates the header strip of a profile page: face, badge, names, follow button and
 * action buttons. initWithFrame creates the view and then runs initTopHead, which makes the
 * subviews that the other methods use without checking. Taps reach the delegate through weak
 * references. setAccount keeps the record in accountInfo_ and lets updateRelationImage set up the
 * follow button. followStart and followFinish bracket a follow request, the latter changing that
 * same record and drawing the button again.
 */
#include "profiles_accounts/NRPageHeadView.h"

#include "../common/ProfileUiSupport.h"
#include "app_shell/NRCombineButton.h"
#include "foundation/AccountRecords.h"
#include "foundation/NRConfig.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"
#include "profiles_accounts/NRPageHeadProtocol.h"

using nrprofile::localized;
using nrprofile::rgb;
using pf::gfx::Color;
using pf::gfx::Rect;

namespace {

// Works byte by byte. The cast to unsigned char is needed because std::tolower is undefined for
// negative values, which a plain char above 127 can hold.
std::string lowerText(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The caps of 10 keep the picture's edges unscaled when it fills the 104 x 36 follow button. A
// picture that isn't found gives null.
std::shared_ptr<const pf::gfx::Image> stretched(const char* name) {
  auto image = pf::gfx::imageNamed(name);
  return image ? image->stretchableImage(10, 10) : nullptr;
}

}  // namespace

// Built in two steps because initTopHead calls shared_from_this, which works only once a
// shared_ptr owns the view, so not from the constructor. Of the frame passed in, the height is
// ignored.
std::shared_ptr<NRPageHeadView> NRPageHeadView::initWithFrame(const Rect& frame,
                                                              const std::shared_ptr<NRPageHeadProtocol>& delegate) {
  auto head = std::make_shared<NRPageHeadView>(Rect(frame.origin.x, frame.origin.y, frame.size.width, 130), delegate);
  head->initTopHead();
  return head;
}

NRPageHeadView::NRPageHeadView(const Rect& frame, const std::shared_ptr<NRPageHeadProtocol>& delegate)
    : pf::ui::View(frame), delegate_(delegate) {}

NRPageHeadView::~NRPageHeadView() = default;

std::shared_ptr<NRCombineButton> NRPageHeadView::functionButton(const std::string& title, const char* imageName,
                                                                pf::gfx::Point position,
                                                                void (NRPageHeadProtocol::*action)(pf::ui::Control&)) {
  auto icon = pf::gfx::imageNamed(imageName);
  // The button takes its size from the icon, with 44 x 44 standing in for a missing one. The extra
  // 30 points of height make room for the title: without an icon the button is 44 x 74.
  const double w = icon ? icon->size().width : 44;
  const double h = icon ? icon->size().height : 44;
  auto button = NRCombineButton::initWithFrame(Rect(position.x, position.y, w, h + 30), Rect(0, 0, w, h),
                                               Rect(1, h - 8, w, 30), Rect(0, 0, w, h));
  button->setShowsTouchWhenHighlighted(false);
  button->titleLabel()->setFont(pf::gfx::Font::systemFont(14));
  button->titleLabel()->setTextAlignment(pf::gfx::TextAlignment::Center);
  button->setTitleColor(rgb(145, 153, 162), pf::ui::kControlStateNormal);
  button->setBackgroundColor(Color::clear());
  button->setImage(icon, pf::ui::kControlStateNormal);
  button->setBackgroundImage(pf::gfx::imageNamed("img_otherinfo_bg_pressed.png"), pf::ui::kControlStateHighlighted);
  button->setTitle(title, pf::ui::kControlStateNormal);
  // The lambda holds its own weak copy, so the button doesn't keep the delegate alive and a tap
  // after the delegate is gone does nothing. The copy is taken when the button is built, so
  // changing delegate_ later would not reach it.
  std::weak_ptr<NRPageHeadProtocol> delegate = delegate_;
  button->addTarget(
      std::weak_ptr<const void>(std::static_pointer_cast<const void>(shared_from_this())),
      [delegate, action](pf::ui::Control& sender, const pf::ui::Event*) {
        if (auto d = delegate.lock()) ((*d).*action)(sender);
      },
      pf::ui::kControlEventTouchUpInside);
  return button;
}

void NRPageHeadView::initTopHead() {
  const Rect f = frame();
  setFrame(Rect(f.origin.x, f.origin.y, f.size.width, kHeight));
  setBackgroundColor(rgb(238, 238, 238, 0.5));
  const auto owner = std::weak_ptr<const void>(std::static_pointer_cast<const void>(shared_from_this()));
  std::weak_ptr<NRPageHeadProtocol> delegate = delegate_;

  faceButton_ = std::make_shared<pf::ui::Button>(Rect(14, 14, 95, 95));
  faceButton_->setShowsTouchWhenHighlighted(true);
  faceButton_->addTarget(
      owner, [delegate](pf::ui::Control&, const pf::ui::Event*) {
        if (auto d = delegate.lock()) d->onHeadButtonClicked();
      },
      pf::ui::kControlEventTouchUpInside);
  faceView_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, 95, 95));
  faceView_->setImage(pf::gfx::imageNamed("defaultface.png"));
  faceView_->layer()->setCornerRadius(4);
  // The corner radius alone doesn't cut the picture, which is drawn in the image view's own area;
  // clipping is what rounds it.
  faceView_->setClipsToBounds(true);
  faceButton_->addSubview(faceView_);
  addSubview(faceButton_);

  nameLabel_ = std::make_shared<pf::ui::Label>(Rect(123, 14, 260, 20));
  nameLabel_->setFont(pf::gfx::Font::boldSystemFont(19));
  nameLabel_->setTextColor(Color::black());
  nameLabel_->setBackgroundColor(Color::clear());
  addSubview(nameLabel_);
  accountLabel_ = std::make_shared<pf::ui::Label>(Rect(123, 36, 260, 30));
  accountLabel_->setFont(pf::gfx::Font::systemFont(16));
  accountLabel_->setTextColor(rgb(195, 195, 195));
  accountLabel_->setBackgroundColor(Color::clear());
  addSubview(accountLabel_);

  // The face ends at 109 in both directions, so the badge covers its lower right corner and sticks
  // out by 8 points. It has to be added after the face button to be drawn over it.
  vipIconView_ = std::make_shared<pf::ui::ImageView>(Rect(85, 85, 32, 32));
  vipIconView_->setImage(pf::gfx::imageNamed("icon_authen.png"));
  vipIconView_->setHidden(true);
  addSubview(vipIconView_);

  // The three action buttons stand 55 points apart at fixed positions, whatever the view's width.
  // This one starts hidden and appears through hidePrivateMsgButton(false), while the talk button
  // starts visible.
  privateMsgButton_ = functionButton(localized("str_private_message"), "guest_privatemsg.png", {304, 60},
                                     &NRPageHeadProtocol::onPageHeadPrivateMsgClicked);
  privateMsgButton_->setHidden(true);
  talkButton_ = functionButton(localized("msg_detail_dialog"), "guest_talk.png", {359, 60},
                               &NRPageHeadProtocol::onPageHeadTalkClicked);
  moreButton_ = functionButton(localized("msg_detail_more"), "img_detail_more.png", {414, 60},
                               &NRPageHeadProtocol::onPageHeadMoreClicked);
  addSubview(privateMsgButton_);
  addSubview(talkButton_);
  addSubview(moreButton_);

  closeButton_ = std::make_shared<pf::ui::Button>(Rect(425, 0, 53, 53));
  closeButton_->setBackgroundImage(pf::gfx::imageNamed("img_detail_close.png"), pf::ui::kControlStateNormal);
  closeButton_->setBackgroundImage(pf::gfx::imageNamed("img_detail_close_highlight.png"),
                                   pf::ui::kControlStateHighlighted);
  closeButton_->addTarget(
      owner, [delegate](pf::ui::Control& sender, const pf::ui::Event*) {
        if (auto d = delegate.lock()) d->onPageHeadCloseClicked(sender);
      },
      pf::ui::kControlEventTouchUpInside);
  addSubview(closeButton_);

  // Stays hidden until updateRelationImage gets an account that isn't the user's own.
  followButton_ = std::make_shared<pf::ui::Button>(Rect(123, 72, 104, 36));
  followButton_->setHidden(true);
  followButton_->setShowsTouchWhenHighlighted(true);
  followButton_->titleLabel()->setFont(pf::gfx::Font::systemFont(14));
  followButton_->addTarget(
      owner, [delegate](pf::ui::Control& sender, const pf::ui::Event*) {
        if (auto d = delegate.lock()) d->onFollowClicked(sender);
      },
      pf::ui::kControlEventTouchUpInside);
  relationImage_ = std::make_shared<pf::ui::ImageView>(Rect(4, 10, 17, 16));
  followButton_->addSubview(relationImage_);
  addSubview(followButton_);

  // The follow button's center is (175, 90), which puts the indicator's origin at (165, 80). It
  // isn't added to the view here; followStart does that.
  const pf::gfx::Point c = followButton_->center();
  actIndicator_ = std::make_shared<pf::ui::ActivityIndicatorView>(Rect(c.x - 10, c.y - 10, 44, 44),
                                                                   pf::ui::ActivityIndicatorViewStyle::Gray);
}

void NRPageHeadView::setAccountId(const std::optional<std::string>& accountId,
                                  const std::optional<std::string>& nickName) {
  // The id is shown in lower case, so "Alice" becomes "@alice"; a missing id leaves just "@".
  accountLabel_->setText(std::string("@").append(lowerText(accountId.value_or(""))));
  nameLabel_->setText(nickName.value_or(""));
}

void NRPageHeadView::setAccount(const std::shared_ptr<NRDataAccount>& account) {
  if (!account) {
    nameLabel_->setText("");
    accountLabel_->setText("");
    vipIconView_->setHidden(true);
    faceView_->setImage(pf::gfx::imageNamed("defaultface.png"));
    return;
  }
  // Kept because followFinish needs the record after the request. It is shared, not copied, so a
  // change made there is seen by its other holders. The face isn't set here for a real account; it
  // comes through setFaceView.
  accountInfo_ = account;
  setAccountId(account->accountId(), account->nickName());
  vipIconView_->setHidden(account->isVIP() == 0);
  updateRelationImage(account);
}

void NRPageHeadView::setFaceView(const std::shared_ptr<const pf::gfx::Image>& image) {
  if (image) faceView_->setImage(image);
}

void NRPageHeadView::hidePrivateMsgButton(bool hide) { privateMsgButton_->setHidden(hide); }

void NRPageHeadView::hideTalkMsgButton(bool hide) { talkButton_->setHidden(hide); }

void NRPageHeadView::updateRelationImage(const std::shared_ptr<NRDataAccount>& account) {
  if (!account) return;
  const auto current = NRConfig::unOfCurrentUser();
  // Ids are compared without regard to case. For the user's own account the follow button is left
  // as it was, which after initTopHead means hidden. With no current user or no account id the
  // check doesn't apply and the button is shown.
  if (current && account->accountId() && lowerText(*current) == lowerText(*account->accountId())) return;
  followButton_->setHidden(false);
  if (!account->isFollowing()) {
    relationImage_->setFrame(Rect(14, 10, 17, 16));
    relationImage_->setImage(pf::gfx::imageNamed("relation_none.png"));
    followButton_->setTitleColor(Color::white(), pf::ui::kControlStateNormal);
    // The leading blanks push the title clear of the relation icon, a subview lying at the
    // button's left.
    followButton_->setTitle("    " + localized("setting_official_shouting"), pf::ui::kControlStateNormal);
    followButton_->setBackgroundImage(stretched("follow_default.png"), pf::ui::kControlStateNormal);
    followButton_->setBackgroundImage(stretched("follow_highlight.png"), pf::ui::kControlStateHighlighted);
    return;
  }
  relationImage_->setFrame(Rect(8, 10, 17, 16));
  // Reached only when the user follows the account, so being followed back means the relation is
  // mutual.
  relationImage_->setImage(pf::gfx::imageNamed(account->isFollower() ? "relation_both.png" : "relation_follow.png"));
  followButton_->setTitleColor(Color::black(), pf::ui::kControlStateNormal);
  followButton_->setTitle("    " + localized("setting_official_quxiaoshouting"), pf::ui::kControlStateNormal);
  followButton_->setBackgroundImage(stretched("follow_cancel_default.png"), pf::ui::kControlStateNormal);
  followButton_->setBackgroundImage(stretched("follow_cancel_highlight.png"), pf::ui::kControlStateHighlighted);
}

void NRPageHeadView::followStart() {
  // Removing and adding again puts the indicator after the follow button among the subviews, also
  // when an earlier request left it in place.
  actIndicator_->removeFromSuperview();
  addSubview(actIndicator_);
  // sizeToFit replaces the 44 x 44 size with the indicator's own; the origin is saved before and
  // put back after.
  const Rect f = actIndicator_->frame();
  actIndicator_->sizeToFit();
  const Rect sized = actIndicator_->frame();
  actIndicator_->setFrame(Rect(f.origin.x, f.origin.y, sized.size.width, sized.size.height));
  actIndicator_->startAnimating();
  // Blocks a second tap while the request runs. followFinish must follow on failure too, or the
  // button stays disabled.
  followButton_->setEnabled(false);
}

void NRPageHeadView::followFinish(bool success, int type) {
  actIndicator_->stopAnimating();
  if (accountInfo_ && success) {
    const int state = accountInfo_->isFollowing() ? 1 : 0;
    // Flips the record only if it still holds the state given by type. With type 0 and an account
    // not followed, it becomes followed; if the record already says followed, 0 differs from 1 and
    // it isn't flipped back.
    if (type == state) accountInfo_->setIsFollowing(accountInfo_->isFollowing() ? 0 : 1);
  }
  followButton_->setEnabled(true);
  // Runs after the flip so that title, icon and colors show the new state. After a failure it
  // draws the unchanged one, and without a record it does nothing.
  updateRelationImage(accountInfo_);
}
