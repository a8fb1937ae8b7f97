/*
 * Shows the push settings in three sections: what is pushed, the daily period and the number of
 * days a push stays valid. The table reads its values from the push configuration through the
 * facade each time a cell is made, so a change is stored first and the rows are refreshed
 * afterwards. The period is edited in a sheet that slides up over the page and is held in
 * timeSettingView_ until its closing animation ends. Parameters are restored before the table is
 * built and saved when the page disappears.
 */
#include "settings_ui/YLPushConfigureViewController.h"

#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/Font.h"
#include "pf/ui/Label.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/Switch.h"
#include "settings_ui/NRPushValueBits.h"
#include "settings_ui/NRSwitchTableViewCell.h"
#include "settings_ui/NRTimeSettingView.h"
#include "settings_ui/YLAtMePushConfigureViewController.h"

using pf::gfx::Color;
using pf::gfx::Rect;

namespace {

using pf::core::localized;
using nrfacade::facade;
std::int32_t configuredPushValue(const char* key) { return facade()->getPushConfigValueWithKey(std::string(key)); }

constexpr const char* kSectionTitles[] = {"str_push_message", "str_notify_receive_time", "str_notify_effective_time"};
// The position in this array is also the stored pushValidateTime value: 0 for seven days, 1 for
// fifteen, 2 for thirty. Changing the order would change the meaning of values already stored.
constexpr const char* kValidityTitles[] = {"str_seven_day", "str_fifteen_day", "str_thirty_day"};
constexpr double kSlideDuration = 0.5;

}  // namespace

std::shared_ptr<YLPushConfigureViewController> YLPushConfigureViewController::pushConfigureViewController() {
  auto screen = std::make_shared<YLPushConfigureViewController>();
  screen->setTitle(localized("str_notify_setting"));
  return screen;
}

YLPushConfigureViewController::YLPushConfigureViewController() = default;

YLPushConfigureViewController::~YLPushConfigureViewController() {
  if (tableView_) {
    tableView_->setDataSource({});
    tableView_->setDelegate({});
  }
}

void YLPushConfigureViewController::viewDidLoad() {
  // Has to come before the table is set up, since the cells read the push values directly from the
  // configuration.
  facade()->initOrRestorePushParameter();
  tableView_ = std::make_shared<pf::ui::TableView>(view()->bounds(), pf::ui::TableViewStyle::Grouped);
  tableView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  tableView_->setBackgroundColor(Color::rgb255(204, 216, 225));
  auto self = std::static_pointer_cast<YLPushConfigureViewController>(shared_from_this());
  tableView_->setDataSource(std::static_pointer_cast<pf::ui::TableViewDataSource>(self));
  tableView_->setDelegate(std::static_pointer_cast<pf::ui::TableViewDelegate>(self));
  view()->addSubview(tableView_);
}

// The setters called while the page is open are followed by one save here, which covers the
// switches, the period and the validity together.
void YLPushConfigureViewController::viewWillDisappear(bool) { facade()->onSaveConfigure(); }

long YLPushConfigureViewController::numberOfSectionsInTableView(pf::ui::TableView&) { return 3; }

long YLPushConfigureViewController::numberOfRowsInSection(pf::ui::TableView&, long section) {
  return section == 0 ? 2 : section == 1 ? 1 : 3;
}

std::optional<double> YLPushConfigureViewController::heightForHeaderInSection(pf::ui::TableView&, long) {
  return kHeaderHeight;
}

std::shared_ptr<pf::ui::View> YLPushConfigureViewController::viewForHeaderInSection(pf::ui::TableView&, long section) {
  // The section indexes kSectionTitles, which has three entries; any other number gets no header
  // view.
  if (section < 0 || section > 2) return nullptr;
  auto label = std::make_shared<pf::ui::Label>(Rect(0, 0, 320, kHeaderHeight));
  label->setFont(pf::gfx::Font::boldSystemFont(16));
  label->setTextColor(Color::rgb255(78, 70, 91));
  label->setShadowColor(Color::clear());
  label->setBackgroundColor(Color::clear());
  label->setText("    " + localized(kSectionTitles[section]));
  return label;
}

std::shared_ptr<pf::ui::TableViewCell> YLPushConfigureViewController::cellForRowAtIndexPath(
    pf::ui::TableView& tableView, const pf::ui::IndexPath& indexPath) {
  if (indexPath.section == 0 && indexPath.row == 0) {
    // The tag 1 is the same bit that isOn(1) reads for the switch's first state, so the two must
    // change together.
    auto cell = NRSwitchTableViewCell::dequeue(tableView, "switchCell", localized("str_private_message"), 1,
                                               NRPushValueBits::isOn(1),
                                               std::static_pointer_cast<YLPushConfigureViewController>(shared_from_this()),
                                               &YLPushConfigureViewController::privateMessageSwitchChanged);
    cell->textLabel()->setFont(pf::gfx::Font::boldSystemFont(16));
    return cell;
  }
  // The mention, period and validity rows share one reuse identifier. A cell may thus come back
  // with another row's checkmark or arrow, which is why the accessory is set to None before the
  // section decides.
  auto cell = tableView.dequeueReusableCellWithIdentifier("normalCell");
  if (!cell) cell = std::make_shared<pf::ui::TableViewCell>(pf::ui::TableViewCellStyle::Default, "normalCell");
  cell->setSelectionStyle(pf::ui::TableViewCellSelectionStyle::None);
  cell->textLabel()->setFont(pf::gfx::Font::boldSystemFont(16));
  cell->setAccessoryType(pf::ui::TableViewCellAccessoryType::None);
  if (indexPath.section == 0) {
    cell->textLabel()->setText(localized("str_mention"));
    cell->setAccessoryType(pf::ui::TableViewCellAccessoryType::DisclosureIndicator);
  } else if (indexPath.section == 1) {
    cell->textLabel()->setText(
        NRTimeSettingView::periodText(configuredPushValue("pushStrtTime"), configuredPushValue("pushEndTime")));
  } else {
    cell->textLabel()->setText(indexPath.row < 3 ? localized(kValidityTitles[indexPath.row]) : std::string());
    // The stored value is compared with the row number itself, so at most one of the three rows
    // gets the mark, and a value outside 0 to 2 marks none.
    if (configuredPushValue("pushValidateTime") == indexPath.row)
      cell->setAccessoryType(pf::ui::TableViewCellAccessoryType::Checkmark);
  }
  return cell;
}

void YLPushConfigureViewController::privateMessageSwitchChanged(pf::ui::Control& sender) {
  NRPushValueBits::switchChanged(sender);
}

void YLPushConfigureViewController::didSelectRowAtIndexPath(pf::ui::TableView& tableView,
                                                            const pf::ui::IndexPath& indexPath) {
  // Deselecting comes first and applies to every row, whether or not the tap leads to anything.
  tableView.deselectRowAtIndexPath(indexPath, false);
  if (indexPath.section == 0 && indexPath.row == 1) {
    mention_ = YLAtMePushConfigureViewController::atMePushConfigureViewController();
    if (auto nav = navigationController()) nav->pushViewController(mention_, true);
  } else if (indexPath.section == 1) {
    // A second tap on the period row can come while a sheet is still held; the old one is taken
    // out so that two do not lie over each other.
    if (timeSettingView_) timeSettingView_->removeFromSuperview();
    timeSettingView_ = NRTimeSettingView::slideUpOver(view(), tableView_, kPickerHeight, kSlideDuration);
    // The page owns the sheet, and the sheet's button holds this action. A strong pointer here
    // would close a ring and keep the page alive.
    std::weak_ptr<YLPushConfigureViewController> weak =
        std::static_pointer_cast<YLPushConfigureViewController>(shared_from_this());
    timeSettingView_->setToolbarDoneButton(weak_from_this(), [weak] {
      if (auto p = weak.lock()) p->onDoneButton();
    });
  } else if (indexPath.section == 2 && indexPath.row != configuredPushValue("pushValidateTime")) {
    // Reached when the tapped row differs from the stored one, so tapping the checked row neither
    // writes nor reloads. The reload moves the mark from the old row to the new.
    facade()->setPushConfigValueWithKey(std::string("pushValidateTime"), static_cast<std::int32_t>(indexPath.row));
    tableView_->reloadData();
  }
}

// Stores the wheels, rewrites the period row from the stored values and then slides the sheet out.
// The order matters: the text is read back from the configuration, so storing later would show the
// old period.
void YLPushConfigureViewController::onDoneButton() {
  // After the sheet has been released, a late Done has nothing to store.
  if (!timeSettingView_) return;
  timeSettingView_->storeHours();
  if (auto cell = tableView_->cellForRowAtIndexPath(pf::ui::IndexPath::indexPathForRow(0, 1)))
    cell->textLabel()->setText(
        NRTimeSettingView::periodText(configuredPushValue("pushStrtTime"), configuredPushValue("pushEndTime")));
  // The local copy keeps this sheet alive through the animation and lets the completion tell it
  // from a newer one.
  auto sheet = timeSettingView_;
  std::weak_ptr<YLPushConfigureViewController> weak =
      std::static_pointer_cast<YLPushConfigureViewController>(shared_from_this());
  sheet->slideDownOutOf(view(), tableView_, kSlideDuration, [weak, sheet] {
    auto p = weak.lock();
    // If the period row was tapped again during the slide, timeSettingView_ already holds another
    // sheet, and this one was removed when that happened. Going on would release the new sheet and
    // let the table scroll beneath it.
    if (!p || p->timeSettingView_ != sheet) return;
    sheet->removeFromSuperview();
    p->timeSettingView_.reset();
    p->tableView_->setScrollEnabled(true);
  });
}
