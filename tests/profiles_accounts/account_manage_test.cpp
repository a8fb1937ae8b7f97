// The account page of the settings sheet and its login form, against the
// loopback command server (real login and verification managers) and the
// picture server: rows, check mark and faces; switching, removing another
// account, logging the current one out (one and several accounts) and
// cancelling; the add row; the form's limits, keys, every refusal's message,
// a verification round and a login that closes the settings. Pictures of
// both pages in both orientations are artefacts.
#include "ProfileTestHelpers.h"
#include "../logic/LoginTestSupport.h"
#include "../timeline_ui/TimelineUiTestSupport.h"

#include <fstream>
#include <iterator>

#include "app_shell/NRTipsView.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRScreenRequest.h"
#include "app_shell_ui/YLAccountControlProtocol.h"
#include "foundation/AccountRecords.h"
#include "foundation/NRConfig.h"
#include "logic/NRLoginManager.h"
#include "logic/NRVerifyManager.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Application.h"
#include "pf/ui/BarItems.h"
#include "pf/ui/Control.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/Label.h"
#include "pf/ui/NavigationBar.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/TableViewCell.h"
#include "profiles_accounts/NRAccountManageViewController.h"
#include "profiles_accounts/NRAccoutCell.h"
#include "profiles_accounts/NRLoginForSettingViewController.h"
#include "profiles_accounts/NRProfilesUi.h"

namespace {

using nrtest::AnswerPacket;
using nrtest::CommandRecord;
using nrtest::CommandReply;
using pf::gfx::Rect;
using pf::ui::IndexPath;

// These are the orientation values handed to start(). The list test runs through both and picks
// the file name of its picture by comparing with kPortrait.
constexpr int kPortrait = 1;
constexpr int kLandscape = 3;

using profiles_helpers::text;

using profiles_helpers::expectRect;

// The application delegate's side, recording the order of calls.
class RecordingAccountControl : public YLAccountControlProtocol {
 public:
  // Both calls go into one list as plain words, so a test compares the whole sequence at once: an
  // extra or repeated call fails it as surely as a missing one. Nothing else happens here, so
  // whatever the settings do after a call is the page's own work.
  void accountControlShouldLogOutAccount() override { calls.push_back("logout"); }
  void accountControlShouldChangeToAccount(long index) override { calls.push_back("switch " + std::to_string(index)); }
  std::vector<std::string> calls;
};

// Every test gets fresh login and verification managers and a recording delegate, while what was
// shared before is kept and put back at the end. open() builds the screens; tests of a bare row
// leave root_, sheet_ and page_ null.
class AccountManageTest : public timeline_ui_test::TimelineUiFixture {
 protected:
  void SetUp() override {
    TimelineUiFixture::SetUp();
    // The setter returns the manager it replaces, which is kept for TearDown. A new manager for
    // each test means that no login delegate or half-done login is carried over from the one
    // before.
    previousLogin_ = NRLoginManager::setSharedManager(std::make_shared<NRLoginManager>());
    previousVerify_ = NRVerifyManager::setSharedManager(std::make_shared<NRVerifyManager>());
    // The tests run with no data migration manager installed; the one found here comes back in
    // TearDown.
    previousMigrate_ = NRDataMigrateManager::setSharedInstance(nullptr);
    control_ = std::make_shared<RecordingAccountControl>();
    registerProfilesUi();
  }
  // The order matters. Waiting work and alerts are finished while the screens still exist, then
  // the sheet and root are let go, then the base fixture closes down, and only then do the earlier
  // shared managers return, in the reverse order of SetUp.
  void TearDown() override {
    // Thirty seconds on the test clock let timers that a test left running fire now, not after
    // their screens are gone. An alert raised by one of them is caught by the loop below, which
    // goes on until none is visible.
    clock_->advance(30);
    while (auto alert = pf::ui::AlertView::visibleAlert()) alert->dismissWithClickedButtonIndex(0, false);
    // root_ is null in tests that never call open(), and nothing is presented when the test itself
    // closed the sheet, so both are checked.
    if (root_ && root_->presentedViewController()) root_->dismissViewControllerAnimated(false);
    sheet_.reset();
    page_.reset();
    if (window_) pf::ui::ViewController::setRootViewController(window_, nullptr);
    root_.reset();
    TimelineUiFixture::TearDown();
    NRDataMigrateManager::setSharedInstance(previousMigrate_);
    NRVerifyManager::setSharedManager(previousVerify_);
    NRLoginManager::setSharedManager(previousLogin_);
  }

  // Stores the device's accounts in this order; "alice" (already signed in) stays current.
  void storeAccounts(const std::vector<std::tuple<std::string, std::string, std::int8_t>>& accounts) {
    for (const auto& [id, nick, vip] : accounts) {
      auto a = std::make_shared<NRDataSimpleAccount>();
      a->setAccountId(id);
      a->setNickName(nick);
      a->setIsVIP(vip);
      // The picture's path comes from the account id, so alice's face is asked for at /face/alice
      // and no two accounts share an address.
      a->setFaceUrl(pictureUrl("/face/" + id));
      // A failed assertion leaves only this helper, not the test that called it.
      ASSERT_EQ(NRConfig::addNewLoginUser(a), kNRConfigOk);
    }
    // Loading alice last makes her the current account whatever the additions above did to it. The
    // list given must therefore contain alice.
    ASSERT_EQ(NRConfig::loadConfigByUn("alice"), kNRConfigOk);
  }
  // The order fixes the row and index numbers the tests use: alice is 0 and current, bob is 1,
  // carol is 2. Alice alone is a VIP, so the badge can be checked both shown and hidden.
  void threeAccounts() {
    storeAccounts({{"alice", "爱丽丝的小屋", 1}, {"bob", "鲍勃在杭州", 0}, {"carol", "卡萝尔·摄影日记本", 0}});
  }

  // The settings sheet shown over the root page with the account page pushed
  // on it, as the settings screen does.
  void open(int orientation, bool withDelegate = true) {
    // Each call builds a new root, sheet and page, so a test may call it again for another
    // orientation or case once the old root has been taken off the window.
    start(orientation);
    root_ = std::make_shared<pf::ui::ViewController>();
    pf::ui::ViewController::setRootViewController(window_, root_);
    NRScreenRequest request;
    request.kind = NRScreenKind::AccountManage;
    // The page comes from the factory, not from its constructor, so registerProfilesUi() must have
    // run first, which SetUp sees to. If the factory gives another class, the cast yields null and
    // the assertion below stops here.
    auto made = NRPageFactory::makeScreen(request);
    page_ = std::dynamic_pointer_cast<NRAccountManageViewController>(made);
    ASSERT_TRUE(page_);
    if (withDelegate) page_->setDelegate(control_);
    // An empty controller stands in for the settings screen at the bottom of the stack, so the
    // account page is pushed as a second page, as in the application.
    sheet_ = pf::ui::NavigationController::create(std::make_shared<pf::ui::ViewController>());
    sheet_->setModalPresentationStyle(pf::ui::ModalPresentationStyle::FormSheet);
    root_->presentViewController(sheet_, false);
    sheet_->pushViewController(page_, false);
    settle();
    // The clock is stepped between two settles, so that work waiting on a timer also gets its turn
    // before a test reads the rows.
    advance(1);
    settle();
  }
  std::shared_ptr<pf::ui::TableView> table() const { return page_->tableAccountManageView(); }
  // The result is null when the row has no cell or the cell is of another class.
  std::shared_ptr<NRAccoutCell> row(long r) {
    return std::dynamic_pointer_cast<NRAccoutCell>(table()->cellForRowAtIndexPath(IndexPath::indexPathForRow(r, 0)));
  }
  // This calls the page's selection method directly, without a touch. Section 0 holds the
  // accounts; row 0 of section 1 is the add row.
  void select(long r, long section = 0) {
    page_->didSelectRowAtIndexPath(*table(), IndexPath::indexPathForRow(r, section));
    settle();
  }
  // This hands the page a delete that the user has already committed, so whether to ask first is
  // left to the page.
  void remove(long r) {
    page_->commitEditingStyle(*table(), pf::ui::TableViewCellEditingStyle::Delete, IndexPath::indexPathForRow(r, 0));
    settle();
  }
  // The sheet is compared by identity: once it is dismissed, the root presents nothing and this
  // turns false.
  bool sheetShown() const { return root_->presentedViewController() == sheet_; }
  static std::vector<std::string> storedIds() {
    std::vector<std::string> ids;
    // A record without an id is listed as "?", so it shows up as a difference in the comparison
    // and keeps its place in the order.
    for (const auto& a : NRConfig::createAllLoginUsers()) ids.push_back(a->accountId().value_or("?"));
    return ids;
  }
  static std::string alertMessage() {
    auto alert = pf::ui::AlertView::visibleAlert();
    // The marker tells "no alert at all" apart from an alert whose message is empty.
    return alert ? alert->message() : std::string("<none>");
  }

  // The login form pushed by the add row.
  std::shared_ptr<NRLoginForSettingViewController> openForm(int orientation) {
    open(orientation);
    select(0, 1);
    advance(1);
    settle();
    // The cast gives null when the add row led to some other page, which is why each test asserts
    // on the form before using it.
    return std::dynamic_pointer_cast<NRLoginForSettingViewController>(sheet_->topViewController());
  }
  bool waitForCommands(std::size_t n) {
    return pumpUntil([&] { return server_.commands().size() >= n; });
  }

  std::shared_ptr<RecordingAccountControl> control_;
  std::shared_ptr<pf::ui::ViewController> root_;
  std::shared_ptr<pf::ui::NavigationController> sheet_;
  std::shared_ptr<NRAccountManageViewController> page_;
  std::shared_ptr<NRLoginManager> previousLogin_;
  std::shared_ptr<NRVerifyManager> previousVerify_;
  std::shared_ptr<NRDataMigrateManager> previousMigrate_;
};

// The accounts are stored once, and the page is then built afresh for each orientation, so both
// passes must show the same rows.
TEST_F(AccountManageTest, ListsTheDeviceAccountsWithTheCurrentOneChecked) {
  threeAccounts();
  for (int orientation : {kPortrait, kLandscape}) {
    SCOPED_TRACE(orientation);
    open(orientation);
    EXPECT_EQ(page_->title(), text("setting_manage_account"));
    expectRect(table()->frame(), page_->view()->bounds());
    EXPECT_EQ(table()->style(), pf::ui::TableViewStyle::Grouped);
    ASSERT_EQ(table()->numberOfSections(), 2);
    ASSERT_EQ(table()->numberOfRowsInSection(0), 3);
    EXPECT_EQ(table()->numberOfRowsInSection(1), 1);
    // Account rows are 60 high to hold a 40 point face with 10 above and below; the add row has
    // the ordinary 44.
    EXPECT_DOUBLE_EQ(table()->rectForRowAtIndexPath(IndexPath::indexPathForRow(0, 0)).size.height, 60);
    EXPECT_DOUBLE_EQ(table()->rectForRowAtIndexPath(IndexPath::indexPathForRow(0, 1)).size.height, 44);

    const std::vector<std::string> nicks = {"爱丽丝的小屋", "鲍勃在杭州", "卡萝尔·摄影日记本"};
    for (long r = 0; r < 3; ++r) {
      SCOPED_TRACE(r);
      auto cell = row(r);
      ASSERT_TRUE(cell);
      EXPECT_EQ(cell->reuseIdentifier(), NRAccountManageViewController::kAccountCellId);
      EXPECT_EQ(cell->nickName()->text(), nicks[static_cast<std::size_t>(r)]);
      // The id is read from the store, not from a fixed list, which ties the row order to the
      // stored order. The page depends on that when it passes a row on as an account index.
      EXPECT_EQ(cell->accountId()->text(), "@" + storedIds()[static_cast<std::size_t>(r)]);
      expectRect(cell->faceIconView()->frame(), Rect(10, 10, 40, 40));
      // The badge covers x 40 to 56 and y 38 to 54, while the face ends at 50 both ways, so it
      // overlaps the face's lower right corner by 10 by 12 points.
      expectRect(cell->vipIconView()->frame(), Rect(40, 38, 16, 16));
      EXPECT_EQ(cell->vipIconView()->isHidden(), r != 0);
      EXPECT_DOUBLE_EQ(cell->nickName()->frame().origin.x, 65);
      EXPECT_DOUBLE_EQ(cell->accountId()->frame().origin.y, 30);
      // The name starts at 65 and is at most 220 wide, so it ends by 285 however long the nickname
      // is.
      EXPECT_LE(cell->nickName()->frame().size.width, 220);
      EXPECT_GT(cell->nickName()->frame().size.width, 0);
      // Only the current account's row carries the check mark.
      EXPECT_EQ(cell->hadAccessory(), r == 0);
      // The flag and the view itself are both checked, since a reused row could keep one without
      // the other.
      EXPECT_EQ(cell->accessoryView() != nullptr, r == 0);
    }
    auto add = table()->cellForRowAtIndexPath(IndexPath::indexPathForRow(0, 1));
    ASSERT_TRUE(add);
    EXPECT_EQ(add->textLabel()->text(), text("setting_add_new_account"));
    EXPECT_EQ(add->accessoryType(), pf::ui::TableViewCellAccessoryType::DisclosureIndicator);
    // Account rows can be deleted, the add row cannot.
    EXPECT_EQ(page_->editingStyleForRowAtIndexPath(*table(), IndexPath::indexPathForRow(1, 0)),
              pf::ui::TableViewCellEditingStyle::Delete);
    EXPECT_EQ(page_->editingStyleForRowAtIndexPath(*table(), IndexPath::indexPathForRow(0, 1)),
              pf::ui::TableViewCellEditingStyle::None);
    // Faces arrive from the picture server once the rows are shown.
    const auto defaultFace = pf::gfx::imageNamed("defaultface.png");
    // The pictures come over a real connection, so this polls and settles each time to let an
    // arrived face reach its row. The rows are fetched anew on each try, and the first and last
    // stand for the list.
    ASSERT_TRUE(pumpUntil([&] {
      settle();
      return row(0)->faceIconView()->image() != defaultFace && row(2)->faceIconView()->image() != defaultFace;
    }));
    writeWindow(orientation == kPortrait ? "account_manage_portrait.png" : "account_manage_landscape.png");
    // The sheet is dismissed and the root taken off the window before the next pass puts its own
    // root there.
    root_->dismissViewControllerAnimated(false);
    pf::ui::ViewController::setRootViewController(window_, nullptr);
  }
}

TEST_F(AccountManageTest, ARowLoadsItsFaceAndDropsALateFaceAfterReuse) {
  const auto defaultFace = pf::gfx::imageNamed("defaultface.png");
  auto make = [&](const std::string& id, const std::string& face) {
    auto a = std::make_shared<NRDataSimpleAccount>();
    a->setAccountId(id);
    a->setNickName("昵称" + id);
    a->setFaceUrl(pictureUrl(face));
    return a;
  };
  // The row is built directly, without a table, so the test decides exactly when it loads and when
  // it is reused.
  auto cell = NRAccoutCell::initWithAccount(make("slow", "/held/acc-slow"), NRAccountManageViewController::kAccountCellId);
  cell->loadFaceImage();
  // The reuse has to happen while the first request is under way, so the test waits until the
  // server has seen it. Otherwise there would be no late face to drop.
  ASSERT_TRUE(pumpUntil([&] { return pictureRequestCount("/held/") == 1; }));
  cell->resetData(make("next", "/held/acc-next"));
  EXPECT_EQ(cell->accountId()->text(), "@next");
  // A null record leaves the row as it is.
  cell->resetData(nullptr);
  EXPECT_EQ(cell->accountId()->text(), "@next");
  // This gives the first picture time to arrive. The row now belongs to @next, so a face fetched
  // for @slow must not appear and the default one has to stay.
  advance(6);
  pumpFor(300);
  EXPECT_EQ(cell->faceIconView()->image(), defaultFace);
  cell->loadFaceImage();
  ASSERT_TRUE(pumpUntil([&] { return pictureRequestCount("/held/") == 2; }));
  // The same six seconds now do bring a face, which shows that the earlier check did not pass
  // merely because no picture ever came.
  advance(6);
  ASSERT_TRUE(pumpUntil([&] { return cell->faceIconView()->image() != defaultFace; }));
}

TEST_F(AccountManageTest, SelectionTintFollowsTheStateBeforeTheChange) {
  auto a = std::make_shared<NRDataSimpleAccount>();
  a->setAccountId("x");
  auto cell = NRAccoutCell::initWithAccount(a, "id");
  // The colour is chosen from the state being left: going from unselected to selected gives the
  // 248 grey, and going back from selected gives the bluish 223, 230, 236.
  cell->setSelected(true);
  EXPECT_EQ(cell->backgroundColor(), pf::gfx::Color::rgba(248 / 255.0, 248 / 255.0, 248 / 255.0, 1));
  cell->setSelected(false);
  EXPECT_EQ(cell->backgroundColor(), pf::gfx::Color::rgba(223 / 255.0, 230 / 255.0, 236 / 255.0, 1));
}

TEST_F(AccountManageTest, TappingAnotherAccountSwitchesAndClosesTheSettings) {
  threeAccounts();
  open(kPortrait);
  // One's own row is only deselected.
  select(0);
  EXPECT_TRUE(control_->calls.empty());
  EXPECT_TRUE(sheetShown());
  // Another account: its index in the stored order, then the sheet closes.
  select(2);
  // Carol is row 2 and so index 2. The list holds this one entry, so the tap on alice's own row
  // added nothing. The recording delegate closes nothing, so the sheet below is closed by the
  // page.
  EXPECT_EQ(control_->calls, std::vector<std::string>{"switch 2"});
  EXPECT_FALSE(sheetShown());
}

TEST_F(AccountManageTest, WithoutADelegateATapChangesNothing) {
  threeAccounts();
  open(kPortrait, false);
  // Row 1 is bob, not the current account, so with a delegate this tap would switch. Without one
  // the page must not even close, or the user would think the switch had happened.
  select(1);
  EXPECT_TRUE(sheetShown());
  EXPECT_EQ(NRConfig::unOfCurrentUser(), "alice");
}

TEST_F(AccountManageTest, RemovingAnotherAccountAsksNothing) {
  threeAccounts();
  open(kPortrait);
  table()->setEditing(true, false);
  // Bob goes while alice stays current, so no login is affected and the page removes the record
  // without a question.
  remove(1);
  EXPECT_EQ(alertMessage(), "<none>");
  EXPECT_EQ(storedIds(), (std::vector<std::string>{"alice", "carol"}));
  ASSERT_EQ(table()->numberOfRowsInSection(0), 2);
  // The store and the table must shrink together: carol moves up from row 2 to row 1, and a later
  // tap there has to mean her.
  EXPECT_EQ(row(1)->accountId()->text(), "@carol");
  EXPECT_TRUE(control_->calls.empty());
  EXPECT_EQ(NRConfig::unOfCurrentUser(), "alice");
  EXPECT_TRUE(sheetShown());
}

// The page words the question by whether other accounts remain and marks the alert with a tag, -2
// for several accounts and -1 for the only one. Both ways end in the same logout call.
TEST_F(AccountManageTest, RemovingTheCurrentAccountAsksAndLogsOut) {
  struct Case {
    const char* name;
    bool many;
    const char* message;
    long tag;
  };
  for (const Case& c : {Case{"several accounts", true, "setting_sure_to_quit_more", -2},
                        Case{"the only account", false, "setting_sure_to_quit", -1}}) {
    SCOPED_TRACE(c.name);
    // Both passes share one delegate, so the first pass's "logout" would otherwise still be in the
    // list when the second compares it.
    control_->calls.clear();
    // storedIds() returns its own list, so removing records does not disturb the loop. Emptying
    // the store first lets the second pass start with alice alone, not with what the first left
    // behind.
    for (const auto& id : storedIds()) NRConfig::removeUserByUn(id);
    if (c.many) threeAccounts();
    else storeAccounts({{"alice", "爱丽丝的小屋", 1}});
    open(kPortrait);
    table()->setEditing(true, false);
    remove(0);
    auto alert = pf::ui::AlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), text("setting_quit"));
    EXPECT_EQ(alert->message(), text(c.message));
    EXPECT_EQ(alert->tag(), c.tag);
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), text("setting_cancel"));
    // Cancelling keeps everything, the table still editing.
    alert->pressButtonAtIndex(alert->cancelButtonIndex());
    settle();
    EXPECT_TRUE(control_->calls.empty());
    EXPECT_TRUE(table()->isEditing());
    EXPECT_EQ(table()->numberOfRowsInSection(0), c.many ? 3 : 1);
    EXPECT_TRUE(sheetShown());
    // Confirming asks the application delegate to log out and closes the sheet.
    remove(0);
    alert = pf::ui::AlertView::visibleAlert();
    ASSERT_TRUE(alert);
    alert->pressButtonAtIndex(alert->firstOtherButtonIndex());
    settle();
    // The page only asks for the logout; the work belongs to the delegate, which is why a single
    // recorded call is the whole result here.
    EXPECT_EQ(control_->calls, std::vector<std::string>{"logout"});
    EXPECT_FALSE(sheetShown());
    // The page has already closed the sheet, so only the root is left to detach before the next
    // pass.
    pf::ui::ViewController::setRootViewController(window_, nullptr);
  }
}

TEST_F(AccountManageTest, TheAddRowOpensTheLoginForm) {
  auto form = openForm(kPortrait);
  ASSERT_TRUE(form);
  EXPECT_EQ(form->title(), text("setting_add_new_account"));
  auto finish = form->navigationItem()->rightBarButtonItem();
  ASSERT_TRUE(finish);
  EXPECT_EQ(finish->title(), text("setting_finish"));
  auto table = form->tableView();
  EXPECT_EQ(table->style(), pf::ui::TableViewStyle::Grouped);
  ASSERT_EQ(table->numberOfRowsInSection(0), 2);
  // Fields are found by row and tag, so the test does not depend on the order of a row's subviews.
  auto account = form->fieldOfRow(0, NRLoginForSettingViewController::kAccountFieldTag);
  auto password = form->fieldOfRow(1, NRLoginForSettingViewController::kPasswordFieldTag);
  ASSERT_TRUE(account && password);
  // Each field stands on its label's line, right of it, and ends inside its
  // row, so inside the sheet; so does the clear button of the field typed in.
  window_->layoutIfNeeded();
  // The clear button has an area only while the field holds text, so text goes in before its
  // rectangle is measured.
  account->setText("dave@example.com");
  ASSERT_FALSE(account->clearButtonRect().isEmpty());
  const Rect sheet = sheet_->view()->bounds();
  for (const auto& field : {account, password}) {
    SCOPED_TRACE(field->tag());
    auto content = field->superview();
    auto rowLabel = NRLoginForSettingViewController::getViewFormSubviewArray(content->subviews(),
                                                                            NRLoginForSettingViewController::kLabelTag);
    ASSERT_TRUE(rowLabel);
    EXPECT_NEAR(field->frame().midY(), rowLabel->frame().midY(), 0.5);
    EXPECT_GT(field->frame().minX(), rowLabel->frame().maxX());
    EXPECT_LE(field->frame().maxX(), content->bounds().maxX());
    // Fitting the row is not enough, since the row itself could reach past the sheet. The field is
    // therefore converted to the sheet's coordinates and checked there too.
    EXPECT_TRUE(sheet.contains(field->convertRectToView(field->bounds(), sheet_->view().get())));
  }
  EXPECT_TRUE(sheet.contains(account->convertRectToView(account->clearButtonRect(), sheet_->view().get())));
  // Emptying the field again lets the typing at the end start from nothing, so the picture shows
  // the address once.
  account->setText("");
  EXPECT_EQ(account->placeholder(), text("Login_account_placeholder"));
  EXPECT_EQ(password->placeholder(), text("Login_passwod_placeholder"));
  EXPECT_TRUE(password->isSecureTextEntry());
  EXPECT_FALSE(account->isSecureTextEntry());
  // The account field has the focus as soon as the form opens, so the user can type without
  // tapping it.
  EXPECT_TRUE(account->isFirstResponder());
  auto cell = table->cellForRowAtIndexPath(IndexPath::indexPathForRow(1, 0));
  auto label = std::dynamic_pointer_cast<pf::ui::Label>(NRLoginForSettingViewController::getViewFormSubviewArray(
      cell->contentView()->subviews(), NRLoginForSettingViewController::kLabelTag));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), text("setting_password"));
  account->insertText("dave@example.com");
  writeWindow("login_for_setting_portrait.png");
}

TEST_F(AccountManageTest, FormFieldsKeepTheirLimits) {
  auto form = openForm(kPortrait);
  ASSERT_TRUE(form);
  auto account = form->fieldOfRow(0, NRLoginForSettingViewController::kAccountFieldTag);
  auto password = form->fieldOfRow(1, NRLoginForSettingViewController::kPasswordFieldTag);
  struct Case {
    const char* name;
    bool passwordField;
    std::string present;
    // The range is a start and a length in the present text: {10, 0} inserts at the end, {2, 4}
    // replaces four characters.
    pf::ui::TextRange16 range;
    std::string replacement;
    bool accepted;
  };
  const std::string ten(10, 'p');
  // The length after the change decides: present minus selected plus new, at most 16 for the
  // password and 50 for the account. Pasting 10 over 4 of 10 gives 10 - 4 + 10 = 16 and passes;
  // over 3 it gives 17 and is refused as a whole, not cut short.
  const std::vector<Case> cases = {
      {"16th password character", true, std::string(15, 'p'), {15, 0}, "x", true},
      {"17th password character", true, std::string(16, 'p'), {16, 0}, "x", false},
      {"paste of 10 over a selection of 10", true, ten, {0, 10}, ten, true},
      {"paste of 10 after 10", true, ten, {10, 0}, ten, false},
      {"paste of 10 over a selection of 4", true, ten, {2, 4}, ten, true},
      {"paste of 10 over a selection of 3", true, ten, {2, 3}, ten, false},
      {"50th account character", false, std::string(49, 'a'), {49, 0}, "a", true},
      {"51st account character", false, std::string(50, 'a'), {50, 0}, "a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& field = c.passwordField ? *password : *account;
    field.setText(c.present);
    EXPECT_EQ(form->shouldChangeCharactersInRange(field, c.range, c.replacement), c.accepted);
  }
  // Fifty Chinese characters fit the account field; a fifty-first does not.
  std::string chinese;
  // Each of these characters takes three bytes in UTF-8, so the string is 150 bytes long. A limit
  // counted in bytes would refuse far too early.
  for (int i = 0; i < 50; ++i) chinese += "中";
  account->setText(chinese);
  // Inserting at the end would make 51 characters. Replacing the last one, 50 - 1 + 1, stays at 50
  // and is allowed even though the field is full.
  EXPECT_FALSE(form->shouldChangeCharactersInRange(*account, {50, 0}, "文"));
  EXPECT_TRUE(form->shouldChangeCharactersInRange(*account, {49, 1}, "文"));
}

TEST_F(AccountManageTest, KeysMoveToThePasswordAndStartTheLogin) {
  auto form = openForm(kPortrait);
  ASSERT_TRUE(form);
  auto account = form->fieldOfRow(0, NRLoginForSettingViewController::kAccountFieldTag);
  auto password = form->fieldOfRow(1, NRLoginForSettingViewController::kPasswordFieldTag);
  EXPECT_TRUE(form->textFieldShouldReturn(*account));
  EXPECT_TRUE(password->isFirstResponder());
  // Done with an empty account asks for it; with an empty password for that.
  EXPECT_TRUE(form->textFieldShouldReturn(*password));
  // Both fields are empty here, so this also shows that the account is checked before the
  // password. Return in the password field starts the same login as the finish button.
  EXPECT_EQ(alertMessage(), text("Login_Please enter your account"));
  pf::ui::AlertView::visibleAlert()->dismissWithClickedButtonIndex(0, false);
  account->setText("dave");
  form->editBtnAction();
  EXPECT_EQ(alertMessage(), text("Login_Please enter your password"));
  pf::ui::AlertView::visibleAlert()->dismissWithClickedButtonIndex(0, false);
  // Both refusals come from the form itself, before anything is sent to the server.
  EXPECT_TRUE(server_.commands().empty());
}

TEST_F(AccountManageTest, EachRefusalShowsItsMessageAndTheFormStays) {
  auto form = openForm(kPortrait);
  ASSERT_TRUE(form);
  form->fieldOfRow(0, NRLoginForSettingViewController::kAccountFieldTag)->setText("dave");
  form->fieldOfRow(1, NRLoginForSettingViewController::kPasswordFieldTag)->setText("secret");
  // Several codes share a message: 203, -100 and -101 all blame the password. 77 gets the same
  // general text as 201.
  const std::vector<std::pair<std::int32_t, const char*>> cases = {
      {203, "Login_Password error"},       {-100, "Login_Password error"}, {-101, "Login_Password error"},
      {-10, "Login_Account is not exist"}, {-4, "Login_Server Exception"}, {-3, "Login_Illegal account"},
      {-1, "Login_Please login again"},    {201, "Login_Login failed, please try again"},
      {77, "Login_Login failed, please try again"},
  };
  const auto before = storedIds();
  for (const auto& [code, key] : cases) {
    SCOPED_TRACE(code);
    AnswerPacket refused;
    refused.ret(code);
    // The answer is queued before the login starts, so it is ready when the command arrives.
    server_.enqueue(CommandReply::answer(refused));
    // The count taken before each attempt proves that one press sends exactly one command and that
    // a refusal is not retried by itself.
    const auto sent = server_.commands().size();
    form->editBtnAction();
    settle();
    // Sending: the modal busy tip and the form as login delegate.
    EXPECT_TRUE(NRTipsView::shareInstance()->isShown());
    EXPECT_EQ(NRTipsView::shareInstance()->labelInfo()->text(), text("Login_Logining"));
    // The pointer is cast to the delegate's type so that both sides compare as the same object.
    // The manager reports back through this delegate, so the form must have set itself before the
    // answer comes.
    EXPECT_EQ(NRLoginManager::shareManager()->delegate(), std::static_pointer_cast<NRLoginManagerDelegate>(form));
    ASSERT_TRUE(pumpUntil([&] { return pf::ui::AlertView::visibleAlert() != nullptr; }));
    EXPECT_EQ(server_.commands().size(), sent + 1);
    EXPECT_EQ(pf::ui::AlertView::visibleAlert()->title(), text("Login_error"));
    EXPECT_EQ(alertMessage(), text(key));
    pf::ui::AlertView::visibleAlert()->dismissWithClickedButtonIndex(0, false);
    settle();
    EXPECT_FALSE(NRTipsView::shareInstance()->isShown());
    EXPECT_EQ(sheet_->topViewController(), form);
    // The typed account is kept after a refusal, so the user corrects only what was wrong.
    EXPECT_EQ(form->fieldOfRow(0, NRLoginForSettingViewController::kAccountFieldTag)->text(), "dave");
  }
  EXPECT_EQ(storedIds(), before);
  EXPECT_EQ(NRConfig::unOfCurrentUser(), "alice");

  // Time-out and no network are two-second tips; other errors the generic alert.
  form->loginManagerLoginDidCommonError(-10002);
  settle();
  EXPECT_EQ(NRTipsView::shareInstance()->labelInfo()->text(), text("str_data_load_error"));
  // The second tip comes while the first is still up and must replace its text at once.
  form->loginManagerLoginDidCommonError(-10001);
  settle();
  EXPECT_EQ(NRTipsView::shareInstance()->labelInfo()->text(), text("str_net_error_retry"));
  // This is just past the tip's two seconds, so it has to be gone, and without an alert in its
  // place.
  advance(2.1);
  settle();
  EXPECT_FALSE(NRTipsView::shareInstance()->isShown());
  EXPECT_EQ(alertMessage(), "<none>");
  // Another failure of the network: an alert that says it was the connection.
  form->loginManagerLoginDidCommonError(-10003);
  EXPECT_EQ(alertMessage(), text("str_net_error_retry"));
  pf::ui::AlertView::visibleAlert()->dismissWithClickedButtonIndex(0, false);
  settle();
  // -5 is not one of the network codes above, so it falls through to the general login message.
  form->loginManagerLoginDidCommonError(-5);
  EXPECT_EQ(alertMessage(), text("Login_Login failed, please try again"));
}

TEST_F(AccountManageTest, ALoginAddsTheAccountAndClosesTheSettings) {
  threeAccounts();
  auto form = openForm(kLandscape);
  ASSERT_TRUE(form);
  writeWindow("login_for_setting_landscape.png");
  form->fieldOfRow(0, NRLoginForSettingViewController::kAccountFieldTag)->setText("dave");
  form->fieldOfRow(1, NRLoginForSettingViewController::kPasswordFieldTag)->setText("s3cret-pw");
  server_.enqueue(CommandReply::answer(logic_test::grantAnswer("dave", 4004)));
  // The keyboard has to be up at this point, or finding it hidden at the end would prove nothing.
  ASSERT_TRUE(pf::ui::Application::sharedApplication().keyboard().isVisible());
  // 完成 as the bar shows it: the button a mouse presses.
  auto finish = std::dynamic_pointer_cast<pf::ui::Control>(sheet_->navigationBar()->rightView());
  ASSERT_TRUE(finish);
  // Pressing the control in the bar also tests its link to the form, which calling editBtnAction()
  // directly would skip.
  finish->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  ASSERT_TRUE(pumpUntil([&] { return !sheetShown(); }));
  settle();
  advance(1);
  // The form's fields went with the sheet, and the keyboard with them.
  EXPECT_FALSE(pf::ui::Application::sharedApplication().keyboard().isVisible());
  EXPECT_FALSE(NRTipsView::shareInstance()->isShown());
  EXPECT_EQ(NRConfig::unOfCurrentUser(), "dave");
  // Dave joins the three stored accounts and becomes current; a login from this form replaces none
  // of them.
  EXPECT_EQ(storedIds().size(), 4u);
  // The manager must let go of the form once the login is over, since the form closes with the
  // sheet.
  EXPECT_FALSE(NRLoginManager::shareManager()->delegate());
  // The tickets and the password stay out of the plain settings file.
  config_->defaults()->synchronize();
  std::ifstream in(config_->defaults()->path(), std::ios::binary);
  // The extra parentheses around the first argument keep the line from being read as a function
  // declaration.
  const std::string plain((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* secret : {"sid-dave", "wsid-dave", "ksid-dave", "s3cret-pw"}) EXPECT_EQ(plain.find(secret), std::string::npos) << secret;
}

TEST_F(AccountManageTest, AVerificationRoundCanBeCancelledAndThenPassed) {
  auto form = openForm(kPortrait);
  ASSERT_TRUE(form);
  form->fieldOfRow(0, NRLoginForSettingViewController::kAccountFieldTag)->setText("dave");
  form->fieldOfRow(1, NRLoginForSettingViewController::kPasswordFieldTag)->setText("secret");
  // Return code 101 makes the form ask for a verification code, with the key and the picture in
  // the body. Each call builds a new reply, since the test needs one per attempt.
  auto ask = [] {
    AnswerPacket a;
    a.ret(101).body().set("verifyKey", "vk1").set("verifyByte", logic_test::samplePicture(6)).set("uin", std::int64_t{4004});
    return CommandReply::answer(a);
  };
  server_.enqueue(ask());
  form->editBtnAction();
  ASSERT_TRUE(pumpUntil([&] { return form->verifyView() != nullptr; }));
  auto overlay = form->verifyView();
  settle();
  // The busy tip is modal, so it must be gone before the user can type into the overlay.
  EXPECT_FALSE(NRTipsView::shareInstance()->isShown());
  EXPECT_TRUE(overlay->superview());
  // Cancelling closes the overlay; the form stays for another try.
  form->cancelVerify();
  EXPECT_FALSE(form->verifyView());
  EXPECT_TRUE(sheetShown());
  // The cancelled round is not resumed: pressing finish again starts a new login, which the server
  // has to answer with a new question.
  server_.enqueue(ask());
  form->editBtnAction();
  ASSERT_TRUE(pumpUntil([&] { return form->verifyView() != nullptr; }));
  overlay = form->verifyView();
  // The overlay gets its whole opening time before the code is entered.
  advance(NRVerifyView::kShowDuration);
  // The grant is queued only after the question has been answered, so it goes to the command that
  // carries the code.
  server_.enqueue(CommandReply::answer(logic_test::grantAnswer("dave", 4004)));
  overlay->codeField()->setText("5678");
  overlay->sendVerifyCode();
  ASSERT_TRUE(pumpUntil([&] { return !sheetShown(); }));
  EXPECT_FALSE(form->verifyView());
  EXPECT_EQ(server_.commands().back().body->string("verifyCode"), "5678");
  // The current account is polled, not read once, so the test does not depend on it being set
  // before the sheet closes.
  EXPECT_TRUE(pumpUntil([&] { return NRConfig::unOfCurrentUser() == std::optional<std::string>("dave"); }));
}

}  // namespace
