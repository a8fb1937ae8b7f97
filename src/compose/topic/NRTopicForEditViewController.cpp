/*
 * Runs the topic chooser: a table of topics chosen before and topics subscribed to, under a search
 * bar that filters both. Opening reads the chosen topics from the logic service, and takes the
 * subscribed ones from the list the manager holds or, when that is too old or empty, loads them
 * page by page, each page's callback refilling the table. The main table and the search's table
 * share this object as data source and delegate, so the callbacks first ask isSearchTable which
 * one is calling. A chosen name goes to the delegate and then to the head of the history.
 */
#include "compose/NRTopicForEditViewController.h"

#include <algorithm>
#include <cctype>

#include "ComposeSupport.h"
#include "foundation/NRConfig.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Clock.h"
#include "pf/gfx/Font.h"
#include "pf/ui/Label.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/TableViewCell.h"

using pf::gfx::Rect;

namespace {

// Bytes pass through unsigned char because std::tolower is undefined for negative values. In the
// default C locale only A to Z change, so Chinese characters have to match exactly.
std::string lowered(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

}  // namespace

std::shared_ptr<NRTopicForEditViewController> NRTopicForEditViewController::init() {
  auto chooser = std::make_shared<NRTopicForEditViewController>();
  // Joined here and not in the constructor: the shared pointer handed over exists only once
  // make_shared has returned. A chooser made without init gets no subscription callbacks.
  NRLogicService::shareService()->subscribeManagerAddDelegate(chooser);
  return chooser;
}

NRTopicForEditViewController::NRTopicForEditViewController() = default;

NRTopicForEditViewController::~NRTopicForEditViewController() {
  // The manager holds its report delegates weakly: nothing to undo here.
  if (tableView_) {
    tableView_->setDataSource({});
    tableView_->setDelegate({});
  }
  if (searchBar_) searchBar_->setDelegate({});
}

void NRTopicForEditViewController::viewDidLoad() {
  // loadTopicList only appends, so without this a view loaded a second time would show its topics
  // twice.
  subscriptionTopicArray_.clear();
  historyTopicArrary_.clear();
  searchResult_.clear();
  setTitle(compose::localized("edit_topic"));
  view()->setBackgroundColor(pf::gfx::Color::white());
  auto self = std::static_pointer_cast<NRTopicForEditViewController>(shared_from_this());
  tableView_ = std::make_shared<pf::ui::TableView>(Rect(), pf::ui::TableViewStyle::Plain);
  tableView_->setDataSource(std::static_pointer_cast<pf::ui::TableViewDataSource>(self));
  tableView_->setDelegate(std::static_pointer_cast<pf::ui::TableViewDelegate>(self));
  view()->addSubview(tableView_);
  searchBar_ = pf::ui::SearchBar::create(Rect(0, 0, view()->bounds().size.width, pf::ui::SearchBar::kHeight));
  searchBar_->setDelegate(std::static_pointer_cast<pf::ui::SearchBarDelegate>(self));
  view()->addSubview(searchBar_);
  display_ = pf::ui::SearchDisplayController::create(searchBar_, self);
  display_->setDelegate(std::static_pointer_cast<pf::ui::SearchDisplayDelegate>(self));
  display_->setSearchResultsDataSource(std::static_pointer_cast<pf::ui::TableViewDataSource>(self));
  display_->setSearchResultsDelegate(std::static_pointer_cast<pf::ui::TableViewDelegate>(self));
  // Comes last: a list already in memory is shown by a reload at once, which needs the table with
  // its data source in place.
  loadTopicList();
}

void NRTopicForEditViewController::viewWillAppear(bool animated) {
  pf::ui::ViewController::viewWillAppear(animated);
  const auto b = view()->bounds();
  // viewDidLoad made the table with an empty rectangle; this gives it its first real frame.
  searchBar_->setFrame(Rect(0, 0, b.size.width, pf::ui::SearchBar::kHeight));
  tableView_->setFrame(Rect(0, pf::ui::SearchBar::kHeight, b.size.width, b.size.height - pf::ui::SearchBar::kHeight));
  if (auto nav = navigationController()) nav->setNavigationBarHidden(true);
}

void NRTopicForEditViewController::viewDidLayoutSubviews() {
  // The view's frame changed: the list follows below the bar.
  if (!tableView_ || !searchBar_) return;
  const auto b = view()->bounds();
  searchBar_->setFrame(Rect(0, 0, b.size.width, searchBar_->frame().size.height));
  // The list takes what the bar leaves: in a view 460 high, a bar of 44 gives a list at y 44 with
  // height 416.
  const double top = searchBar_->frame().size.height;
  tableView_->setFrame(Rect(0, top, b.size.width, b.size.height - top));
  // The search's results cover the list, after a turn too.
  if (display_ && display_->isActive()) display_->searchResultsTableView()->setFrame(tableView_->frame());
}

void NRTopicForEditViewController::loadTopicList() {
  auto service = NRLogicService::shareService();
  for (auto& t : service->loadUserInputTopics()) historyTopicArrary_.push_back(t);
  const auto last = NRConfig::sharedInstance()->getLastUpdate(kKeptTopicListType);
  // With no stored time the age is set one second past the limit, which forces a load.
  const double age = last ? pf::core::now().secondsSince1970 - last->secondsSince1970 : kKeptTopicsMaxAge + 1;
  const auto current = service->subscribeManagerGetTopicList();
  // An empty list is asked for again however recent the stored time is. This path returns without
  // a reload; refillSubscribed does it when the page arrives.
  if (age > kKeptTopicsMaxAge || current.empty()) {
    getKeptTopicList();
    return;
  }
  for (auto& topic : current)
    if (topic && topic->text()) subscriptionTopicArray_.push_back(*topic->text());
  if (tableView_) tableView_->reloadData();
}

void NRTopicForEditViewController::getKeptTopicList() { NRLogicService::shareService()->subscribeManagerLoadHomePage(); }

// Rebuilds the subscribed topics from the manager's current list instead of appending a page, so a
// topic from an earlier page is not added twice. It then asks for the next page, whose callback
// leads back here, until the manager has no more to load.
void NRTopicForEditViewController::refillSubscribed() {
  auto service = NRLogicService::shareService();
  const auto current = service->subscribeManagerGetTopicList();
  // An empty answer leaves the topics already shown in place.
  if (!current.empty()) {
    subscriptionTopicArray_.clear();
    for (auto& topic : current)
      if (topic && topic->text()) subscriptionTopicArray_.push_back(*topic->text());
  }
  if (tableView_) tableView_->reloadData();
  if (service->subscribeManagerHasMoreToLoad()) service->subscribeManagerLoadNextPage();
}

void NRTopicForEditViewController::subscribeManagerDidLoadHomePageWithCount(std::int32_t) {
  // The kept-topic list is fresh from now: the next opening within a week reads it from memory.
  NRConfig::sharedInstance()->setLastUpdate(kKeptTopicListType, pf::core::now());
  refillSubscribed();
}

void NRTopicForEditViewController::subscribeManagerDidLoadNextPageWithCount(std::int32_t) { refillSubscribed(); }

// Tells the two tables apart by address. Until display_ exists, a table counts as the main one.
bool NRTopicForEditViewController::isSearchTable(const pf::ui::TableView& table) const {
  return display_ && &table != tableView_.get() && &table == display_->searchResultsTableView().get();
}

// Sets sectionType_, which the other callbacks rely on to map a section to its list: 2 means
// history in section 0 and subscriptions in section 1, 1 means subscriptions alone in section 0.
// The mapping changes only when the table asks for its sections, not at the moment the history
// changes.
long NRTopicForEditViewController::numberOfSectionsInTableView(pf::ui::TableView& table) {
  if (isSearchTable(table)) return 1;
  sectionType_ = historyTopicArrary_.empty() ? 1 : 2;
  return sectionType_;
}

long NRTopicForEditViewController::numberOfRowsInSection(pf::ui::TableView& table, long section) {
  // One row more than there are results, as row 0 offers the typed text itself. Three results give
  // four rows, and row 3 shows searchResult_[2].
  if (isSearchTable(table)) return long(searchResult_.size()) + 1;
  if (sectionType_ == 2 && section == 0) return long(historyTopicArrary_.size());
  return long(subscriptionTopicArray_.size());
}

std::optional<std::string> NRTopicForEditViewController::titleForHeaderInSection(pf::ui::TableView& table, long section) {
  // The search's results come without a heading.
  if (isSearchTable(table)) return std::nullopt;
  if (sectionType_ == 2 && section == 0) return compose::localized("常用话题");
  // No heading over nothing: the last kept topic may have been let go elsewhere.
  if (subscriptionTopicArray_.empty()) return std::nullopt;
  return compose::localized("订阅话题");
}

std::shared_ptr<pf::ui::TableViewCell> NRTopicForEditViewController::cellForRowAtIndexPath(pf::ui::TableView& table,
                                                                                           const pf::ui::IndexPath& ip) {
  if (isSearchTable(table)) {
    if (ip.row == 0) {
      // Built anew and not dequeued with the result cells, so its blue text cannot turn up on a
      // reused result row.
      auto cell = std::make_shared<pf::ui::TableViewCell>(pf::ui::TableViewCellStyle::Default, "");
      cell->textLabel()->setText(searchBar_->text());
      cell->textLabel()->setTextColor(pf::gfx::Color::blue());
      return cell;
    }
    auto cell = table.dequeueReusableCellWithIdentifier("SearchTopicCell");
    if (!cell) cell = std::make_shared<pf::ui::TableViewCell>(pf::ui::TableViewCellStyle::Value1, "SearchTopicCell");
    cell->textLabel()->setText("#" + searchResult_.at(std::size_t(ip.row - 1)) + "#");
    return cell;
  }
  auto cell = table.dequeueReusableCellWithIdentifier("TopicCell");
  if (!cell) cell = std::make_shared<pf::ui::TableViewCell>(pf::ui::TableViewCellStyle::Value1, "TopicCell");
  const auto& list = sectionType_ == 2 && ip.section == 0 ? historyTopicArrary_ : subscriptionTopicArray_;
  cell->textLabel()->setText("#" + list.at(std::size_t(ip.row)) + "#");
  return cell;
}

// Turns the row back into a bare name with the same mapping as cellForRowAtIndexPath, less the #
// marks drawn there. The lists can change between a reload and the tap, so the row is checked
// against the list's present size, and a row past its end is ignored. Without a delegate nothing
// is chosen or saved.
void NRTopicForEditViewController::didSelectRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& ip) {
  auto d = delegate();
  if (!d) return;
  std::string text;
  if (isSearchTable(table)) {
    if (ip.row == 0)
      text = topicNameOfTypedText(searchBar_->text());
    else if (std::size_t(ip.row - 1) < searchResult_.size())
      text = searchResult_[std::size_t(ip.row - 1)];
    else
      return;
  } else {
    const std::vector<std::string>* list = nullptr;
    if (sectionType_ == 2 && ip.section == 0) list = &historyTopicArrary_;
    else if ((sectionType_ == 2 && ip.section == 1) || (sectionType_ == 1 && ip.section == 0)) list = &subscriptionTopicArray_;
    if (!list || std::size_t(ip.row) >= list->size()) return;
    // A copy, because saveUserInputTopic rebuilds the history that list may point to.
    text = (*list)[std::size_t(ip.row)];
  }
  // Typed text of nothing but marks ends here: "##" leaves an empty name.
  if (text.empty()) return;
  // Kept before the delegate closes the chooser.
  auto self = shared_from_this();
  d->userDidSelectedWithTopic(text);
  saveUserInputTopic(text);
}

std::string NRTopicForEditViewController::topicNameOfTypedText(const std::string& typed) {
  // The mark that closes a topic cannot stand inside its name: "a#b c"
  // would end the topic after "a". The marks are left out.
  std::string name;
  // "a#b c" comes out as "ab c"; spaces stay.
  for (char c : typed)
    if (c != '#') name.push_back(c);
  return name;
}

// Keeps the first of equal topics and the order of the rest. The comparison is exact, so b, a, B,
// a becomes b, a, B. Each topic is looked up in all those kept so far, so the time grows with the
// square of the length.
void NRTopicForEditViewController::removeDuplicateTopic(std::vector<std::string>& topics) {
  if (topics.size() < 2) return;
  std::vector<std::string> out;
  for (auto& t : topics)
    if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
  topics = std::move(out);
}

// Puts the topic at the head of the history, newest first, and hands the whole list to the
// service. Choosing c from a, b, c gives c, a, b, c and, once the repeat is gone, c, a, b.
void NRTopicForEditViewController::saveUserInputTopic(const std::string& topic) {
  if (topic.empty()) return;
  historyTopicArrary_.insert(historyTopicArrary_.begin(), topic);
  // Repeats go before the cut, so a topic chosen again never pushes out another.
  removeDuplicateTopic(historyTopicArrary_);
  if (historyTopicArrary_.size() > kMaxCommonTopics) historyTopicArrary_.resize(kMaxCommonTopics);
  NRLogicService::shareService()->updateUserInputTopics(historyTopicArrary_);
}

// Finds topics that contain the text, ignoring the case of Latin letters. Those that begin with it
// come first, and within each group the subscribed precede the common. For "go", subscribed Cargo,
// Golf and common gold, Golf give Golf, gold, Cargo. An empty text is found at position 0 of every
// topic, so all are listed.
std::vector<std::string> NRTopicForEditViewController::searchTopics(const std::vector<std::string>& subscribed,
                                                                    const std::vector<std::string>& common,
                                                                    const std::string& text) {
  std::vector<std::string> first, second;
  const std::string needle = lowered(text);
  auto consider = [&](const std::string& topic) {
    const auto at = lowered(topic).find(needle);
    if (at == std::string::npos) return;
    (at == 0 ? first : second).push_back(topic);
  };
  for (auto& t : subscribed) consider(t);
  for (auto& t : common) consider(t);
  first.insert(first.end(), second.begin(), second.end());
  removeDuplicateTopic(first);
  return first;
}

bool NRTopicForEditViewController::shouldReloadTableForSearchString(pf::ui::SearchDisplayController&,
                                                                    const std::string& text) {
  // Filled before the answer true lets the results table reload, since its rows are read from
  // here.
  searchResult_ = searchTopics(subscriptionTopicArray_, historyTopicArrary_, text);
  return true;
}

bool NRTopicForEditViewController::searchBarShouldEndEditing(pf::ui::SearchBar&) {
  // The delegate hears of it while the bar is still being edited; the answer true then lets the
  // editing end.
  if (auto d = delegate()) d->topicSearchBarTextWillEndEditing();
  return true;
}

void NRTopicForEditViewController::searchBarTextDidEndEditing(pf::ui::SearchBar& bar) {
  if (auto d = delegate()) d->topicSearchBarTextDidEndEditing(bar);
}
