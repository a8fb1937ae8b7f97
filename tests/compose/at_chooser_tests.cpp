// The @-account chooser in the real editor: followed accounts from the
// loopback server in pinyin sections with recent contacts first and the
// index, the local filter's ordering, the network search paged with repeats
// removed (a failure, an empty result), three accounts chosen and inserted in
// the order chosen with the recent contacts following, the strip and the
// popover width as accounts come and go.
#include "EditorTestSupport.h"

#include <deque>
#include <mutex>

#include "compose/NRAtSelectedViewController.h"
#include "compose/NREditToolBarView.h"
#include "compose/NRLoadMoreCell.h"
#include "compose/NRMultiSelectCell.h"
#include "foundation/AccountRecords.h"
#include "logic/NRRelationChainManager.h"
#include "logic/NRRelationDataCacher.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/TableViewCell.h"
#include "pf/ui/TextView.h"
#include "storage/NRPersonSimpleInfo.h"

namespace compose_test {
namespace {

using Entry = std::pair<std::string, std::string>;

std::shared_ptr<NRDataSimpleAccount> acc(const std::string& id, const std::string& nick) {
  auto a = std::make_shared<NRDataSimpleAccount>();
  a->setAccountId(id);
  a->setNickName(nick);
  return a;
}

// Answers the editor's commands through handle: followed accounts come from followed_, and network
// searches use up the replies a test has queued in search_. The helpers open the chooser from the
// toolbar, find its list page and tap rows by account id.
class AtChooser : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // The account's store outlives a run, so the saved followers, fans and recent contacts are
    // cleared as well as the shared manager. A recent contact left over would add a section in
    // front and break the checks on the first section.
    previousRelations_ = NRRelationChainManager::setSharedManager(nullptr);
    caches()->saveAllFollowers({});
    caches()->saveAllFans({});
    if (auto recent = caches()->loadRecentFollowers())
      for (const auto& p : *recent) caches()->deleteRecentFollower(*p);
    server_.setHandler([this](const nrtest::CommandRecord& r) { return handle(r); });
  }
  void TearDown() override {
    // The editor and its chooser are taken down before the relation manager they work with is
    // replaced.
    EditorTest::TearDown();
    NRRelationChainManager::setSharedManager(previousRelations_);
  }
  nrtest::CommandReply handle(const nrtest::CommandRecord& r) {
    // The test queues replies while the server may be calling this from another thread, so handle
    // and queueSearch both take the lock around search_.
    std::lock_guard<std::mutex> g(mutex_);
    if (r.functionName == "getUserList") {
      AnswerPacket packet;
      std::vector<brisel::SimpleAccount> accounts;
      // Only the first page of user type 1 carries accounts. Another type, a later page or a
      // missing type, read as -1, gets an empty list with total 0; a missing page number counts as
      // page 1.
      if (r.body->int8("userType").value_or(-1) == 1 && r.body->int32("pageNo").value_or(1) == 1)
        for (auto& [id, nick] : followed_) accounts.push_back(handler_test::wireAccount(id, nick));
      packet.body().set("total", static_cast<std::int32_t>(accounts.size()));
      handler_test::putList(packet, "accountList", accounts);
      return CommandReply::answer(packet);
    }
    if (r.functionName == "searchAccount" && !search_.empty()) {
      // One reply is used up for each search, in the order queued.
      auto reply = search_.front();
      search_.pop_front();
      return reply;
    }
    // A search with no reply queued is left hanging, so its page stays in the loading state
    // instead of taking an empty answer for a result.
    if (r.functionName == "searchAccount") return CommandReply::stalled();
    return CommandReply::answer();
  }
  // Ids are written out as given, repeats included, so that a page can carry the same account
  // twice and the removal of repeats can be tested.
  static AnswerPacket accountPage(const std::vector<std::string>& ids, bool hasNext) {
    AnswerPacket answer;
    std::vector<brisel::SimpleAccount> accounts;
    for (const auto& id : ids) accounts.push_back(handler_test::wireAccount(id, "网友" + id));
    handler_test::putList(answer, "accList", accounts);
    answer.body().set("hasNext", static_cast<std::int8_t>(hasNext ? 1 : 0));
    return answer;
  }
  void queueSearch(nrtest::CommandReply reply) {
    std::lock_guard<std::mutex> g(mutex_);
    search_.push_back(std::move(reply));
  }
  void loadFollowed() {
    auto relations = NRRelationChainManager::shareInstance();
    relations->idolsManagerClearAndReload();
    auto idols = relations->dataCacherForIdols();
    // Waits for the count as well as the end of loading, so a state left from before the reload is
    // not taken for the new list. A fatal assertion needs a function returning void, which is why
    // this helper returns nothing.
    ASSERT_TRUE(pumpUntil([&] { return idols->isLoadingEnd() && idols->relationData().size() == followed_.size(); }));
  }
  std::shared_ptr<NRAtSelectedViewController> openChooser(const std::shared_ptr<NREditViewController>& editor) {
    // The popover gets one virtual second to come up. The result is null if it did not open or its
    // top page is not the chooser, so callers assert it before use.
    tapView(editor->editView()->toolBarView()->atButton());
    advance(1);
    if (!editor->popover()) return nullptr;
    auto nav = std::dynamic_pointer_cast<pf::ui::NavigationController>(editor->popover()->contentViewController());
    return nav ? std::dynamic_pointer_cast<NRAtSelectedViewController>(nav->topViewController()) : nullptr;
  }
  std::shared_ptr<NRAtListViewController> listPage(const std::shared_ptr<NRAtSelectedViewController>& c) {
    // The list page is the bottom of the inner stack, so this finds it even while a results page
    // lies on top.
    return std::dynamic_pointer_cast<NRAtListViewController>(c->innerNavigationController()->viewControllers().front());
  }
  // Taps the row of an account id in the list page's table.
  void tapAccount(const std::shared_ptr<NRAtListViewController>& list, const std::string& id) {
    // The recent section is passed over because an account in it also has a row under its own
    // letter: lisi as a recent contact still stands under l.
    for (std::size_t s = 0; s < list->sections().size(); ++s)
      for (std::size_t r = 0; r < list->sections()[s].rows.size(); ++r)
        if (list->sections()[s].rows[r]->accountId() == id && list->sections()[s].key != NRAtListViewController::kRecentKey) {
          list->tableView()->scrollToRowAtIndexPath({long(s), long(r)}, pf::ui::TableViewScrollPosition::Middle, false);
          advance(0.1);
          // The rectangle is in the table's coordinates and the scroll has moved the content, so
          // the point is converted to the window only after scrolling. The tap lands 30 below the
          // row's top edge.
          const auto rect = list->tableView()->rectForRowAtIndexPath({long(s), long(r)});
          touches_->tap(inWindow(*list->tableView(), {150, rect.origin.y + 30}));
          advance(0.1);
          return;
        }
    ADD_FAILURE() << "no row for " << id;
  }

  std::shared_ptr<NRRelationChainManager> previousRelations_;
  std::mutex mutex_;
  std::vector<Entry> followed_{{"zhangsan", "张三"}, {"lisi", "李四"}, {"wangwu", "王五"}, {"bob", "Bob"},
                               {"bella", "bella"},   {"seven", "7up"}, {"zhaoliu", "赵六"}, {"anna", "安娜"}};
  std::deque<nrtest::CommandReply> search_;
};

TEST_F(AtChooser, SectionKeyOrderAndLocalFilter) {
  // A key orders by the low 8 bits of its first character read as a signed
  // byte: 安 U+5B89 is -119, 最 U+6700 is 0, 张 U+5F20 is 32, # is 35,
  // 中 U+4E2D is 45, é U+00E9 is -23.
  struct KeyCase {
    std::vector<std::string> keys, sorted;
  };
  // Nothing pins the recent section to the front by name. 最 counts as 0, which is below # at 35
  // and the digits and letters, but 安 at -119 still comes before it in the third case. In the
  // second case the values are # 35, 中 45 and 7 55.
  const std::vector<KeyCase> keyCases{
      {{"z", "最近联系人", "#", "b", "7", "l"}, {"最近联系人", "#", "7", "b", "l", "z"}},
      {{"7", "中", "#"}, {"#", "中", "7"}},
      {{"b", "张", "#", "安", "最近联系人"}, {"安", "最近联系人", "张", "#", "b"}},
      {{"a", "é", "~"}, {"é", "a", "~"}},
      {{"b", "b"}, {"b", "b"}},
  };
  for (const auto& c : keyCases) {
    // The sort works in place, so it gets a copy.
    std::vector<std::string> keys = c.keys;
    NRAtListViewController::sortSectionKeys(keys);
    EXPECT_EQ(keys, c.sorted) << c.keys.size() << " keys from " << c.keys.front();
  }

  // The accounts are listed out of the expected order on purpose: in section x the two that merely
  // contain ab, xab and q2, stand before abz, which begins with it.
  const std::vector<NRAtListViewController::Section> sections{
      {"a", {acc("abc", "nick1"), acc("q1", "ab1")}},
      {"x", {acc("xab", "nick2"), acc("q2", "zab"), acc("abz", "ab")}},
      {"最近联系人", {acc("abrecent", "ab")}}};
  auto ids = [](const std::vector<NRAccountRef>& list) {
    std::vector<std::string> out;
    for (auto& a : list) out.push_back(*a->accountId());
    return out;
  };
  // For ab, q1 comes first by its nickname ab1, then abc by its id, then abz from the next
  // section. The accounts with ab further inside follow, q2 by nickname before xab by id. The
  // match abrecent is absent because the recent section is not searched, and AB gives the same
  // list because case does not count.
  struct {
    const char* text;
    std::vector<std::string> expected;
  } cases[] = {
      {"ab", {"q1", "abc", "abz", "q2", "xab"}},
      {"AB", {"q1", "abc", "abz", "q2", "xab"}},
      {"zab", {"q2"}},
      {"none", {}},
  };
  for (auto& c : cases) EXPECT_EQ(ids(NRAtListViewController::filterAccounts(sections, c.text)), c.expected) << c.text;
}

TEST_F(AtChooser, ThreeChosenThenDoneInsertsInTheOrderChosen) {
  loadFollowed();
  // Added after the followed accounts have loaded and before the chooser opens, so the list page
  // is built with a recent section.
  NRRelationChainManager::shareInstance()->idolsManagerAddRecentContact([] {
    auto p = std::make_shared<NRPersonSimpleInfo>();
    p->setAccountId(std::string("lisi"));
    p->setNickName(std::string("李四"));
    return p;
  }());
  start(1);
  auto editor = NREditViewController::shareShowNewEditViewController("你好");
  advance(1);
  auto chooser = openChooser(editor);
  ASSERT_TRUE(chooser);
  auto list = listPage(chooser);
  ASSERT_TRUE(list);
  ASSERT_FALSE(list->sections().empty());
  EXPECT_EQ(list->sections()[0].key, "最近联系人");
  auto index = list->tableView()->dataSource()->sectionIndexTitlesForTableView(*list->tableView());
  ASSERT_FALSE(index.empty());
  // The index shows the first character of a section's key, so 最近联系人 becomes 最.
  EXPECT_EQ(index[0], "最");
  // The other titles come from the nicknames: 7up gives 7, 安娜 a, Bob and bella share b, 李四 l, 王五
  // w, and 张三 and 赵六 share z.
  EXPECT_EQ(std::vector<std::string>(index.begin() + 1, index.end()), (std::vector<std::string>{"7", "a", "b", "l", "w", "z"}));
  EXPECT_EQ(editor->popover()->popoverContentSize().width, 320);
  EXPECT_FALSE(chooser->selectedShowView());
  ASSERT_EQ(pf::ui::Renderer::writePNG(*window_, artefact("at_chooser_portrait.png")), 0);

  tapAccount(list, "bob");
  EXPECT_TRUE(chooser->selectedShowView());
  // The strip takes 86 on the left and the list keeps its 320, which makes 406 and moves the
  // list's controller to x 86.
  EXPECT_EQ(editor->popover()->popoverContentSize().width, 406);
  EXPECT_EQ(chooser->innerNavigationController()->view()->frame().origin.x, 86);
  tapAccount(list, "zhangsan");
  tapAccount(list, "wangwu");
  ASSERT_EQ(chooser->userSelectedArray().size(), 3u);
  // The array holds the newest choice first, the reverse of the order in which the names are
  // inserted.
  EXPECT_EQ(*chooser->userSelectedArray()[0]->accountId(), "wangwu");
  auto strip = chooser->selectedShowView();
  EXPECT_EQ(strip->okButton()->titleForState(pf::ui::kControlStateNormal), std::optional<std::string>("完成(3)"));
  EXPECT_EQ(strip->tableView()->numberOfRowsInSection(0), 3);
  // The list page marks the chosen rows.
  advance(1);
  ASSERT_EQ(pf::ui::Renderer::writePNG(*window_, artefact("at_chooser_strip_portrait.png")), 0);
  // Width follows: the list keeps 320 beside the strip.
  EXPECT_EQ(chooser->innerNavigationController()->view()->frame().size.width, 320);

  // Tapping a row again removes it; tapping a face in the strip too.
  tapAccount(list, "zhangsan");
  EXPECT_EQ(chooser->userSelectedArray().size(), 2u);
  tapAccount(list, "zhangsan");
  ASSERT_EQ(chooser->userSelectedArray().size(), 3u);

  tapView(strip->okButton());
  advance(1);
  // zhangsan was chosen again after its removal, so it comes last.
  EXPECT_EQ(editor->editView()->getTextViewOfEditContent()->text(), "你好@bob @wangwu @zhangsan ");
  EXPECT_FALSE(editor->popover());
  const auto recent = NRLogicService::shareService()->idolsManagerRecentContactList();
  // Only a lower bound, since lisi, added at the start, may still stand behind the three. The
  // recent list runs newest first, so it begins with the last one chosen.
  ASSERT_GE(recent.size(), 3u);
  EXPECT_EQ(*recent[0]->accountId(), "zhangsan");
  EXPECT_EQ(*recent[1]->accountId(), "wangwu");
  EXPECT_EQ(*recent[2]->accountId(), "bob");
}

TEST_F(AtChooser, StripComesAndGoesInLandscape) {
  loadFollowed();
  start(3);
  auto editor = NREditViewController::shareShowNewEditViewController();
  advance(1);
  auto chooser = openChooser(editor);
  ASSERT_TRUE(chooser);
  auto list = listPage(chooser);
  EXPECT_NE(list->sections().front().key, "最近联系人");  // no recent contacts: no such section
  tapAccount(list, "anna");
  tapAccount(list, "lisi");
  advance(1);
  ASSERT_EQ(pf::ui::Renderer::writePNG(*window_, artefact("at_chooser_strip_landscape.png")), 0);
  auto strip = chooser->selectedShowView();
  ASSERT_TRUE(strip);
  // Tap the faces in the strip: the last removal takes the strip away and asks for 320.
  for (int i = 0; i < 2; ++i) {
    // Row 0 in both passes: once the first face is gone the second moves up into its place. The
    // cell is looked up anew each time because the removal changes the table.
    auto cell = strip->tableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    tapView(cell);
    advance(0.5);
  }
  EXPECT_TRUE(chooser->userSelectedArray().empty());
  EXPECT_FALSE(chooser->selectedShowView());
  EXPECT_EQ(editor->popover()->popoverContentSize().width, 320);
  // With the strip gone the list moves back from x 86 to the popover's left edge.
  EXPECT_EQ(chooser->innerNavigationController()->view()->frame().origin.x, 0);
}

TEST_F(AtChooser, NetworkSearchPagesWithoutRepeatsFailsAndFindsNothing) {
  loadFollowed();
  start(1);
  auto editor = NREditViewController::shareShowNewEditViewController();
  advance(1);
  auto chooser = openChooser(editor);
  ASSERT_TRUE(chooser);
  auto list = listPage(chooser);
  list->searchBar()->textField()->becomeFirstResponder();
  // anna matches an, and the row after the matches is not an account but the way to the network
  // search, which is why the last row is the one checked and chosen below.
  list->searchBar()->textField()->insertText("an");
  auto filter = list->searchDisplayController()->searchResultsTableView();
  ASSERT_TRUE(filter->superview());
  const long rows = filter->numberOfRowsInSection(0);
  ASSERT_GE(rows, 2);  // anna, and the network row
  EXPECT_EQ(filter->dataSource()->cellForRowAtIndexPath(*filter, {0, rows - 1})->textLabel()->text(), "去网络搜索");

  // an1 repeats within the first page and an3 across the two. Four entries therefore make three
  // rows, and the second page adds only an4.
  queueSearch(CommandReply::answer(accountPage({"an1", "an2", "an1", "an3"}, true)));
  // The second page waits until the load-more row has been looked at.
  queueSearch(CommandReply::answer(accountPage({"an3", "an4"}, false)).holdBeforeHead(nrtest::HttpHold::untilReleased()));
  list->didSelectRowAtIndexPath(*filter, {0, rows - 1});
  advance(1);
  auto results = std::dynamic_pointer_cast<NRAtlistSearchResultViewController>(
      chooser->innerNavigationController()->topViewController());
  ASSERT_TRUE(results);
  EXPECT_EQ(results->title(), "搜索结果");
  ASSERT_TRUE(pumpUntil([&] { return results->dataArray().size() == 3; }));
  // State 2 is the loading state, kept here because the first page said that more follow. After
  // the second page, which has no next, the state is 0.
  EXPECT_EQ(results->state(), 2);
  // The load-more row in view asks for the next page.
  results->view()->layoutIfNeeded();
  results->tableView()->layoutIfNeeded();
  // Laying out the table brings up the load-more row, and that row asks for the next page. Both
  // calls are repeated on each turn, since the request may not have reached the server when the
  // first release is made.
  ASSERT_TRUE(pumpUntil([&] {
    results->tableView()->layoutIfNeeded();
    server_.release();
    return results->dataArray().size() == 4;
  }));
  std::vector<std::string> ids;
  for (auto& a : results->dataArray()) ids.push_back(*a->accountId());
  EXPECT_EQ(ids, (std::vector<std::string>{"an1", "an2", "an3", "an4"}));
  EXPECT_EQ(results->state(), 0);
  // Choosing from the results counts with the same id in the followed list.
  results->didSelectRowAtIndexPath(*results->tableView(), {0, 0});
  // The choice made on the results page lands in the chooser's own array, the one the list page's
  // rows also fill.
  EXPECT_EQ(chooser->userSelectedArray().size(), 1u);
  ASSERT_EQ(pf::ui::Renderer::writePNG(*window_, artefact("at_chooser_results_portrait.png")), 0);

  // A failure and an empty result on new searches.
  queueSearch(CommandReply::answer(AnswerPacket().ret(-7)));
  chooser->searchFromNetwork("fail");
  advance(1);
  // Taken from the stack again after the search, as the page on top may no longer be the one in
  // results.
  auto failed = std::dynamic_pointer_cast<NRAtlistSearchResultViewController>(chooser->innerNavigationController()->topViewController());
  ASSERT_TRUE(pumpUntil([&] { return failed->state() == 1; }));
  EXPECT_TRUE(failed->dataArray().empty());
  queueSearch(CommandReply::answer(accountPage({}, false)));
  chooser->searchFromNetwork("nobody");
  advance(1);
  auto empty = std::dynamic_pointer_cast<NRAtlistSearchResultViewController>(chooser->innerNavigationController()->topViewController());
  ASSERT_TRUE(pumpUntil([&] { return empty->state() == 3; }));
  // With no accounts the load-more row is row 0. It comes straight from the data source, so it is
  // given a size and laid out before its label is read.
  auto last = std::dynamic_pointer_cast<NRLoadMoreCell>(empty->tableView()->dataSource()->cellForRowAtIndexPath(*empty->tableView(), {0, 0}));
  ASSERT_TRUE(last);
  last->setFrame({0, 0, 320, 60});
  last->layoutIfNeeded();
  EXPECT_EQ(last->label()->text(), "没有找到相关结果");
  // an1 is chosen by now, but nothing goes into the text until the strip's button is tapped.
  EXPECT_EQ(editor->editView()->getTextViewOfEditContent()->text(), "");
}

TEST_F(AtChooser, NetworkSearchFailuresEndInTheFailedRowWithNothingInserted) {
  loadFollowed();
  start(1);
  auto editor = NREditViewController::shareShowNewEditViewController("原文");
  advance(1);
  auto chooser = openChooser(editor);
  ASSERT_TRUE(chooser);
  // The cases fail in different ways but must end alike, in state 1 with no accounts.
  for (const auto& c : failureCases(-10005, -10003)) {
    SCOPED_TRACE(c.name);
    c.arrange(server_);
    // Counted before the search, so that the wait below is for this case's command and not one
    // from an earlier pass.
    const std::size_t before = server_.commandCount();
    chooser->searchFromNetwork("x");
    // Looked at before the run loop turns: a quick answer may end the
    // spinner at the first turn.
    auto page = std::dynamic_pointer_cast<NRAtlistSearchResultViewController>(
        chooser->innerNavigationController()->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->state(), 2);  // the spinner first
    advance(1);
    ASSERT_TRUE(server_.waitForCommands(before + 1));
    // Cancelled only once the server has the command, so that the cancel meets a request already
    // under way.
    if (c.cancelAll) NRHandlerQueue::sharedInstance()->cancelAllOperations();
    ASSERT_TRUE(pumpUntil([&] { return page->state() == 1; }));
    EXPECT_TRUE(page->dataArray().empty());
    // The case may have set its own handler or left a reply held, so the usual handler is put back
    // and held replies let go before the next pass.
    server_.setHandler([this](const nrtest::CommandRecord& r) { return handle(r); });
    server_.release();
  }
  EXPECT_EQ(editor->editView()->getTextViewOfEditContent()->text(), "原文");
}

}  // namespace
}  // namespace compose_test
