// The subscription message lists against the loopback command server: the
// keyword tab's message search, the topic tab asked under the bare topic
// name, the overlay of a tab without item, failures, a deleted message
// leaving the topic list, and taps on quoted messages.
#include "DiscoveryUiTestSupport.h"

#include "discovery_ui/NRSubscribeListMainView.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic/NRMsgDeleteNotification.h"
#include "logic/NRTopicMsgListViewManager.h"
#include "protocol/ProtocolRecords.h"
#include "richtext/NRElement.h"
#include "timeline_ui/NRBasePageViewAdapter.h"

namespace discovery_ui_test {
namespace {

using pf::gfx::Rect;

// Each test drives one NRSubscribeListMainView hosted in the fixture: type 0 is the keyword tab
// and type 1 the topic tab. Replies are queued before the call that sends the command, then
// waitIdle runs the page until its loading has ended.
class SubscribeListsTest : public DiscoveryUiFixture {
 protected:
  void SetUp() override {
    DiscoveryUiFixture::SetUp();
    start(pf::ui::kOrientationPortrait);
    pages_ = std::make_shared<RecordingPagesDelegate>();
    lists_ = host(NRSubscribeListMainView::initWithFrame(Rect(72, 300, 480, 700), 5, pages_));
  }
  void TearDown() override {
    // The view is released while the fixture is still up. The topic list managers are held
    // statically, outside the view, so they are removed last to keep one test's topics out of the
    // next.
    lists_.reset();
    DiscoveryUiFixture::TearDown();
    NRTopicMsgListViewManager::removeAllManagers();
  }
  // The page must already be built: page(1) is null until the topic tab is first switched to, and
  // it is dereferenced here.
  long rows(std::int32_t type) { return lists_->page(type)->timelineView()->numberOfRowsInSection(0); }
  // Message ids count down from the first: searchPage(800, 3, false) gives 800, 799 and 798, so
  // row 1 holds 799.
  AnswerPacket searchPage(std::int64_t from, int count, bool hasNext) {
    // A message search answers its authors under its own name.
    AnswerPacket a = messagesAnswer(from, count, hasNext);
    handler_test::putList(a, "refAccList", accounts());
    return a;
  }
  std::shared_ptr<NRSubscribeListMainView> lists_;
};

TEST_F(SubscribeListsTest, KeywordTabSearchesTheKeptKeyword) {
  EXPECT_EQ(lists_->currentSubscribeType(), 0);
  ASSERT_TRUE(lists_->page(0));
  EXPECT_FALSE(lists_->page(1)) << "built on first use";
  // No keyword: covered.
  lists_->refreshSubscribeKeyWordListView(nullptr);
  EXPECT_FALSE(lists_->isHaveSubcribeKeyWord());
  ASSERT_TRUE(lists_->waitToRefreshView());
  // The last subview is drawn in front, so this checks that the overlay covers the page and not
  // merely that it exists.
  EXPECT_EQ(lists_->subviews().back(), lists_->waitToRefreshView());

  enqueue("searchMessage", CommandReply::answer(searchPage(600, 10, true)));
  auto keyword = std::make_shared<NRDataKeptRecordInf>();
  keyword->setKeyword(std::string("春运"));
  lists_->refreshSubscribeKeyWordListView(keyword);
  ASSERT_TRUE(waitIdle(lists_->page(0)));
  EXPECT_EQ(rows(0), 10);
  EXPECT_TRUE(lists_->isHaveSubcribeKeyWord());
  EXPECT_FALSE(lists_->waitToRefreshView());
  const auto asked = commandsNamed("searchMessage");
  // One request in all: the earlier refresh with a null keyword sent nothing.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].body->string("keyword"), "春运");

  // A failed first page: a modal tip for 2 seconds, the refresh ended.
  NRTipsView::releaseSharedInstance();
  // Several failures are queued so that a resend of the command fails as well and does not run out
  // of scripted replies.
  for (int i = 0; i < 5; ++i) enqueue("searchMessage", CommandReply::answer(AnswerPacket().ret(4)));
  // No keyword is passed here; the page searches again with the one kept from the last refresh.
  lists_->page(0)->startRefresh();
  ASSERT_TRUE(waitIdle(lists_->page(0)));
  EXPECT_EQ(tipText(), text("search_failed"));
  EXPECT_TRUE(NRTipsView::shareInstance()->isModal());
  EXPECT_TRUE(lists_->page(0)->isRefreshFail());
}

TEST_F(SubscribeListsTest, TopicTabAsksUnderTheBareNameAndDropsDeletedMessages) {
  lists_->switchSubscribeListByType(1);
  ASSERT_TRUE(lists_->page(1));
  EXPECT_EQ(lists_->shownPage(), lists_->page(1));
  lists_->refreshSubscribeTopicListView(nullptr);
  EXPECT_TRUE(lists_->waitToRefreshView());

  // Five messages, ids 700 down to 696. The same answer is queued again for each later topic
  // refresh.
  AnswerPacket page = messagesAnswer(700, 5, false);
  page.body().set("isTopicExist", std::int8_t{1});
  enqueue("getTopicMsgList", CommandReply::answer(page));
  auto topic = std::make_shared<NRDataTopic>();
  topic->setText(std::string("# 旅行 #"));
  lists_->refreshSubscribeTopicListView(topic);
  // The refresh writes the trimmed name back into the caller's record: "# 旅行 #" loses both signs
  // and the spaces inside them. The later refresh with this record therefore starts from the bare
  // name.
  EXPECT_EQ(topic->text(), "旅行") << "the shared record keeps the bare name";
  ASSERT_TRUE(waitIdle(lists_->page(1)));
  EXPECT_EQ(rows(1), 5);
  EXPECT_FALSE(lists_->waitToRefreshView());
  const auto asked = commandsNamed("getTopicMsgList");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].body->string("topicName"), "旅行");

  // A one-character text stays as it is.
  auto single = std::make_shared<NRDataTopic>();
  single->setText(std::string("#"));
  enqueue("getTopicMsgList", CommandReply::answer(page));
  lists_->refreshSubscribeTopicListView(single);
  EXPECT_EQ(single->text(), "#");
  ASSERT_TRUE(waitIdle(lists_->page(1)));

  // Back to the first topic; a message deleted elsewhere leaves its list.
  enqueue("getTopicMsgList", CommandReply::answer(page));
  lists_->refreshSubscribeTopicListView(topic);
  ASSERT_TRUE(waitIdle(lists_->page(1)));
  ASSERT_EQ(rows(1), 5);
  // The notification carries the delete request as its value, and the message id is all that is
  // filled in here.
  auto deleted = std::make_shared<NRDeleteMsgRequest>();
  deleted->setMsgId(698);
  pf::core::NotificationCenter::defaultCenter().post(kMsgDeleteCommonNotification, pf::core::Value(deleted));
  settle();
  pumpFor(20);
  EXPECT_EQ(rows(1), 4);
  // 698 was row 2 of 700 to 696, so rows 0 to 3 should now hold 700, 699, 697 and 696. Checking
  // the ids shows that the right row went, which the count alone would not.
  for (long r = 0; r < 4; ++r) EXPECT_NE(lists_->page(1)->nrDelegate()->itemIdAtIndexPath(pf::ui::IndexPath{0, r}), "698");
}

TEST_F(SubscribeListsTest, TapsBecomePayloadsAndQuotesLoseTheirAuthor) {
  enqueue("searchMessage", CommandReply::answer(searchPage(800, 3, false)));
  auto keyword = std::make_shared<NRDataKeptRecordInf>();
  keyword->setKeyword(std::string("电影"));
  lists_->refreshSubscribeKeyWordListView(keyword);
  ASSERT_TRUE(waitIdle(lists_->page(0)));
  auto adapter = lists_->page(0)->nrDelegate();
  adapter->didSelectRowAtIndexPath(1u);
  ASSERT_EQ(pages_->items.size(), 1u);
  EXPECT_EQ(std::dynamic_pointer_cast<NRClickTweeter>(pages_->items[0])->msgRecord()->msgId(), 799);
  EXPECT_EQ(adapter->selectedItemId(), "799");
  // A quoted message: the author's name and colon are cut.
  auto record = std::dynamic_pointer_cast<NRClickTweeter>(pages_->items[0])->msgRecord();
  // The quote is built as three elements, the name (type 1), the colon and the body (both type 0),
  // so that cutting the author has to remove exactly the first two.
  auto quoted = std::make_shared<NRDataMsgRecord>();
  quoted->setMsgId(42);
  auto elements = std::make_shared<NRElementList>();
  auto name = std::make_shared<NRElement>();
  name->setType(1);
  name->setText(std::string("bob"));
  auto colon = std::make_shared<NRElement>();
  colon->setType(0);
  colon->setText(std::string(":"));
  auto body = std::make_shared<NRElement>();
  body->setType(0);
  body->setText(std::string("原文"));
  *elements = {name, colon, body};
  quoted->setElementArray(elements);
  // The quote is attached to a copy, leaving the record delivered by the first tap without one.
  auto holder = record->copy();
  holder->setRefMsgRecord(quoted);
  advance(1);  // past the selection guard
  lists_->refItemSelected(holder, nullptr);
  ASSERT_EQ(pages_->items.size(), 2u);
  auto opened = std::dynamic_pointer_cast<NRClickTweeter>(pages_->items[1])->msgRecord();
  EXPECT_EQ(opened->msgId(), 42);
  ASSERT_EQ(opened->elementArray()->size(), 1u);
  EXPECT_EQ((*opened->elementArray())[0]->text(), "原文");
  // The cut must be made on a separate record with its own element list; trimming the shared list
  // would also strip the author from the quote held by the row.
  EXPECT_EQ(quoted->elementArray()->size(), 3u) << "the original stays whole";
}

}  // namespace
}  // namespace discovery_ui_test
