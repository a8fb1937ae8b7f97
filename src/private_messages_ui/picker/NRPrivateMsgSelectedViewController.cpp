/*
 * Lets the user pick an account from a sectioned list or from the results of a text filter. The
 * sections are copied from the logic service when the picker is created, and the filter searches
 * that copy rather than asking the service again. This object is data source and delegate for both
 * the list and the results table, and isSearchTable decides which data a call is about. A tap in
 * either table ends in choose, which records the recent contact and then tells the delegate.
 */
#include "private_messages_ui/NRPrivateMsgSelectedViewController.h"

#include <algorithm>
#include <cctype>

#include "compose/NRAccountCacheCell.h"
#include "foundation/AccountRecords.h"
#include "logic_facade/NRLogicService.h"
#include "pf/ui/TableViewCell.h"
#include "storage/NRPersonSimpleInfo.h"

using pf::gfx::Rect;

namespace {

// Works byte by byte. The unsigned char parameter matters for UTF-8 text, since passing a negative
// char to tolower is undefined.
std::string lowered(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// The entry as a short account record (recent contacts are person records).
NRPrivateMsgSelectedViewController::Entry toAccount(const pf::core::ObjectRef& object) {
  // Account records are passed through as the same object, while person records are copied into a
  // new one. Anything else gives null, which buildSections drops.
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

std::shared_ptr<NRPrivateMsgSelectedViewController> NRPrivateMsgSelectedViewController::privateSelectedViewController() {
  auto picker = std::make_shared<NRPrivateMsgSelectedViewController>();
  picker->buildSections();
  return picker;
}

NRPrivateMsgSelectedViewController::NRPrivateMsgSelectedViewController() = default;

NRPrivateMsgSelectedViewController::~NRPrivateMsgSelectedViewController() {
  // The table may be held elsewhere for longer than the picker, so its links back to this object
  // are cut first.
  if (tableView_) {
    tableView_->setDataSource({});
    tableView_->setDelegate({});
  }
}

void NRPrivateMsgSelectedViewController::orderSectionKeys(std::vector<std::string>& keys, bool hasRecentContacts) {
  // UTF-8 byte order is code-point order: a total order, unlike a comparison
  // of one byte of the first character.
  std::sort(keys.begin(), keys.end());
  if (!hasRecentContacts) return;
  auto it = std::find(keys.begin(), keys.end(), kRecentKey);
  // Moves the one key to the front and shifts those before it by a place, which keeps the rest
  // sorted: A, B, recent becomes recent, A, B. A swap would give recent, B, A.
  if (it != keys.end()) std::rotate(keys.begin(), it, it + 1);
}

// Appends to sections_ without clearing it, so it is meant to run once per picker; the factory
// does that before handing the picker out.
void NRPrivateMsgSelectedViewController::buildSections() {
  auto service = NRLogicService::shareService();
  const auto dictionary = service->fansManagerListForTableView();
  hasRecentContacts_ = !service->fansManagerRecentContactList().empty();
  std::vector<std::string> keys;
  for (auto& [key, rows] : dictionary) keys.push_back(key);
  orderSectionKeys(keys, hasRecentContacts_);
  for (auto& key : keys) {
    Section s{key, {}};
    // Entries that cannot be converted are left out, so the rows hold no null pointers.
    // searchAccounts relies on this when it dereferences each account. A section may end up with
    // no rows and is still kept.
    for (auto& r : dictionary.at(key))
      if (auto a = toAccount(r)) s.rows.push_back(a);
    sections_.push_back(std::move(s));
  }
  service->fansManagerTryReloadIfIsEmpty();
}

// Matches ids first and nicknames second, ignoring the case of ASCII letters, and puts matches at
// the start of the text before those further in. For "an", the accounts anna, x1 with nickname
// Andy, and dan come out as x1, anna, dan. An empty text is found at position 0 everywhere, so it
// returns all accounts outside the recent section.
std::vector<NRPrivateMsgSelectedViewController::Entry> NRPrivateMsgSelectedViewController::searchAccounts(
    const std::vector<Section>& sections, const std::string& text) {
  std::vector<Entry> prefix, other;
  const std::string needle = lowered(text);
  for (auto& section : sections) {
    // Recent contacts may also stand in another section, where they would be found a second time.
    if (section.key == kRecentKey) continue;
    for (auto& account : section.rows) {
      const auto id = account->accountId() ? lowered(*account->accountId()) : std::string();
      auto at = id.find(needle);
      if (at != std::string::npos) {
        (at == 0 ? prefix : other).push_back(account);
        // An id match settles the account's place, so it is not added again for its nickname, even
        // if the nickname would have ranked higher.
        continue;
      }
      const auto nick = account->nickName() ? lowered(*account->nickName()) : std::string();
      at = nick.find(needle);
      if (at == std::string::npos) continue;
      auto& list = at == 0 ? prefix : other;
      // Nickname matches go in at the front, ahead of the id matches found so far in the same
      // group, and so end up in reverse order of discovery.
      list.insert(list.begin(), account);
    }
  }
  prefix.insert(prefix.end(), other.begin(), other.end());
  return prefix;
}

void NRPrivateMsgSelectedViewController::viewDidLoad() {
  setTitle(kTitle);
  auto self = std::static_pointer_cast<NRPrivateMsgSelectedViewController>(shared_from_this());
  if (!tableView_) {
    // tableView_ has to be set before the table first asks for data, because isSearchTable takes
    // any other table for the results table.
    tableView_ = std::make_shared<pf::ui::TableView>(Rect(0, 44, 320, 398), pf::ui::TableViewStyle::Plain);
    tableView_->setClipsToBounds(true);
    tableView_->setSeparatorColor(pf::gfx::Color::clear());
    tableView_->setDataSource(std::static_pointer_cast<pf::ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<pf::ui::TableViewDelegate>(self));
    view()->addSubview(tableView_);
    tableView_->reloadData();
  }
  if (!searchBar_) {
    searchBar_ = pf::ui::SearchBar::create(Rect(0, 0, 320, 44));
    view()->addSubview(searchBar_);
  }
  display_ = pf::ui::SearchDisplayController::create(searchBar_, self);
  display_->setDelegate(std::static_pointer_cast<pf::ui::SearchDisplayDelegate>(self));
  display_->setSearchResultsDataSource(std::static_pointer_cast<pf::ui::TableViewDataSource>(self));
  display_->setSearchResultsDelegate(std::static_pointer_cast<pf::ui::TableViewDelegate>(self));
}

// The view's frame changed: the list fills what the search bar leaves.
void NRPrivateMsgSelectedViewController::viewDidLayoutSubviews() {
  if (!tableView_ || !searchBar_) return;
  const auto b = view()->bounds();
  const double top = searchBar_->frame().size.height;
  // With bounds of 320 by 460 and a bar 44 high, the list starts at 44 and is 416 high.
  tableView_->setFrame(Rect(0, top, b.size.width, b.size.height - top));
  // The filter's results lie over the whole list, after a turn too: no row of
  // the list stays live below them.
  if (display_ && display_->isActive()) {
    display_->searchResultsTableView()->setFrame(tableView_->frame());
    display_->searchResultsTableView()->reloadData();
  }
}

bool NRPrivateMsgSelectedViewController::isSearchTable(const pf::ui::TableView& table) const {
  // Identity with the picker's own list is the whole test, so no pointer to the results table
  // needs to be kept.
  return &table != tableView_.get();
}

long NRPrivateMsgSelectedViewController::numberOfSectionsInTableView(pf::ui::TableView& table) {
  return isSearchTable(table) ? 1 : long(sections_.size());
}

long NRPrivateMsgSelectedViewController::numberOfRowsInSection(pf::ui::TableView& table, long section) {
  if (isSearchTable(table)) return long(searchResult_.size());
  return long(sections_.at(std::size_t(section)).rows.size());
}

std::optional<std::string> NRPrivateMsgSelectedViewController::titleForHeaderInSection(pf::ui::TableView& table,
                                                                                      long section) {
  if (isSearchTable(table)) return std::nullopt;
  return sections_.at(std::size_t(section)).key;
}

std::vector<std::string> NRPrivateMsgSelectedViewController::sectionIndexTitlesForTableView(pf::ui::TableView& table) {
  std::vector<std::string> out;
  if (isSearchTable(table)) return out;
  // One title per section in the same order, empty sections included; sectionForSectionIndexTitle
  // depends on this match.
  for (auto& s : sections_)
    out.push_back(hasRecentContacts_ && s.key == kRecentKey ? std::string(kRecentIndex) : s.key);
  return out;
}

long NRPrivateMsgSelectedViewController::sectionForSectionIndexTitle(pf::ui::TableView&, const std::string&,
                                                                     long index) {
  // Titles and sections run in parallel, so the title's position is already the section number.
  return index;
}

std::shared_ptr<pf::ui::TableViewCell> NRPrivateMsgSelectedViewController::cellForRowAtIndexPath(
    pf::ui::TableView& table, const pf::ui::IndexPath& ip) {
  const bool search = isSearchTable(table);
  // The reference points into the stored rows, so nothing may change them before the cell is
  // filled. A section or row out of range makes at() throw.
  const Entry& entry =
      search ? searchResult_.at(std::size_t(ip.row)) : sections_.at(std::size_t(ip.section)).rows.at(std::size_t(ip.row));
  const std::string identifier = search ? kSearchCellIdentifier : kCellIdentifier;
  auto cell = std::dynamic_pointer_cast<NRAccountCacheCell>(table.dequeueReusableCellWithIdentifier(identifier));
  if (cell)
    cell->resetData(entry);
  else
    cell = NRAccountCacheCell::initWithAccount(entry, identifier);
  return cell;
}

void NRPrivateMsgSelectedViewController::willDisplayCell(pf::ui::TableView&, pf::ui::TableViewCell& cell,
                                                         const pf::ui::IndexPath& ip) {
  // Rows 0 to 10 of a section load their face as soon as they are shown. Rows further down the
  // main list wait until scrolling stops and loadVisibleFaces runs, which avoids requests for rows
  // that only fly past.
  if (ip.row > 10) return;
  if (auto row = dynamic_cast<NRAccountCacheCell*>(&cell)) row->loadFaceImage();
}

void NRPrivateMsgSelectedViewController::loadVisibleFaces() {
  if (!tableView_) return;
  for (auto& cell : tableView_->visibleCells())
    if (auto row = std::dynamic_pointer_cast<NRAccountCacheCell>(cell)) row->loadFaceImage();
}

void NRPrivateMsgSelectedViewController::scrollViewDidEndDecelerating(pf::ui::ScrollView& scrollView) {
  if (&scrollView == tableView_.get()) loadVisibleFaces();
}

void NRPrivateMsgSelectedViewController::scrollViewDidEndDragging(pf::ui::ScrollView& scrollView, bool willDecelerate) {
  // If the list goes on gliding, scrollViewDidEndDecelerating does the loading once it comes to
  // rest.
  if (!willDecelerate && &scrollView == tableView_.get()) loadVisibleFaces();
}

// Turns the account back into a person record, the reverse of toAccount, since that is the form in
// which recent contacts are added. The contact is recorded before the delegate is called, because
// the delegate may close the picker.
void NRPrivateMsgSelectedViewController::choose(const Entry& entry) {
  if (!entry) return;
  auto person = std::make_shared<NRPersonSimpleInfo>();
  person->setAccountId(entry->accountId());
  person->setFaceUrl(entry->faceUrl());
  person->setNickName(entry->nickName());
  person->setIsVIP(entry->isVIP());
  NRLogicService::shareService()->fansManagerAddRecentContact(person);
  if (auto d = delegate()) d->privateMsgSelectedUser(entry);
}

void NRPrivateMsgSelectedViewController::didSelectRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& ip) {
  // Keep the picker alive through the delegate's call (it may close the popover).
  auto self = shared_from_this();
  if (isSearchTable(table)) {
    table.deselectRowAtIndexPath(ip, false);
    // A row beyond the current results is ignored instead of read out of range.
    if (std::size_t(ip.row) < searchResult_.size()) choose(searchResult_[std::size_t(ip.row)]);
    return;
  }
  const auto& rows = sections_.at(std::size_t(ip.section)).rows;
  if (std::size_t(ip.row) < rows.size()) choose(rows[std::size_t(ip.row)]);
  // The table still exists here even if the delegate let go of the picker: self holds the picker,
  // and the picker holds its list.
  table.deselectRowAtIndexPath(ip, false);
}

bool NRPrivateMsgSelectedViewController::shouldReloadTableForSearchString(pf::ui::SearchDisplayController&,
                                                                          const std::string& text) {
  // The results are replaced before true is returned, so the reload that true asks for reads the
  // new rows.
  searchResult_ = searchAccounts(sections_, text);
  return true;
}

void NRPrivateMsgSelectedViewController::willShowSearchResultsTableView(pf::ui::SearchDisplayController&,
                                                                        pf::ui::TableView& table) {
  // Same frame as the list, so the results cover it exactly and leave the search bar free.
  table.setFrame(tableView_->frame());
  table.setSeparatorColor(pf::gfx::Color::clear());
}
