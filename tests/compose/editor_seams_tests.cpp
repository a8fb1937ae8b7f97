// The seams the private-message writer relies on, shown with a subclass:
// its own class operations, sending through saveToDraftWithSend, the chosen
// receiver and closing.
#include "EditorTestSupport.h"

#include "foundation/AccountRecords.h"
#include "foundation/DraftRecord.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "compose/NRLocationButton.h"
#include "pf/ui/Label.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/Button.h"

namespace compose_test {
namespace {

// Drives the editor through a subclass and then directly, checking the resulting text, state and
// notifications against a test clock moved by advance(). The subclass records what its overrides
// receive, so one test can follow a private message from choosing the receiver through the send
// button to the close. The later tests feed chooser results and a stored draft into an open base
// editor, and open and hide the emoticon keyboard from the page beneath.
class TestWriter : public NREditViewController {
 public:
  // Hides the base's static of the same name instead of overriding it, so the class named at the
  // call decides which type is made.
  static std::shared_ptr<TestWriter> shareEditViewController() { return makeEditor<TestWriter>(); }
  static std::shared_ptr<TestWriter> shareShowPrivateEditViewController(std::shared_ptr<NRDataSimpleAccount> partner) {
    auto writer = shareEditViewController();
    writer->setType(6);
    // The receiver is held twice, in the editor and in partner; both are set before show(), so
    // they start out equal.
    writer->setToAccount(partner);
    writer->partner = partner;
    writer->show();
    return writer;
  }
  // Does not call the base, so no draft is built; the empty draft list checked after sending
  // depends on that. The flag is ignored, so a save without sending would be recorded too.
  void saveToDraftWithSend(bool send) override {
    editView()->hideKeyboard();
    sent.push_back(editView()->getContentViewText());
  }
  void privateMsgSelectedUser(const std::shared_ptr<NRDataSimpleAccount>& account) override {
    // The base call moves toAccount() and the name label to the new receiver; without it only
    // partner would change.
    NREditViewController::privateMsgSelectedUser(account);
    partner = account;
  }
  void close() override {
    ++closes;
    NREditViewController::close();
  }
  std::vector<std::string> sent;
  std::shared_ptr<NRDataSimpleAccount> partner;
  int closes = 0;
};

TEST_F(EditorTest, ASubclassSendsThroughItsOwnSaveAndKeepsItsPartner) {
  start(1);
  auto first = std::make_shared<NRDataSimpleAccount>();
  first->setAccountId(std::string("a1"));
  first->setNickName(std::string("甲"));
  auto writer = TestWriter::shareShowPrivateEditViewController(first);
  ASSERT_EQ(currentEditor(), writer);
  advance(1);
  auto second = std::make_shared<NRDataSimpleAccount>();
  second->setAccountId(std::string("b2"));
  second->setNickName(std::string("乙"));
  writer->privateMsgSelectedUser(second);
  EXPECT_EQ(writer->partner, second);
  EXPECT_EQ(writer->toAccount(), second);
  EXPECT_EQ(writer->editView()->userList()->userLabelText(), "乙");
  writer->editView()->getTextViewOfEditContent()->insertText("私信内容");
  tapView(writer->editView()->titleView()->sendButton());
  // Checked before the clock moves: the tap reaches the override at once, while the close is
  // counted only after the next advance().
  EXPECT_EQ(writer->sent, std::vector<std::string>{"私信内容"});
  EXPECT_TRUE(NRLogicService::shareService()->draftManageGetAllDraftList().empty());
  advance(1);
  EXPECT_EQ(writer->closes, 1);
  EXPECT_FALSE(currentEditor());
  // The base class operation always makes the base class.
  EXPECT_FALSE(std::dynamic_pointer_cast<TestWriter>(NREditViewController::shareEditViewController()));
}

}  // namespace
}  // namespace compose_test

namespace compose_test {
namespace {

TEST_F(EditorTest, ChooserInsertsGoToTheSavedPoint) {
  start(1);
  auto editor = NREditViewController::shareShowNewEditViewController("abc");
  advance(1);
  auto text = editor->editView()->getTextViewOfEditContent();
  text->setSelectedRange({1, 0});
  // Any toolbar button saves the insertion point first.
  tapView(editor->editView()->toolBarView()->atButton());
  EXPECT_EQ(editor->textLocation().location, 1u);
  editor->userDidSelectedWithAccountArray({"x", "y"});
  // The six characters "@x @y " go in at 1, which leaves the caret at 1 + 6 = 7, just before "bc".
  EXPECT_EQ(text->text(), "a@x @y bc");
  EXPECT_EQ(text->selectedRange().location, 7u);
  editor->userDidSelectedWithAccountArray({});
  EXPECT_EQ(text->text(), "a@x @y bc");
  // A saved point past a text shortened meanwhile: the topic goes to the end.
  text->setText("ab");
  editor->userDidSelectedWithTopic("t");
  // The saved point has moved on with the first insert: had it stayed at 1, the result would be
  // "a#t#b".
  EXPECT_EQ(text->text(), "ab#t#");
  text->setSelectedRange({0, 0});
  tapView(editor->editView()->toolBarView()->sharpButton());
  // The insert goes to the last saved point whichever button saved it: here the topic button saves
  // 0 and an account name follows.
  editor->userDidSelectedWithAccount("bob");
  EXPECT_EQ(text->text(), "@bob ab#t#");
  // The text is ten ASCII characters, each counting as half, so it uses 5 of the 140.
  EXPECT_EQ(editor->editView()->leftCount(), 140 - 5);
}

TEST_F(EditorTest, TheBasePageOpensAndClosesTheEmoticonKeyboardController) {
  start(1);
  std::vector<std::string> heard;
  auto& center = pf::core::NotificationCenter::defaultCenter();
  // The address of heard serves as the observer key. The callback captures heard by reference, so
  // it has to be removed under the same key before heard goes out of scope.
  for (const char* name : {kNotificationFaceKeyBoardWillShow, kNotificationFaceKeyBoardWillHide})
    center.addObserver(static_cast<const void*>(&heard), name, [&](const pf::core::Notification& n) { heard.push_back(n.name); });
  major_->showFaceKeyBoard();
  auto controller = std::dynamic_pointer_cast<NRFaceKeyBoardController>(major_->faceKeyBoardController());
  ASSERT_TRUE(controller);
  EXPECT_EQ(controller->view()->superview(), major_->view());
  EXPECT_EQ(controller->view()->frame(), pf::gfx::Rect(0, 740, 768, 264));
  major_->hideFaceKeyBoard();
  // Hiding takes time: the page still holds the controller here and lets it go within the 0.6
  // seconds that follow. The local pointer keeps the object alive, so the later check looks at the
  // page's own reference.
  EXPECT_TRUE(controller->isHidingKeyBoard());
  advance(0.6);
  EXPECT_FALSE(major_->faceKeyBoardController());
  EXPECT_EQ(heard, (std::vector<std::string>{kNotificationFaceKeyBoardWillShow, kNotificationFaceKeyBoardWillHide}));
  center.removeObserver(static_cast<const void*>(&heard));
}

}  // namespace
}  // namespace compose_test

namespace compose_test {
namespace {

TEST_F(EditorTest, ADraftChosenInTheOpenEditorTakesItsKindAndQuotedMessage) {
  start(1);
  auto editor = NREditViewController::shareShowNewEditViewController();
  advance(1);
  auto comment = std::make_shared<NRDraftType>();
  comment->setPostType(2);  // a comment also rebroadcast: reopened as a rebroadcast
  comment->setRelMessageId(88);
  comment->setRelAccountId(std::string("lihua"));
  comment->setRelAccountNickName(std::string("李华"));
  comment->setRelContent(std::string("带图的原文"));
  // The draft carries only a flag for the quoted picture, no address; the rebuilt message
  // therefore gets the marker "hasImage" as its imageUrl.
  comment->setRelMsgHasImage(true);
  comment->setContent(std::string("转发一下"));
  auto gps = std::make_shared<NRDataGpsInfo>();
  gps->setMchtName(std::string("南锣鼓巷"));
  comment->setGpsInfo(gps);
  editor->didSelectedDraft(comment);
  advance(1);
  EXPECT_EQ(editor->type(), 5);
  EXPECT_EQ(editor->editView()->titleView()->titleLable()->text(), "转播");
  EXPECT_FALSE(editor->editView()->originalTextView()->isHidden());
  // The quote line is joined from the draft's nickname and content with ": " between them.
  EXPECT_EQ(editor->editView()->originalTextView()->originalText()->text(), "李华: 带图的原文");
  EXPECT_EQ(editor->msgData()->imageUrl(), std::optional<std::string>("hasImage"));
  EXPECT_EQ(editor->msgData()->msgId(), 88);
  EXPECT_EQ(editor->editView()->frame().size, pf::gfx::Size(700, 372));
  EXPECT_EQ(editor->editView()->getTextViewOfEditContent()->text(), "转发一下");
  // Compares pointers: the editor holds the draft's own place object, not a copy.
  EXPECT_EQ(editor->gpsInfo(), gps);
  EXPECT_EQ(editor->editView()->toolBarView()->locationControlView()->nameButton()->currentTitle(),
            std::optional<std::string>("南锣鼓巷"));
  // The baseline stays unset: closing asks before dropping the chosen draft.
  EXPECT_TRUE(editor->isEditTextChanged());
}

}  // namespace
}  // namespace compose_test
