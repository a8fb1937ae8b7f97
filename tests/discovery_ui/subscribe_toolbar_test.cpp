// The subscribe bar: the shown item and its button title, one request at a
// time with a spinner, success inverting and failure keeping the state, a
// newly shown item counting as subscribed, and changes made elsewhere (the
// search page's keyword result, a topic page's topic change).
#include "DiscoveryUiTestSupport.h"

#include "discovery_ui/NRSearchViewController.h"
#include "discovery_ui/NRSubscribeToolBar.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Button.h"
#include "pf/ui/Label.h"

namespace discovery_ui_test {
namespace {

using pf::gfx::Rect;

// Each callback appends a fixed phrase, so a test can check which requests left the bar and in
// what order. The recorder gives no answer itself: a request stays pending until the test calls
// OnSubscribeSuccess or OnSubscribeFail.
struct Calls : NRSubscribeToolBarDelegate {
  std::vector<std::string> calls;
  void subscribeThisCurrentKeyword() override { calls.push_back("keep word"); }
  void unSubscribeThisCurrentKeyword() override { calls.push_back("drop word"); }
  void subscribeThisCurrentTopic() override { calls.push_back("keep topic"); }
  void unSubscribeThisCurrentTopic() override { calls.push_back("drop topic"); }
  void publicOpinionOnTopic() override { calls.push_back("opinion"); }
};

class SubscribeToolBarTest : public DiscoveryUiFixture {
 protected:
  // Makes a new record on every call, so showing the same word twice hands the bar two different
  // objects with equal text.
  static std::shared_ptr<NRDataKeptRecordInf> word(const std::string& w) {
    auto r = std::make_shared<NRDataKeptRecordInf>();
    r->setKeyword(w);
    return r;
  }
  static std::shared_ptr<NRDataTopic> topic(const std::string& t, std::int64_t id) {
    auto r = std::make_shared<NRDataTopic>();
    r->setText(t);
    r->setTopicId(id);
    return r;
  }
  // A missing title reads as an empty string, so a comparison fails normally instead of reading an
  // empty optional.
  static std::string title(const NRSubscribeToolBar& bar) {
    return bar.subscribeButton()->titleForState(pf::ui::kControlStateNormal).value_or("");
  }
};

TEST_F(SubscribeToolBarTest, OneRequestAtATimeSuccessInvertsFailureKeeps) {
  auto bar = NRSubscribeToolBar::initWithFrame(Rect(0, 0, 480, 50), NRSubscribeToolBar::kKeywordBar);
  auto calls = std::make_shared<Calls>();
  bar->setDelegate(calls);
  EXPECT_EQ(bar->contentLabel()->text(), "");
  // In the 480 by 50 bar this leaves 8 at the right (378 + 94 = 472) and 7 both above and below (7
  // + 36 = 43).
  EXPECT_EQ(bar->subscribeButton()->frame(), Rect(378, 7, 94, 36));
  bar->setWord(word("春运"));
  EXPECT_EQ(bar->contentLabel()->text(), "春运");
  // The title names what a press would do, not the present state, so a subscribed word shows the
  // cancel title.
  EXPECT_EQ(title(*bar), text("Search_SubscribeToolBar_Cancel_Subscribe_Btn"));

  auto& button = *bar->subscribeButton();
  button.sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  // This press is dropped, not queued: the full list checked further down has one entry for each
  // press made after an answer and none for this one.
  button.sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  EXPECT_EQ(calls->calls, (std::vector<std::string>{"drop word"})) << "the second press waits for the answer";
  // The spinner sits inside the button while a request runs, so having a superview is the sign
  // that it is shown.
  EXPECT_EQ(bar->waitingView()->superview().get(), &button);

  bar->OnSubscribeFail();
  EXPECT_TRUE(bar->isContentSubscribe());
  EXPECT_FALSE(bar->waitingView()->superview());
  // The failure ended the request but left the word subscribed, so this press asks for the same
  // thing again.
  button.sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  bar->OnSubscribeSuccess();
  EXPECT_FALSE(bar->isContentSubscribe());
  EXPECT_EQ(title(*bar), text("Search_SubscribeToolBar_Subscribe_Btn"));
  button.sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  EXPECT_EQ(calls->calls, (std::vector<std::string>{"drop word", "drop word", "keep word"}));
  bar->OnSubscribeSuccess();
  EXPECT_TRUE(bar->isContentSubscribe());
  // This round leaves the bar unsubscribed. The checks below need that: starting from subscribed,
  // a kept state and a reset one would look alike.
  button.sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  bar->OnSubscribeSuccess();

  // The same word again keeps the state; another one counts as subscribed.
  EXPECT_FALSE(bar->isContentSubscribe());
  bar->setWord(word("春运"));
  EXPECT_FALSE(bar->isContentSubscribe());
  bar->setWord(word("电影"));
  EXPECT_TRUE(bar->isContentSubscribe());

  // The search page kept or dropped the shown word itself.
  pf::core::Dictionary info;
  info[NRSearchViewController::kKeywordKey] = pf::core::Value(std::string("电影"));
  info[NRSearchViewController::kKeptKey] = pf::core::Value(false);
  // The state is checked right after the post, so the bar has to take the change while the post is
  // running.
  pf::core::NotificationCenter::defaultCenter().post(NRSearchViewController::kKeywordSubscribeResultNotification,
                                                     pf::core::Value(), pf::core::Value(info));
  EXPECT_FALSE(bar->isContentSubscribe());
  info[NRSearchViewController::kKeywordKey] = pf::core::Value(std::string("别的"));
  // The bar is unsubscribed now, so true for a different word would flip it if the keyword were
  // not compared.
  info[NRSearchViewController::kKeptKey] = pf::core::Value(true);
  pf::core::NotificationCenter::defaultCenter().post(NRSearchViewController::kKeywordSubscribeResultNotification,
                                                     pf::core::Value(), pf::core::Value(info));
  EXPECT_FALSE(bar->isContentSubscribe()) << "another word leaves the bar alone";
}

TEST_F(SubscribeToolBarTest, TopicBarHasTheOpinionButtonAndFollowsChangesElsewhere) {
  auto bar = NRSubscribeToolBar::initWithFrame(Rect(0, 0, 480, 50), NRSubscribeToolBar::kTopicBar);
  auto calls = std::make_shared<Calls>();
  bar->setDelegate(calls);
  ASSERT_TRUE(bar->opinionButton());
  // Ends at 294 + 78 = 372, which is 6 short of 378, where the subscribe button starts in a
  // keyword bar of the same size.
  EXPECT_EQ(bar->opinionButton()->frame(), Rect(294, 7, 78, 36));
  EXPECT_EQ(bar->contentLabel()->frame().size.width, 234);
  bar->setTopic(topic("旅行", 9));
  // Left unanswered for the rest of the test. The opinion button still works meanwhile, so the
  // one-request rule does not hold it back.
  bar->subscribeButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  bar->opinionButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  EXPECT_EQ(calls->calls, (std::vector<std::string>{"drop topic", "opinion"}));

  // Neither the text nor the id matches the shown topic, so false must not reach the bar.
  bar->updateTopicSubscribeButton("别的", 3, false);
  EXPECT_TRUE(bar->isContentSubscribe());
  // The matching change sets the state and takes the spinner away without ending the bar's own
  // request, so a hidden spinner does not mean that nothing is pending.
  bar->updateTopicSubscribeButton("旅行", 9, false);
  EXPECT_FALSE(bar->isContentSubscribe());
  EXPECT_FALSE(bar->waitingView()->superview());
  EXPECT_TRUE(bar->isProcessSubscribeRequest()) << "the pending flag is the bar's own request's";
}

}  // namespace
}  // namespace discovery_ui_test
