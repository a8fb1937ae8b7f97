/*
 * Draws the bar for one current keyword or topic and tracks whether it is subscribed and whether a
 * request is running. A touch starts the spinner and asks the delegate to subscribe or
 * unsubscribe, depending on the state shown; the owner must then call OnSubscribeSuccess or
 * OnSubscribeFail to end the wait. Notifications can also set the state directly when the named
 * item is the one shown. The bar type is fixed at construction and decides the layout and which
 * delegate calls are made.
 */
#include "discovery_ui/NRSubscribeToolBar.h"

#include "discovery_ui/NRSearchViewController.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Button.h"
#include "pf/ui/Label.h"

using pf::gfx::Color;
using pf::gfx::Rect;

namespace {
using pf::core::localized;

std::shared_ptr<pf::ui::Button> greyButton(const Rect& frame) {
  auto b = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  b->setFrame(frame);
  for (auto [name, state] : {std::pair{"t_pelto_md_top_search_btn_cancel_default.png", pf::ui::kControlStateNormal},
                             std::pair{"t_pelto_md_top_search_btn_cancel_pressed.png", pf::ui::kControlStateHighlighted}}) {
    // An image that cannot be loaded is skipped, which leaves the button without that background
    // but still usable.
    if (auto img = pf::gfx::imageNamed(name)) b->setBackgroundImage(img->stretchableImage(12, 0), state);
  }
  b->setTitleColor(Color::rgb255(75, 75, 75), pf::ui::kControlStateNormal);
  b->titleLabel()->setFont(pf::gfx::Font::systemFont(16));
  return b;
}

std::shared_ptr<pf::ui::Label> barLabel(const Rect& frame, pf::gfx::TextAlignment alignment) {
  auto l = std::make_shared<pf::ui::Label>(frame);
  l->setTextAlignment(alignment);
  l->setTextColor(Color::rgb255(131, 139, 148));
  l->setFont(pf::gfx::Font::systemFont(16));
  l->setBackgroundColor(Color::clear());
  return l;
}
}  // namespace

NRSubscribeToolBarDelegate::~NRSubscribeToolBarDelegate() = default;

std::shared_ptr<NRSubscribeToolBar> NRSubscribeToolBar::initWithFrame(const Rect& frame, int type) {
  auto bar = std::make_shared<NRSubscribeToolBar>(frame, type);
  bar->initUIWithType();
  return bar;
}

NRSubscribeToolBar::NRSubscribeToolBar(const Rect& frame, int type) : pf::ui::View(frame), subscribeBarType_(type) {}

NRSubscribeToolBar::~NRSubscribeToolBar() { pf::core::NotificationCenter::defaultCenter().removeObserver(this); }

void NRSubscribeToolBar::initUIWithType() {
  setClipsToBounds(true);
  const double w = bounds().size.width, h = bounds().size.height;
  const bool keyword = subscribeBarType_ == kKeywordBar;
  const double labelWidth = keyword ? 80 : 60;
  textLabel_ = barLabel(Rect(0, (h - 40) / 2, labelWidth, 40), pf::gfx::TextAlignment::Center);
  textLabel_->setText(localized(keyword ? "Search_SubscribeToolBar_Word" : "Search_SubscribeToolBar_Topic"));
  addSubview(textLabel_);
  auto self = std::static_pointer_cast<NRSubscribeToolBar>(shared_from_this());
  subscribeButton_ = greyButton(Rect(w - 102, (h - 36) / 2, 94, 36));
  subscribeButton_->addTarget(self, &NRSubscribeToolBar::OnSubscribeTouch, pf::ui::kControlEventTouchUpInside);
  addSubview(subscribeButton_);
  // For a keyword the text fills the gap between label and button: at w = 320 it runs from 80 to
  // 218, which is 138 wide. For a topic it ends at the fixed x of 294, where the opinion button
  // begins.
  const double contentWidth = keyword ? (w - 102) - labelWidth : 294 - 60;
  contentLabel_ = barLabel(Rect(labelWidth, (h - 40) / 2, contentWidth, 40), pf::gfx::TextAlignment::Left);
  contentLabel_->setText("");
  addSubview(contentLabel_);
  waitingView_ = std::make_shared<pf::ui::ActivityIndicatorView>(pf::ui::ActivityIndicatorViewStyle::White);
  // Needs subscribeButton_ to exist, since it sets the button's title along with the flag.
  setSubscribed(true);
  if (keyword) {
    std::weak_ptr<NRSubscribeToolBar> weak = self;
    pf::core::NotificationCenter::defaultCenter().addObserver(
        this, NRSearchViewController::kKeywordSubscribeResultNotification, [weak](const pf::core::Notification& n) {
          auto bar = weak.lock();
          const auto* word = n.userInfo[NRSearchViewController::kKeywordKey].string();
          // The notice goes by text, so one about another word is ignored. The weak reference is
          // tested as well, because the bar may be gone when it arrives.
          if (!bar || !word || !bar->currentWord_ || bar->currentWord_->keyword() != *word) return;
          bar->setSubscribed(n.userInfo[NRSearchViewController::kKeptKey].toBool());
        });
  } else {
    opinionButton_ = greyButton(Rect(294, (h - 36) / 2, 78, 36));
    opinionButton_->setTitle(localized("Search_SubscribeToolBar_Opinion_Btn"), pf::ui::kControlStateNormal);
    opinionButton_->addTarget(self, &NRSubscribeToolBar::OnOpinionTouch, pf::ui::kControlEventTouchUpInside);
    addSubview(opinionButton_);
  }
}

void NRSubscribeToolBar::setSubscribed(bool subscribed) {
  isContentSubscribe_ = subscribed;
  subscribeButton_->setTitle(localized(subscribed ? "Search_SubscribeToolBar_Cancel_Subscribe_Btn"
                                                  : "Search_SubscribeToolBar_Subscribe_Btn"),
                             pf::ui::kControlStateNormal);
}

void NRSubscribeToolBar::setWord(const std::shared_ptr<NRDataKeptRecordInf>& word) {
  const auto text = word ? word->keyword() : std::nullopt;
  // New text starts as subscribed, while the same text keeps its state. If a is shown as
  // unsubscribed, a reloaded record for a leaves the button alone, but b sets it to subscribed.
  // Without this test each reload would undo a drop in the bar.
  if (!currentWord_ || currentWord_->keyword() != text) setSubscribed(true);
  currentWord_ = word;
  contentLabel_->setText(text.value_or(""));
}

void NRSubscribeToolBar::setTopic(const std::shared_ptr<NRDataTopic>& topic) {
  const auto text = topic ? topic->text() : std::nullopt;
  if (!currentTopic_ || currentTopic_->text() != text) setSubscribed(true);
  currentTopic_ = topic;
  contentLabel_->setText(text.value_or(""));
}

// Empties the label only; the current word or topic stays and can be shown again by setWord or
// setTopic.
void NRSubscribeToolBar::clearLabelContent() { contentLabel_->setText(""); }

void NRSubscribeToolBar::stopWaiting() {
  waitingView_->stopAnimating();
  waitingView_->removeFromSuperview();
}

void NRSubscribeToolBar::OnSubscribeTouch(pf::ui::Control&) {
  // The flag blocks a second touch until the answer comes. The main view also reads it to tell an
  // open request from a change made elsewhere.
  if (isProcessSubscribeRequest_) return;
  isProcessSubscribeRequest_ = true;
  const Rect b = subscribeButton_->bounds();
  // The spinner becomes a child of the button, so its center is in the button's own coordinates:
  // 47, 18 for a button of 94 by 36.
  waitingView_->setCenter(pf::gfx::Point{b.size.width / 2, b.size.height / 2});
  waitingView_->startAnimating();
  subscribeButton_->addSubview(waitingView_);
  auto d = delegate_.lock();
  if (!d) return;
  if (subscribeBarType_ == kKeywordBar) {
    if (isContentSubscribe_)
      d->unSubscribeThisCurrentKeyword();
    else
      d->subscribeThisCurrentKeyword();
  } else {
    if (isContentSubscribe_)
      d->unSubscribeThisCurrentTopic();
    else
      d->subscribeThisCurrentTopic();
  }
}

void NRSubscribeToolBar::OnOpinionTouch(pf::ui::Control&) {
  if (auto d = delegate_.lock()) d->publicOpinionOnTopic();
}

// Flips the state rather than setting it, so it must run once for each request; a second call
// would show the opposite of what was asked.
void NRSubscribeToolBar::OnSubscribeSuccess() {
  setSubscribed(!isContentSubscribe_);
  stopWaiting();
  isProcessSubscribeRequest_ = false;
}

void NRSubscribeToolBar::OnSubscribeFail() {
  stopWaiting();
  isProcessSubscribeRequest_ = false;
}

// Matches by name and leaves the id unused. The state is set outright, not flipped, so a repeated
// notice gives the same button.
void NRSubscribeToolBar::updateTopicSubscribeButton(const std::string& name, std::int64_t, bool subscribed) {
  if (subscribeBarType_ != kTopicBar || !currentTopic_ || currentTopic_->text() != name) return;
  setSubscribed(subscribed);
  stopWaiting();
}
