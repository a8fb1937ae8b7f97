/*
 * Shows the push settings as a grouped table of three sections: the shield switch, four switches
 * for push kinds, and the receiving hours. Cells are built from the logic service and the user
 * profile manager, so the page holds no copy of the values and redraws rows when a notification
 * says they changed. The push switches and the hour picker write to the logic service, which is
 * asked to save when the page disappears. The shield switch sends its request at once, and the
 * result comes back as a notification that shows a tip and redraws the switch. Pages must come
 * from create(), which registers the observers.
 */
#include "settings_ui/NRSettingRemindAndPushViewController.h"

#include "app_shell/NRTipsView.h"
#include "foundation/NRConfig.h"
#include "logic/NRPushManager.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Font.h"
#include "pf/ui/Label.h"
#include "pf/ui/Switch.h"
#include "settings_diagnostics/NRShieldNullReferManager.h"
#include "settings_diagnostics/PreferenceNames.h"
#include "settings_diagnostics/YLUserProfileManager.h"
#include "settings_ui/NRPushValueBits.h"
#include "settings_ui/NRSwitchTableViewCell.h"
#include "settings_ui/NRTimeSettingView.h"

using pf::gfx::Color;
using pf::gfx::Rect;

namespace {

std::string localizedInSettingRemindAndPushViewController(const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); }

std::shared_ptr<NRLogicService> logicInSettingRemindAndPushViewController() { return NRLogicService::shareService(); }

std::int32_t pushValue(const char* key) { return logicInSettingRemindAndPushViewController()->getPushConfigValueWithKey(std::string(key)); }

// Indexed by row together with kPushTitles, so both must keep the same order and length. Row 2,
// for example, is bit 4 with the verified-user title.
constexpr int kPushBits[] = {1, 8, 4, 16};
constexpr const char* kPushTitles[] = {"setting_push_alert_private_msg", "setting_push_alert_following",
                                       "setting_push_alert_vip_user", "setting_push_alert_normal_user"};
constexpr double kHeaderHeight = 40;

// Any nonzero profile value counts as on. It is read afresh on each call, so a reloaded row shows
// the current state.
bool shieldBlankRelayOn() {
  return YLUserProfileManager::sharedInstance()->getUserProfileValueForKey(kYLKD_PAD_KEY_ShieldBlankRelay) != 0;
}

}  // namespace

std::shared_ptr<NRSettingRemindAndPushViewController> NRSettingRemindAndPushViewController::create() {
  // Observers are added here and not in the constructor, because a weak pointer to the page exists
  // only once a shared_ptr owns it. The handlers capture it weakly; a strong capture held by the
  // notification center would keep the page alive, and the destructor that removes the observers
  // would not run.
  auto page = std::make_shared<NRSettingRemindAndPushViewController>();
  std::weak_ptr<NRSettingRemindAndPushViewController> weak = page;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      page.get(), kNotificationOfShieldNullReferFinishToInformUI, [weak](const pf::core::Notification& n) {
        if (auto p = weak.lock()) p->didShieldNullRefer(n);
      });
  // The service's values, read when the page opens, replace what it showed.
  pf::core::NotificationCenter::defaultCenter().addObserver(
      page.get(), kNotificationPushSettingsRead, [weak](const pf::core::Notification&) {
        // The table is made in viewDidLoad, so a notification that arrives before then has nothing
        // to redraw.
        if (auto p = weak.lock(); p && p->tableView_) p->tableView_->reloadData();
      });
  pf::core::NotificationCenter::defaultCenter().addObserver(
      page.get(), kNotificationUserProfileRead, [weak](const pf::core::Notification&) {
        // Of the rows shown, only the shield switch at row 0 of section 0 comes from the profile.
        if (auto p = weak.lock(); p && p->tableView_)
          p->tableView_->reloadRowsAtIndexPaths({pf::ui::IndexPath::indexPathForRow(0, 0)},
                                                pf::ui::TableViewRowAnimation::None);
      });
  return page;
}

NRSettingRemindAndPushViewController::NRSettingRemindAndPushViewController() = default;

NRSettingRemindAndPushViewController::~NRSettingRemindAndPushViewController() {
  // Must use the same pointer that create() registered as the observer; this one call drops all
  // three registrations.
  pf::core::NotificationCenter::defaultCenter().removeObserver(this);
  if (tableView_) {
    tableView_->setDataSource({});
    tableView_->setDelegate({});
  }
}

int NRSettingRemindAndPushViewController::pushBitForRow(long row) {
  // A row outside 0 to 3 gives 0, which matches no bit: isOn(0) is false and setOn(0, ...) leaves
  // the value unchanged.
  return row >= 0 && row < 4 ? kPushBits[row] : 0;
}

void NRSettingRemindAndPushViewController::viewDidLoad() {
  tableView_ = std::make_shared<pf::ui::TableView>(Rect(0, 0, kWidth, view()->bounds().size.height - 10),
                                                   pf::ui::TableViewStyle::Grouped);
  tableView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleHeight);
  auto self = std::static_pointer_cast<NRSettingRemindAndPushViewController>(shared_from_this());
  tableView_->setDataSource(std::static_pointer_cast<pf::ui::TableViewDataSource>(self));
  tableView_->setDelegate(std::static_pointer_cast<pf::ui::TableViewDelegate>(self));
  view()->addSubview(tableView_);
  setTitle(localizedInSettingRemindAndPushViewController("setting_@_remind_title"));
  // The local push values are set up before the service is asked for its own. When those have been
  // read, the observer from create() reloads the whole table.
  logicInSettingRemindAndPushViewController()->initOrRestorePushParameter();
  // Shown as the service keeps them (another program of the account may have
  // changed them), merged with what this one changed and has not sent.
  logicInSettingRemindAndPushViewController()->readPushParameterFromService();
  auto profile = YLUserProfileManager::sharedInstance();
  // A profile request already under way is not doubled; the shield row is redrawn when
  // kNotificationUserProfileRead is posted.
  if (!profile->hasRunningRequest()) profile->synchUserProfileWithServer(0);
  // A choice an earlier send did not bring to the service goes now.
  NRShieldNullReferManager::sharedInstance()->sendUnsent();
}

// Switch and hour changes have so far gone only into the logic service's values, so this is where
// the page asks for them to be saved.
void NRSettingRemindAndPushViewController::viewWillDisappear(bool) { logicInSettingRemindAndPushViewController()->onSaveConfigure(); }

long NRSettingRemindAndPushViewController::numberOfSectionsInTableView(pf::ui::TableView&) { return 3; }

long NRSettingRemindAndPushViewController::numberOfRowsInSection(pf::ui::TableView&, long section) {
  // The four rows of section 1 match the entries of kPushBits and kPushTitles;
  // cellForRowAtIndexPath indexes the titles by row without a check of its own.
  return section == 1 ? 4 : 1;
}

std::shared_ptr<pf::ui::TableViewCell> NRSettingRemindAndPushViewController::cellForRowAtIndexPath(
    pf::ui::TableView& tableView, const pf::ui::IndexPath& indexPath) {
  auto self = std::static_pointer_cast<NRSettingRemindAndPushViewController>(shared_from_this());
  // The hours row has its own reuse identifier, so a switch cell is never handed out for it. A
  // stored start of 22 and end of 0 reads "22:00~24:00".
  if (indexPath.section == 2) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kNormalCellId);
    if (!cell) cell = std::make_shared<pf::ui::TableViewCell>(pf::ui::TableViewCellStyle::Default, kNormalCellId);
    cell->textLabel()->setText(NRTimeSettingView::periodText(pushValue("pushStrtTime"), pushValue("pushEndTime")));
    return cell;
  }
  // The shield switch is not a push bit, so its tag is 0 and it has its own action. It shares a
  // reuse identifier with the push rows, which works because dequeue drops the action a reused
  // cell had before.
  if (indexPath.section == 0)
    return NRSwitchTableViewCell::dequeue(tableView, kSwitcherCellId, localizedInSettingRemindAndPushViewController("setting_shieldNullRefer"), 0,
                                          shieldBlankRelayOn(), self,
                                          &NRSettingRemindAndPushViewController::switherValueDidChanged);
  // The bit becomes the switch's tag, which NRPushValueBits::switchChanged reads back to know what
  // to change.
  const int bit = pushBitForRow(indexPath.row);
  return NRSwitchTableViewCell::dequeue(tableView, kSwitcherCellId, localizedInSettingRemindAndPushViewController(kPushTitles[indexPath.row]), bit,
                                        NRPushValueBits::isOn(bit), self,
                                        &NRSettingRemindAndPushViewController::cellSwitherValueChanged);
}

std::optional<double> NRSettingRemindAndPushViewController::heightForHeaderInSection(pf::ui::TableView&,
                                                                                     long section) {
  return section == 0 ? 0.0 : kHeaderHeight;
}

std::optional<double> NRSettingRemindAndPushViewController::heightForFooterInSection(pf::ui::TableView&,
                                                                                     long section) {
  return section == 1 ? kHeaderHeight : 0.0;
}

std::shared_ptr<pf::ui::View> NRSettingRemindAndPushViewController::viewForHeaderInSection(pf::ui::TableView&,
                                                                                          long section) {
  // Section 0 has a header height of 0, so it needs no view.
  if (section == 0) return nullptr;
  auto header = std::make_shared<pf::ui::View>(Rect(0, 0, kWidth, kHeaderHeight));
  header->setBackgroundColor(Color::clear());
  auto label = std::make_shared<pf::ui::Label>(Rect(50, 0, 490, kHeaderHeight));
  label->setFont(pf::gfx::Font::systemFont(17));
  label->setTextColor(Color::rgb255(101, 113, 127));
  label->setBackgroundColor(Color::clear());
  label->setText(localizedInSettingRemindAndPushViewController(section == 1 ? "setting_push_message" : "str_notify_receive_time"));
  header->addSubview(label);
  return header;
}

std::shared_ptr<pf::ui::View> NRSettingRemindAndPushViewController::viewForFooterInSection(pf::ui::TableView&,
                                                                                          long section) {
  if (section != 1) return nullptr;
  auto label = std::make_shared<pf::ui::Label>(Rect(0, 0, kWidth, kHeaderHeight));
  label->setFont(pf::gfx::Font::systemFont(15));
  label->setTextColor(Color::rgb255(112, 125, 140));
  label->setBackgroundColor(Color::clear());
  label->setTextAlignment(pf::gfx::TextAlignment::Center);
  label->setText(localizedInSettingRemindAndPushViewController("setting_open_APN_alert"));
  return label;
}

std::optional<pf::ui::IndexPath> NRSettingRemindAndPushViewController::willSelectRowAtIndexPath(
    pf::ui::TableView&, const pf::ui::IndexPath& indexPath) {
  // The switch rows refuse selection and are changed through their switches; only the hours row
  // goes on to didSelectRowAtIndexPath.
  if (indexPath.section < 2) return std::nullopt;
  return indexPath;
}

void NRSettingRemindAndPushViewController::didSelectRowAtIndexPath(pf::ui::TableView& tableView,
                                                                   const pf::ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, false);
  if (indexPath.section == 2 && indexPath.row == 0) showTimePicker();
}

void NRSettingRemindAndPushViewController::cellSwitherValueChanged(pf::ui::Control& sender) {
  NRPushValueBits::switchChanged(sender);
}

void NRSettingRemindAndPushViewController::switherValueDidChanged(pf::ui::Control& sender) {
  auto* switcher = dynamic_cast<pf::ui::Switch*>(&sender);
  if (!switcher) return;
  // The request codes are 1 for on and 2 for off, unlike the status in the result, where off is 0.
  // The outcome arrives later in didShieldNullRefer.
  logicInSettingRemindAndPushViewController()->shieldNullReferWithType(switcher->isOn() ? 1 : 2);
}

void NRSettingRemindAndPushViewController::didShieldNullRefer(const pf::core::Notification& n) {
  const auto* info = n.userInfo.dictionary();
  bool success = false;
  // Stays -1 when the result carries no status; a success then shows no tip, since neither 1 nor 0
  // matches.
  std::int64_t status = -1;
  // A result code of 0 is success. A notification without a dictionary or without the code counts
  // as a failure, unless it is marked unsent.
  if (info && info->count(kKeyOfShieldNullReferResultRet)) {
    success = info->at(kKeyOfShieldNullReferResultRet).toInt64() == 0;
    if (info->count(kKeyOfShieldNullReferResultStatus)) status = info->at(kKeyOfShieldNullReferResultStatus).toInt64();
  }
  auto tips = NRTipsView::shareInstance();
  // Tested before success and failure, so that an unsent choice shows neither tip here.
  if (info && info->count(kKeyOfShieldNullReferResultUnsent)) {
    // Not sent: the choice holds here and goes with the next send; the
    // settings screens said so.
  } else if (success && info && info->count(kKeyOfShieldNullReferResultNotKept)) {
    // The service took it; this device could not record it (the next start
    // would show the old choice until the profile is fetched): said at once.
    const int error = static_cast<int>(info->at(kKeyOfShieldNullReferResultNotKept).toInt64());
    tips->hide();
    tips->showFailedTips(
        localizedInSettingRemindAndPushViewController(NRConfig::notKeptKey("setting_shield_null_refer_not_kept", error).c_str()),
        2.0, false);
  } else if (success) {
    if (status == 1) {
      tips->showFinishTips(localizedInSettingRemindAndPushViewController("setting_shield_null_refer_finish"), 1, true);
    } else if (status == 0) {
      tips->showFinishTips(localizedInSettingRemindAndPushViewController("setting_unshield_null_refer_finish"), 1, true);
    }
  } else {
    // The text is chosen from the value the profile holds now: if shielding is still on, the
    // failed attempt was to turn it off, so the "unshield" message fits.
    tips->showFailedTips(localizedInSettingRemindAndPushViewController(shieldBlankRelayOn() ? "setting_unshield_null_refer_fail"
                                                        : "setting_shield_null_refer_fail"),
                         1, true);
  }
  // Done for every outcome: the switch is set again from the profile value, so after a failure it
  // does not stay where the user moved it if the profile kept the old one.
  if (tableView_) tableView_->reloadRowsAtIndexPaths({pf::ui::IndexPath::indexPathForRow(0, 0)},
                                                     pf::ui::TableViewRowAnimation::None);
}

void NRSettingRemindAndPushViewController::showTimePicker() {
  // A tap on the row while an earlier picker is still there, perhaps sliding out, replaces that
  // picker.
  if (timeSettingView_) timeSettingView_->removeFromSuperview();
  timeSettingView_ = NRTimeSettingView::slideUpOver(view(), tableView_, kPickerHeight, kSlideDuration);
  std::weak_ptr<NRSettingRemindAndPushViewController> weak =
      std::static_pointer_cast<NRSettingRemindAndPushViewController>(shared_from_this());
  // The page owns the picker and the picker holds this action, so a strong capture of the page
  // would make a cycle.
  timeSettingView_->setToolbarDoneButton(weak_from_this(), [weak] {
    if (auto p = weak.lock()) p->onDoneButton();
  });
}

void NRSettingRemindAndPushViewController::onDoneButton() {
  if (!timeSettingView_) return;
  // Stored before the reload, because the hours cell takes its text from the logic service.
  timeSettingView_->storeHours();
  tableView_->reloadRowsAtIndexPaths({pf::ui::IndexPath::indexPathForRow(0, 2)}, pf::ui::TableViewRowAnimation::None);
  auto pickerView = timeSettingView_;
  std::weak_ptr<NRSettingRemindAndPushViewController> weak =
      std::static_pointer_cast<NRSettingRemindAndPushViewController>(shared_from_this());
  // The completion holds the picker, which keeps it alive until the slide ends. The comparison
  // matters when a new picker was opened meanwhile: the old one's completion must not remove the
  // new one or let the table scroll under it.
  pickerView->slideDownOutOf(view(), tableView_, kSlideDuration, [weak, pickerView] {
    auto p = weak.lock();
    if (p && p->timeSettingView_ == pickerView) p->timeSettingDidDisappear();
  });
}

void NRSettingRemindAndPushViewController::timeSettingDidDisappear() {
  // Needs timeSettingView_ to be set, which the slide's completion has checked. Scrolling was
  // stopped by slideUpOver and is allowed again only here.
  timeSettingView_->removeFromSuperview();
  timeSettingView_.reset();
  tableView_->setScrollEnabled(true);
}
