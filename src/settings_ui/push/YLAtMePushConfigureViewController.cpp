/*
 * Shows three switches that choose whose mentions lead to a push. Each row stands for one bit of
 * the push value: the bit goes into the switch as its tag when the cell is made, and switchChanged
 * reads it back from there to store the new state. Titles, bits and the row count must therefore
 * agree. Turning on the widest choice also turns on the others, after which the table is reloaded.
 */
#include "settings_ui/YLAtMePushConfigureViewController.h"

#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/Font.h"
#include "pf/ui/Label.h"
#include "pf/ui/Switch.h"
#include "settings_ui/NRPushValueBits.h"
#include "settings_ui/NRSwitchTableViewCell.h"

namespace {

std::string localizedInAtMePushConfigureViewController(const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); }
// Indexed by row together with kTitles, so row 0 is bit 8, row 1 bit 4 and row 2 bit 16.
// Reordering one array without the other would put a title on the wrong bit.
constexpr int kBits[] = {8, 4, 16};
constexpr const char* kTitles[] = {"str_my_listened_people", "str_autentication_user", "str_normal_people"};

}  // namespace

std::shared_ptr<YLAtMePushConfigureViewController> YLAtMePushConfigureViewController::atMePushConfigureViewController() {
  auto screen = std::make_shared<YLAtMePushConfigureViewController>();
  screen->setTitle(localizedInAtMePushConfigureViewController("str_mention"));
  return screen;
}

YLAtMePushConfigureViewController::YLAtMePushConfigureViewController() = default;

YLAtMePushConfigureViewController::~YLAtMePushConfigureViewController() {
  // The table can be kept alive by others after the screen is gone, so its links back are cut
  // here. Without a loaded view there is no table to detach.
  if (tableView_) {
    tableView_->setDataSource({});
    tableView_->setDelegate({});
  }
}

// Rows outside 0 to 2 give 0, which is no bit at all, instead of reading past the array.
int YLAtMePushConfigureViewController::bitForRow(long row) { return row >= 0 && row < 3 ? kBits[row] : 0; }

void YLAtMePushConfigureViewController::viewDidLoad() {
  tableView_ = std::make_shared<pf::ui::TableView>(view()->bounds(), pf::ui::TableViewStyle::Grouped);
  tableView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  auto self = std::static_pointer_cast<YLAtMePushConfigureViewController>(shared_from_this());
  tableView_->setDataSource(std::static_pointer_cast<pf::ui::TableViewDataSource>(self));
  tableView_->setDelegate(std::static_pointer_cast<pf::ui::TableViewDelegate>(self));
  view()->addSubview(tableView_);
}

long YLAtMePushConfigureViewController::numberOfRowsInSection(pf::ui::TableView&, long) { return 3; }

std::shared_ptr<pf::ui::TableViewCell> YLAtMePushConfigureViewController::cellForRowAtIndexPath(
    pf::ui::TableView& tableView, const pf::ui::IndexPath& indexPath) {
  const int bit = bitForRow(indexPath.row);
  auto cell = NRSwitchTableViewCell::dequeue(tableView, "atMeCell",
                                             indexPath.row < 3 ? localizedInAtMePushConfigureViewController(kTitles[indexPath.row]) : std::string(), bit,
                                             NRPushValueBits::isOn(bit),
                                             std::static_pointer_cast<YLAtMePushConfigureViewController>(shared_from_this()),
                                             &YLAtMePushConfigureViewController::switchChanged);
  cell->textLabel()->setFont(pf::gfx::Font::boldSystemFont(16));
  return cell;
}

void YLAtMePushConfigureViewController::switchChanged(pf::ui::Control& sender) {
  auto* switcher = dynamic_cast<pf::ui::Switch*>(&sender);
  // Without a switch there is no tag to read, so the event is dropped.
  if (!switcher) return;
  const auto bit = static_cast<std::int32_t>(switcher->tag());
  // Everybody includes the other two.
  NRPushValueBits::setOn(bit == 16 && switcher->isOn() ? kAllMentions : bit, switcher->isOn());
  // The other two switches still show their old state after bit 16 brought their bits along, so
  // the rows are read again. Turning bit 16 off clears that bit alone and needs no reload.
  if (bit == 16 && switcher->isOn() && tableView_) tableView_->reloadData();
}
