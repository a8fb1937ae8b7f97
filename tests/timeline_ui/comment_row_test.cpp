// The comment row: its sheet of actions by whose comment it is, the copy
// text, the delete request, no selection colour and no repeat button in a
// micro-group of type 1.
#include "TimelineUiTestSupport.h"

#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "pf/core/Bundle.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Pasteboard.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "timeline_ui/NRBasePageViewAdapter.h"
#include "timeline_ui/NRCommentCell.h"
#include "timeline_ui/NRCommentContentView.h"

namespace timeline_ui_test {
namespace {

// Stands in for the page that owns the cell. answeredOperations names the two calls it takes, as a
// bit mask; deletes are only noted in `deleted`, and `root` is whatever the test puts there, null
// until then.
class DetailPage : public pf::core::Object, public NRMsgItemViewProtocol {
 public:
  std::uint64_t answeredOperations() const override { return kDeleteMsgRecord | kRootMsgRecord; }
  // A null record is noted as 0, so a delete without a record shows up as a wrong entry in the
  // comparison instead of crashing.
  void deleteMsgRecord(const Record& record) override { deleted.push_back(record ? record->msgId() : 0); }
  Record rootMsgRecord() override { return root; }
  std::vector<std::int64_t> deleted;
  Record root;
};

class CommentRowTest : public TimelineUiFixture {
 protected:
  // Records of a list: comments by `author` (one referring to a message).
  std::vector<std::shared_ptr<NRDataMsgRecord>> records() {
    // The message commented on travels in `refs`, beside the list itself; both comments name it
    // through rootId 60, and that is how refMsgRecord() later yields bob's message.
    std::vector<WireMessage> refs;
    WireMessage original;
    original.id = 60;
    original.author = "bob";
    original.content = "原来的微博";
    refs.push_back(original);
    std::vector<WireMessage> list;
    // The order matters: both tests count on index 0 being alice's comment 70, the user's own, and
    // index 1 being carol's 69.
    for (auto [id, author] : {std::pair<std::int64_t, const char*>{70, "alice"}, {69, "carol"}}) {
      WireMessage m;
      m.id = id;
      m.author = author;
      m.type = 7;
      m.rootId = 60;
      m.content = "说得对";
      list.push_back(m);
    }
    // Scripted before startHome, so the answer is already in place when the home list asks for its
    // rows.
    script({0, 0, 0, 0}, CommandReply::answer(pageOf(list, refs)));
    startHome(pf::ui::kOrientationPortrait);
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value. Callers therefore check the size or go on with what came.
    EXPECT_TRUE(waitRows(home()->curTimelineView(), 2));
    auto adapter = home()->curTimelineView()->pageAdapter();
    return {adapter->getDataMsgRecordByIndex(0), adapter->getDataMsgRecordByIndex(1)};
  }
  static std::shared_ptr<NRMsgDetailedCellLayout> commentLayout(const std::shared_ptr<NRDataMsgRecord>& record,
                                                                bool inGroup = false) {
    // Each call builds a new layout, so two calls for one record give separate objects with equal
    // geometry. The group flag is set before the layout pass, so that the pass can take it into
    // account.
    auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(record, 480, 3);
    layout->setIsInMicroGroup(inGroup);
    layout->layoutCommentCellWithWidth(480);
    return layout;
  }
  static std::vector<std::string> buttons(const pf::ui::ActionSheet& sheet) {
    std::vector<std::string> titles;
    for (long i = 0; i < sheet.numberOfButtons(); ++i) titles.push_back(sheet.buttonTitleAtIndex(i));
    return titles;
  }
  static std::string text(const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); }
};

TEST_F(CommentRowTest, TheSheetOffersWhatTheCommentAllows) {
  auto list = records();
  ASSERT_EQ(list.size(), 2u);
  auto page = std::make_shared<DetailPage>();
  const std::string comment = text("msg_detail_comment_comment"), del = text("msg_detail_delete"),
                    talk = text("msg_detail_comment_dialog"), copy = text("msg_detail_comment_copy");
  // The tests change copies, so the records held by the home list keep their account and group
  // fields.
  auto mine = list[0]->copy();
  // The account is duplicated too; writing the id through mine->account() could reach the account
  // of the listed record.
  auto upper = std::make_shared<NRDataSimpleAccount>(*mine->account());
  upper->setAccountId(std::string("ALICE"));  // ids compare ignoring case
  mine->setAccount(upper);
  auto groupComment = list[1]->copy();
  groupComment->setWqId(5);
  groupComment->setWqType(1);
  struct Case {
    std::shared_ptr<NRDataMsgRecord> record;
    std::vector<std::string> titles;
    bool retweet;
  };
  // Own comment: delete in the middle. Someone else's: the dialog instead. Carol's comment in the
  // group of type 1 gets neither, and its repeat button must go as well. The vectors are compared
  // whole, so order and number of buttons count too.
  for (const Case& c : {Case{mine, {comment, del, copy}, true}, Case{list[1], {comment, talk, copy}, true},
                        Case{groupComment, {comment, copy}, false}}) {
    SCOPED_TRACE(c.record->msgId());
    auto cell = BaseTimelineCell::initWithStyle<NRCommentCell>(0, "comment", commentLayout(c.record), page);
    window_->addSubview(cell);
    cell->popUpCommandList();
    ASSERT_TRUE(cell->commentActionSheet());
    EXPECT_TRUE(cell->shouldActionSheetDisplayed());
    EXPECT_EQ(buttons(*cell->commentActionSheet()), c.titles);
    // A comment row never shows a selection colour.
    cell->setSelected(true, false);
    EXPECT_EQ(cell->content()->backgroundColor(), pf::gfx::Color::clear());
    EXPECT_EQ(cell->selectionStyle(), pf::ui::TableViewCellSelectionStyle::None);
    // Read from the layout, not the cell: where the layout leaves no room for the button, no image
    // is expected whatever the case says.
    const bool hasRetweet = !commentLayout(c.record)->retweetButtonRect().isEmpty();
    std::size_t images = 0;
    for (auto& sub : cell->content()->subviews()) {
      // The button's picture has no accessor here, so it is found by position: an image view whose
      // frame equals the layout's rectangle exactly.
      if (auto image = std::dynamic_pointer_cast<pf::ui::ImageView>(sub);
          image && image->frame() == commentLayout(c.record)->retweetButtonRect())
        ++images;
    }
    EXPECT_EQ(images, hasRetweet && c.retweet ? 1u : 0u);
    // -1 is no button's index, so the sheet closes without running a command, and without
    // animation, before the next case puts up its own.
    cell->commentActionSheet()->dismissWithClickedButtonIndex(-1, false);
    cell->removeFromSuperview();
  }
}

TEST_F(CommentRowTest, DeleteAndCopyAndTheEditorOpener) {
  auto list = records();
  auto page = std::make_shared<DetailPage>();
  page->root = list[0]->refMsgRecord();
  // Pairs of the editor kind, as a plain int, and the id of the referenced message, or 0 when the
  // record has none.
  std::vector<std::pair<int, std::int64_t>> opened;
  // The opener belongs to the class, not to one cell, and this lambda holds `opened` by reference,
  // so it must not outlive the test body.
  NRCommentCell::setEditorOpener([&](NRCommentCell::EditorKind kind, const std::shared_ptr<NRDataMsgRecord>& record,
                                     const std::shared_ptr<NRDataWQSmpInf>&) {
    opened.emplace_back(static_cast<int>(kind), record->refMsgRecord() ? record->refMsgRecord()->msgId() : 0);
  });
  auto cell = BaseTimelineCell::initWithStyle<NRCommentCell>(0, "comment", commentLayout(list[0]), page);
  window_->addSubview(cell);
  // Own comment: button 1 deletes.
  cell->popUpCommandList();
  // Indexes follow the sheet for an own comment: 0 comment, 1 delete, 2 copy. For someone else's
  // comment, 1 would be the dialog.
  cell->commentActionSheet()->pressButtonAtIndex(1);
  EXPECT_EQ(page->deleted, (std::vector<std::int64_t>{70}));
  // Button 2 copies the comment, then " || " and the message it refers to.
  cell->popUpCommandList();
  cell->commentActionSheet()->pressButtonAtIndex(2);
  EXPECT_EQ(pf::ui::Pasteboard::generalPasteboard()->string(), std::optional<std::string>("说得对 || @bob:原来的微博"));
  // Button 0 opens the comment editor on a copy whose referenced message is the page's.
  cell->popUpCommandList();
  cell->commentActionSheet()->pressButtonAtIndex(0);
  EXPECT_EQ(opened, (std::vector<std::pair<int, std::int64_t>>{{0, 60}}));
  // Cleared before `opened` goes out of scope; a later test that pressed the comment button would
  // otherwise write into a dead vector.
  NRCommentCell::setEditorOpener(nullptr);
  cell->removeFromSuperview();
}

}  // namespace
}  // namespace timeline_ui_test
