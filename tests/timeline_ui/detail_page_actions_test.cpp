// The message detail page's actions: comments posted and counted, the more
// sheet, keep, deletions of comments and of the message, and reports.
#include "DetailPageFixture.h"

namespace timeline_ui_test {
namespace {

// Drives an open message detail page through its actions and checks the page, the tips and the
// commands received by the scripted server. A test starts a root or home window, scripts the
// replies, opens the page and pumps the run loop until the effect shows, since answers arrive
// later than the action. A reply has to be scripted before the step that sends the request.
// Finished posts are imitated by notifications, and the page announces keeps and deletions by
// notifications of its own. Row counts include the message itself, so two comments make three
// rows.
TEST_F(DetailPageTest, ACommentPostedOnTheMessageIsListedAtOnceAndTheCountFollowsTheThread) {
  startRoot(pf::ui::kOrientationPortrait);
  scriptComments(CommandReply::answer(commentPage(comments(5499, 2), false)));
  auto record = message(5400, "评论数要对");  // the list said 3
  auto page = openDetail(record);
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([&] { return rows(page) == 3; })) << rows(page);
  settle();
  // The count is the thread's total, as the comments listed show.
  EXPECT_EQ(messageCell(page)->detailContentView()->refCountLabel()->text(), "评论(2)");

  // The user's comment on this message is answered with success: the list
  // is asked again by itself and shows it, and the count grows.
  std::vector<WireMessage> after = comments(5500, 1);
  // The new comment goes ahead of the two already listed: three comments, hence four rows and
  // 评论(3) below.
  for (const auto& c : comments(5499, 2)) after.push_back(c);
  scriptComments(CommandReply::answer(commentPage(after, false)));
  // Opening the page has already asked for the thread, so the later checks count from this number
  // and not from zero.
  const std::size_t asked = threadRequests().size();
  auto post = std::make_shared<NRPostMsgRequest>();
  // Type 4 is a comment, and the related id names the message it belongs to. The page compares
  // that id with its own message before it asks again.
  post->setPostType(4);
  post->setRelMsgId(5400);
  auto answered = std::make_shared<NRPostMsgResponse>();
  answered->setRequest(post);
  // No post is sent to the server here; the notification alone plays the part of a finished one.
  // Later steps alter the same request and answer and post them again.
  pf::core::NotificationCenter::defaultCenter().post("NotificationOfPostMsg", pf::core::Value(answered));
  ASSERT_TRUE(pumpUntil([&] { return rows(page) == 4; })) << rows(page);
  EXPECT_EQ(threadRequests().size(), asked + 1);
  settle();
  EXPECT_EQ(messageCell(page)->detailContentView()->refCountLabel()->text(), "评论(3)");

  // A comment on another message, or a failed one, asks nothing.
  post->setRelMsgId(5401);
  pf::core::NotificationCenter::defaultCenter().post("NotificationOfPostMsg", pf::core::Value(answered));
  // The id is set back to this message first, so that the non-zero ret remains the only reason for
  // the page to do nothing.
  post->setRelMsgId(5400);
  answered->setRet(13);
  pf::core::NotificationCenter::defaultCenter().post("NotificationOfPostMsg", pf::core::Value(answered));
  // Absence can only be shown by waiting: an unwanted request gets time to arrive before the count
  // is compared.
  pumpFor(100);
  EXPECT_EQ(threadRequests().size(), asked + 1);

  // A comment sent with 同时转播 goes out as a rebroadcast of the message:
  // its words are listed as well; a new post or a private message asks nothing.
  answered->setRet(0);
  // The id still matches and ret is 0 again, so only the post type differs. Types 0 and 3 ask
  // nothing, while 4 above and 2 below each cause one new request.
  for (std::uint8_t type : {0, 3}) {
    post->setPostType(type);
    pf::core::NotificationCenter::defaultCenter().post("NotificationOfPostMsg", pf::core::Value(answered));
  }
  pumpFor(100);
  EXPECT_EQ(threadRequests().size(), asked + 1);
  std::vector<WireMessage> withRepost = comments(5501, 1);
  for (const auto& c : after) withRepost.push_back(c);
  scriptComments(CommandReply::answer(commentPage(withRepost, false)));
  post->setPostType(2);
  pf::core::NotificationCenter::defaultCenter().post("NotificationOfPostMsg", pf::core::Value(answered));
  // Four comments and the message make five rows, and the request count has risen by one more
  // since the first reload.
  ASSERT_TRUE(pumpUntil([&] { return rows(page) == 5; })) << rows(page);
  EXPECT_EQ(threadRequests().size(), asked + 2);
  settle();
  EXPECT_EQ(messageCell(page)->detailContentView()->refCountLabel()->text(), "评论(4)");
}

// A list read again (after a switch of account and back, say) hands the page
// another record of a message whose detail was open before: the count on the
// page is that record's and follows its comments.
TEST_F(DetailPageTest, TheCountFollowsTheCommentsOfTheRecordOpenedAgain) {
  startRoot(pf::ui::kOrientationPortrait);
  // An empty thread overrides the count the record came with, so the page has to reach 评论(0).
  scriptComments(CommandReply::answer(commentPage({}, false)));
  auto page = openDetail(message(5450, "先打开一次"));
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([&] { return messageCell(page)->detailContentView()->refCountLabel()->text() == "评论(0)"; }));
  // The panel closes under the page (not by its close button).
  major_->rightSideProtocol()->rightSideViewClose();
  settle();
  advance(1);
  settle();
  ASSERT_FALSE(detailPage());
  // Gives up the test's own reference to the closed page, so the next opening does not happen with
  // the old one still held here.
  page.reset();

  // A new object with the id of the message opened before. Its count starts at 0, so the 1
  // expected below can come only from the comment that is loaded.
  auto again = message(5450, "先打开一次");
  again->setForwardTimes(0);
  scriptComments(CommandReply::answer(commentPage(comments(5551, 1), false)));
  page = openDetail(again);
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([&] { return rows(page) == 2; })) << rows(page);
  settle();
  // The record itself has to be updated, not just the label, because this object is the one handed
  // to the page.
  EXPECT_EQ(again->forwardTimes(), 1);
  EXPECT_EQ(messageCell(page)->detailContentView()->refCountLabel()->text(), "评论(1)");

  // The user's comment: listed, and the count follows.
  scriptComments(CommandReply::answer(commentPage(comments(5552, 2), false)));
  auto post = std::make_shared<NRPostMsgRequest>();
  post->setPostType(4);
  post->setRelMsgId(5450);
  auto answered = std::make_shared<NRPostMsgResponse>();
  answered->setRequest(post);
  pf::core::NotificationCenter::defaultCenter().post("NotificationOfPostMsg", pf::core::Value(answered));
  ASSERT_TRUE(pumpUntil([&] { return rows(page) == 3; })) << rows(page);
  settle();
  EXPECT_EQ(messageCell(page)->detailContentView()->refCountLabel()->text(), "评论(2)");
  // Another program deleted both: the refresh shows the count it brings.
  scriptComments(CommandReply::answer(commentPage({}, false)));
  // Asks the service directly, without a tap or a finished post. The page must follow this refresh
  // too, down to the single row of the message.
  NRLogicService::shareService()->msgCmtListManagerRefreshData(10, again);
  ASSERT_TRUE(pumpUntil([&] { return rows(page) == 1; })) << rows(page);
  settle();
  EXPECT_EQ(messageCell(page)->detailContentView()->refCountLabel()->text(), "评论(0)");
}

TEST_F(DetailPageTest, TheMoreSheetEntriesByCase) {
  startRoot(pf::ui::kOrientationPortrait);
  struct Case {
    const char* name;
    // The capitals in the first case still give the 删除 entry of an own message, so the comparison
    // with the signed-in account ignores case.
    const char* author;
    // The first flag takes away both 对话 and the entry that mutes reminders, even for a message
    // opened from @-me; otherwise the second flag adds the mute entry.
    bool groupTypeOne, fromAtMe;
    std::vector<std::string> entries;
  } cases[] = {
      {"own, @-me", "ALICE", false, true, {"删除", "邮件分享", "复制全文", "屏蔽此消息的提醒", "举报"}},
      {"own", "alice", false, false, {"删除", "邮件分享", "复制全文", "举报"}},
      {"other's, @-me", "bob", false, true, {"对话", "邮件分享", "复制全文", "屏蔽此消息的提醒", "举报"}},
      {"other's", "bob", false, false, {"对话", "邮件分享", "复制全文", "举报"}},
      {"other's group type 1, @-me", "bob", true, true, {"邮件分享", "复制全文", "举报"}},
      {"other's group type 1", "bob", true, false, {"邮件分享", "复制全文", "举报"}},
  };
  std::int64_t id = 5500;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Counting up gives each case its own message, starting at 5501, so nothing from the previous
    // page can be taken for the new one.
    auto record = message(++id, "更多操作", c.author);
    if (c.groupTypeOne) {
      record->setWqId(9);
      record->setWqType(1);
    }
    auto page = openDetail(record, c.fromAtMe);
    ASSERT_TRUE(page);
    page->onMoreButtonCallBack();
    ASSERT_TRUE(page->moreActionSheet());
    std::vector<std::string> shown;
    for (long i = 0; i < page->moreActionSheet()->numberOfButtons(); ++i)
      shown.push_back(page->moreActionSheet()->buttonTitleAtIndex(i));
    // Compares the order as well as the titles. The order matters because a click is reported by
    // index, and other tests rely on 删除 being at index 0.
    EXPECT_EQ(shown, c.entries);
    // Outside the entries nothing happens; the sheet goes.
    auto sheet = page->moreActionSheet();
    // The sum of the report and delete commands sent so far; it must be the same after the two
    // clicks below.
    const std::size_t pasteboardBefore = commandsNamed("informSomething").size() + commandsNamed("deleteMsg").size();
    // The longest sheet has five entries with indexes 0 to 4, so both -1 and 7 fall outside in
    // every case.
    page->clickedButtonAtIndex(*sheet, -1);
    page->clickedButtonAtIndex(*sheet, 7);
    settle();
    EXPECT_FALSE(page->moreActionSheet());
    EXPECT_FALSE(page->informAlert());
    EXPECT_EQ(commandsNamed("informSomething").size() + commandsNamed("deleteMsg").size(), pasteboardBefore);
  }
}

TEST_F(DetailPageTest, KeepAndUnkeepToggleWithTheirTips) {
  startRoot(pf::ui::kOrientationPortrait);
  auto page = openDetail(message(5600, "收藏我"));
  int changed = 0;
  // The address of the local counter serves as the observer's key. The callback refers to that
  // local, so the observer has to be removed before the test returns.
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(&changed), NRMsgDetailView::kFavoriteChangedNotification,
      [&](const pf::core::Notification&) { ++changed; });
  tap(page->keepButton());
  page->onKeepButtonCallBack();  // a second tap while pending is ignored
  ASSERT_TRUE(pumpUntil([&] { return page->isKept(); }));
  // Two calls but one command: the second came while the first was still waiting for its answer.
  EXPECT_EQ(commandsNamed("keepMsg").size(), 1u);
  EXPECT_TRUE(pumpUntil([&] { return tipText() == "收藏成功"; })) << tipText();
  EXPECT_EQ(page->keepButton()->imageForState(pf::ui::kControlStateNormal), pf::gfx::imageNamed("img_detail_kept.png"));
  tap(page->keepButton());
  ASSERT_TRUE(pumpUntil([&] { return !page->isKept(); }));
  EXPECT_TRUE(pumpUntil([&] { return tipText() == "已取消收藏"; })) << tipText();
  auto keeps = commandsNamed("keepMsg");
  ASSERT_EQ(keeps.size(), 2u);
  // Keeping and un-keeping use the same command and differ in keepType, so the two values are
  // compared only with each other.
  EXPECT_NE(keeps[0].body->int8("keepType"), keeps[1].body->int8("keepType"));
  // One notification for each change that succeeded, the keep and the un-keep.
  EXPECT_EQ(changed, 2);
  // A failure leaves the state.
  AnswerPacket refused;
  // A non-zero ret refuses the request. The reply is scripted before the tap, and the star must
  // then stay empty with the failure tip shown.
  refused.body().set("ret", std::int32_t{-3});
  scriptCommand("keepMsg", CommandReply::answer(refused));
  tap(page->keepButton());
  ASSERT_TRUE(pumpUntil([&] { return tipText() == "收藏失败"; })) << tipText();
  EXPECT_FALSE(page->isKept());
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(&changed));
}

TEST_F(DetailPageTest, DeletingACommentRefreshesDeletingTheOwnMessageClosesThePage) {
  WireMessage own;
  own.id = 5700;
  own.author = "alice";
  own.content = "我自己的消息";
  scriptComments(CommandReply::answer(commentPage(comments(5710, 2), false)));
  // The home list starts with two rows, so a single row at the end shows that exactly the deleted
  // message has gone.
  startWithHome(pf::ui::kOrientationPortrait, {own, plainMessages(5600, 1)[0]}, {});
  tapHomeRow(0);
  advance(1);
  auto page = detailPage();
  ASSERT_TRUE(page);
  auto record = page->msgRecord();
  ASSERT_TRUE(record);
  ASSERT_TRUE(pumpUntil([&] { return rows(page) == 3; }));
  const auto before = threadRequests().size();
  auto list = NRLogicService::shareService()->msgCmtListManagerGetListWithMsgRecord(record);
  // The list begins with the message itself, so index 1 is the first comment, the one with id 5710
  // that the server is expected to be asked to delete.
  page->deleteMsgRecord(list.at(1));
  ASSERT_TRUE(pumpUntil([&] { return threadRequests().size() > before; }));
  EXPECT_EQ(commandsNamed("deleteMsg").at(0).body->int64("msgId"), 5710);
  // Deleting a comment only loads the thread again; the page stays open, unlike after the deletion
  // of the message below.
  EXPECT_EQ(detailPage(), page);

  // Stays empty until the notification arrives, which lets the wait tell "not yet" from any id
  // that might be delivered.
  std::optional<std::int64_t> deleted;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(&deleted), NRMsgDetailView::kMessageDeletedNotification,
      [&](const pf::core::Notification& n) { deleted = n.object.toInt64(); });
  page->onMoreButtonCallBack();
  page->clickedButtonAtIndex(*page->moreActionSheet(), 0);  // delete
  ASSERT_TRUE(pumpUntil([&] { return deleted.has_value(); }));
  EXPECT_EQ(*deleted, 5700);
  advance(1);
  settle();
  EXPECT_NE(detailPage(), page);
  // The home list loses it.
  EXPECT_TRUE(waitRows(home()->curTimelineView(), 1));
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(&deleted));
}

// The own message deleted meanwhile from another client: 删除 is answered
// as gone; the page says so, closes, and the home list loses the row.
TEST_F(DetailPageTest, DeletingAMessageDeletedElsewhereSaysItIsGoneAndClosesThePage) {
  WireMessage own;
  own.id = 5750;
  own.author = "alice";
  own.content = "另一台设备上已删除";
  scriptComments(CommandReply::answer(commentPage(comments(5760, 1), false)));
  startWithHome(pf::ui::kOrientationLandscapeLeft, {own, plainMessages(5600, 1)[0]}, {});
  tapHomeRow(0);
  advance(1);
  auto page = detailPage();
  ASSERT_TRUE(page && page->msgRecord());
  AnswerPacket gone;
  // The deletion is answered with ret 11 instead of success. The page must treat it as a message
  // already gone: show its own tip, close and let the home list drop the row.
  gone.body().set("ret", std::int32_t{11});
  scriptCommand("deleteMsg", CommandReply::answer(gone));
  page->onMoreButtonCallBack();
  page->clickedButtonAtIndex(*page->moreActionSheet(), 0);  // delete
  ASSERT_TRUE(pumpUntil([&] { return tipText() == "该消息已被删除"; })) << tipText();
  advance(1);
  settle();
  writeWindow("detail_delete_gone_landscape.png");
  EXPECT_NE(detailPage(), page);
  EXPECT_TRUE(waitRows(home()->curTimelineView(), 1));
}

TEST_F(DetailPageTest, ReportTextsOfAMessageAndOfARepostAsTheServerReceivesThem) {
  startRoot(pf::ui::kOrientationPortrait);
  auto original = message(5800, "原文", "carol", "卡萝尔");
  auto repost = message(5801, "转发", "bob");
  repost->setRefMsgRecord(original);
  auto root = std::make_shared<NRDataSimpleAccount>();
  root->setAccountId(std::string("carol"));
  repost->setRootAccount(root);
  struct Case {
    std::shared_ptr<NRDataMsgRecord> record;
    // The expected text joins message id and author with "|". A repost adds the id and author of
    // the original, giving 5801|bob|5800|carol, and is sent as type 2 instead of 1.
    std::string text;
    int type;
  } cases[] = {{message(5802, "普通", "dave"), "5802|dave", 1}, {repost, "5801|bob|5800|carol", 2}};
  // The received commands add up over both cases, so n holds the number of reports confirmed so
  // far.
  std::size_t n = 0;
  for (const auto& c : cases) {
    auto page = openDetail(c.record);
    page->informMessage();
    ASSERT_TRUE(page->informAlert());
    // Cancelling comes first and must send nothing, so the count is still n afterwards.
    page->didDismissWithButtonIndex(*page->informAlert(), page->informAlert()->cancelButtonIndex());
    settle();
    EXPECT_EQ(commandsNamed("informSomething").size(), n);
    // The alert was dismissed above and has to be opened again before the confirming button can be
    // used.
    page->informMessage();
    page->didDismissWithButtonIndex(*page->informAlert(), page->informAlert()->firstOtherButtonIndex());
    ASSERT_TRUE(pumpUntil([&] { return commandsNamed("informSomething").size() == n + 1; }));
    auto sent = commandsNamed("informSomething").back();
    // The text travels as raw bytes. If the field were absent, the empty fallback would fail the
    // comparison below instead of stopping the test here.
    auto bytes = sent.body->bytes("informText").value_or(qor::Bytes{});
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.text);
    EXPECT_EQ(sent.body->int8("type"), c.type);
    ++n;
    ASSERT_TRUE(pumpUntil([&] { return tipText() == "举报成功"; })) << tipText();
  }
}

}  // namespace
}  // namespace timeline_ui_test
