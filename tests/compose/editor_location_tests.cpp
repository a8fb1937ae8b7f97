// The editor's location, emoticon inserts and rotation on the real app shell
// against the loopback command and location servers.
#include "EditorTestSupport.h"

#include "app_shell/JoloPageControl.h"
#include "compose/NRFaceKeyBoard.h"
#include "compose/NRFaceTable.h"
#include "compose/NRLocationButton.h"
#include "compose/NRLocationCell.h"
#include "foundation/DraftRecord.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/AccountRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "foundation/GroupRecords.h"
#include "foundation/NRUtils.h"
#include "pf/gfx/Image.h"
#include "pf/core/NotificationCenter.h"
#include "pf/map/MapView.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Button.h"
#include "pf/ui/Label.h"
#include "pf/ui/ScrollView.h"
#include "pf/ui/TableView.h"

namespace compose_test {
namespace {

// Handed to the editor as the shared draft manager, it keeps each saved draft in a list the test
// can read and reports success, so the editor carries on as after a real save.
class Drafts : public NRDraftManager {
 public:
  bool draftmanagerSaveDraft(const NRDraftRef& draft, bool needSend) override {
    // Stores a copy of the record, so later changes to the editor's own draft object do not alter
    // what was handed over at this moment.
    handed.push_back(std::make_shared<NRDraftType>(*draft));
    return true;
  }
  std::vector<std::shared_ptr<NRDraftType>> handed;
};

class EditorLocation : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    drafts_ = std::make_shared<Drafts>();
    // The manager is shared by the whole process, so it has to be swapped before a test opens an
    // editor; saves then land in drafts_.
    NRDraftManager::setSharedManager(drafts_);
  }
  std::shared_ptr<NRLocationControlView> control(const std::shared_ptr<NREditViewController>& e) {
    return e->editView()->toolBarView()->locationControlView();
  }
  std::shared_ptr<Drafts> drafts_;
};

TEST_F(EditorLocation, TypesOneSevenAndTenLocateOnOpenWithTheSettingOn) {
  start(1);
  NRConfig::setLBSOpenningStateWhenBroadcast(true);
  struct Case {
    const char* name;
    std::function<std::shared_ptr<NREditViewController>()> open;
    bool locates;
  } cases[] = {
      {"new", [] { return NREditViewController::shareShowNewEditViewController(); }, true},
      {"feedback", [] { return NREditViewController::shareShowFeedbackEditViewController(); }, true},
      {"background", [] {
         return NREditViewController::shareShowBgImageEditViewController("", pf::gfx::Image::filled(8, 8, pf::gfx::Color::white()));
       }, true},
      {"micro-group", [] { return NREditViewController::shareShowNewEditViewControllerWithMicroGroupInf(std::make_shared<NRDataWQSmpInf>()); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Counted afresh for each case, so the checks below measure only what this opening sends and
    // not the requests of earlier rounds.
    const auto before = commandsNamed("getPOIList").size();
    // The reply is queued before the editor opens because opening alone starts the request; a case
    // that does not locate would leave a queued reply unused.
    if (c.locates) server_.enqueue(CommandReply::answer(poiAnswer("西单商场", 3, {{1, "西单图书大厦"}})));
    auto editor = c.open();
    if (c.locates) {
      // Checked with no time let pass: the gauge is already showing when the opening call returns,
      // and it hides again once the place name has arrived.
      EXPECT_FALSE(control(editor)->isGauageHide());
      ASSERT_TRUE(pumpUntil([&] { return !control(editor)->nameButton()->isHidden(); }));
      EXPECT_EQ(control(editor)->nameButton()->currentTitle(), std::optional<std::string>("西单商场"));
      // Button type 0 goes with a place that was found; the tests below see type 1 when there is
      // none or the switch is off.
      EXPECT_EQ(control(editor)->locationButtonType(), 0);
      EXPECT_TRUE(control(editor)->isGauageHide());
      EXPECT_EQ(commandsNamed("getPOIList").size(), before + 1);
    } else {
      // That nothing is sent cannot be waited for with a condition, so a fixed pump gives an
      // unwanted request the chance to turn up before the count is compared.
      pump(200);
      EXPECT_TRUE(control(editor)->isGauageHide());
      EXPECT_EQ(commandsNamed("getPOIList").size(), before);
    }
    editor->close();
    advance(1);
  }
}

// Three ways to end without a place, each in a fresh editor: an empty name gives 无法获取位置名称, while a
// refused position and a failed request both give 定位失败.
TEST_F(EditorLocation, NoPlaceNameAndFailuresShowALineThatFades) {
  start(1);
  NRConfig::setLBSOpenningStateWhenBroadcast(true);
  // A position without a place name.
  server_.enqueue(CommandReply::answer(poiAnswer("", 0, {})));
  auto editor = NREditViewController::shareShowNewEditViewController();
  // The label belongs to this editor's control, so it is fetched again after each opening below;
  // the old pointer would show the state of a closed editor.
  auto line = control(editor)->errorInfoLabel();
  ASSERT_TRUE(pumpUntil([&] { return !line->isHidden(); }));
  EXPECT_EQ(line->text(), "无法获取位置名称");
  EXPECT_EQ(control(editor)->locationButtonType(), 1);
  // A reply without a name leaves no place behind at all, although the server did answer.
  EXPECT_FALSE(editor->gpsInfo());
  // The two steps straddle 2.0: after 1.99 the line still shows, and after 0.02 more, at 2.01, it
  // must be gone.
  advance(0.5 + 1.0 + 0.49);
  EXPECT_FALSE(line->isHidden());
  advance(0.02);
  EXPECT_TRUE(line->isHidden());
  editor->close();
  advance(1);

  // The device refuses its position.
  {
    // The refusal lasts only for this block. If it lasted longer, the next case would show the
    // same 定位失败 without ever reaching the queued server error.
    pf::geo::PositionSource::Scoped denied(pf::geo::PositionSetting::denied());
    editor = NREditViewController::shareShowNewEditViewController();
    line = control(editor)->errorInfoLabel();
    ASSERT_TRUE(pumpUntil([&] { return !line->isHidden(); }));
    EXPECT_EQ(line->text(), "定位失败");
    EXPECT_TRUE(control(editor)->isGauageHide());
    // Well past the 2.01 measured above, so only the hiding is checked here, not its exact moment.
    advance(3);
    EXPECT_TRUE(line->isHidden());
    editor->close();
    advance(1);
  }
  // The command server fails the places request.
  server_.enqueue(CommandReply::httpError(500));
  editor = NREditViewController::shareShowNewEditViewController();
  line = control(editor)->errorInfoLabel();
  ASSERT_TRUE(pumpUntil([&] { return !line->isHidden(); }));
  EXPECT_EQ(line->text(), "定位失败");
}

TEST_F(EditorLocation, TheSwitchForgetsThePlaceAndLocatesAgain) {
  start(1);
  NRConfig::setLBSOpenningStateWhenBroadcast(true);
  server_.enqueue(CommandReply::answer(poiAnswer("国贸", 5, {})));
  auto editor = NREditViewController::shareShowNewEditViewController();
  ASSERT_TRUE(pumpUntil([&] { return editor->gpsInfo() != nullptr; }));
  // Switching off drops the place at once and also writes the setting, so the change outlives this
  // editor.
  tapView(control(editor)->locationButton());
  EXPECT_FALSE(editor->gpsInfo());
  EXPECT_EQ(control(editor)->locationButtonType(), 1);
  EXPECT_FALSE(NRConfig::isLBSOpenedWhenBroadcast());
  // The place is forgotten immediately, but the name button is only expected to be hidden after
  // some time has passed.
  advance(1);
  EXPECT_TRUE(control(editor)->nameButton()->isHidden());
  // Queued before the tap, because switching on starts a new request straight away; the new name
  // must then replace 国贸 on the button.
  server_.enqueue(CommandReply::answer(poiAnswer("三里屯", 6, {})));
  tapView(control(editor)->locationButton());
  EXPECT_TRUE(NRConfig::isLBSOpenedWhenBroadcast());
  EXPECT_FALSE(control(editor)->isGauageHide());
  ASSERT_TRUE(pumpUntil([&] { return editor->gpsInfo() != nullptr; }));
  EXPECT_EQ(control(editor)->nameButton()->currentTitle(), std::optional<std::string>("三里屯"));
  // Tapped while locating: stops and forgets.
  tapView(control(editor)->locationButton());
  EXPECT_FALSE(editor->gpsInfo());
  // A locked location ignores the switch.
  editor->close();
  advance(1);
  // Turned off first so that two effects can be seen: the locked editor turns the setting on when
  // it opens and puts it back to off when it closes. Had it been on, both checks would pass
  // without either happening.
  NRConfig::setLBSOpenningStateWhenBroadcast(false);
  server_.enqueue(CommandReply::answer(poiAnswer("王府井", 8, {})));
  editor = NREditViewController::shareShowTalkForPushBannerViewController(std::string("推送"), true, false);
  EXPECT_TRUE(NRConfig::isLBSOpenedWhenBroadcast());
  EXPECT_TRUE(editor->isLockLBS());
  // The tap proves something only once a place is held: it must still be there afterwards, where
  // the unlocked editor above lost it.
  ASSERT_TRUE(pumpUntil([&] { return editor->gpsInfo() != nullptr; }));
  tapView(control(editor)->locationButton());
  EXPECT_TRUE(editor->gpsInfo());
  editor->close();
  advance(1);
  EXPECT_FALSE(NRConfig::isLBSOpenedWhenBroadcast());  // restored on close
}

TEST_F(EditorLocation, TheChooserListsMarksAndScrollsAndTheChosenPlaceWins) {
  start(1);
  NRConfig::setLBSOpenningStateWhenBroadcast(true);
  std::vector<std::pair<std::int64_t, std::string>> pois;
  // Ids run from 1 to 14 and the located place takes row 0, so place i ends up in row i; row 12
  // below is therefore 地点12 with id 12.
  for (int i = 1; i <= 14; ++i) pois.push_back({i, "地点" + std::to_string(i)});
  pois.push_back({20, "中关村"});  // the located place itself, listed once
  server_.enqueue(CommandReply::answer(poiAnswer("中关村", 20, pois)));
  auto editor = NREditViewController::shareShowNewEditViewController();
  ASSERT_TRUE(pumpUntil([&] { return editor->gpsInfo() != nullptr; }));
  advance(1);
  tapView(control(editor)->nameButton());
  ASSERT_TRUE(editor->popover());
  EXPECT_TRUE(editor->popover()->isPopoverVisible());
  EXPECT_EQ(editor->popover()->popoverContentSize(), pf::gfx::Size(360, 360));
  auto nav = std::dynamic_pointer_cast<pf::ui::NavigationController>(editor->popover()->contentViewController());
  ASSERT_TRUE(nav);
  auto chooser = std::dynamic_pointer_cast<NRLocationListViewController>(nav->topViewController());
  ASSERT_TRUE(chooser);
  EXPECT_EQ(chooser->title(), "选择位置");
  advance(1);
  // The reply lists 15 places and names the located one besides, which would make 16 rows if id 20
  // were not merged. It comes last in the reply yet must be first in the list.
  ASSERT_EQ(chooser->listData().size(), 15u);  // the located place, then 14 around it
  EXPECT_EQ(chooser->listData()[0]->poiId(), 20);
  EXPECT_TRUE(chooser->activityIndicatorView()->isHidden());
  // One annotation for fifteen rows: the map does not mark every listed place.
  EXPECT_EQ(chooser->mapView()->annotations().size(), 1u);
  EXPECT_NEAR(chooser->mapView()->region().span.latitudeDelta, 0.001, 1e-12);
  auto table = chooser->tableView();
  auto first = std::dynamic_pointer_cast<NRLocationCell>(table->cellForRowAtIndexPath(pf::ui::IndexPath::indexPathForRow(0, 0)));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->addressLabel()->text(), "当前位置");
  // With nothing chosen yet, the mark is on the located place in row 0.
  EXPECT_TRUE(first->isLived());
  // Choose a place far down.
  const auto row = pf::ui::IndexPath::indexPathForRow(12, 0);
  table->scrollToRowAtIndexPath(row, pf::ui::TableViewScrollPosition::Middle, false);
  // Calls the table's selection handler directly, so the test does not depend on where the row
  // lies on the screen.
  chooser->didSelectRowAtIndexPath(*table, row);
  advance(1);
  // Choosing closes the popover and the editor lets go of it; that is why the next opening has to
  // look up its controllers and table again.
  EXPECT_FALSE(editor->popover());
  ASSERT_TRUE(editor->selectedPoiInfo());
  EXPECT_EQ(editor->selectedPoiInfo()->poiId(), 12);
  EXPECT_EQ(control(editor)->nameButton()->currentTitle(), std::optional<std::string>("地点12"));

  // Opened again: the chosen place is marked and scrolled to the middle.
  tapView(control(editor)->nameButton());
  nav = std::dynamic_pointer_cast<pf::ui::NavigationController>(editor->popover()->contentViewController());
  chooser = std::dynamic_pointer_cast<NRLocationListViewController>(nav->topViewController());
  advance(1);
  table = chooser->tableView();
  // The same index path still fits, because choosing a place does not reorder the list.
  auto lived = std::dynamic_pointer_cast<NRLocationCell>(table->cellForRowAtIndexPath(row));
  ASSERT_TRUE(lived);
  EXPECT_TRUE(lived->isLived());
  EXPECT_EQ(lived->nameLabel()->textColor(), NRUtils::colorWithRGB(0x2F86F5));
  const auto rect = table->rectForRowAtIndexPath(row);
  // The middle of the visible part in content coordinates: the scroll offset plus half the table's
  // height. The centre of the chosen row may differ from it by one point at most.
  const double middle = table->contentOffset().y + table->bounds().size.height / 2;
  EXPECT_NEAR(rect.origin.y + rect.size.height / 2, middle, 1);
  // A place without an address shows its name twice.
  auto even = std::dynamic_pointer_cast<NRLocationCell>(table->cellForRowAtIndexPath(pf::ui::IndexPath::indexPathForRow(12, 0)));
  EXPECT_EQ(even->addressLabel()->text(), "地点12");
  EXPECT_EQ(pf::ui::Renderer::writePNG(*chooser->view(), artefact("place_chooser.png")), pf::ui::kRenderOK);
  editor->popover()->dismissPopoverAnimated(false);

  // The chosen place wins in the draft.
  editor->editView()->getTextViewOfEditContent()->insertText("在这里");
  // Goes through the shared manager set in SetUp, so the draft appears in drafts_->handed; exactly
  // one save is expected.
  editor->saveToDraftWithSend(true);
  ASSERT_EQ(drafts_->handed.size(), 1u);
  auto gps = drafts_->handed[0]->gpsInfo();
  ASSERT_TRUE(gps);
  // Id 12 and not 20: the located place is still known to the editor, but the chosen one takes
  // precedence.
  EXPECT_EQ(gps->poiId(), 12);
  EXPECT_EQ(gps->mchtName(), std::optional<std::string>("地点12"));
  // The coordinates must come from the chosen place as well, not just its id and name. They are
  // integers, so the comparison is exact: 39906217 + 1200 = 39907417.
  EXPECT_EQ(gps->latitude(), 39906217 + 1200);
}

TEST_F(EditorLocation, FacesAreInsertedAtTheCursorFromTheEditorsOwnKeyboardOnly) {
  start(1);
  auto editor = NREditViewController::shareShowNewEditViewController("abc");
  advance(1);
  auto text = editor->editView()->getTextViewOfEditContent();
  // Puts the caret between a and b before the emoticon keyboard opens, since the editor notes the
  // point at that moment and inserts there.
  text->setSelectedRange({1, 0});
  tapView(editor->editView()->toolBarView()->faceButton());
  advance(1);
  ASSERT_TRUE(editor->faceBorad());
  EXPECT_EQ(editor->textLocation().location, 1u);
  // A tap on the first face.
  auto board = editor->faceBorad();
  // Touches are given in window coordinates, so the point inside the board is converted with a
  // null target view.
  touches_->tap(board->convertPointToView({40, 30}, nullptr));
  advance(0.5);
  EXPECT_EQ(text->text(), "a/微笑bc");
  // The face is inserted as the text /微笑, three UTF-16 units, so the caret moves from 1 to 4.
  EXPECT_EQ(text->selectedRange().location, 4u);
  // Another keyboard's face (a conversation's) does not reach the editor.
  auto other = NRFaceKeyBoard::initWithFrame({0, 0, 768, 264}, 1);
  pf::core::Dictionary info;
  info[kFaceIdKey] = pf::core::Value(std::int64_t(2));
  info[kReplaceTextKey] = pf::core::Value(std::string("/色"));
  // The notification carries a valid id and text, and only its sender differs. The editor must
  // therefore compare the sender with its own keyboard, or faces picked elsewhere would land in
  // this text.
  pf::core::NotificationCenter::defaultCenter().post(kFaceChoosedNotification, pf::core::Value(other),
                                                     pf::core::Value(info));
  EXPECT_EQ(text->text(), "a/微笑bc");
  // A second face goes after the first; a saved point past a shortened text goes to the end.
  touches_->tap(board->convertPointToView({130, 30}, nullptr));
  advance(0.5);
  EXPECT_EQ(text->text(), "a/微笑/撇嘴bc");
  // The saved point is now 1 + 3 + 3 = 7, far past the single unit of the new text, so the next
  // face has to be placed at the end instead.
  text->setText("x");
  touches_->tap(board->convertPointToView({40, 30}, nullptr));
  advance(0.5);
  EXPECT_EQ(text->text(), "x/微笑");
  // An emoji before the point: positions are UTF-16 units.
  text->setText("\xF0\x9F\x98\x80z");
  tapView(editor->editView()->toolBarView()->faceButton());  // back to the system keyboard
  // The emoji is one character but two UTF-16 units, so 2 lies between it and the z. Counted in
  // characters the same 2 would be after the z, and in UTF-8 bytes inside the emoji.
  text->setSelectedRange({2, 0});
  tapView(editor->editView()->toolBarView()->faceButton());
  advance(1);
  // The keyboard was put away and opened again, so the board is asked for anew instead of using
  // the earlier pointer.
  touches_->tap(editor->faceBorad()->convertPointToView({40, 30}, nullptr));
  advance(0.5);
  EXPECT_EQ(text->text(), "\xF0\x9F\x98\x80/微笑z");
}

// The editor's emoticon keyboard turns its pages by a swipe begun on a face
// (quick, slow or held), by its page dots and by the wheel, in both
// orientations; a face of the third page is then inserted. A face held
// before the finger moves lifts instead (the keyboard's own test).
TEST_F(EditorLocation, TheEmoticonPagesTurnBySwipeDotsAndWheel) {
  for (int orientation : {1, 3}) {
    SCOPED_TRACE(orientation);
    start(orientation);
    auto editor = NREditViewController::shareShowNewEditViewController("");
    advance(1);
    tapView(editor->editView()->toolBarView()->faceButton());
    advance(1);
    auto board = editor->faceBorad();
    ASSERT_TRUE(board);
    // Gestures are given as fractions of the width, so the same ones fit the 768-point and the
    // 1024-point keyboard.
    const double w = board->bounds().size.width;
    // Runs a gesture, lets the scrolling settle and returns the page, counted from 0. Every check
    // starts on the page the previous one left, so the order of the gestures matters.
    auto pageAfter = [&](auto&& gesture) {
      gesture();
      advance(2);
      return board->getPageNumber();
    };
    auto at = [&](double x, double y) { return board->convertPointToView({x, y}, nullptr); };
    // A quick swipe, then a slow drag, both from face to face.
    EXPECT_EQ(pageAfter([&] { touches_->swipe(at(w * 0.8, 100), at(w * 0.2, 100)); }), 1);
    EXPECT_EQ(pageAfter([&] { touches_->drag(at(w * 0.8, 100), at(w * 0.1, 100), 20, 1.0); }), 2);
    // Dragging to the right goes back a page, where the two leftward gestures above went forward.
    EXPECT_EQ(pageAfter([&] { touches_->drag(at(w * 0.2, 100), at(w * 0.9, 100), 1, 0.05); }), 1);
    // The dots: a tap on the right half of the control moves a page on.
    auto dots = board->pageControl();
    const auto d = dots->bounds();
    EXPECT_EQ(pageAfter([&] { touches_->tap(dots->convertPointToView({d.size.width - 5, d.size.height / 2}, nullptr)); }), 2);
    EXPECT_EQ(pageAfter([&] { touches_->tap(dots->convertPointToView({5, d.size.height / 2}, nullptr)); }), 1);
    // The wheel sideways (and a vertical wheel, which a mouse has, turns it too).
    EXPECT_EQ(pageAfter([&] { pf::ui::ScrollView::scrollWheel(*window_, at(w / 2, 100), {1, 0}); }), 2);
    // A negative vertical step goes back and a positive one goes on; the last wheel step leaves
    // page 2, which the face check below relies on.
    EXPECT_EQ(pageAfter([&] { pf::ui::ScrollView::scrollWheel(*window_, at(w / 2, 100), {0, -1}); }), 1);
    EXPECT_EQ(pageAfter([&] { pf::ui::ScrollView::scrollWheel(*window_, at(w / 2, 100), {0, 1}); }), 2);
    // The first face of the third page.
    touches_->tap(at(w / 18, board->bounds().size.height / 8));
    advance(0.5);
    // Face 72 opens page 2 if a page holds 36, as 2 x 36 = 72. The tapped point agrees with nine
    // columns by four rows: w / 18 is half a ninth of the width, height / 8 half a quarter of the
    // height.
    EXPECT_EQ(editor->editView()->getTextViewOfEditContent()->text(), NRFaceTable::replaceText(72));
    // Clears the interface inside the loop, so the next orientation starts with a fresh shell.
    TearDownUi();
  }
}

TEST_F(EditorLocation, RotationKeepsTheEmoticonPageAndBringsTheSheetBack) {
  start(1);
  auto editor = NREditViewController::shareShowNewEditViewController("转一转");
  advance(1);
  tapView(editor->editView()->toolBarView()->faceButton());
  advance(1);
  // A page other than the first, so that a keyboard which fell back to page 0 on rotating would be
  // noticed.
  editor->faceBorad()->setPageNumber(2);
  pf::ui::ViewController::rotateToInterfaceOrientation(3, 0.3);
  advance(1);
  ASSERT_TRUE(editor->faceBorad());
  EXPECT_EQ(editor->faceBorad()->getPageNumber(), 2);
  // The board sits at y = 768 - 351 - 20 = 397 and takes the landscape height of 351; turned back
  // below, it returns to 264 at y = 740.
  EXPECT_EQ(editor->faceBorad()->frame(), pf::gfx::Rect(0, 768 - 351 - 20, 1024, 351));
  EXPECT_EQ(editor->editView()->frame().origin, pf::gfx::Point(162, 768 - 351 - 302 - 23));
  EXPECT_EQ(editor->bgView()->frame(), pf::gfx::Rect(0, 0, 1024, 768));
  // The close question comes back after a rotation.
  editor->editView()->getTextViewOfEditContent()->insertText("！");
  tapView(editor->editView()->titleView()->closeButton());
  ASSERT_TRUE(editor->actionSheet());
  // Holding the old sheet keeps it alive, so a new sheet cannot reuse its address and the
  // inequality below really means another object.
  auto first = editor->actionSheet();
  pf::ui::ViewController::rotateToInterfaceOrientation(1, 0.3);
  advance(1);
  ASSERT_TRUE(editor->actionSheet());
  EXPECT_NE(editor->actionSheet(), first);
  EXPECT_TRUE(editor->actionSheet()->isVisible());
  EXPECT_EQ(editor->actionSheet()->tag(), NREditViewController::kSheetClose);
  EXPECT_EQ(editor->faceBorad()->getPageNumber(), 2);
  EXPECT_EQ(editor->faceBorad()->frame(), pf::gfx::Rect(0, 1024 - 264 - 20, 768, 264));
}

}  // namespace
}  // namespace compose_test
