// The message detail page's copy and mail, the editors it opens, the shield,
// failed deletes and the web addresses that reach the web panel.
#include "DetailPageFixture.h"
#include "foundation/DraftRecord.h"
#include "logic/NRDraftManager.h"
#include "pf/core/Bundle.h"
#include "protocol/NRErrorCenter.h"

namespace timeline_ui_test {
namespace {

// Opens a repost by id and follows its text through two exits: the pasteboard, where it must stay
// as written, and a mailto address, where it must be percent-encoded so that its own "&", "?", "="
// and "%" are not read as part of the address.
TEST_F(DetailPageTest, CopyAndMailCarryTheTextExactly) {
  startRoot(pf::ui::kOrientationPortrait);
  // The repost as the server sends it (texts with "&", "?", "=", "%" and a line break).
  WireMessage original;
  original.id = 5900;
  original.author = "carol";
  original.content = "原文里有 100% 的 & 和 ?a=b\n第二行";
  WireMessage repost;
  repost.id = 5901;
  repost.author = "bob";
  // Type 2 with a rootId makes this a repost of 5900. The original travels in the same answer,
  // which is how the page's record gets the refMsgRecord asserted below.
  repost.type = 2;
  repost.rootId = 5900;
  repost.content = "转发 a=b&c=d? 50%";
  // Scripted before the push, since the page asks for the message by id once it is open and would
  // otherwise find no prepared answer.
  setInfo(CommandReply::answer(infoAnswer(repost, 0, {original})));
  major_->rightSideProtocol()->rightSideViewPushMsgDetailViewByMsgId(5901, true, false);
  settle();
  auto page = detailPage();
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([&] { return page->msgRecord() != nullptr; }));
  auto record = page->msgRecord();
  ASSERT_TRUE(record->refMsgRecord());
  auto originalRecord = record->refMsgRecord();
  page->copyFulltextButtonTouched();
  const std::string copied = pf::ui::Pasteboard::generalPasteboard()->string().value_or("");
  // The copy joins the repost's share text and the original's with " || ", in that order.
  EXPECT_EQ(copied, MessageRecordTool::createContentShareText(*record) + " || " +
                        MessageRecordTool::createContentShareText(*originalRecord));
  EXPECT_NE(copied.find("a=b&c=d?"), std::string::npos) << copied;
  // The copy is confirmed by a finish tip, which goes away by itself.
  EXPECT_TRUE(pumpUntil([&] { return NRTipsView::shareInstance()->isShown() && tipText() == "已复制"; })) << tipText();
  // The tip's time runs on the test's clock, so it is moved forward by hand; waiting alone would
  // not make the tip go.
  clock_->advance(2);
  EXPECT_TRUE(pumpUntil([&] { return !NRTipsView::shareInstance()->isShown(); }));

  // Without a mail account: a mailto address whose fields decode back.
  std::vector<std::string> opened;
  pf::ui::Application::sharedApplication().setURLOpener([&](const std::string& url) {
    opened.push_back(url);
    return 0;
  });
  // Mail is switched off to force the fallback through the URL opener, which records the address
  // instead of launching it.
  pf::ui::Application::sharedApplication().setCanSendMail(false);
  page->shareViaMailButtonTouched();
  ASSERT_EQ(opened.size(), 1u);
  const std::string url = opened[0];
  // The prefix is 16 characters long with its "?" at index 7. The subject therefore starts at 16,
  // the search for a second "?" starts at 8, and the body starts 6 characters after the "&" of
  // "&body=".
  ASSERT_EQ(url.rfind("mailto:?subject=", 0), 0u) << url;
  const auto amp = url.find("&body=");
  ASSERT_NE(amp, std::string::npos);
  EXPECT_EQ(url.find('&', amp + 1), std::string::npos);  // no field added by the text
  EXPECT_EQ(url.find('?', 8), std::string::npos);
  EXPECT_EQ(percentDecoded(url.substr(16, amp - 16)), "分享一条微博");
  EXPECT_EQ(percentDecoded(url.substr(amp + 6)), page->createShareText());
  EXPECT_NE(page->createShareText().find("\r\n--\r\n"), std::string::npos);
  // rfind with position 0 matches only at the start, so this is a prefix test: the text opens with
  // the sender's nickname and account.
  EXPECT_EQ(page->createShareText().rfind("鲍勃(@bob):", 0), 0u);
}

TEST_F(DetailPageTest, CommentRepostAndDialogOpenTheirEditorsWithTheMessage) {
  startRoot(pf::ui::kOrientationPortrait);
  struct Case {
    const char* name;
    // A pointer to a member function lets one loop body drive the three button handlers; type is
    // the editor type each handler must produce.
    void (NRMsgDetailView::*action)();
    int type;
  } cases[] = {{"comment", &NRMsgDetailView::onCommentButtonCallBack, 2},
               {"repost", &NRMsgDetailView::onReplyButtonCallBack, 5},
               {"dialog", &NRMsgDetailView::dialogButtonTouched, 4}};
  auto record = message(6100, "打开编辑器", "bob");
  auto page = openDetail(record);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ((*page).*c.action)();
    settle();
    auto e = editor();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type(), c.type);
    ASSERT_TRUE(e->msgData());
    EXPECT_EQ(e->msgData()->msgId(), 6100);
    // The editor is closed and the clock moved on before the next case, so that the next editor()
    // call cannot be answered by the one just checked.
    e->close();
    advance(2);
    settle();
  }
}


TEST_F(DetailPageTest, ACommentRowOpensTheCommentAndDialogEditorsAboutTheMessage) {
  startRoot(pf::ui::kOrientationPortrait);
  scriptComments(CommandReply::answer(commentPage(comments(6210, 2), false)));
  auto page = openDetail(message(6200, "评论区", "bob"));
  // Three rows are the message itself at row 0 and the two comments, so {0, 1} below is the first
  // comment, 6210.
  ASSERT_TRUE(pumpUntil([&] { return rows(page) == 3; }));
  struct Case {
    long index;
    int type;
    // Both editors take the comment as their message. Only the comment editor also carries the
    // page's message, 6200, as the one referred to; the dialog editor is not checked for it.
    bool quotesThePage;
  } cases[] = {{0, 2, true}, {1, 4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    auto table = page->pageView()->timelineView();
    // The first case's tap may leave the row selected; clearing it lets the second case's tap
    // start from the same state.
    table->deselectRowAtIndexPath({0, 1}, false);
    const Rect r = table->rectForRowAtIndexPath({0, 1});
    // A null target view converts the point to window coordinates, which is what the touch driver
    // takes.
    touches_->tap(table->convertPointToView(Point{r.midX() - 100, r.midY()}, nullptr));
    settle();
    auto cell = std::dynamic_pointer_cast<NRCommentCell>(table->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->shouldActionSheetDisplayed());
    cell->clickedButtonAtIndex(*cell->commentActionSheet(), c.index);
    settle();
    auto e = editor();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type(), c.type);
    ASSERT_TRUE(e->msgData());
    EXPECT_EQ(e->msgData()->msgId(), 6210);  // the comment (dave's)
    if (c.quotesThePage) {
      ASSERT_TRUE(e->msgData()->refMsgRecord());
      EXPECT_EQ(e->msgData()->refMsgRecord()->msgId(), 6200);
    }
    e->close();
    advance(2);
    settle();
  }
}

// 评论 on a comment names the message of the page and quotes the comment in
// its words. The comment deleted meanwhile in another program, the service
// refuses the post as gone (6: the message of the page stands): the words stay
// in 草稿箱 with the tip of a comment on a deleted message, and the message
// stays in the home list.
TEST_F(DetailPageTest, ACommentOfACommentDeletedElsewhereIsKeptInTheDraftsAndItsMessageStays) {
  auto drafts = NRDraftManager::shareDraftManager();
  // The draft manager is shared beyond this test, and a draft left in it would break the count of
  // exactly one below. The same clearing is repeated at the end.
  for (const auto& d : drafts->allDrafts()) drafts->deleteDraft(d->idx());
  std::vector<std::pair<std::string, std::int64_t>> statuses;
  // The address of statuses identifies the observer, and the same address removes it at the end,
  // before the vector captured by reference is gone.
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(&statuses), kNotificationOfStatusBarMsg, [&statuses](const pf::core::Notification& n) {
        const auto* text = n.object.string();
        // A notification without text or status is still recorded, as an empty string and -1, so
        // reading it never dereferences a null text.
        statuses.emplace_back(text ? *text : std::string(), n.userInfo.isNull() ? -1 : n.userInfo.toInt64());
      });
  startWithHome(pf::ui::kOrientationPortrait, plainMessages(6500, 2), {});
  scriptComments(CommandReply::answer(commentPage(comments(6510, 2), false)));
  tapHomeRow(0);
  auto page = detailPage();
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([&] { return rows(page) == 3; }));
  auto table = page->pageView()->timelineView();
  const Rect r = table->rectForRowAtIndexPath({0, 1});
  touches_->tap(table->convertPointToView(Point{r.midX() - 100, r.midY()}, nullptr));
  settle();
  auto cell = std::dynamic_pointer_cast<NRCommentCell>(table->cellForRowAtIndexPath({0, 1}));
  ASSERT_TRUE(cell && cell->shouldActionSheetDisplayed());
  cell->clickedButtonAtIndex(*cell->commentActionSheet(), 0);
  settle();
  auto e = editor();
  ASSERT_TRUE(e);
  advance(1);
  e->editView()->getTextViewOfEditContent()->insertText("你说的那家店还开着吗");
  // Read back from the editor after typing, so it holds the typed sentence together with the quote
  // the editor put there. The request and the kept draft are both compared with this one string.
  const std::string words = e->editView()->getContentViewText();
  const std::string quote = " || @dave: 评论6510：说得好，转给大家看看";
  ASSERT_NE(words.find("你说的那家店还开着吗"), std::string::npos) << words;
  ASSERT_NE(words.find(quote), std::string::npos) << words;
  // The refusal must be in place before the send button is tapped, as the tap starts the post.
  scriptCommand("postMsg", CommandReply::answer(AnswerPacket().ret(6)));
  tap(e->editView()->titleView()->sendButton());
  ASSERT_TRUE(pumpUntil([&] { return !commandsNamed("postMsg").empty(); }));
  const auto sent = *commandsNamed("postMsg").front().body;
  EXPECT_EQ(sent.int8("postType"), std::optional<std::int8_t>(4));
  // The post is tied to 6500, the page's message, although the row tapped was comment 6510; the
  // comment appears only as quoted words in the content.
  EXPECT_EQ(sent.int64("relMsgId"), std::optional<std::int64_t>(6500)) << "the message of the page";
  EXPECT_EQ(sent.string("content"), std::optional<std::string>(words));

  const std::string tip = pf::core::Bundle::mainBundle()->localizedStringForKey("str_original_message_deleted");
  // The expected tip comes from the same string table as the app's, and the last status is
  // compared, so earlier progress messages do not matter.
  ASSERT_TRUE(pumpUntil([&] { return !statuses.empty() && statuses.back().first == tip; }));
  EXPECT_EQ(statuses.back().second, kNRDraftStatusFailedKept) << "said to be kept in 草稿箱";
  const auto kept = drafts->allDrafts();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept.front()->content(), std::optional<std::string>(words));
  EXPECT_EQ(kept.front()->postType(), 4);
  EXPECT_EQ(kept.front()->relMessageId(), 6500);
  advance(2);
  // The next checks expect nothing to have changed, so late work gets time to run first; checked
  // at once, they could pass before a wrong removal happened.
  pumpFor(100);
  // The message of the page stands: still listed at home, its page open.
  EXPECT_EQ(home()->curTimelineView()->pageView()->timelineView()->numberOfRowsInSection(0), 2);
  EXPECT_EQ(detailPage(), page);
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(&statuses));
  for (const auto& d : drafts->allDrafts()) drafts->deleteDraft(d->idx());
}

// Follows the shield state through the title of button 3 in the more sheet, which offers shielding
// or its removal according to the message's state.
TEST_F(DetailPageTest, ShieldTogglesAndIsRememberedPerMessage) {
  startRoot(pf::ui::kOrientationPortrait);
  auto original = message(6300, "原文", "carol");
  auto repost = message(6301, "@我的转发", "bob");
  repost->setRefMsgRecord(original);
  auto page = openDetail(repost, true);
  // The sheet is opened before its title is read, on each page anew, because the title reflects
  // the state at that moment.
  page->onMoreButtonCallBack();
  EXPECT_EQ(page->moreActionSheet()->buttonTitleAtIndex(3), "屏蔽此消息的提醒");
  page->clickedButtonAtIndex(*page->moreActionSheet(), 3);
  ASSERT_TRUE(pumpUntil([&] { return page->isShieldRemind(); }));
  auto sent = commandsNamed("shieldRemind");
  ASSERT_EQ(sent.size(), 1u);
  // Type 1 in the request asks for the shield to be set.
  EXPECT_EQ(sent[0].body->int8("type"), 1);
  ASSERT_TRUE(pumpUntil([&] { return tipText() == "屏蔽成功"; })) << tipText();
  // A new page of the same message remembers it; another message does not.
  auto again = openDetail(repost, true);
  again->onMoreButtonCallBack();
  EXPECT_EQ(again->moreActionSheet()->buttonTitleAtIndex(3), "取消屏蔽此消息的提醒");
  auto other = openDetail(message(6302, "别的", "bob"), true);
  other->onMoreButtonCallBack();
  EXPECT_EQ(other->moreActionSheet()->buttonTitleAtIndex(3), "屏蔽此消息的提醒");
  // A refused unshield keeps the state.
  AnswerPacket refused;
  refused.body().set("ret", std::int32_t{-1});
  scriptCommand("shieldRemind", CommandReply::answer(refused));
  // The message is already shielded, so this same call now asks for removal. The answer's ret of
  // -1 refuses it, and the state must stay shielded.
  again->shieldAtMsg();
  ASSERT_TRUE(pumpUntil([&] { return tipText() == "取消屏蔽失败"; })) << tipText();
  EXPECT_TRUE(again->isShieldRemind());
}

TEST_F(DetailPageTest, AClosedPageWithAShieldRequestGoesAndANewPageIgnoresItsAnswer) {
  startRoot(pf::ui::kOrientationPortrait);
  // The stalled answer keeps the request open until server_.release(), which leaves room to close
  // the page and open another in between.
  scriptCommand("shieldRemind", CommandReply::stalled());
  auto page = openDetail(message(6350, "要屏蔽的消息", "bob"));
  ASSERT_TRUE(page);
  page->shieldAtMsg();
  ASSERT_TRUE(pumpUntil([&] { return !commandsNamed("shieldRemind").empty(); }));
  // The page is closed while its request runs: nothing keeps it.
  std::weak_ptr<NRMsgDetailView> gone = page;
  page->onCloseButtonCallBack();
  // The test's own reference has to go too; while it is held, the weak pointer could not expire
  // whatever the page did.
  page.reset();
  advance(1);
  settle();
  EXPECT_TRUE(gone.expired());
  // A new page listening to the shield manager does not take the old answer.
  auto next = openDetail(message(6351, "新的页面", "carol"));
  ASSERT_TRUE(next);
  // Registered by hand so that the new page is surely listening when the old answer arrives; the
  // answer is for 6350 and this page shows 6351.
  NRLogicService::shareService()->shieldRemindManagerAddDelegate(next);
  NRTipsView::shareInstance()->hide();
  server_.release();
  // No event marks an ignored answer, so a fixed time is pumped instead of waiting for a
  // condition.
  pumpFor(300);
  EXPECT_FALSE(next->isShieldRemind());
  for (const char* shieldTip : {"屏蔽成功", "设置屏蔽失败"}) EXPECT_NE(tipText(), shieldTip);
  NRLogicService::shareService()->shieldRemindManagerRemoveDelegate(next);
}

// Covers two kinds of failure: a delete the service answers with a refusal, and a keep request
// that gets no usable answer. Each has its own tip, and neither may change the page's state.
TEST_F(DetailPageTest, AFailedDeleteOrANetworkErrorShowsItsTipAndKeepsThePage) {
  startRoot(pf::ui::kOrientationPortrait);
  auto page = openDetail(message(6400, "删不掉", "alice"));
  AnswerPacket refused;
  refused.body().set("ret", std::int32_t{-2});
  scriptCommand("deleteMsg", CommandReply::answer(refused));
  page->deleteButtonTouched();
  ASSERT_TRUE(pumpUntil([&] { return tipText() == "删除失败"; })) << tipText();
  EXPECT_EQ(detailPage(), page);
  EXPECT_TRUE(page->msgRecord());
  // The transport tries again; every try fails.
  for (int i = 0; i < 6; ++i) scriptCommand("keepMsg", CommandReply::httpError(502));
  page->onKeepButtonCallBack();
  ASSERT_TRUE(pumpUntil([&] { return tipText() == "无法连接服务器，请检查网络后重试"; })) << tipText();
  EXPECT_FALSE(page->isKept());
  // The button must still show the picture of a message that is not kept.
  EXPECT_EQ(page->keepButton()->imageForState(pf::ui::kControlStateNormal),
            pf::gfx::imageNamed("img_detail_unkeep.png"));
}


TEST_F(DetailPageTest, OnlyWebAddressesOfTheTextReachTheWebPanel) {
  std::vector<std::string> panels;
  // The factory is replaced by one that notes each address before building a placeholder, so
  // panels lists exactly what got through the page's filter, in order.
  NRPageFactory::registerWebPanel([&](const std::string& url, bool fullScreen) {
    panels.push_back(url);
    return NRPlaceholderWebPanel::create(url, fullScreen);
  });
  startRoot(pf::ui::kOrientationPortrait);
  auto page = openDetail(message(6500, "链接", "bob"));
  // The two web addresses differ in scheme and case: "HTTPS" must be accepted despite its capitals
  // and passed on unchanged, while the script and file addresses must open nothing.
  const std::string links[] = {"javascript:alert(1)", "file:///etc/passwd", "HTTPS://example.com/a", "http://v.example/1"};
  for (const auto& url : links) {
    page->urlClicked(page->msgRecord(), url);
    settle();
  }
  // A video's address takes another handler but meets the same limit, so the ftp address adds no
  // entry and two of the five addresses remain.
  page->videoImageClicked(page->msgRecord(), std::string("ftp://example.com/v"));
  settle();
  EXPECT_EQ(panels, (std::vector<std::string>{"HTTPS://example.com/a", "http://v.example/1"}));
}

}  // namespace
}  // namespace timeline_ui_test
