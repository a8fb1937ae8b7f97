// The program's end with the editor open: what each kind of editor holds is
// kept in the account's draft store (as the close question's 保存草稿 keeps
// it), nothing is sent, and a reopened draft is replaced only once its new
// version is stored.
#include "EditorTestSupport.h"

#include "compose/NRCheckboxView.h"
#include "compose/NRDraftOpenList.h"
#include "foundation/AccountRecords.h"
#include "foundation/DraftRecord.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "pf/gfx/Image.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/TextView.h"
#include "private_messages/NRPrivateMessageIndexManage.h"
#include "private_messages/NRPrivateMessageSessionManage.h"
#include "storage/NRUnityCacheManager.h"

namespace compose_test {
namespace {

// A store that takes nothing (a full disk, say): every save is refused.
class RefusingDrafts : public NRDraftManager {
 public:
  bool draftmanagerSaveDraft(const NRDraftRef&, bool) override { return false; }
};

class EditorAtProgramEnd : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    NRDraftOpenList::reset();
  }
  void TearDown() override {
    EditorTest::TearDown();
    NRDraftOpenList::reset();
  }
  // The drafts the store holds, as the next start reads them.
  static std::vector<std::shared_ptr<NRDraftType>> stored() {
    auto all = NRUnityCacheManager::shareInstance()->loadAllDrafts();
    return all ? *all : std::vector<std::shared_ptr<NRDraftType>>();
  }
  static void clearStore() {
    for (const auto& d : stored()) NRUnityCacheManager::shareInstance()->deleteDraftWithIndex(d->idx());
    NRDraftManager::setSharedManager(NRDraftManager::create());
  }
  // The end of the program as the window's close, a signal or the lost
  // display bring it about: the application is told it will terminate.
  static void endProgram() { pf::ui::Application::sharedApplication().terminate(); }
};

std::shared_ptr<NRDataSimpleAccount> person(const std::string& id, const std::string& nick) {
  auto a = std::make_shared<NRDataSimpleAccount>();
  a->setAccountId(id);
  a->setNickName(nick);
  return a;
}

TEST_F(EditorAtProgramEnd, EveryKindKeepsWhatItHoldsAsADraftAndSendsNothing) {
  start(1);
  auto lihua = person("lihua", "李华");
  auto quoted = std::make_shared<NRDataMsgRecord>();
  quoted->setMsgId(901);
  quoted->setType(0);
  quoted->setContent("被评论的原文");
  quoted->setTime(1'700'000'000);
  quoted->setAccount(lihua);
  auto group = std::make_shared<NRDataWQSmpInf>();
  group->setWqId(9);
  group->setWqType(0);
  group->setWqName(std::string("读书会"));
  auto share = std::make_shared<NRDataShareInfo>();
  share->setShareAccId(std::string("album_owner"));
  auto picture = pf::gfx::Image::filled(64, 48, pf::gfx::Color::rgba(0.2, 0.5, 0.8, 1));
  struct Case {
    const char* name;
    std::function<std::shared_ptr<NREditViewController>()> open;
    bool check;
    std::uint8_t realType;
    std::uint8_t postType;
    std::int64_t relMessageId;
    std::int64_t wqId;
    bool picture;
  } cases[] = {
      {"发广播", [] { return NREditViewController::shareShowNewEditViewController(); }, false, 1, 0, 0, 0, false},
      {"preset text and more", [] { return NREditViewController::shareShowNewEditViewController("#话题#"); }, false, 1,
       0, 0, 0, false},
      {"comment", [&] { return NREditViewController::shareShowCommentEditViewController(quoted); }, false, 2, 4, 901, 0,
       false},
      {"comment and repost", [&] { return NREditViewController::shareShowCommentEditViewController(quoted); }, true, 2,
       2, 901, 0, false},
      {"talk to", [&] { return NREditViewController::shareShowTalkForUserEditViewController(lihua); }, false, 3, 0, 0,
       0, false},
      {"talk about", [&] { return NREditViewController::shareShowTalkForContentEditViewController(quoted); }, false, 4,
       1, 901, 0, false},
      {"repost", [&] { return NREditViewController::shareShowRebroadcastEditViewController(quoted); }, false, 5, 2, 901,
       0, false},
      {"feedback", [] { return NREditViewController::shareShowFeedbackEditViewController(); }, false, 7, 0, 0, 0,
       false},
      {"micro-group", [&] { return NREditViewController::shareShowNewEditViewControllerWithMicroGroupInf(group); },
       false, 8, 0, 0, 9, false},
      {"share", [&] { return NREditViewController::shareShowShareInfoViewController(std::nullopt, picture, share); },
       false, 9, 5, 0, 0, true},
      {"background", [&] { return NREditViewController::shareShowBgImageEditViewController("换了新背景", picture); },
       false, 10, 0, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearStore();
    auto editor = c.open();
    ASSERT_TRUE(editor);
    advance(1);
    editor->editView()->getTextViewOfEditContent()->insertText(std::string("没发出去的话 ") + c.name);
    if (c.check) tapView(editor->editView()->toolBarView()->checkbox()->checkboxButton());
    const std::string held = editor->editView()->getContentViewText();

    endProgram();
    const auto kept = stored();
    ASSERT_EQ(kept.size(), 1u);
    const auto& d = kept[0];
    EXPECT_EQ(d->content(), std::optional<std::string>(held));
    EXPECT_EQ(d->realType(), c.realType);
    EXPECT_EQ(d->postType(), c.postType);
    EXPECT_EQ(d->relMessageId(), c.relMessageId);
    EXPECT_EQ(d->wqId(), c.wqId);
    EXPECT_EQ(d->hasChecked(), c.check);
    EXPECT_EQ(d->image().has_value(), c.picture);
    EXPECT_EQ(d->sendingSince(), 0);
    // A second notice of the end keeps nothing more.
    endProgram();
    EXPECT_EQ(stored().size(), 1u);
    editor->close();
    advance(1);
  }
  pump(50);
  EXPECT_TRUE(commandsNamed("postMsg").empty());
}

// 发送 stores what the editor sends before anything leaves, for every kind
// that prefills a picture or words (an album share, a skin, a web page or a
// topic) as for a plain post: a program that ends while the service has not
// answered (a kill -9) finds it again at the next start.
TEST_F(EditorAtProgramEnd, EverySendIsStoredBeforeItLeavesAndFoundAgainAfterAnEndDuringIt) {
  start(1);
  server_.setHandler([](const nrtest::CommandRecord&) { return CommandReply::stalled(); });
  auto share = std::make_shared<NRDataShareInfo>();
  share->setTagNo(1);
  share->setShareAccId(std::string("album_owner"));
  auto picture = pf::gfx::Image::filled(64, 48, pf::gfx::Color::rgba(0.7, 0.3, 0.1, 1));
  struct Case {
    const char* name;
    std::function<std::shared_ptr<NREditViewController>()> open;
    bool picture;
  } cases[] = {
      {"album share", [&] { return NREditViewController::shareShowShareInfoViewController(std::nullopt, picture, share); },
       true},
      {"skin share", [&] { return NREditViewController::shareShowBgImageEditViewController("换了新背景", picture); }, true},
      {"web page share",
       [] { return NREditViewController::shareShowNewEditViewController("网页标题 http://example.com/a"); }, false},
      {"topic", [] { return NREditViewController::shareShowNewEditViewController("#话题#"); }, false},
      {"plain post", [] { return NREditViewController::shareShowNewEditViewController(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearStore();
    auto editor = c.open();
    ASSERT_TRUE(editor);
    advance(1);
    editor->editView()->getTextViewOfEditContent()->insertText(std::string("发出去的话 ") + c.name);
    const std::string sent = editor->editView()->getContentViewText();
    tapView(editor->editView()->titleView()->sendButton());
    // Stored before any answer came.
    auto kept = stored();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]->content(), std::optional<std::string>(sent));
    EXPECT_EQ(kept[0]->image().has_value(), c.picture);
    advance(3);
    EXPECT_FALSE(currentEditor());

    // The program killed before the service answered: the next start has it.
    NRDraftManager::setSharedManager(NRDraftManager::create());
    const auto listed = NRDraftManager::shareDraftManager()->allDrafts();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]->content(), std::optional<std::string>(sent));
    EXPECT_EQ(listed[0]->image().has_value(), c.picture);
  }
  NRDraftManager::setSharedManager(NRDraftManager::create());
  server_.setHandler(nullptr);
}

TEST_F(EditorAtProgramEnd, AnEditorWithNothingNewOrAlreadyDoneKeepsNothing) {
  start(1);
  struct Case {
    const char* name;
    std::function<std::shared_ptr<NREditViewController>()> open;
    std::string typed;
    bool keepFirst;
  } cases[] = {
      {"untouched", [] { return NREditViewController::shareShowNewEditViewController(); }, "", false},
      {"kept from the close question already", [] { return NREditViewController::shareShowNewEditViewController(); },
       "已经保存的话", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearStore();
    auto editor = c.open();
    ASSERT_TRUE(editor);
    advance(1);
    if (!c.typed.empty()) editor->editView()->getTextViewOfEditContent()->insertText(c.typed);
    if (c.keepFirst) editor->saveToDraftWithSend(false);  // the close question's 保存草稿
    const std::size_t before = stored().size();
    endProgram();
    EXPECT_EQ(stored().size(), before);
    editor->close();
    advance(3);
  }
}

// The private-message writer builds no drafts: its words wait in the input
// of the conversation with its receiver (after words already waiting there),
// where the conversation keeps what was typed and not sent. Without a
// receiver they are kept as a draft. Blank words keep nothing.
TEST_F(EditorAtProgramEnd, APrivateMessageKeepsItsWordsInTheConversationsInputOrElseAsADraft) {
  start(1);
  auto sessionOf = [](const char* id) {
    return NRPrivateMessageIndexManage::shareManager()->getSessionManageWithSimpleAcct(person(id, "某人"));
  };
  struct Case {
    const char* name;
    const char* receiver;  // none: no receiver chosen
    std::string waiting, typed, input;
    std::size_t drafts;
  } cases[] = {
      {"to a receiver", "li", "", "私信的话", "私信的话", 0},
      {"after words waiting in the input", "wang", "先前的话", "新的话", "先前的话\n新的话", 0},
      {"blank", "zhao", "", "  ", "", 0},
      {"without a receiver", nullptr, "", "没有收信人的话", "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearStore();
    if (c.receiver) sessionOf(c.receiver)->saveInputText(c.waiting);
    auto editor = NREditViewController::shareShowPrivateEditViewController(c.receiver ? person(c.receiver, "收信人")
                                                                                      : nullptr);
    ASSERT_TRUE(editor);
    advance(1);
    editor->editView()->getTextViewOfEditContent()->insertText(c.typed);
    endProgram();
    if (c.receiver) EXPECT_EQ(sessionOf(c.receiver)->loadInputText(), c.input);
    const auto kept = stored();
    ASSERT_EQ(kept.size(), c.drafts);
    if (c.drafts) {
      EXPECT_EQ(kept[0]->content(), c.typed);
      EXPECT_EQ(kept[0]->postType(), 3);
    }
    editor->close();
    advance(3);
  }
}

TEST_F(EditorAtProgramEnd, AReopenedDraftIsReplacedOnlyOnceItsNewVersionIsStored) {
  start(1);
  for (bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "the store refuses" : "the store takes it");
    clearStore();
    auto first = NREditViewController::shareShowNewEditViewController();
    advance(1);
    first->editView()->getTextViewOfEditContent()->setText("第一版");
    first->saveToDraftWithSend(false);
    first->close();
    advance(1);
    auto original = stored().at(0);

    NRDraftOpenList::markOpen(original->idx());
    auto editor = NREditViewController::shareShowEditViewController(original);
    advance(1);
    ASSERT_EQ(editor->openDraftIdx(), std::optional<std::uint32_t>(original->idx()));
    editor->editView()->getTextViewOfEditContent()->insertText("，又写了几句");
    if (refused) NRDraftManager::setSharedManager(std::make_shared<RefusingDrafts>());
    endProgram();

    const auto kept = stored();
    ASSERT_EQ(kept.size(), 1u);
    if (refused) {
      EXPECT_EQ(kept[0]->idx(), original->idx());
      EXPECT_EQ(kept[0]->content(), std::optional<std::string>("第一版"));
    } else {
      EXPECT_NE(kept[0]->idx(), original->idx());
      EXPECT_EQ(kept[0]->content(), std::optional<std::string>("第一版，又写了几句"));
    }
    EXPECT_FALSE(NRDraftOpenList::isOpen(original->idx()));
    editor->close();
    advance(1);
  }
}

}  // namespace
}  // namespace compose_test
