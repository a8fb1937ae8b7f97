// The draft lists on the real editor and store: rows per kind, choosing a
// draft in the editor (it leaves the list at once and the store only when what
// the editor holds is sent or kept), the settings page with swipe deletion and its placeholder.
#include "EditorTestSupport.h"

#include <algorithm>
#include <atomic>

#include "app_shell/NRNullContentView.h"
#include "compose/NRDraftManageViewController.h"
#include "compose/NRDraftOpenList.h"
#include "compose/NRDraftViewCell.h"
#include "compose/NRDraftViewController.h"
#include "compose/NREditToolBarView.h"
#include "compose/NREditOriginalTextView.h"
#include "compose/NRCheckboxView.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/GroupRecords.h"
#include "storage/NRUnityCacheManager.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/TableView.h"
#include "pf/ui/TextView.h"

namespace compose_test {
namespace {

// Builds the message that a comment, rebroadcast or talk editor refers to, always by the same
// author. The image url is set only when picture is true, so a test can tell a quoted message with
// a picture from one without.
std::shared_ptr<NRDataMsgRecord> quoted(std::int64_t id, const std::string& text, bool picture) {
  auto author = std::make_shared<NRDataSimpleAccount>();
  author->setAccountId(std::string("lihua"));
  author->setNickName(std::string("李华"));
  auto m = std::make_shared<NRDataMsgRecord>();
  m->setMsgId(id);
  m->setType(1);
  m->setContent(text);
  m->setTime(1'700'000'000);
  m->setAccount(author);
  if (picture) m->setImageUrl(std::string("http://127.0.0.1:1/p.jpg"));
  return m;
}

// Fixture shared by the draft list tests. A draft that is open in an editor is tracked in
// NRDraftOpenList, apart from the store, so both places have to be looked at to know where a draft
// is.
class DraftLists : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // The open list is static state and outlives a test. A number left marked as open would keep
    // the draft with that number out of the next test's lists.
    NRDraftOpenList::reset();
  }
  void TearDown() override {
    EditorTest::TearDown();
    // Reset after the base class has finished, so that whatever its teardown does to the open list
    // is wiped as well.
    NRDraftOpenList::reset();
  }

  // Writes a post in an editor and keeps it as a draft.
  void keep(const std::shared_ptr<NREditViewController>& editor, const std::string& text) {
    advance(1);
    editor->editView()->getTextViewOfEditContent()->setText(text);
    // Keeping has to come before closing, because close() alone does not store the text. The
    // argument false means kept, not sent.
    editor->saveToDraftWithSend(false);
    editor->close();
    advance(1);
  }
  // Reads the numbers of all stored drafts, including one that is open in an editor at the moment.
  // NRDraftOpenList::listedDrafts() leaves that one out, so comparing the two shows whether a
  // draft is merely off the lists or really gone.
  std::vector<std::uint32_t> storedIdx() const {
    std::vector<std::uint32_t> out;
    for (auto& d : NRDraftManager::shareDraftManager()->allDrafts()) out.push_back(d->idx());
    return out;
  }
  // Opens the list the way a user does, through the toolbar's draft button, and digs it out of the
  // popover's navigation controller. Returns nullptr if no popover came up or it holds something
  // else, so callers assert the result before using it.
  std::shared_ptr<NRDraftViewController> openDraftList(const std::shared_ptr<NREditViewController>& editor) {
    editor->editViewToolbarButtonClicked(editor->editView()->toolBarView()->draftButton());
    advance(1);
    auto popover = editor->popover();
    if (!popover) return nullptr;
    auto nav = std::dynamic_pointer_cast<pf::ui::NavigationController>(popover->contentViewController());
    return nav ? std::dynamic_pointer_cast<NRDraftViewController>(nav->topViewController()) : nullptr;
  }
};

// Selector delegate for the settings page. It records what it is told and opens an editor for a
// chosen draft; for a deletion it only records, so any change in the store then comes from the
// page itself.
class Reopener : public NRDraftManageSelectorDelegate {
 public:
  void didSelectedDraft(const std::shared_ptr<NRDraftType>& d) override {
    chosen.push_back(d);
    NREditViewController::shareShowEditViewController(d);
  }
  void didDeletedDraft(const std::shared_ptr<NRDraftType>& d) override { deleted.push_back(d); }
  std::vector<std::shared_ptr<NRDraftType>> chosen, deleted;
};

// One draft and the row expected for it. image is the draft's own picture, relImage a picture in
// the message it refers to; both use the same mark, but on different lines of the row.
struct CellCase {
  const char* name;
  std::uint8_t postType;
  std::int64_t wqId;
  // Unset and set are different cases: a group id without a name still gets the 广播 badge, and only
  // id and name together give 微群.
  std::optional<std::string> wqName;
  bool gps, image, relImage;
  const char* badge;
  double height;
  bool relShown;
};

TEST_F(DraftLists, RowsByKind) {
  // Types 1, 2 and 4 have the second line and are 70 high, the others 45. Type 3 has an empty
  // badge.
  const CellCase cases[] = {
      {"broadcast", 0, 0, std::nullopt, false, false, false, "广播", 45, false},
      {"group id without name", 0, 12, std::nullopt, false, false, false, "广播", 45, false},
      {"group", 0, 12, std::string("摄影群"), false, false, false, "微群", 45, false},
      {"share", 5, 0, std::nullopt, false, false, false, "广播", 45, false},
      {"converse", 1, 0, std::nullopt, false, false, true, "对话", 70, true},
      {"rebroadcast", 2, 0, std::nullopt, false, false, false, "转播", 70, true},
      {"comment", 4, 0, std::nullopt, true, false, true, "评论", 70, true},
      {"private", 3, 0, std::nullopt, false, false, false, "", 45, false},
      {"position and picture", 0, 0, std::nullopt, true, true, false, "广播", 45, false},
  };
  // The mark sizes are read from the images, so the positions expected below follow the artwork.
  const auto loc = pf::gfx::imageNamed("draft_location_mark.png")->size();
  const auto pic = pf::gfx::imageNamed("draft_pic_mark.png")->size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = std::make_shared<NRDraftType>();
    d->setPostType(c.postType);
    d->setWqId(c.wqId);
    d->setWqName(c.wqName);
    d->setContent(std::string("草稿正文"));
    // The quoted author and text are set for every kind, so a hidden second line is due to the
    // draft's type and not to missing data.
    d->setRelAccountNickName(std::string("李华"));
    d->setRelContent(std::string("被评论的话"));
    d->setRelMsgHasImage(c.relImage);
    d->setSaveDateDouble(1'700'000'000);
    // An empty position record is enough: the mark depends on the record being there, not on its
    // contents.
    if (c.gps) d->setGpsInfo(std::make_shared<NRDataGpsInfo>());
    // These bytes are no real picture. The mark has to show because image data exists, without
    // decoding it.
    if (c.image) d->setImage(std::vector<std::uint8_t>{1, 2, 3});
    // The height comes from the draft alone, before any cell exists.
    EXPECT_EQ(NRDraftViewCell::cellHeight(*d), c.height);
    auto cell = NRDraftViewCell::initWithDraftType(d, NRDraftViewCell::kIdentifier);
    cell->setFrame({0, 0, 480, c.height});
    cell->layoutIfNeeded();
    cell->layoutSubviewsWithDraftType(d);
    // Measured after the layout. W is the content width and R the right edge less a margin of 10,
    // so a content view at x 0 and 480 wide gives R = 470. The marks are placed leftwards from R.
    const double W = cell->contentView()->frame().size.width;
    const double R = cell->contentView()->frame().origin.x + W - 10;
    EXPECT_EQ(cell->postTypeLabel()->text(), c.badge);
    EXPECT_EQ(cell->relContentLabel()->isHidden(), !c.relShown);
    if (c.relShown) {
      EXPECT_EQ(cell->relContentLabel()->text(), "李华:被评论的话");
    }
    EXPECT_FALSE(cell->dateLabel()->text().empty());
    EXPECT_EQ(cell->locationMsgMarkView()->isHidden(), !c.gps);
    // A is the width the marks take from the first line. With location and picture it is both
    // widths plus a gap of 12: marks 10 and 14 wide would give 36, the picture starting at R - 36
    // and the location at R - 10.
    double A = c.gps ? loc.width : 0;
    if (c.image) {
      A = A > 0 ? A + pic.width + 12 : pic.width;
      EXPECT_DOUBLE_EQ(cell->picMsgMarkView()->frame().origin.x, R - A);
      // Centred in a band 25 high that starts at 10: a mark 15 high would sit at 5 + 10 = 15.
      EXPECT_DOUBLE_EQ(cell->picMsgMarkView()->frame().origin.y, (25 - pic.height) * 0.5 + 10);
      // 12 points left of the location mark.
      EXPECT_DOUBLE_EQ(cell->locationMsgMarkView()->frame().origin.x - cell->picMsgMarkView()->frame().maxX(), 12);
    }
    // The quoted message's picture belongs to the second line, whose band starts at 35, so its
    // mark sits 25 lower. It takes no width from the first line, which is why A is left alone
    // here.
    if (c.relImage) {
      EXPECT_DOUBLE_EQ(cell->picMsgMarkView()->frame().origin.y, (25 - pic.height) * 0.5 + 35);
    }
    EXPECT_EQ(cell->picMsgMarkView()->isHidden(), !(c.image || c.relImage));
    // A content view 480 wide without marks leaves 480 - 155 = 325 for the text; marks on the
    // first line shorten it by A.
    EXPECT_DOUBLE_EQ(cell->contentLabel()->frame().size.width, W - 155 - A);
  }
}

// A draft held back after a restart, until the service says whether its
// post went out before the end, is listed and says so on its second line; it
// is not opened (it could be sent twice).
TEST_F(DraftLists, AHeldBackDraftIsListedAsBeingCheckedAndIsNotOpened) {
  // Type 0 has no second line of its own and shows just the notice, even though quoted text is
  // set. Type 4 shows the notice first, then its usual line after two spaces.
  const struct {
    std::uint8_t postType;
    const char* second;
  } cases[] = {{0, "正在确认是否已发送…"}, {4, "正在确认是否已发送…  李华:被评论的话"}};
  for (const auto& c : cases) {
    auto d = std::make_shared<NRDraftType>();
    d->setPostType(c.postType);
    d->setContent(std::string("草稿正文"));
    d->setRelAccountNickName(std::string("李华"));
    d->setRelContent(std::string("被评论的话"));
    d->setSaveDateDouble(1'700'000'000);
    // Having a sending time is what turns the draft into a held-back one; here it lies 100 seconds
    // after the save date.
    d->setSendingSince(1'700'000'100);
    // The notice needs the second line, so even type 0, otherwise 45 high, takes 70.
    EXPECT_EQ(NRDraftViewCell::cellHeight(*d), 70);
    auto cell = NRDraftViewCell::initWithDraftType(d, NRDraftViewCell::kIdentifier);
    cell->setFrame({0, 0, 480, 70});
    cell->layoutIfNeeded();
    cell->layoutSubviewsWithDraftType(d);
    EXPECT_FALSE(cell->relContentLabel()->isHidden());
    EXPECT_EQ(cell->relContentLabel()->text(), c.second);
  }

  start(1);
  keep(NREditViewController::shareShowNewEditViewController(), "发出去了吗");
  const auto idx = storedIdx().at(0);
  // Written straight to the store, which is how a run that ended in the middle of sending would
  // leave it. It has to happen before the manager is dropped, so that the next manager loads the
  // mark.
  NRUnityCacheManager::shareInstance()->markDraftSending(idx, 1'700'000'100);
  NRDraftManager::setSharedManager(nullptr);  // as at the next start
  auto page = NRDraftManageViewController::draftManageViewController();
  auto reopener = std::make_shared<Reopener>();
  // The delegate is set so that an empty chosen list proves the tap was refused. Without a
  // delegate a tap would do nothing anyway.
  page->setSelectorDelegate(reopener);
  page->view()->setFrame({0, 0, 600, 700});
  page->viewWillAppear(false);
  ASSERT_EQ(page->listData().size(), 1u);
  EXPECT_TRUE(NRDraftManager::heldBack(*page->listData()[0]));
  page->didSelectRowAtIndexPath(*page->tableView(), {0, 0});
  advance(1);
  EXPECT_TRUE(reopener->chosen.empty());
  EXPECT_EQ(page->listData().size(), 1u);
  // The check over (here: the draft found sent), the open page follows.
  auto manager = NRDraftManager::shareDraftManager();
  // The held-back draft has to be among the unsettled ones before it is removed, or the steps
  // below would prove nothing about the check.
  ASSERT_EQ(manager->unsettledDrafts().size(), 1u);
  manager->deleteDraft(idx);
  // The page learns of the change from this notification: it drops the row and, with no rows left,
  // puts the placeholder in place.
  pf::core::NotificationCenter::defaultCenter().post(kNotificationOfDraftUpdated);
  EXPECT_TRUE(page->listData().empty());
  EXPECT_EQ(page->nullContentView()->superview(), page->view());
  // Asks the store itself and not the manager, so the deletion is known to have been written
  // through.
  EXPECT_TRUE(NRUnityCacheManager::shareInstance()->loadAllDrafts()->empty());
}

// Both lists, left open while the service is away and then back, follow the
// check on their own: the held-back row becomes an ordinary draft.
TEST_F(DraftLists, AnOpenListFollowsTheCheckOnceTheServiceIsBack) {
  start(1);
  keep(NREditViewController::shareShowNewEditViewController(), "发出去了吗");
  const auto idx = storedIdx().at(0);
  // Atomic because the server's handler may run on another thread while the test reads and changes
  // these.
  std::atomic<bool> up{false};
  std::atomic<int> reads{0};
  // While up is false the check fails and settles nothing. Once up is true the answer is an empty
  // packet, in which the post is not found, so the draft counts as not sent.
  server_.setCommandHandler("getMsgList", [&](const nrtest::CommandRecord&) {
    ++reads;
    return up ? CommandReply::answer(AnswerPacket()) : CommandReply::httpError(500);
  });
  NRUnityCacheManager::shareInstance()->markDraftSending(idx, 1'700'000'100);
  NRDraftManager::setSharedManager(nullptr);  // as at the next start

  auto editor = NREditViewController::shareShowNewEditViewController();
  advance(1);
  auto list = openDraftList(editor);
  ASSERT_TRUE(list);
  auto page = NRDraftManageViewController::draftManageViewController();
  page->view()->setFrame({0, 0, 600, 700});
  page->viewWillAppear(false);
  // Both conditions are needed. Not checking is also true before the check has begun, and a read
  // having arrived does not mean that its failure has been handled.
  ASSERT_TRUE(pumpUntil([&] { return reads > 0 && !NRDraftManager::shareDraftManager()->isCheckingSent(); }));
  // A failed check must leave the draft held back in both lists; treating failure as not sent
  // could lead to a second post.
  for (const auto& shown : {list->listData(), page->listData()}) {
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(NRDraftManager::heldBack(*shown[0]));
  }
  // Gives the second line of the first row, or an empty string if there is no such cell or the
  // line is hidden.
  auto rowText = [](pf::ui::TableView& table) {
    auto cell = std::dynamic_pointer_cast<NRDraftViewCell>(table.cellForRowAtIndexPath({0, 0}));
    return cell && !cell->relContentLabel()->isHidden() ? cell->relContentLabel()->text() : std::string();
  };
  // The table needs a layout pass before it can hand out the cell of a row.
  list->tableView()->layoutIfNeeded();
  EXPECT_EQ(rowText(*list->tableView()), "正在确认是否已发送…");

  // The service has to be up before the clock moves, because the retry falls due within the next
  // step.
  up = true;
  advance(NRDraftManager::kSentCheckRetry);
  ASSERT_TRUE(pumpUntil([&] { return NRDraftManager::shareDraftManager()->unsettledDrafts().empty(); }));
  // The manager is settled at this point; this gives the open lists time to catch up.
  settle();
  for (const auto& shown : {list->listData(), page->listData()}) {
    ASSERT_EQ(shown.size(), 1u);
    // The number is unchanged: the draft was released in place, not stored again as a new one.
    EXPECT_EQ(shown[0]->idx(), idx);
    EXPECT_FALSE(NRDraftManager::heldBack(*shown[0]));
  }
  list->tableView()->layoutIfNeeded();
  EXPECT_EQ(rowText(*list->tableView()), "");
  server_.clearHandlers();
}

// Follows three drafts of different kinds through one editor: the comment draft is chosen, then
// the group draft in its place, and the group draft is kept anew. The store holds three
// throughout, while the lists show two as long as one is open.
TEST_F(DraftLists, ChosenInTheEditorReopensItsKindAndLeavesTheStoreOnlyWhenKeptAnewOrSent) {
  start(1);
  keep(NREditViewController::shareShowNewEditViewController(), "今天天气很好，出去走走");
  keep(NREditViewController::shareShowCommentEditViewController(quoted(77, "被评论的话带图", true)), "说得好");
  auto group = std::make_shared<NRDataWQSmpInf>();
  group->setWqId(31);
  group->setWqType(0);
  group->setWqName(std::string("摄影群"));
  keep(NREditViewController::shareShowNewEditViewControllerWithMicroGroupInf(group), "群里的一条草稿");
  ASSERT_EQ(storedIdx().size(), 3u);

  auto editor = NREditViewController::shareShowNewEditViewController();
  advance(1);
  ASSERT_TRUE(editor->isAvailableForDraft());
  auto list = openDraftList(editor);
  ASSERT_TRUE(list);
  EXPECT_TRUE(editor->popover()->isPopoverVisible());
  EXPECT_EQ(editor->popover()->popoverContentSize(), pf::gfx::Size(480, 320));
  EXPECT_EQ(list->title(), "草稿箱");
  ASSERT_EQ(list->listData().size(), 3u);
  // The picture is written for looking at; the test only checks that writing succeeded, which is a
  // result of 0.
  EXPECT_EQ(pf::ui::Renderer::writePNG(*window_, artefact("draft_list_portrait.png")), 0);

  // Find the comment row and tap it.
  long commentRow = -1;
  // The row is looked up by type, so the test does not depend on the order of the list.
  for (std::size_t i = 0; i < list->listData().size(); ++i)
    if (list->listData()[i]->postType() == 4) commentRow = long(i);
  ASSERT_GE(commentRow, 0);
  auto table = list->tableView();
  EXPECT_EQ(table->rectForRowAtIndexPath({0, commentRow}).size.height, 70);
  const auto chosenIdx = list->listData()[std::size_t(commentRow)]->idx();
  const auto r = table->rectForRowAtIndexPath({0, commentRow});
  // A real touch in the middle of the row's height, given in window coordinates, so that the path
  // from touch to selection is covered too. Later choices call the table's delegate method
  // directly.
  touches_->tap(inWindow(*table, {r.origin.x + 200, r.origin.y + r.size.height / 2}));
  advance(1);
  // Editors and drafts number their kinds differently: a draft of post type 4 opens an editor of
  // type 2.
  EXPECT_EQ(editor->type(), 2);
  ASSERT_TRUE(editor->msgData());
  EXPECT_EQ(editor->msgData()->msgId(), 77);
  // The draft keeps only the fact that the quoted message had a picture, not its url, so the
  // rebuilt message carries this fixed word in its place.
  EXPECT_EQ(editor->msgData()->imageUrl(), std::optional<std::string>("hasImage"));
  EXPECT_EQ(editor->editView()->getTextViewOfEditContent()->text(), "说得好");
  // The editor remembers which stored draft it came from; keeping its content later replaces that
  // one.
  EXPECT_EQ(editor->openDraftIdx(), std::optional<std::uint32_t>(chosenIdx));
  EXPECT_FALSE(editor->popover());
  // Off the lists, still in the store: a kill now loses nothing.
  EXPECT_EQ(NRDraftOpenList::listedDrafts().size(), 2u);
  EXPECT_EQ(storedIdx().size(), 3u);
  // A second manager loads from the store afresh, so the count does not come from the shared
  // manager's memory.
  auto reload = NRDraftManager::create();
  EXPECT_EQ(reload->allDrafts().size(), 3u);

  // The group draft reopens with its checkbox; the comment draft, neither
  // sent nor kept, goes back to the lists as it was stored.
  list = openDraftList(editor);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->listData().size(), 2u);
  // Only two rows are left, so if the group draft is not in row 0 it is in row 1.
  long groupRow = list->listData()[0]->wqId() == 31 ? 0 : 1;
  const auto groupIdx = list->listData()[std::size_t(groupRow)]->idx();
  list->didSelectRowAtIndexPath(*list->tableView(), {0, groupRow});
  advance(1);
  EXPECT_EQ(editor->type(), 8);
  EXPECT_FALSE(editor->editView()->toolBarView()->checkbox()->isHidden());
  EXPECT_EQ(storedIdx().size(), 3u);
  // An editor holds one open draft at a time. Choosing the group draft released the comment draft,
  // so the two listed now are the plain one and the comment.
  EXPECT_FALSE(NRDraftOpenList::isOpen(chosenIdx));
  EXPECT_EQ(NRDraftOpenList::listedDrafts().size(), 2u);

  // Kept anew: the new draft replaces the reopened one in the store.
  editor->saveToDraftWithSend(false);
  editor->close();
  advance(1);
  // Three stored, less the reopened group draft, plus the newly kept one, is three again. The
  // count alone would not show the replacement, so the numbers are checked as well.
  const auto stored = storedIdx();
  EXPECT_EQ(stored.size(), 3u);
  EXPECT_EQ(std::count(stored.begin(), stored.end(), groupIdx), 0);
  EXPECT_EQ(std::count(stored.begin(), stored.end(), chosenIdx), 1);
  EXPECT_EQ(NRDraftOpenList::listedDrafts().size(), 3u);
}

// A reopened draft closed with 放弃 (or closed without the question) is the
// stored draft still: same number, text and kind, listed again, also after a
// new start; sending it replaces it.
TEST_F(DraftLists, ThrownAwayReopenedDraftStaysAsStored) {
  start(1);
  keep(NREditViewController::shareShowCommentEditViewController(quoted(77, "被评论的话", false)), "留着以后再发");
  ASSERT_EQ(storedIdx().size(), 1u);
  const auto idx = storedIdx()[0];
  // Both ways of reopening run on the same stored draft. The second pass can only start if the
  // first left it stored and listed.
  for (const char* how : {"editor list", "settings page"}) {
    SCOPED_TRACE(how);
    std::shared_ptr<NREditViewController> editor;
    auto reopener = std::make_shared<Reopener>();
    std::shared_ptr<NRDraftManageViewController> page;
    if (std::string(how) == "editor list") {
      editor = NREditViewController::shareShowNewEditViewController();
      advance(1);
      auto list = openDraftList(editor);
      ASSERT_TRUE(list);
      ASSERT_EQ(list->listData().size(), 1u);
      list->didSelectRowAtIndexPath(*list->tableView(), {0, 0});
    } else {
      page = NRDraftManageViewController::draftManageViewController();
      page->setSelectorDelegate(reopener);
      page->view()->setFrame({0, 0, 600, 700});
      page->viewWillAppear(false);
      page->didSelectRowAtIndexPath(*page->tableView(), {0, 0});
      // Here the delegate opened the editor, so it has to be fetched; in the other branch the
      // draft is loaded into the editor that showed the list.
      editor = currentEditor();
    }
    advance(1);
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->openDraftIdx(), std::optional<std::uint32_t>(idx));
    EXPECT_TRUE(NRDraftOpenList::listedDrafts().empty());
    // Unchanged, closed: the question, then 放弃.
    tapView(editor->editView()->titleView()->closeButton());
    ASSERT_TRUE(editor->actionSheet());
    ASSERT_EQ(editor->actionSheet()->tag(), NREditViewController::kSheetClose);
    // Button 0 is 放弃. The sheet's delegate method is called directly in place of a tap.
    editor->clickedButtonAtIndex(*editor->actionSheet(), 0);
    advance(2);
    EXPECT_FALSE(currentEditor());
    ASSERT_EQ(storedIdx(), std::vector<std::uint32_t>{idx});
    auto listed = NRDraftOpenList::listedDrafts();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]->content(), std::optional<std::string>("留着以后再发"));
    EXPECT_EQ(listed[0]->postType(), 4);
    EXPECT_EQ(listed[0]->relMessageId(), 77);
  }
  auto reload = NRDraftManager::create();
  ASSERT_EQ(reload->allDrafts().size(), 1u);
  EXPECT_EQ(reload->allDrafts()[0]->idx(), idx);

  // Reopened and kept again: one draft, under a new number.
  auto draft = NRDraftOpenList::listedDrafts()[0];
  // No list is involved here, so the draft is marked as open by hand, before the editor is made
  // for it.
  NRDraftOpenList::markOpen(draft->idx());
  auto editor = NREditViewController::shareShowEditViewController(draft);
  advance(1);
  editor->saveToDraftWithSend(false);
  editor->close();
  advance(1);
  ASSERT_EQ(storedIdx().size(), 1u);
  // Keeping stores a new draft and removes the old one, so a number must not be held on to across
  // a save.
  EXPECT_NE(storedIdx()[0], idx);
}

TEST_F(DraftLists, ListInBothOrientations) {
  // 1 is portrait and 3 landscape.
  for (int o : {1, 3}) {
    start(o);
    // Stored drafts survive the change of orientation, as only the interface is taken down between
    // passes. Writing them again would give six rows instead of three.
    if (o == 1) {
      keep(NREditViewController::shareShowNewEditViewController(), "周末去香山看红叶，有人一起吗");
      keep(NREditViewController::shareShowRebroadcastEditViewController(quoted(5, "转播一条很长很长的消息内容", false)), "转给大家看看");
      keep(NREditViewController::shareShowTalkForContentEditViewController(quoted(6, "对话的原文", true)), "我也这么觉得");
    }
    auto editor = NREditViewController::shareShowNewEditViewController();
    auto list = openDraftList(editor);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->listData().size(), 3u);
    // The table takes the popover's size: every row ends at its right edge,
    // the text and the marks 10 points inside it.
    const pf::gfx::Rect page = list->view()->bounds();
    EXPECT_LT(page.size.width, 768);
    EXPECT_EQ(list->tableView()->frame(), page);
    for (const auto& row : list->tableView()->visibleCells()) {
      auto draftRow = std::dynamic_pointer_cast<NRDraftViewCell>(row);
      ASSERT_TRUE(draftRow);
      // Converted to the list view's coordinates, since a row's own frame is relative to the
      // table's scrolled content.
      EXPECT_EQ(row->convertRectToView(row->bounds(), list->view().get()).maxX(), page.maxX());
      for (const auto& part : {std::static_pointer_cast<pf::ui::View>(draftRow->contentLabel()),
                               std::static_pointer_cast<pf::ui::View>(draftRow->picMsgMarkView())})
        if (!part->isHidden()) {
          EXPECT_LE(part->convertRectToView(part->bounds(), list->view().get()).maxX(), page.maxX() - 10);
        }
    }
    const std::string path = artefact(o == 1 ? "draft_list_portrait_3.png" : "draft_list_landscape.png");
    ASSERT_EQ(pf::ui::Renderer::writePNG(*window_, path), 0);
    // The popover shows rows: sample the badge colour in the first row.
    auto cell = std::dynamic_pointer_cast<NRDraftViewCell>(list->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    auto shot = pf::ui::Renderer::renderView(*window_);
    // A point inside the badge, 3 from its left and 12 from its top. Window points are used
    // directly as pixel positions in the rendered image.
    const auto c = inWindow(*cell->postTypeLabel(), {3, 12});
    const auto px = shot->pixelColor(int(c.x), int(c.y));
    // Colour parts run from 0 to 1: 0x87 is 135 / 255, about 0.53, and the tolerance of 0.05 is
    // roughly 13 steps of 255.
    EXPECT_NEAR(px.r, 0x87 / 255.0, 0.05);
    EXPECT_NEAR(px.b, 0xD0 / 255.0, 0.05);
    // The next pass calls start() again and needs the old window and editor gone.
    TearDownUi();
  }
}


TEST_F(DraftLists, SettingsPageReopensSwipeDeletesAndShowsThePlaceholder) {
  start(3);
  keep(NREditViewController::shareShowNewEditViewController(), "第一条");
  keep(NREditViewController::shareShowNewEditViewController(), "第二条");
  auto page = NRDraftManageViewController::draftManageViewController();
  auto reopener = std::make_shared<Reopener>();
  page->setSelectorDelegate(reopener);
  page->view()->setFrame({0, 0, 600, 700});
  page->viewWillAppear(false);
  // Either the table or the placeholder is in the page, not both; the superviews tell which.
  EXPECT_EQ(page->tableView()->superview(), page->view());
  EXPECT_FALSE(page->nullContentView()->superview());
  // The placeholder, 400 by 287, is centred in 600 by 700: x is 200 / 2 = 100, and y is 413 / 2 =
  // 206.5, brought down to 206.
  EXPECT_EQ(page->nullContentView()->frame(), pf::gfx::Rect(100, 206, 400, 287));

  // Choosing reopens it in a new editor; it leaves the page at once.
  page->didSelectRowAtIndexPath(*page->tableView(), {0, 0});
  advance(1);
  ASSERT_EQ(reopener->chosen.size(), 1u);
  auto editor = currentEditor();
  ASSERT_TRUE(editor);
  // Compared with the draft the delegate received, so it does not matter which of the two is in
  // the first row.
  EXPECT_EQ(editor->editView()->getTextViewOfEditContent()->text(), *reopener->chosen[0]->content());
  EXPECT_EQ(page->listData().size(), 1u);
  EXPECT_EQ(storedIdx().size(), 2u);

  // Swipe deletion of the last one: the placeholder replaces the table, the delegate is told.
  page->tableView()->reloadData();
  page->commitEditingStyle(*page->tableView(), pf::ui::TableViewCellEditingStyle::Delete, {0, 0});
  // The delegate only records the deletion, so the drop from two stored drafts to one further down
  // is the page's own work.
  EXPECT_EQ(reopener->deleted.size(), 1u);
  EXPECT_TRUE(page->listData().empty());
  EXPECT_FALSE(page->tableView()->superview());
  EXPECT_EQ(page->nullContentView()->superview(), page->view());
  EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 0L);
  EXPECT_EQ(storedIdx().size(), 1u);  // the open one stays until its editor closes
  editor->close();
  advance(1);
  EXPECT_EQ(storedIdx().size(), 1u);  // closed without sending or keeping: still stored
  EXPECT_EQ(NRDraftOpenList::listedDrafts().size(), 1u);
  ASSERT_TRUE(NRDraftManager::shareDraftManager()->allDrafts().size() == 1u);
  // Despite its name this takes the draft's number, not a row position.
  NRLogicService::shareService()->draftManageDeleteDraftAtIndex(std::int32_t(storedIdx()[0]));
  EXPECT_TRUE(storedIdx().empty());

  // Without a selector delegate a tap changes nothing.
  keep(NREditViewController::shareShowNewEditViewController(), "第三条");
  auto lonely = NRDraftManageViewController::draftManageViewController();
  // The list is already filled without the page having been shown, so the row exists and the tap
  // is ignored only for want of a delegate.
  lonely->didSelectRowAtIndexPath(*lonely->tableView(), {0, 0});
  EXPECT_EQ(lonely->listData().size(), 1u);
  EXPECT_EQ(storedIdx().size(), 1u);
}

}  // namespace
}  // namespace compose_test
