// The facade rows of the comment, topic and group lists: each operation
// reaches the instance its key names (or the current shared instance), and
// the facade keeps none of them.

#include <gtest/gtest.h>

#include "ListsTestSupport.h"

namespace lists_test {
namespace {

class ListsFacadeTest : public ListsTest {};

TEST_F(ListsFacadeTest, KeyedRowsReachTheInstanceOfTheirKey) {
  // Comment lists: the record's message id is the key.
  const auto message = shownRecord(42);
  auto screen = std::make_shared<CommentRecorder>();
  service()->msgCmtListManagerAddDelegate(screen, message);
  const auto comments = NRMsgCmtListManager::existingManagerForMsgId(42);
  ASSERT_TRUE(comments);
  EXPECT_EQ(comments->delegates(), (std::vector<NRMsgCmtListDelegateRef>{screen}));
  // Another record object of the same message reaches the same list.
  EXPECT_EQ(NRMsgCmtListManager::shareManagerWithMsgRecord(shownRecord(42)), comments);
  EXPECT_NE(NRMsgCmtListManager::shareManagerWithMsgRecord(shownRecord(43)), comments);

  // Topic lists: a screen registered by the facade and its own context
  // meet at one list; a context made from another object is another list,
  // on which the screen is not registered.
  auto topicScreen = std::make_shared<TopicRecorder>();
  const NROptString topic = std::string("row");
  service()->topicMsgListManagerAddDelegate(topicScreen, topic);
  const auto mine = NRTopicMsgListViewManager::shareManagerWithTopicName(topic, topicScreen->context());
  EXPECT_EQ(mine->delegates(), (std::vector<NRTopicMsgListDelegateRef>{topicScreen}));
  auto stranger = std::make_shared<TopicRecorder>();
  const auto theirs = NRTopicMsgListViewManager::shareManagerWithTopicName(topic, stranger->context());
  EXPECT_NE(theirs, mine);
  EXPECT_TRUE(theirs->delegates().empty());
  service()->topicMsgListManagerRemoveDelegate(topicScreen, topic);
  EXPECT_TRUE(mine->delegates().empty());
  EXPECT_EQ(NRTopicMsgListViewManager::shareManagerWithTopicName(topic, topicScreen->context()), mine);

  // The group row reaches the current shared manager, also a replaced one.
  auto groupScreen = std::make_shared<GroupRecorder>();
  server_.setHandler([](const CommandRecord&) { return CommandReply::stalled(); });
  service()->groupManagerRefresh(groupScreen);
  EXPECT_EQ(NRGroupManager::shareManager()->delegate(), groupScreen);
  auto replacement = NRGroupManager::make();
  NRGroupManager::setSharedManager(replacement);
  service()->groupManagerRefresh(groupScreen);
  EXPECT_EQ(replacement->delegate(), groupScreen);
  EXPECT_TRUE(replacement->netWorkRequest());
}

}  // namespace
}  // namespace lists_test
