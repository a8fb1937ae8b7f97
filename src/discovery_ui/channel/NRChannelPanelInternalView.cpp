/*
 * Shows the channels in three rows of five, the client's own first and the server's after them,
 * and loads the latter. One flat list holds them all, and a channel's position in it is 5 * row +
 * index, which ties the rows, the selection and the list together. A load passes from the local
 * data to the first page, the next page and the total list, after which the rows are filled again.
 * The zoom methods move the rows and report the view's new bottom edge, so that the panel can
 * follow.
 */
#include "discovery_ui/NRChannelPanelInternalView.h"

#include <cmath>

#include "discovery_ui/NRChannelInfo.h"
#include "discovery_ui/NRFakeChannel.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic_facade/NRLogicService.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ImageView.h"

using pf::gfx::Rect;

namespace {

// tabType is the number the delegate receives on selection, not the place in the list: the second
// entry has tabType 5.
struct DefaultChannel {
  const char* title;
  std::int32_t tabType;
  const char* icon;
};

// The channels the client defines, in list order.
constexpr DefaultChannel kDefaultChannelTable[] = {
    {"热门话题", 0, "t_pelto_guangchang_icon_remenhuati_pressed.png"},
    {"身边的人", 5, "t_pelto_guangchang_icon_aroundpeople_pressed.png"},
    {"身边Pelto", 6, "t_pelto_guangchang_icon_aroundpelto_pressed.png"},
    {"热门广播", 1, "t_pelto_guangchang_icon_remenguangbo_pressed.png"},
    {"热门用户", 2, "t_pelto_guangchang_icon_remenyonghu_pressed.png"},
    {"推荐名人", 3, "t_pelto_guangchang_icon_mingren_pressed.png"},
    {"猜你认识", 4, "t_pelto_guangchang_icon_guess_pressed.png"},
};
constexpr const char* kSelectIcon = "t_pelto_guangchang_pindao_pressed.png";

using nrfacade::facade;

const pf::gfx::Color kPanelColour = pf::gfx::Color::rgba(223 / 255.0, 230 / 255.0, 234 / 255.0, 1);

}  // namespace

NRChannelPanelInternalViewDelegate::~NRChannelPanelInternalViewDelegate() = default;

NRChannelPanelInternalView::NRChannelPanelInternalView(const Rect& frame) : pf::ui::View(frame) {}

std::shared_ptr<NRChannelPanelInternalView> NRChannelPanelInternalView::initWithFrame(const Rect& frame) {
  auto view = std::make_shared<NRChannelPanelInternalView>(frame);
  view->isNeedsRefreshChannelList_ = true;
  // Needed for folding: zoomOutFrameWithAnimation leaves rows above and below the visible part,
  // and they would show without clipping.
  view->setClipsToBounds(true);
  view->setBackgroundColor(kPanelColour);
  view->headerImageView_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, frame.size.width, 10));
  view->headerImageView_->setImage(pf::gfx::imageNamed(kHeaderImage));
  view->addSubview(view->headerImageView_);
  for (int i = 0; i < 3; ++i) {
    // Rows lie at y 10, 108 and 206, each 90 high with a gap of 8. They are not added to the view
    // yet; showChannelList does that once a row has channels.
    auto row = std::make_shared<NRHallChannelRowView>(Rect(0, 10 + 98.0 * i, 480, 90), i);
    row->setClipsToBounds(true);
    row->setDelegate(view);
    view->channelRows_[static_cast<std::size_t>(i)] = row;
  }
  view->arrAllChannelData_.reserve(10);
  // The defaults go in first, so the rows have something to show before the server answers.
  view->buildDefaultChannels();
  view->showChannelList();
  // Uses shared_from_this, so it can run only once the view is held by a shared pointer, not in
  // the constructor.
  view->reloadChannelList();
  // -1 means nothing is selected, so the first selection has no old mark to remove.
  view->selectRowIndex_ = -1;
  view->selectChannelIndex_ = -1;
  return view;
}

NRChannelPanelInternalView::~NRChannelPanelInternalView() {
  // This view's entry has expired by now; the call drops it.
  facade()->ChannelListManagerRemoveDelegate(nullptr, kContentType);
}

void NRChannelPanelInternalView::buildDefaultChannels() {
  for (const auto& c : kDefaultChannelTable)
    arrAllChannelData_.push_back(NRChannelInfo::channelInfoForDefaultChannel(c.tabType, c.title, c.icon, kSelectIcon));
}

// Deals the flat list out to the rows, five to each. 7 channels fill the rows with 5 and 2, 13
// with 5, 5 and 3.
void NRChannelPanelInternalView::showChannelList() {
  const std::size_t n = arrAllChannelData_.size();
  // The end is cut to the list's size, and a start at or past the end gives an empty row: with 5
  // channels, slice(5, 5) is empty.
  auto slice = [this](std::size_t from, std::size_t to) {
    to = std::min(to, arrAllChannelData_.size());
    return from < to ? std::vector<std::shared_ptr<NRChannelInfo>>(arrAllChannelData_.begin() + from,
                                                                   arrAllChannelData_.begin() + to)
                     : std::vector<std::shared_ptr<NRChannelInfo>>{};
  };
  channelRows_[0]->setArrChannelData(slice(0, 5));
  if (n < 11) {
    channelRows_[1]->setArrChannelData(slice(5, n));
  } else {
    channelRows_[1]->setArrChannelData(slice(5, 10));
    channelRows_[2]->setArrChannelData(slice(10, 15));
  }
  for (auto& row : channelRows_) {
    // Rows already in the view are not added again, as this runs after each finished load.
    if (row->superview().get() != this && !row->arrChannelData().empty()) addSubview(row);
  }
  // Rows added just now would otherwise lie over the header image.
  bringSubviewToFront(headerImageView_);
  setSelectedChannel();
  if (n >= 11) {
    if (auto d = delegate()) d->loadChannelsFromNetworkFinish();
  }
}

// Draws the mark again after the rows received new data; does nothing while no channel is
// selected.
void NRChannelPanelInternalView::setSelectedChannel() {
  if (selectRowIndex_ < 0 || selectRowIndex_ > 2 || selectChannelIndex_ < 0) return;
  channelRows_[static_cast<std::size_t>(selectRowIndex_)]->updateSelectIndicator(true, -1, selectChannelIndex_, false);
}

// Loads the server's channels as long as no load has succeeded; after that a reload only changes
// the icons shown.
void NRChannelPanelInternalView::reloadChannelList() {
  if (!isNeedsRefreshChannelList_) {
    randomShowChannelIcon();
    return;
  }
  auto self = std::static_pointer_cast<NRChannelPanelInternalView>(shared_from_this());
  auto service = facade();
  // Removed before it is added, so a repeated attempt does not register the view twice.
  service->ChannelListManagerRemoveDelegate(self, kContentType);
  service->ChannelListManagerAddDelegate(self, kContentType);
  service->ChannelListManagerCleanup(kContentType);
  // Set before the load starts, so that an answer arriving at once can still clear it.
  isLoadingChannelList_ = true;
  service->ChannelListManagerLoadChannelData(kContentType);
}

// Unlike reloadChannelList, this starts no second load while one runs and leaves the icons alone
// once the list is there.
void NRChannelPanelInternalView::reloadChannelListIfLacking() {
  if (!isNeedsRefreshChannelList_ || isLoadingChannelList_) return;
  reloadChannelList();
}

void NRChannelPanelInternalView::randomShowChannelIcon() {
  channelRows_[1]->randomChannelIcon();
  if (arrAllChannelData_.size() >= 11) channelRows_[2]->randomChannelIcon();
}

void NRChannelPanelInternalView::ChannelListManagerLocalDataDidLoaded(std::int32_t) {
  // The local data is cleared without being shown; its arrival only sets off the request for the
  // server's first page.
  facade()->ChannelListManagerCleanup(kContentType);
  facade()->ChannelListManagerLoadFirstPage(kContentType);
}

void NRChannelPanelInternalView::ChannelListManagerFailedToLoadList() {
  // Keeps the next reload a real load. The channels already shown stay.
  isNeedsRefreshChannelList_ = true;
  isLoadingChannelList_ = false;
}

void NRChannelPanelInternalView::ChannelListManagerDidLoadFirstPage(std::int32_t) {
  facade()->ChannelListManagerLoadNextPage(kContentType);
}

void NRChannelPanelInternalView::ChannelListManagerDidGetTotalList(std::int32_t) {
  // Cuts the list back to the client's channels, so a second load replaces the server's channels
  // instead of adding them again.
  if (arrAllChannelData_.size() > kDefaultChannels) arrAllChannelData_.resize(kDefaultChannels);
  const auto list = facade()->ChannelListManagerGetChannelList(kContentType);
  // A null entry is skipped but still counts towards the limit.
  for (std::size_t i = 0; i < list.size() && i < kMaxServerChannels; ++i) {
    if (list[i]) arrAllChannelData_.push_back(NRChannelInfo::channelInfoForCustomChannel(list[i]));
  }
  isNeedsRefreshChannelList_ = false;
  isLoadingChannelList_ = false;
  showChannelList();
}

void NRChannelPanelInternalView::selectChannelAtIndex(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= arrAllChannelData_.size()) return;
  // Index 7 is row 1, place 2. An index beyond the third row is ignored.
  const std::int32_t row = index / 5;
  if (row > 2) return;
  channelRows_[static_cast<std::size_t>(row)]->selectChannelAtIndex(index % 5);
}

// Moves the mark to the tapped channel, remembers it and tells the delegate. Index 2 in row 1 is
// position 7 of the flat list; a position past its end is ignored and leaves the selection as it
// was.
void NRChannelPanelInternalView::channelDidSelectWithIndex(std::int32_t index, std::int32_t row) {
  if (row < 0 || row > 2 || index < 0) return;
  const std::size_t position = static_cast<std::size_t>(index + 5 * row);
  if (position >= arrAllChannelData_.size()) return;
  auto& target = channelRows_[static_cast<std::size_t>(row)];
  // The selected entry tapped again keeps its mark and is still told: its
  // list, shown again, loads when its last load failed.
  const bool again = row == selectRowIndex_ && index == selectChannelIndex_;
  if (again) {
    // The mark stays where it is.
  } else if (selectRowIndex_ == -1 || selectChannelIndex_ == -1) {
    target->updateSelectIndicator(true, -1, index, false);
  } else if (selectRowIndex_ == row) {
    target->updateSelectIndicator(true, selectChannelIndex_, index, true);
  } else {
    // Each row draws its own mark, so the old row has to clear its mark before the new one sets
    // its own.
    channelRows_[static_cast<std::size_t>(selectRowIndex_)]->updateSelectIndicator(false, selectChannelIndex_, -1, false);
    target->updateSelectIndicator(true, -1, index, false);
  }
  selectRowIndex_ = row;
  selectChannelIndex_ = index;
  const auto& info = arrAllChannelData_[position];
  auto d = delegate();
  if (!d || !info) return;
  if (info->type() == NRChannelInfo::kTypeDefault && info->defaultChannel()) {
    d->channelDidSelect(info->defaultChannel()->type(), -1);
  } else if (info->type() == NRChannelInfo::kTypeCustom && info->customChannel()) {
    // Server channels share the tab type 7, which no default channel uses, and are told apart by
    // their id; default channels pass -1 as the id.
    d->channelDidSelect(7, info->customChannel()->channelId());
  }
}

void NRChannelPanelInternalView::zoomInFrameWithAnimation(bool animated) {
  const bool threeRows = arrAllChannelData_.size() > 10;
  // Two rows end at 10 + 90 + 8 + 90 = 198; a third adds 8 + 90, which makes 296.
  const double height = threeRows ? 296 : 198;
  const Rect r0 = channelRows_[0]->frame(), r1 = channelRows_[1]->frame(), r2 = channelRows_[2]->frame();
  const double x = std::trunc(r0.origin.x);
  if (animated) {
    pf::ui::View::beginAnimations("ZoomInChannelPanel");
    pf::ui::View::setAnimationDuration(kZoomDuration);
  }
  channelRows_[0]->setFrame(Rect(x, 10, r0.size.width, r0.size.height));
  const double y1 = 10 + r0.size.height + 8;
  channelRows_[1]->setFrame(Rect(x, y1, r1.size.width, r1.size.height));
  if (threeRows) channelRows_[2]->setFrame(Rect(x, y1 + r1.size.height + 8, r2.size.width, r2.size.height));
  Rect f = frame();
  f.size.height = height;
  setFrame(f);
  if (animated) pf::ui::View::commitAnimations();
  // Sent at once with the final edge, without waiting for the animation.
  if (auto d = delegate()) d->zoomInFrame(static_cast<std::int32_t>(std::trunc(f.origin.y + height)));
}

// Folds the view to 100, the top margin of 10 plus one row of 90. When row 1 or 2 is selected it
// slides to y 10, and the rows above it go out of sight: for row 2, row 1 moves to -88 and row 0
// to -186. With row 0 or nothing selected the rows are not moved.
void NRChannelPanelInternalView::zoomOutFrameWithAnimation(bool animated) {
  const double height = 100;
  const Rect r0 = channelRows_[0]->frame(), r1 = channelRows_[1]->frame(), r2 = channelRows_[2]->frame();
  const double x = std::trunc(r0.origin.x);
  if (animated) {
    pf::ui::View::beginAnimations("ZoomOutChannelPanel");
    pf::ui::View::setAnimationDuration(kZoomDuration);
  }
  if (selectRowIndex_ == 1) {
    channelRows_[1]->setFrame(Rect(x, 10, r1.size.width, r1.size.height));
    channelRows_[0]->setFrame(Rect(x, 10 - r0.size.height - 8, r0.size.width, r0.size.height));
    // The third row is moved only when it has channels and is in the view.
    if (channelRows_[2]->superview().get() == this && arrAllChannelData_.size() >= 11)
      channelRows_[2]->setFrame(Rect(x, 10 + r1.size.height + 8, r2.size.width, r2.size.height));
  } else if (selectRowIndex_ == 2) {
    channelRows_[2]->setFrame(Rect(x, 10, r2.size.width, r2.size.height));
    const double y1 = 10 - r1.size.height - 8;
    channelRows_[1]->setFrame(Rect(x, y1, r1.size.width, r1.size.height));
    channelRows_[0]->setFrame(Rect(x, y1 - r0.size.height - 8, r0.size.width, r0.size.height));
  }
  Rect f = frame();
  f.size.height = height;
  setFrame(f);
  if (animated) pf::ui::View::commitAnimations();
  if (auto d = delegate()) d->zoomOutFrame(static_cast<std::int32_t>(std::trunc(f.origin.y + height)));
}
