/*
 * Runs a page for choosing accounts from sectioned lists, with a search field that filters them
 * locally. init fills two sets: sections_ in display order for the main table, and letterSections_
 * without the recent contacts for the filter. One object serves both tables and tells them apart
 * with isSearchTable; the results table has an extra last row that passes the search text to the
 * delegate. The delegate also holds the choices: a tap asks it to select or cancel, then the
 * tables reload and the cells read their marks back.
 */
#include "compose/NRAtListViewController.h"

#include <algorithm>
#include <cctype>

#include "ComposeSupport.h"
#include "compose/NRMultiSelectCell.h"
#include "foundation/AccountRecords.h"
#include "logic/NRSectionKeyOrder.h"
#include "logic_facade/NRLogicService.h"
#include "pf/gfx/Font.h"
#include "pf/ui/Label.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/TableViewCell.h"
#include "storage/NRPersonSimpleInfo.h"

using pf::gfx::Rect;

namespace {

std::string lowered(std::string s) {
  // The parameter is unsigned char because tolower is undefined for negative values other than
  // EOF, and bytes of UTF-8 text are negative where char is signed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// An NRDataSimpleAccount comes back as the same object, while an NRPersonSimpleInfo is copied into
// a new one. Null or another type gives null, which buildSections leaves out.
NRAccountRef toAccount(const pf::core::ObjectRef& object) {
  if (auto account = std::dynamic_pointer_cast<NRDataSimpleAccount>(object)) return account;
  auto person = std::dynamic_pointer_cast<NRPersonSimpleInfo>(object);
  if (!person) return nullptr;
  auto account = std::make_shared<NRDataSimpleAccount>();
  account->setAccountId(person->accountId());
  account->setFaceUrl(person->faceUrl());
  account->setNickName(person->nickName());
  account->setIsVIP(person->isVIP());
  return account;
}

}  // namespace

std::shared_ptr<NRAtListViewController> NRAtListViewController::init() {
  auto page = std::make_shared<NRAtListViewController>();
  page->buildSections();
  return page;
}

NRAtListViewController::NRAtListViewController() = default;

NRAtListViewController::~NRAtListViewController() {
  // These views are shared and may outlive the page, so their links back to it are cut. They are
  // null if viewDidLoad never ran.
  if (tableView_) {
    tableView_->setDataSource({});
    tableView_->setDelegate({});
  }
  if (searchBar_) searchBar_->setDelegate({});
}

void NRAtListViewController::sortSectionKeys(std::vector<std::string>& keys) {
  // The relation lists' own order: the low 8 bits of each key's first
  // character as a signed byte. The recent contacts move to the front in
  // buildSections, only while there are recent contacts.
  ::sortSectionKeys(keys, false);
}

// Appends to both section lists without clearing them, so it must run once per page, as init does.
void NRAtListViewController::buildSections() {
  auto service = NRLogicService::shareService();
  const auto dictionary = service->idolsManagerListForTableView();
  std::vector<std::string> keys;
  for (auto& [key, rows] : dictionary) {
    keys.push_back(key);
    // The key is recorded before this skip, so the recent contacts still reach sections_ and are
    // left out of the filter's list alone.
    if (key == kRecentKey) continue;
    Section s{key, {}};
    for (auto& r : rows)
      if (auto a = toAccount(r)) s.rows.push_back(a);
    letterSections_.push_back(std::move(s));
  }
  sortSectionKeys(keys);
  // With recent contacts, sorted keys such as A, recent, B become recent, A, B. Without them, or
  // when the dictionary lacks the key, the sorted order stands.
  if (!service->idolsManagerRecentContactList().empty()) {
    auto it = std::find(keys.begin(), keys.end(), kRecentKey);
    if (it != keys.end()) {
      keys.erase(it);
      keys.insert(keys.begin(), kRecentKey);
    }
  }
  for (auto& key : keys) {
    Section s{key, {}};
    // at cannot throw here, as the keys were collected from this same dictionary. toAccount runs a
    // second time, so a converted person is a different object here than in letterSections_;
    // compare accounts by id, not by pointer.
    for (auto& r : dictionary.at(key))
      if (auto a = toAccount(r)) s.rows.push_back(a);
    sections_.push_back(std::move(s));
  }
  service->idolsManagerTryReloadIfIsEmpty();
}

// Puts matches at the start of an id or nickname before matches further in. Within each group id
// matches keep their order, while nickname matches go to the front, the latest first. For "an",
// the id "anna", then the nicknames "Andy" and "Ana" on ids that do not match, then the id "dan"
// give Ana, Andy, anna, dan.
std::vector<NRAccountRef> NRAtListViewController::filterAccounts(const std::vector<Section>& sections,
                                                                 const std::string& text) {
  std::vector<NRAccountRef> prefix, other;
  const std::string needle = lowered(text);
  for (auto& section : sections) {
    if (section.key == kRecentKey) continue;
    for (auto& account : section.rows) {
      const auto id = account->accountId() ? lowered(*account->accountId()) : std::string();
      // An empty needle is found at 0 in any string, even a missing id, so empty text returns all
      // accounts outside the recent section in list order.
      auto at = id.find(needle);
      if (at != std::string::npos) {
        (at == 0 ? prefix : other).push_back(account);
        // A match on the id settles the account, so it is not added again when its nickname
        // matches too.
        continue;
      }
      const auto nick = account->nickName() ? lowered(*account->nickName()) : std::string();
      at = nick.find(needle);
      if (at == std::string::npos) continue;
      auto& list = at == 0 ? prefix : other;
      list.insert(list.begin(), account);
    }
  }
  prefix.insert(prefix.end(), other.begin(), other.end());
  return prefix;
}

void NRAtListViewController::viewDidLoad() {
  auto self = std::static_pointer_cast<NRAtListViewController>(shared_from_this());
  // The checks keep a second call from adding another table or search bar. The order counts: the
  // bar takes its x from the table, and display_ is created from the bar.
  if (!tableView_) {
    tableView_ = std::make_shared<pf::ui::TableView>(Rect(0, 44, 320, 398), pf::ui::TableViewStyle::Plain);
    tableView_->setClipsToBounds(true);
    tableView_->setSeparatorColor(pf::gfx::Color::clear());
    tableView_->setDataSource(std::static_pointer_cast<pf::ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<pf::ui::TableViewDelegate>(self));
    view()->addSubview(tableView_);
  }
  if (!searchBar_) {
    searchBar_ = pf::ui::SearchBar::create(Rect(tableView_->frame().origin.x, 0, 320, pf::ui::SearchBar::kHeight));
    searchBar_->setDelegate(std::static_pointer_cast<pf::ui::SearchBarDelegate>(self));
    searchBar_->setReturnKeyType(pf::ui::ReturnKeyType::Done);
    view()->addSubview(searchBar_);
  }
  display_ = pf::ui::SearchDisplayController::create(searchBar_, self);
  display_->setDelegate(std::static_pointer_cast<pf::ui::SearchDisplayDelegate>(self));
  display_->setSearchResultsDataSource(std::static_pointer_cast<pf::ui::TableViewDataSource>(self));
  display_->setSearchResultsDelegate(std::static_pointer_cast<pf::ui::TableViewDelegate>(self));
}

void NRAtListViewController::viewWillAppear(bool animated) {
  pf::ui::ViewController::viewWillAppear(animated);
  // Back from the network results: the marks follow choices made there.
  reloadData();
  if (auto nav = navigationController()) nav->setNavigationBarHidden(true, false);
}

void NRAtListViewController::viewDidLayoutSubviews() {
  // Both views come from viewDidLoad, so an earlier layout pass has nothing to place.
  if (!tableView_ || !searchBar_) return;
  const auto b = view()->bounds();
  const double top = searchBar_->frame().size.height;
  const Rect f = tableView_->frame();
  // The table fills what the bar leaves: under a bar 44 high in a view 460 high it gets y 44 and
  // height 416.
  tableView_->setFrame(Rect(f.origin.x, top, f.size.width, b.size.height - top));
  // The filter's results lie over the whole list, after a turn too: no row
  // of the list stays live below them.
  if (display_ && display_->isActive()) display_->searchResultsTableView()->setFrame(tableView_->frame());
}

void NRAtListViewController::reloadData() {
  if (tableView_) tableView_->reloadData();
  // The results table is reloaded only while the search is active; otherwise the main list alone
  // is on screen.
  if (display_ && display_->isActive()) display_->searchResultsTableView()->reloadData();
}

// Once display_ exists, a table other than tableView_ counts as the results table. Before that the
// answer is false.
bool NRAtListViewController::isSearchTable(const pf::ui::TableView& table) const {
  return display_ && &table != tableView_.get();
}

long NRAtListViewController::numberOfSectionsInTableView(pf::ui::TableView& table) {
  return isSearchTable(table) ? 1 : long(sections_.size());
}

long NRAtListViewController::numberOfRowsInSection(pf::ui::TableView& table, long section) {
  // The extra row leads to the network search and is there even with no matches. Its index equals
  // the size of searchResult_, which is how the other methods recognise it.
  if (isSearchTable(table)) return long(searchResult_.size()) + 1;
  return long(sections_.at(std::size_t(section)).rows.size());
}

std::optional<std::string> NRAtListViewController::titleForHeaderInSection(pf::ui::TableView& table, long section) {
  if (isSearchTable(table)) return std::nullopt;
  return sections_.at(std::size_t(section)).key;
}

// Gives one title per section in the order of sections_. sectionForSectionIndexTitle depends on
// that when it returns the index unchanged, so leaving a title out here would send taps to the
// wrong section.
std::vector<std::string> NRAtListViewController::sectionIndexTitlesForTableView(pf::ui::TableView& table) {
  std::vector<std::string> out;
  if (isSearchTable(table)) return out;
  for (auto& s : sections_) out.push_back(s.key == kRecentKey ? std::string(kRecentIndex) : s.key);
  return out;
}

long NRAtListViewController::sectionForSectionIndexTitle(pf::ui::TableView&, const std::string&, long index) {
  return index;
}

std::shared_ptr<pf::ui::TableViewCell> NRAtListViewController::cellForRowAtIndexPath(pf::ui::TableView& table,
                                                                                     const pf::ui::IndexPath& ip) {
  NRAccountRef account;
  std::string identifier = "NRMultiSelectCell";
  if (isSearchTable(table)) {
    // With 3 matches, rows 0 to 2 are accounts and row 3 is the network row, which is made anew
    // instead of being reused.
    if (std::size_t(ip.row) >= searchResult_.size()) {
      auto cell = std::make_shared<pf::ui::TableViewCell>(pf::ui::TableViewCellStyle::Default, "SearchFromNetwork");
      cell->textLabel()->setText(compose::localized("去网络搜索"));
      cell->textLabel()->setFont(pf::gfx::Font::systemFont(18));
      cell->textLabel()->setTextAlignment(pf::gfx::TextAlignment::Center);
      cell->textLabel()->setTextColor(compose::rgb(0x0B72AB));
      cell->setSelectionStyle(pf::ui::TableViewCellSelectionStyle::None);
      return cell;
    }
    account = searchResult_[std::size_t(ip.row)];
    identifier = "NRSelectedSearch";
  } else {
    account = sections_.at(std::size_t(ip.section)).rows.at(std::size_t(ip.row));
  }
  auto cell = std::dynamic_pointer_cast<NRMultiSelectCell>(table.dequeueReusableCellWithIdentifier(identifier));
  if (cell)
    cell->resetData(account, 1);
  else
    cell = NRMultiSelectCell::initWithAccount(account, identifier, 1);
  auto d = delegate();
  // Needed for new and reused cells alike, since resetData leaves the old mark in place. Without a
  // delegate the row shows as not chosen.
  cell->setIsMark(d && d->userIsSelectedAccout(account));
  return cell;
}

void NRAtListViewController::willDisplayCell(pf::ui::TableView& table, pf::ui::TableViewCell& cell,
                                             const pf::ui::IndexPath& ip) {
  // Tests for the extra row just as cellForRowAtIndexPath does, so account cells keep their own
  // background.
  if (isSearchTable(table) && std::size_t(ip.row) >= searchResult_.size())
    cell.setBackgroundColor(compose::rgb(0xF8F8F8));
}

// Keeps no record of the choice here: the delegate is asked for the current state and told to
// reverse it. Without a delegate or an account nothing happens.
void NRAtListViewController::toggle(const NRAccountRef& account) {
  auto d = delegate();
  if (!d || !account) return;
  if (d->userIsSelectedAccout(account))
    d->userCancelSelectedWithAccout(account);
  else
    d->userSelectedWithAccount(account);
}

void NRAtListViewController::didSelectRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& ip) {
  if (isSearchTable(table)) {
    if (std::size_t(ip.row) >= searchResult_.size()) {
      // Passes the text as it stands in the bar; lowering the case is done inside filterAccounts
      // alone.
      if (auto d = delegate()) d->searchFromNetwork(searchBar_->text());
      return;
    }
    table.deselectRowAtIndexPath(ip, false);
    toggle(searchResult_[std::size_t(ip.row)]);
    table.reloadData();
    // The same account can appear in both tables, so the main list is reloaded too and has the
    // right marks when the search closes.
    tableView_->reloadData();
    return;
  }
  toggle(sections_.at(std::size_t(ip.section)).rows.at(std::size_t(ip.row)));
  tableView_->reloadData();
}

bool NRAtListViewController::shouldReloadTableForSearchString(pf::ui::SearchDisplayController&, const std::string& text) {
  // Filters the whole of letterSections_ each time rather than the last result, so deleting a
  // character brings accounts back.
  searchResult_ = filterAccounts(letterSections_, text);
  // True makes the search display reload its table, which then reads the new searchResult_.
  return true;
}

void NRAtListViewController::willShowSearchResultsTableView(pf::ui::SearchDisplayController&, pf::ui::TableView& table) {
  // Lays the results exactly over the main list; viewDidLayoutSubviews repeats this when the size
  // changes during a search.
  table.setFrame(tableView_->frame());
  table.setSeparatorColor(pf::gfx::Color::clear());
}

// Editing may end in each case; the delegate is told beforehand here, and afterwards, with the bar
// itself, in searchBarTextDidEndEditing.
bool NRAtListViewController::searchBarShouldEndEditing(pf::ui::SearchBar&) {
  if (auto d = delegate()) d->userSearchBarTextWillEndEditing();
  return true;
}

void NRAtListViewController::searchBarTextDidEndEditing(pf::ui::SearchBar& bar) {
  if (auto d = delegate()) d->userSearchBarTextDidEndEditing(bar);
}
