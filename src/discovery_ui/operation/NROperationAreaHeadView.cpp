#include "discovery_ui/NROperationAreaHeadView.h"

#include <cstdio>

#include "app_shell/NRUnReadView.h"
#include "app_shell_ui/NRShellHooks.h"
#include "discovery_search/NRChannelListController.h"
#include "discovery_ui/NROperationAreaRootView.h"
#include "logic/NRUnreadController.h"
#include "logic_facade/NRLogicService.h"
#include "microgroups/NRWQNewMsgController.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/UiTypes.h"

using pf::gfx::Point;
using pf::gfx::Rect;

namespace {
constexpr const char* kClearMentionedNotification = "NotificationForPeltoGroupClearMentionedMsg";
constexpr const char* kLbsBannerChangedNotification = "NotificationForPushBannerLbsMsgChanged";
constexpr const char* kLbsBannerClearedNotification = "NotificationForPushBannerLbsMsgCleared";

struct EntryLook {
  const char* icon;
  const char* titleKey;
  void (NROperationAreaRootView::*action)(pf::ui::Control&);
};
const EntryLook kEntries[4] = {
    {"icon_microgroup_normal.png", "operation_micro_group", &NROperationAreaRootView::onMyMicroGroupClicked},
    {"icon_pictureblog_normal.png", "operation_picture_blog", &NROperationAreaRootView::onPictureBlogClicked},
    {"icon_myarround_normal.png", "operation_my_arround", &NROperationAreaRootView::onMyArroundClicked},
    {"icon_skin_normal.png", "operation_skin_mgr", &NROperationAreaRootView::onSkinClicked},
};
}  // namespace

std::shared_ptr<NROperationAreaHeadView> NROperationAreaHeadView::initWithFrame(
    const Rect& frame, const std::shared_ptr<NROperationAreaRootView>& delegate) {
  auto head = std::make_shared<NROperationAreaHeadView>(frame);
  head->build(delegate);
  return head;
}

NROperationAreaHeadView::~NROperationAreaHeadView() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

Point NROperationAreaHeadView::placeOf(int entry, int orientation) {
  if (pf::ui::isPortrait(orientation)) return {63, 12 + 118.0 * entry};
  return {27 + 109.0 * entry, 14};
}

void NROperationAreaHeadView::build(const std::shared_ptr<NROperationAreaRootView>& delegate) {
  const int orientation = pf::ui::Application::sharedApplication().statusBarOrientation();
  for (int i = 0; i < 4; ++i) {
    const Point at = placeOf(i, orientation);
    auto cell = NROperationBannerCell::initWithFrame(
        Rect(at.x, at.y, NROperationBannerCell::kWidth, NROperationBannerCell::kHeight));
    cell->iconImageView()->setImage(pf::gfx::imageNamed(kEntries[i].icon));
    cell->setTitle(pf::core::Bundle::mainBundle()->localizedStringForKey(kEntries[i].titleKey));
    if (delegate) cell->button()->addTarget(delegate, kEntries[i].action, pf::ui::kControlEventTouchUpInside);
    addSubview(cell);
    entries_[static_cast<std::size_t>(i)] = cell;
  }
  newTipForMgMention_ = NRUnReadView::initWithFrame(Rect());
  newTipForPictureBlog_ = std::make_shared<pf::ui::ImageView>(Rect());
  newTipForPictureBlog_->setImage(pf::gfx::imageNamed("pelto_set_new_mark.png"));
  newTipForMyArround_ = std::make_shared<pf::ui::ImageView>(Rect());
  newTipForMyArround_->setImage(pf::gfx::imageNamed("pelto_yunying_icon_hot.png"));
  observe();
}

void NROperationAreaHeadView::observe() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  const void* self = static_cast<const void*>(this);
  std::weak_ptr<NROperationAreaHeadView> weak = std::static_pointer_cast<NROperationAreaHeadView>(shared_from_this());
  auto on = [&](const char* name, std::function<void(NROperationAreaHeadView&, const pf::core::Notification&)> f) {
    center.addObserver(self, name, [weak, f](const pf::core::Notification& n) {
      if (auto head = weak.lock()) f(*head, n);
    });
  };
  on(NRShellHooks::kUnreadChangedNotification, [](NROperationAreaHeadView& h, const pf::core::Notification& n) {
    if (auto counters = n.object.objectAs<NRUnreadController>()) h.setMicroGroupMentionNum(counters->unreadWqAtme());
  });
  on(kNotificationForPeltoGroupNewMentionedMsg, [](NROperationAreaHeadView& h, const pf::core::Notification& n) {
    if (auto poller = n.object.objectAs<NRWQNewMsgController>()) h.setMicroGroupMentionNum(poller->newMentionedMsg());
  });
  on(kClearMentionedNotification, [](NROperationAreaHeadView& h, const pf::core::Notification&) {
    h.newTipForMgMention_->removeFromSuperview();
    if (auto counters = NRUnreadController::shareInstance()) counters->setUnreadWqAtme(0);
  });
  on(kNotificationForPictureBlogChannelListChanged, [](NROperationAreaHeadView& h, const pf::core::Notification&) {
    h.showMark(h.newTipForPictureBlog_, kPictureBlog, true);
  });
  on(kNotificationForPictureBlogChannelListCleared, [](NROperationAreaHeadView& h, const pf::core::Notification&) {
    h.showMark(h.newTipForPictureBlog_, kPictureBlog, false);
  });
  on(kLbsBannerChangedNotification, [](NROperationAreaHeadView& h, const pf::core::Notification&) {
    h.showMark(h.newTipForMyArround_, kMyArround, !NRLogicService::shareService()->getLbsBannerArray().empty());
  });
  on(kLbsBannerClearedNotification, [](NROperationAreaHeadView& h, const pf::core::Notification&) {
    h.showMark(h.newTipForMyArround_, kMyArround, false);
  });
}

void NROperationAreaHeadView::showMark(const std::shared_ptr<pf::ui::View>& mark, int which, bool shown) {
  const auto& cell = entry(which);
  if (!shown) {
    mark->removeFromSuperview();
    return;
  }
  mark->setFrame(Rect(cell->frame().size.width - 35, 10, 34, 20));
  cell->addSubview(mark);
}

void NROperationAreaHeadView::setMicroGroupMentionNum(int count) {
  const auto& cell = entry(kMicroGroup);
  newTipForMgMention_->setFrame(Rect(cell->frame().size.width - 50, 10, 37, 21));
  if (count <= 0) {
    newTipForMgMention_->removeFromSuperview();
    return;
  }
  char text[16];
  if (count < 100)
    std::snprintf(text, sizeof text, "%d", count);
  else
    std::snprintf(text, sizeof text, "%d+", 99);
  newTipForMgMention_->setWidth(37);
  newTipForMgMention_->setUnRead(text);
  cell->addSubview(newTipForMgMention_);
}

void NROperationAreaHeadView::layoutAdjustOrientation(int orientation) {
  for (int i = 0; i < 4; ++i) {
    const Point at = placeOf(i, orientation);
    entry(i)->setFrame(Rect(at.x, at.y, NROperationBannerCell::kWidth, NROperationBannerCell::kHeight));
  }
}
