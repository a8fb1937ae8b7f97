/*
 * Joins the channel rows and the arrow bar below them into one folding panel, and passes
 * selections and height changes on to its delegate. Folding runs through both children: a swipe,
 * tap or selection sets the arrow, the bar reports the change, the rows resize and report where
 * they now end, and reframe places the bar and sets the panel's height from that. To open or close
 * the panel, change the arrow and not the frames.
 */
#include "discovery_ui/NRChannelPanel.h"

#include <cmath>

#include "discovery_search/NRChannelListController.h"
#include "discovery_ui/NRBroadcastHallHeadViewDelegate.h"
#include "pf/ui/GestureRecognizers.h"

using pf::gfx::Rect;

NRBroadcastHallHeadViewDelegate::~NRBroadcastHallHeadViewDelegate() = default;

NRChannelPanel::NRChannelPanel(const Rect& frame) : pf::ui::View(frame) {}

std::shared_ptr<NRChannelPanel> NRChannelPanel::initWithFrame(const Rect& frame) {
  auto panel = std::make_shared<NRChannelPanel>(frame);
  panel->isFirstShowPanel_ = true;
  panel->internalView_ = NRChannelPanelInternalView::initWithFrame(Rect(0, 0, 480, 231));
  // Set after the rows are built, so what they would report during their own set-up reaches no
  // one.
  panel->internalView_->setDelegate(panel);
  panel->addSubview(panel->internalView_);
  panel->bottomView_ =
      NRChannelPanelBottomView::initWithFrame(Rect(0, frame.size.height - 24, frame.size.width, kBarHeight));
  panel->bottomView_->setDelegate(panel);
  panel->addSubview(panel->bottomView_);
  panel->setBackgroundColor(pf::gfx::Color::rgba(223 / 255.0, 230 / 255.0, 234 / 255.0, 1));
  // The panel owns its recognizers, so a handler holding it strongly would keep it alive for good.
  std::weak_ptr<NRChannelPanel> weak = panel;
  panel->zoomInGesture_ = std::make_shared<pf::ui::SwipeGestureRecognizer>();
  panel->zoomInGesture_->setDirection(pf::ui::kSwipeDirectionDown);
  panel->zoomInGesture_->setNumberOfTouchesRequired(1);
  panel->zoomInGesture_->addTarget(weak, [weak](pf::ui::GestureRecognizer&) {
    if (auto p = weak.lock()) p->zoomInChannelPanel();
  });
  panel->addGestureRecognizer(panel->zoomInGesture_);
  panel->zoomOutGesture_ = std::make_shared<pf::ui::SwipeGestureRecognizer>();
  panel->zoomOutGesture_->setDirection(pf::ui::kSwipeDirectionUp);
  panel->zoomOutGesture_->setNumberOfTouchesRequired(1);
  panel->zoomOutGesture_->addTarget(weak, [weak](pf::ui::GestureRecognizer&) {
    if (auto p = weak.lock()) p->zoomOutChannelPanel();
  });
  panel->addGestureRecognizer(panel->zoomOutGesture_);
  return panel;
}

NRChannelPanel::~NRChannelPanel() {
  if (zoomInGesture_) removeGestureRecognizer(zoomInGesture_);
  if (zoomOutGesture_) removeGestureRecognizer(zoomOutGesture_);
  if (internalView_) internalView_->setDelegate(nullptr);
  if (bottomView_) bottomView_->setDelegate(nullptr);
}

// The tab index is not used: a switch selects the first channel.
void NRChannelPanel::switchTabByIndex(std::int32_t) { selectChannelAtIndex(0); }

void NRChannelPanel::selectChannelAtIndex(std::int32_t index) { internalView_->selectChannelAtIndex(index); }

// The panel's reloads also ask again for the picture blog's channels (behind
// the operation area's "new" mark) when their start-up query failed.
void NRChannelPanel::reloadChannelList() {
  internalView_->reloadChannelList();
  NRChannelListController::shareInstance()->queryChannelListIfFailed();
}

void NRChannelPanel::reloadChannelListIfLacking() {
  internalView_->reloadChannelListIfLacking();
  NRChannelListController::shareInstance()->queryChannelListIfFailed();
}

void NRChannelPanel::zoomOut() { bottomView_->setArrowDirectionToDown(); }

// The delegate learns of the channel first, then the panel folds.
void NRChannelPanel::channelDidSelect(std::int32_t tabType, std::int32_t channelId) {
  if (auto d = delegate()) d->BHallHeadButtonDidClick(tabType, channelId);
  bottomView_->setArrowDirectionToDown();
}

// An arrow pointing up stands for the open panel, one pointing down for the panel folded to a
// single row.
void NRChannelPanel::zoomInChannelPanel() { bottomView_->setArrowDirectionToUp(); }

void NRChannelPanel::zoomOutChannelPanel() { bottomView_->setArrowDirectionToDown(); }

void NRChannelPanel::loadChannelsFromNetworkFinish() { bottomView_->enlargeChannelPanel(); }

void NRChannelPanel::zoomInFrame(std::int32_t arrowY) { reframe(arrowY); }

void NRChannelPanel::zoomOutFrame(std::int32_t arrowY) { reframe(arrowY); }

// The bar starts 10 below the reported edge and hangs 10 over the panel's bottom. With arrowY 198
// and a bar 34 high, the bar sits at y 208 and the panel becomes 232 high.
void NRChannelPanel::reframe(std::int32_t arrowY) {
  Rect bar = bottomView_->frame();
  bar.origin.y = arrowY + 10;
  bottomView_->setFrame(bar);
  Rect f = frame();
  f.size.height = bar.origin.y + bar.size.height - 10;
  setFrame(f);
  if (auto d = delegate()) d->channelPanelHeightDidChange(*this, static_cast<std::int32_t>(std::trunc(f.size.height)));
}

void NRChannelPanel::arrowDirectionDidChange(bool isArrowUp) {
  // The first change after creation only uses up the flag: the arrow's image has already changed,
  // but the rows keep their frames.
  if (isFirstShowPanel_) {
    isFirstShowPanel_ = false;
    return;
  }
  if (isArrowUp) {
    internalView_->zoomInFrameWithAnimation(true);
  } else {
    internalView_->zoomOutFrameWithAnimation(true);
  }
}
