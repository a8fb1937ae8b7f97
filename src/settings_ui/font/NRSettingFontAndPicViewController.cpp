/*
 * Shows a two-section table and carries two kinds of change to where they are kept. A new text
 * size is picked on a pushed page held in fontPage_; its save button runs saveFontChangeBtnAction,
 * which queues doChangeFont for the next run loop turn. A watermark tap goes through
 * switherValueDidChanged to the facade, and the outcome comes back as a notification to
 * waterMarkDidChange, which settles the switch and the tip. Pages must come from create(), because
 * the observer for that notification is registered there.
 */
#include "settings_ui/NRSettingFontAndPicViewController.h"

#include "SettingNotKept.h"

#include "app_shell/NRTipsView.h"
#include "foundation/NRConfig.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/RunLoop.h"
#include "pf/ui/BarItems.h"
#include "pf/ui/Label.h"
#include "pf/ui/NavigationBar.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/Switch.h"
#include "richtext/NRMsgCellLayoutCache.h"
#include "settings_diagnostics/NRUpdateUserFlagManager.h"
#include "settings_diagnostics/PreferenceNames.h"
#include "settings_ui/NRFontSettingViewController.h"
#include "settings_ui/NRPictureQualityViewController.h"
#include "settings_ui/NRSwitchTableViewCell.h"

using pf::gfx::Rect;

namespace {

std::string localizedInSettingFontAndPicViewController(const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); }
using nrfacade::facade;
// Reads the facade anew on each call and treats any nonzero value as on, so the table row and the
// notification handler work from the same source.
bool waterMarkOn() {
  return facade()->updateUserFlagManagerGetValue(NRSettingFontAndPicViewController::kWaterMarkBit) != 0;
}
// Two identifiers keep the plain cells and the switch cells in separate reuse pools;
// waterMarkDidChange relies on the watermark row being an NRSwitchTableViewCell.
constexpr const char* kNormalCellId = "kSettingFontAndPicNormalCellId";
constexpr const char* kSwitchCellId = "kSettingFontAndPicSwitchCellId";

}  // namespace

// Registers the observer here and not in the constructor, since a weak pointer to the page exists
// only once make_shared has returned.
std::shared_ptr<NRSettingFontAndPicViewController> NRSettingFontAndPicViewController::create() {
  auto page = std::make_shared<NRSettingFontAndPicViewController>();
  page->setTitle(localizedInSettingFontAndPicViewController("setting_font_pic_title"));
  std::weak_ptr<NRSettingFontAndPicViewController> weak = page;
  // The raw pointer is the key by which the destructor removes the observer. The callback holds
  // the page weakly, so being registered doesn't keep it alive.
  pf::core::NotificationCenter::defaultCenter().addObserver(
      page.get(), kNotificationForUpdateUserFlagRefreshUI, [weak](const pf::core::Notification& n) {
        if (auto p = weak.lock()) p->waterMarkDidChange(n);
      });
  return page;
}

NRSettingFontAndPicViewController::NRSettingFontAndPicViewController() = default;

// tableView() hands out shared ownership, so the table can outlive the page; its data source and
// delegate are cleared for that case.
NRSettingFontAndPicViewController::~NRSettingFontAndPicViewController() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(this);
  if (tableView_) {
    tableView_->setDataSource({});
    tableView_->setDelegate({});
  }
}

void NRSettingFontAndPicViewController::viewDidLoad() {
  // The width is fixed at 540 and the height is 10 less than the view's: a view 620 high gives a
  // table of 610. Only the height follows later resizing.
  tableView_ = std::make_shared<pf::ui::TableView>(Rect(0, 0, 540, view()->bounds().size.height - 10),
                                                   pf::ui::TableViewStyle::Grouped);
  tableView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleHeight);
  // shared_from_this needs a page already owned by a shared_ptr, as create() provides.
  auto self = std::static_pointer_cast<NRSettingFontAndPicViewController>(shared_from_this());
  tableView_->setDataSource(std::static_pointer_cast<pf::ui::TableViewDataSource>(self));
  tableView_->setDelegate(std::static_pointer_cast<pf::ui::TableViewDelegate>(self));
  view()->addSubview(tableView_);
  // The watermark as the service keeps it: another program of the account
  // may have changed it.
  NRUpdateUserFlagManager::sharedInstance()->refreshFromService();
}

// Coming back from the quality page, row 0 of section 1 has to show what was stored there. The
// text size row is reloaded by doChangeFont instead.
void NRSettingFontAndPicViewController::viewWillAppear(bool) {
  if (tableView_)
    tableView_->reloadRowsAtIndexPaths({pf::ui::IndexPath::indexPathForRow(0, 1)}, pf::ui::TableViewRowAnimation::None);
}

long NRSettingFontAndPicViewController::numberOfSectionsInTableView(pf::ui::TableView&) { return 2; }

// Section 0 holds the text size; section 1 holds the picture quality (row 0) and the watermark
// switch (row 1). The index paths used in the other methods depend on this layout.
long NRSettingFontAndPicViewController::numberOfRowsInSection(pf::ui::TableView&, long section) {
  return section == 0 ? 1 : 2;
}

std::shared_ptr<pf::ui::TableViewCell> NRSettingFontAndPicViewController::cellForRowAtIndexPath(
    pf::ui::TableView& tableView, const pf::ui::IndexPath& indexPath) {
  if (indexPath.section == 1 && indexPath.row == 1) {
    return NRSwitchTableViewCell::dequeue(tableView, kSwitchCellId, localizedInSettingFontAndPicViewController("setting_pic_with_waterMark"), 0,
                                          waterMarkOn(),
                                          std::static_pointer_cast<NRSettingFontAndPicViewController>(shared_from_this()),
                                          &NRSettingFontAndPicViewController::switherValueDidChanged);
  }
  auto cell = tableView.dequeueReusableCellWithIdentifier(kNormalCellId);
  // Colour and arrow are the same for both plain rows, so they are set once at creation. The texts
  // are set on every call, because a reused cell may come from the other row.
  if (!cell) {
    cell = std::make_shared<pf::ui::TableViewCell>(pf::ui::TableViewCellStyle::Value1, kNormalCellId);
    cell->detailTextLabel()->setTextColor(pf::gfx::Color::black());
    cell->setAccessoryType(pf::ui::TableViewCellAccessoryType::DisclosureIndicator);
  }
  if (indexPath.section == 0) {
    static constexpr const char* kLevels[] = {"setting_fontsize_small", "setting_fontsize_middle", "setting_fontsize_big"};
    // Levels run from 1 to 3, the array from 0: level 3 reads kLevels[2], the big size. Without a
    // config the middle size is shown; a level such as 0 or 4 leaves the detail text empty.
    const auto level = NRConfig::sharedInstance() ? NRConfig::sharedInstance()->textFontSizeLevel() : 2;
    cell->textLabel()->setText(localizedInSettingFontAndPicViewController("setting_font_size"));
    cell->detailTextLabel()->setText(level >= 1 && level <= 3 ? localizedInSettingFontAndPicViewController(kLevels[level - 1]) : std::string());
  } else {
    // Indexed directly by the stored quality, so the order must stay 0 automatic, 1 high, 2
    // middle. No range check is needed here as storedQuality() gives 0 for values outside 0 to 2.
    static constexpr const char* kQualities[] = {"setting_pic_quality_auto", "setting_pic_quality_high",
                                                 "setting_pic_quality_middle"};
    cell->textLabel()->setText(localizedInSettingFontAndPicViewController("setting_pic_quality"));
    cell->detailTextLabel()->setText(localizedInSettingFontAndPicViewController(kQualities[NRPictureQualityViewController::storedQuality()]));
  }
  return cell;
}

// The watermark row matches neither branch, so tapping it outside the switch does nothing here.
void NRSettingFontAndPicViewController::didSelectRowAtIndexPath(pf::ui::TableView& tableView,
                                                                const pf::ui::IndexPath& indexPath) {
  auto nav = navigationController();
  if (indexPath.section == 0) {
    // Each tap makes a new page; it is kept in a field because the save action later reads the
    // chosen level from it.
    fontPage_ = NRFontSettingViewController::create();
    // The save button goes on the text size page's own item, the bar's top item once it is pushed.
    auto save = std::make_shared<pf::ui::BarButtonItem>(localizedInSettingFontAndPicViewController("setting_fontsize_save"),
                                                        pf::ui::BarButtonItemStyle::Plain);
    std::weak_ptr<NRSettingFontAndPicViewController> weak =
        std::static_pointer_cast<NRSettingFontAndPicViewController>(shared_from_this());
    // This page owns fontPage_, which holds the button, so a strong capture would close an
    // ownership cycle.
    save->setTarget(weak_from_this(), [weak](pf::ui::BarButtonItem&) {
      if (auto p = weak.lock()) p->saveFontChangeBtnAction();
    });
    fontPage_->navigationItem()->setRightBarButtonItem(save);
    if (nav) nav->pushViewController(fontPage_, true);
    tableView.deselectRowAtIndexPath(indexPath, true);
  } else if (indexPath.row == 0) {
    if (nav) nav->pushViewController(NRPictureQualityViewController::create(), true);
    tableView.deselectRowAtIndexPath(indexPath, true);
  }
}

// Saving an unchanged level ends before the indicator appears: stored 2 and chosen 2 returns,
// stored 2 and chosen 3 goes on.
void NRSettingFontAndPicViewController::saveFontChangeBtnAction() {
  auto config = NRConfig::sharedInstance();
  if (!fontPage_ || !config || fontPage_->fontSizeLevel() == config->textFontSizeLevel()) return;
  fontPage_->showFontChangeIndicator();
  // On the next turn of the run loop, so that the indicator shows first.
  std::weak_ptr<NRSettingFontAndPicViewController> weak =
      std::static_pointer_cast<NRSettingFontAndPicViewController>(shared_from_this());
  pf::core::RunLoop::main()->perform([weak] {
    if (auto p = weak.lock()) p->doChangeFont();
  });
}

// Checks the page and the config again because it runs later than the tap that queued it.
void NRSettingFontAndPicViewController::doChangeFont() {
  auto config = NRConfig::sharedInstance();
  if (!fontPage_ || !config) return;
  // The level holds for this run either way; a level the settings file did
  // not keep is said at once (and that the disk is full when that is why).
  const bool kept = config->setTextFontSizeLevel(fontPage_->fontSizeLevel());
  // Layouts made for the old size must go after the level is set and before the notification, so
  // that observers laying out again find neither the old level nor old layouts.
  NRMsgCellLayoutCache::freeInstance();
  pf::core::NotificationCenter::defaultCenter().post(kFontSizeChangeNotification);
  fontPage_->hideFontChangeIndicator();
  if (!kept) settings_ui::tellSettingNotKept("setting_fontsize_save_fail", NRConfig::lastSaveError());
  if (tableView_)
    tableView_->reloadRowsAtIndexPaths({pf::ui::IndexPath::indexPathForRow(0, 0)}, pf::ui::TableViewRowAnimation::None);
}

// The switch already shows the new position; this only passes it on. Tips and any reversal wait
// for waterMarkDidChange.
void NRSettingFontAndPicViewController::switherValueDidChanged(pf::ui::Control& sender) {
  auto* switcher = dynamic_cast<pf::ui::Switch*>(&sender);
  if (!switcher) return;
  facade()->updateUserFlagManagerSetting(kWaterMarkBit, switcher->isOn());
}

// The order of the cases matters: a fetch and an unsent change return before the result tips,
// which are meant for an answer to a change.
void NRSettingFontAndPicViewController::waterMarkDidChange(const pf::core::Notification& n) {
  if (!tableView_) return;
  auto cell = std::dynamic_pointer_cast<NRSwitchTableViewCell>(
      tableView_->cellForRowAtIndexPath(pf::ui::IndexPath::indexPathForRow(1, 1)));
  if (!cell) return;
  const auto* info = n.userInfo.dictionary();
  // A missing dictionary or a missing result key counts as failure.
  const bool good = info && info->count(kKeyResultOfUpdateUserFlagRefreshUI) &&
                    info->at(kKeyResultOfUpdateUserFlagRefreshUI).toBool();
  const bool on = waterMarkOn();
  if (info && info->count(kKeyFetchOfUpdateUserFlagRefreshUI)) {
    // The word read for the page: shown, nothing said (a failed read leaves
    // what the page showed).
    if (good) cell->switcher()->setOn(on);
    return;
  }
  if (info && info->count(kKeyUnsentOfUpdateUserFlagRefreshUI)) {
    // Not sent: the change holds here and goes with the next send; the
    // settings screens said so.
    cell->switcher()->setOn(on);
    return;
  }
  auto tips = NRTipsView::shareInstance();
  // good implies a non-null info, so it has to be tested before info is dereferenced.
  if (good && info->count(kKeyNotKeptOfUpdateUserFlagRefreshUI)) {
    // Taken by the service but not recorded on this device: said at once.
    const int error = static_cast<int>(info->at(kKeyNotKeptOfUpdateUserFlagRefreshUI).toInt64());
    tips->hide();
    tips->showFailedTips(
        localizedInSettingFontAndPicViewController(NRConfig::notKeptKey("setting_waterMark_not_kept", error).c_str()), 2.0,
        false);
    cell->switcher()->setOn(on);
  } else if (good) {
    tips->showFinishTips(localizedInSettingFontAndPicViewController(on ? "setting_setWaterMark_finish" : "setting_unSetWaterMark_finish"), 1, true);
    cell->switcher()->setOn(on);
  } else {
    // At this point the facade still gives the attempted value. After a refused switch-on, on is
    // true: the tip names the failed setting, the switch goes back to off and off is written to
    // the facade.
    tips->showFailedTips(localizedInSettingFontAndPicViewController(on ? "setting_setWaterMark_fail" : "setting_unSetWaterMark_fail"), 1, true);
    cell->switcher()->setOn(!on);
    facade()->setUserFlagManagerSetting(kWaterMarkBit, !on);
  }
}
