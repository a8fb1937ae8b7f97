// The @ and # choosers while words typed into their search bars show
// results: the results cover the whole list below the bar, also once the
// window turned, so a tap below the results' rows never reaches the list;
// and the results carry no heading.
#include "EditorTestSupport.h"

#include "compose/NRAtListViewController.h"
#include "compose/NRAtSelectedViewController.h"
#include "compose/NREditToolBarView.h"
#include "compose/NRTopicForEditViewController.h"
#include "logic/NRRelationChainManager.h"
#include "logic/NRRelationDataCacher.h"
#include "logic/NRSubscribeManager.h"
#include "pf/ui/Button.h"
#include "pf/ui/SearchBar.h"
#include "pf/ui/SearchDisplayController.h"
#include "pf/ui/TextField.h"
#include "pf/ui/TextView.h"
#include "storage/NRUnityCacheManager.h"

namespace compose_test {
namespace {

// What a test needs of one chooser's page: its bar, its list and its search.
struct ChooserPage {
  // The three stay null when the chooser did not open, because openAt and openTopics then return
  // an empty page. The test checks them before use.
  std::shared_ptr<pf::ui::SearchBar> bar;
  std::shared_ptr<pf::ui::TableView> list;
  std::shared_ptr<pf::ui::SearchDisplayController> display;
};

// Gives both choosers far more entries than the typed words match and offers an opener for each.
// The openers share one signature, so a single test body can run over either chooser.
class ChooserSearch : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    previousRelations_ = NRRelationChainManager::setSharedManager(nullptr);
    NRSubscribeManager::setSharedManager(nullptr);
    caches()->saveAllFans({});
    if (auto recent = caches()->loadRecentFollowers())
      for (const auto& p : *recent) caches()->deleteRecentFollower(*p);
    // Many followed accounts, so the list runs far below a few results;
    // "lin" matches three of them.
    for (int i = 0; i < 30; ++i) followed_.push_back({"user" + std::to_string(i), "网友" + std::to_string(i)});
    // With the 30 above this makes 33 accounts. linxi and lindan begin with lin, and colin holds
    // it further inside.
    followed_.push_back({"linxi", "林夕"});
    followed_.push_back({"lindan", "林丹"});
    followed_.push_back({"colin", "Colin"});
    // Only 读书笔记 and 读书会 match the typed 读书, so the topic results are short too and leave room
    // below their rows.
    NRLogicService::shareService()->updateUserInputTopics({"读书笔记", "周末去哪儿", "读书会", "北京天气"});
    server_.setHandler([this](const nrtest::CommandRecord& r) {
      if (r.functionName == "getUserList") {
        AnswerPacket packet;
        std::vector<brisel::SimpleAccount> accounts;
        if (r.body->int8("userType").value_or(-1) == 1 && r.body->int32("pageNo").value_or(1) == 1)
          for (auto& [id, nick] : followed_) accounts.push_back(handler_test::wireAccount(id, nick));
        packet.body().set("total", static_cast<std::int32_t>(accounts.size()));
        handler_test::putList(packet, "accountList", accounts);
        return CommandReply::answer(packet);
      }
      return CommandReply::answer();
    });
    auto relations = NRRelationChainManager::shareInstance();
    relations->idolsManagerClearAndReload();
    auto idols = relations->dataCacherForIdols();
    // The chooser must open on the full list, so the wait ends only when loading is over and the
    // count matches followed_.
    ASSERT_TRUE(pumpUntil([&] { return idols->isLoadingEnd() && idols->relationData().size() == followed_.size(); }));
  }
  void TearDown() override {
    EditorTest::TearDown();
    // The handler captures this fixture and reads followed_. The server belongs to a base class
    // and outlives that vector, so the handler is taken off here.
    server_.setHandler(nullptr);
    NRRelationChainManager::setSharedManager(previousRelations_);
    NRSubscribeManager::setSharedManager(nullptr);
  }

  std::shared_ptr<pf::ui::ViewController> chooserTop(const std::shared_ptr<NREditViewController>& editor) {
    if (!editor->popover()) return nullptr;
    auto nav = std::dynamic_pointer_cast<pf::ui::NavigationController>(editor->popover()->contentViewController());
    return nav ? nav->topViewController() : nullptr;
  }


 public:
  // Public because the test body is a class derived from this one, and C++ does not let it form a
  // pointer to a protected member under the base's name, as in &ChooserSearch::openAt.
  ChooserPage openAt(const std::shared_ptr<NREditViewController>& editor) {
    tapView(editor->editView()->toolBarView()->atButton());
    advance(1);
    auto chooser = std::dynamic_pointer_cast<NRAtSelectedViewController>(chooserTop(editor));
    if (!chooser) return {};
    // The chooser holds an inner navigation controller, and the bar, table and search belong to
    // the list page at the bottom of its stack.
    auto list = std::dynamic_pointer_cast<NRAtListViewController>(
        chooser->innerNavigationController()->viewControllers().front());
    return {list->searchBar(), list->tableView(), list->searchDisplayController()};
  }

  ChooserPage openTopics(const std::shared_ptr<NREditViewController>& editor) {
    tapView(editor->editView()->toolBarView()->sharpButton());
    advance(1);
    auto chooser = std::dynamic_pointer_cast<NRTopicForEditViewController>(chooserTop(editor));
    if (!chooser) return {};
    // Unlike the @ chooser, this page holds the bar, table and search itself.
    return {chooser->searchBar(), chooser->tableView(), chooser->searchDisplayController()};
  }


 protected:
  std::shared_ptr<NRRelationChainManager> previousRelations_;
  std::vector<std::pair<std::string, std::string>> followed_;
};

TEST_F(ChooserSearch, ResultsCoverTheListAfterATurnAndHaveNoHeading) {
  struct Case {
    const char* name;
    // Picks the chooser to open, called on the fixture with this->*. The two orientations below
    // use 1 for portrait and 3 for landscape.
    ChooserPage (ChooserSearch::*open)(const std::shared_ptr<NREditViewController>&);
    std::string typed;
    int from;
    int to;
  } cases[] = {
      {"@ turned to portrait", &ChooserSearch::openAt, "lin", 3, 1},
      {"@ turned to landscape", &ChooserSearch::openAt, "lin", 1, 3},
      {"# turned to portrait", &ChooserSearch::openTopics, "读书", 3, 1},
      {"# turned to landscape", &ChooserSearch::openTopics, "读书", 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.from);
    auto editor = NREditViewController::shareShowNewEditViewController();
    advance(1);
    const ChooserPage page = (this->*c.open)(editor);
    ASSERT_TRUE(page.bar && page.list && page.display);
    page.bar->textField()->becomeFirstResponder();
    page.bar->textField()->insertText(c.typed);
    advance(1);
    ASSERT_TRUE(page.display->isActive());
    auto results = page.display->searchResultsTableView();
    ASSERT_TRUE(results->superview());
    results->layoutIfNeeded();
    // No heading over the results: the first row starts at the top.
    EXPECT_EQ(results->rectForHeaderInSection(0).size.height, 0);
    EXPECT_EQ(results->rectForRowAtIndexPath({0, 0}).origin.y, 0);

    // The search must stay active through the turn. The rotation takes 0.3 seconds and ends within
    // the virtual second that follows, so the frames are compared at rest.
    pf::ui::ViewController::rotateToInterfaceOrientation(c.to, 0.3);
    advance(1);
    ASSERT_EQ(pf::ui::Application::sharedApplication().statusBarOrientation(), c.to);
    ASSERT_TRUE(page.display->isActive());
    // A results table that kept its size from before the turn would leave part of the list bare,
    // and a tap there would choose a row the user was not searching for.
    EXPECT_EQ(results->frame(), page.list->frame());
    // Near the bottom of the list, below every row of the results: a touch
    // there lands on the results, never on a row of the list.
    const auto b = page.list->bounds();
    // Half the width across and 10 above the lower edge, in the list's own coordinates; this is
    // the visible bottom as long as the list is not scrolled.
    const auto bottom = inWindow(*page.list, {b.size.width / 2, b.size.height - 10});
    auto hit = window_->hitTest(bottom, nullptr);
    ASSERT_TRUE(hit);
    // The hit may be a view inside the table rather than the table itself, so descent is checked
    // instead of equality.
    EXPECT_TRUE(hit->isDescendantOfView(results.get()));
    EXPECT_FALSE(hit->isDescendantOfView(page.list.get()));
    // The name comes from the case, so the four passes write four pictures: lin turned to 1 gives
    // chooser_search_at_portrait.png.
    ASSERT_EQ(pf::ui::Renderer::writePNG(*window_, artefact(std::string("chooser_search_") +
                                                             (c.typed == "lin" ? "at_" : "topic_") +
                                                             (c.to == 1 ? "portrait" : "landscape") + ".png")),
              0);
    // Takes this pass's window down so that the next start builds a fresh one. If an assertion
    // leaves the loop early, TearDown does the same work.
    TearDownUi();
  }
}

}  // namespace
}  // namespace compose_test
