/*
 * Shows the logged-in accounts with one further row for adding an account, and handles switching,
 * removing and quitting. accountsArray_ is a copy of the list in NRConfig, taken at construction
 * and read again after a removal, and the rows of section 0 are indexes into it. An account other
 * than the current one is removed right here, while quitting the current one needs a confirmed
 * alert and is left to the delegate. Switching and quitting both finish in dismissSettings.
 */
#include "profiles_accounts/NRAccountManageViewController.h"

#include <cctype>

#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRScreenRequest.h"
#include "app_shell_ui/YLAccountControlProtocol.h"
#include "foundation/AccountRecords.h"
#include "foundation/NRConfig.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/ui/Label.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/UiTypes.h"
#include "profiles_accounts/NRAccoutCell.h"
#include "profiles_accounts/NRLoginForSettingViewController.h"

using pf::gfx::Rect;
using pf::ui::IndexPath;

namespace {

std::string localizedInAccountManage(const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); }

std::string upperInAccountManage(std::string text) {
  // The inner cast keeps bytes above 127 from reaching toupper as negative values, which would be
  // undefined.
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::shared_ptr<NRAccountManageViewController> NRAccountManageViewController::create() {
  auto page = std::make_shared<NRAccountManageViewController>();
  // The navigation bar takes the page's item when the page is pushed.
  page->setTitle(localizedInAccountManage("setting_manage_account"));
  return page;
}

NRAccountManageViewController::NRAccountManageViewController() : accountsArray_(NRConfig::createAllLoginUsers()) {}

NRAccountManageViewController::~NRAccountManageViewController() {
  if (tableAccountManageView_) tableAccountManageView_->removeFromSuperview();
}

void NRAccountManageViewController::registerWithPageFactory() {
  // Each request gets a page of its own, and the request's contents are not used.
  NRPageFactory::registerScreen(static_cast<int>(NRScreenKind::AccountManage), [](const NRScreenRequest&) {
    return std::static_pointer_cast<pf::ui::ViewController>(NRAccountManageViewController::create());
  });
}

// Decides on the check mark, on whether a deletion needs an alert and on whether a tap switches
// accounts. "Ab12" and "aB12" count as the same account; a missing account, id or current user
// gives false.
bool NRAccountManageViewController::isCurrentAccount(const std::shared_ptr<NRDataSimpleAccount>& account) {
  const auto current = NRConfig::unOfCurrentUser();
  if (!account || !account->accountId() || !current) return false;
  // Account ids name the same account whatever their case.
  return upperInAccountManage(*account->accountId()) == upperInAccountManage(*current);
}

void NRAccountManageViewController::viewDidLoad() {
  setTitle(localizedInAccountManage("setting_manage_account"));
  // A second load keeps the table that is already there and does not add another.
  if (tableAccountManageView_) return;
  tableAccountManageView_ =
      std::make_shared<pf::ui::TableView>(Rect(0, 0, 480, view()->bounds().size.height), pf::ui::TableViewStyle::Grouped);
  auto self = std::static_pointer_cast<NRAccountManageViewController>(shared_from_this());
  tableAccountManageView_->setDataSource(std::static_pointer_cast<pf::ui::TableViewDataSource>(self));
  tableAccountManageView_->setDelegate(std::static_pointer_cast<pf::ui::TableViewDelegate>(self));
  // The sheet sizes the page after it appears; the table follows.
  tableAccountManageView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  view()->addSubview(tableAccountManageView_);
}

void NRAccountManageViewController::viewWillAppear(bool) {
  if (tableAccountManageView_) tableAccountManageView_->setFrame(view()->bounds());
}

// Section 0 has a row per account and section 1 the single add row; any other section is empty.
long NRAccountManageViewController::numberOfRowsInSection(pf::ui::TableView&, long section) {
  if (section == 0) return static_cast<long>(accountsArray_.size());
  return section == 1 ? 1 : 0;
}

std::optional<double> NRAccountManageViewController::heightForRowAtIndexPath(pf::ui::TableView&, const IndexPath& indexPath) {
  return indexPath.section == 0 ? 60.0 : 44.0;
}

std::shared_ptr<pf::ui::TableViewCell> NRAccountManageViewController::cellForRowAtIndexPath(pf::ui::TableView& tableView,
                                                                                            const IndexPath& indexPath) {
  // The row is checked against the array before it is used as an index; a row outside it falls
  // through to the add cell below.
  if (indexPath.section == 0 && indexPath.row >= 0 && indexPath.row < static_cast<long>(accountsArray_.size())) {
    const auto& account = accountsArray_[static_cast<std::size_t>(indexPath.row)];
    auto cell = std::dynamic_pointer_cast<NRAccoutCell>(tableView.dequeueReusableCellWithIdentifier(kAccountCellId));
    if (cell) cell->resetData(account);
    else cell = NRAccoutCell::initWithAccount(account, kAccountCellId);
    cell->setShowsReorderControl(true);
    // Set for every account cell, current or not, because a reused cell may still carry the mark
    // of the account it showed before.
    cell->setHadAccessory(isCurrentAccount(account));
    cell->setHighlighted(false, false);  // puts the check mark in place
    return cell;
  }
  auto cell = tableView.dequeueReusableCellWithIdentifier(kAddCellId);
  if (!cell) cell = std::make_shared<pf::ui::TableViewCell>(pf::ui::TableViewCellStyle::Value1, kAddCellId);
  // Text and arrow are set on new and reused cells alike, so both look the same.
  cell->textLabel()->setText(localizedInAccountManage("setting_add_new_account"));
  cell->setAccessoryType(pf::ui::TableViewCellAccessoryType::DisclosureIndicator);
  return cell;
}

pf::ui::TableViewCellEditingStyle NRAccountManageViewController::editingStyleForRowAtIndexPath(pf::ui::TableView&,
                                                                                               const IndexPath& indexPath) {
  // Only account rows offer deletion; the add row has none.
  return indexPath.section == 0 ? pf::ui::TableViewCellEditingStyle::Delete : pf::ui::TableViewCellEditingStyle::None;
}

void NRAccountManageViewController::commitEditingStyle(pf::ui::TableView& tableView, pf::ui::TableViewCellEditingStyle style,
                                                       const IndexPath& indexPath) {
  if (style != pf::ui::TableViewCellEditingStyle::Delete || indexPath.section != 0) return;
  if (indexPath.row < 0 || indexPath.row >= static_cast<long>(accountsArray_.size())) return;
  const auto account = accountsArray_[static_cast<std::size_t>(indexPath.row)];
  // The current account is not removed here. The row stays as it is while the alert asks, and
  // clickedButtonAtIndex carries on from the answer.
  if (isCurrentAccount(account)) {
    // Counted from NRConfig at this moment rather than from the page's copy. One account gives the
    // plain question, two or more give the other text and tag.
    const bool many = NRConfig::createAllLoginUsers().size() > 1;
    auto self = std::static_pointer_cast<NRAccountManageViewController>(shared_from_this());
    auto alert = std::make_shared<pf::ui::AlertView>(
        localizedInAccountManage("setting_quit"),
        localizedInAccountManage(many ? "setting_sure_to_quit_more" : "setting_sure_to_quit"),
        std::static_pointer_cast<pf::ui::AlertViewDelegate>(self), localizedInAccountManage("setting_cancel"),
        std::vector<std::string>{localizedInAccountManage("setting_comfire")});
    alert->setTag(many ? kQuitOneOfManyTag : kQuitOnlyAccountTag);
    alert->show();
    return;
  }
  tableView.beginUpdates();
  tableView.deleteRowsAtIndexPaths({indexPath}, pf::ui::TableViewRowAnimation::Fade);
  if (account->accountId()) NRConfig::removeUserByUn(*account->accountId());
  // The copy is renewed before endUpdates so that the row count agrees with the deleted row: with
  // three accounts, numberOfRowsInSection must answer two by the time the update closes.
  accountsArray_ = NRConfig::createAllLoginUsers();
  tableView.endUpdates();
  tableView.reloadData();
}

void NRAccountManageViewController::willDisplayCell(pf::ui::TableView&, pf::ui::TableViewCell& cell, const IndexPath& indexPath) {
  // Leaves the add row alone, as well as a row that lies past the end of the array.
  if (indexPath.section != 0 || indexPath.row >= static_cast<long>(accountsArray_.size())) return;
  if (auto* account = dynamic_cast<NRAccoutCell*>(&cell)) account->loadFaceImage();
}

void NRAccountManageViewController::didSelectRowAtIndexPath(pf::ui::TableView& tableView, const IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  tableView.reloadData();
  // Runs for every tap, before the login page is pushed or the delegate is asked to switch, so the
  // save is called while the old account is still the current one.
  NRLogicService::shareService()->saveMsgDataToLocalSync();
  if (indexPath.section == 1) {
    if (auto nav = navigationController()) nav->pushViewController(NRLoginForSettingViewController::create(), true);
    return;
  }
  if (indexPath.section != 0 || indexPath.row < 0 || indexPath.row >= static_cast<long>(accountsArray_.size())) return;
  auto delegate = delegate_.lock();
  // Tapping the current account changes nothing and leaves the page open; so does a tap when the
  // delegate is gone.
  if (!delegate || isCurrentAccount(accountsArray_[static_cast<std::size_t>(indexPath.row)])) return;
  // The delegate gets a bare row number, which only names the right account if its own list has
  // the same order as accountsArray_.
  delegate->accountControlShouldChangeToAccount(indexPath.row);
  dismissSettings();
}

void NRAccountManageViewController::clickedButtonAtIndex(pf::ui::AlertView& alert, long index) {
  // Both quit alerts lead to the same logout and differ only in wording and tag. Alerts with other
  // tags are ignored.
  if (alert.tag() != kQuitOnlyAccountTag && alert.tag() != kQuitOneOfManyTag) return;
  if (index == alert.cancelButtonIndex()) return;
  // The page closes after a confirmed quit even if the delegate no longer exists, in which case no
  // logout is requested.
  if (auto delegate = delegate_.lock()) delegate->accountControlShouldLogOutAccount();
  dismissSettings();
}

void NRAccountManageViewController::dismissSettings() {
  // The settings sheet is the navigation controller this page was pushed on.
  auto nav = navigationController();
  // Dismissing the navigation controller closes the whole sheet with all pages on it. If there is
  // none, or it was not presented, the page dismisses itself instead.
  if (nav && nav->presentingViewController()) nav->dismissViewControllerAnimated(false);
  else dismissViewControllerAnimated(false);
}
