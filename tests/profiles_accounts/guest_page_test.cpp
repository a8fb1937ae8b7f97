// Another user's profile page in the right panel, against the loopback
// command server through the real managers: made through the page factory,
// head, counters and brief from the record, the private-message button by
// relation, the own page without relation and actions, follow with a late
// success, copy and report, separate engines for two pages of one account,
// the brief's texts and its second layout; pictures in both orientations.
#include "ProfileTestHelpers.h"
#include "ProfileUiTestSupport.h"
#include "storage/NRImagesManagerV2.h"

#include <cmath>

#include "app_shell/NRTipsView.h"
#include "app_shell/YLNavigationCtrView.h"
#include "app_shell_ui/NRDetailRequest.h"
#include "app_shell_ui/NRPageFactory.h"
#include "foundation/AccountFace.h"
#include "foundation/AccountRecords.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/gfx/Text.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Pasteboard.h"
#include "pf/ui/PopoverController.h"
#include "pf/web/WebView.h"
#include "app_shell/NRCombineButton.h"
#include "profiles_accounts/NRGuestBriefView.h"
#include "profiles_accounts/NRGuestBroadcastAdapter.h"
#include "profiles_accounts/NRGuestProfileRootView.h"
#include "profiles_accounts/NRGuestStaticView.h"
#include "profiles_accounts/NRPageHeadView.h"
#include "profiles_accounts/NRProfileMicroAlbum.h"
#include "profiles_accounts/NRProfilesUi.h"
#include "app_shell_ui/NRPlaceholderDetailView.h"
#include "app_shell_ui/NRRightSideActionDelegate.h"
#include "foundation/PlaceTopicListRecords.h"

namespace {

using pf::gfx::Rect;
using profiles_test::AnswerPacket;
using profiles_test::CommandRecord;
using profiles_test::CommandReply;

using profiles_helpers::text;

// The right panel's side of a page: what it was asked to open.
class RecordingPanelActions : public NRRightSideActionDelegate {
 public:
  // A missing address is kept as an empty string, so the call still shows up in the record.
  void openWebView(const std::optional<std::string>& url) override { webs.push_back(url.value_or("")); }
  void openLargeImage(const std::optional<std::string>&, const std::shared_ptr<NRDataMsgRecord>&,
                      const pf::core::ObjectRef&, int) override {}
  void openLargeImage(const std::optional<std::string>&, std::int64_t, int, const pf::core::ObjectRef&) override {}
  void openMapWithLatitude(double, double) override {}
  void openEmailSharing(const std::optional<std::string>&) override {}
  void openPhotoAlbum(const std::shared_ptr<NRDataAccount>&, const std::optional<std::string>&) override {}
  void openAudio(const std::shared_ptr<NRDataMsgRecord>&, const std::optional<std::string>&,
                 const std::optional<std::string>&, const std::optional<std::string>&,
                 const pf::core::ObjectRef&) override {}
  void openFaceBoard() override {}
  void closeFaceBoard() override {}
  void openPreview(std::shared_ptr<const pf::gfx::Image>, std::weak_ptr<NRPreviewViewDelegate>) override {}
  void closePreview() override {}
  std::shared_ptr<NRPicPreviewView> getPicPreview() const override { return nullptr; }
  std::vector<std::string> webs;
};

// Opens guest pages in a navigation stack laid out like the right panel, and closes that stack
// before the base fixture is torn down. The first open() starts the window and sets the root page;
// later ones push on top, which lets a test hold several pages at once.
class GuestPageTest : public profiles_test::ProfileFixture {
 protected:
  void TearDown() override {
    // Tests that build a brief on its own never call open(), so there may be no stack to remove.
    if (stack_) stack_->removeFromSuperview();
    stack_.reset();
    ProfileFixture::TearDown();
  }
  // The page as another screen opens it: through the page factory.
  std::shared_ptr<NRGuestProfileRootView> open(const std::string& id, const std::string& nick,
                                               int orientation = pf::ui::kOrientationPortrait) {
    // The orientation counts just when the window or the stack is yet to be made. To change it, a
    // test has to drop both first, as the picture test does after each turn.
    if (!window_) start(orientation);
    // Done before the factory is asked, so that it can make a page of this kind.
    registerProfilesUi();
    NRDetailRequest request;
    request.kind = NRDetailKind::GuestProfile;
    request.accountId = id;
    request.nickName = nick;
    // Null when the factory gives a view of another class; open() then returns null and the stack
    // is left as it was.
    auto page = std::dynamic_pointer_cast<NRGuestProfileRootView>(NRPageFactory::makeDetailPage(request, Rect(0, 0, 480, 1004)));
    if (!page) return nullptr;
    const Rect screen = pf::ui::Application::screenBounds(orientation);
    if (!stack_) {
      // The panel is 480 wide at the right edge and starts 20 below the top; the picture test
      // works out its sample points from the same numbers.
      stack_ = YLNavigationCtrView::initWithFrame(Rect(screen.size.width - 480, 20, 480, screen.size.height - 20));
      window_->addSubview(stack_);
      stack_->setRootView(page);
    } else {
      // The page beneath stays in the stack and alive.
      stack_->pushView(page, false);
    }
    settle();
    return page;
  }
  // The page has no account record until the server's answer is in, so this is the point from
  // which counters and relation can be checked.
  bool loaded(const std::shared_ptr<NRGuestProfileRootView>& page) { return page->dataAccount() != nullptr; }
  // Counts over the whole test, so a check on one step has to compare with the count before it.
  std::size_t commandCount(const std::string& name) const {
    std::size_t n = 0;
    for (const auto& c : server_.commands()) n += c.functionName == name ? 1 : 0;
    return n;
  }
  std::shared_ptr<YLNavigationCtrView> stack_;
};

TEST_F(GuestPageTest, HeadCountersAndBriefFromTheRecord) {
  auto& bob = other("bob", "鲍勃");
  bob.gender = 1;
  bob.age = 31;
  bob.province = "北京";
  bob.summary = "程序员\r\n爱跑步";
  bob.postAmount = 57;
  bob.followerAmount = 1200;
  // A negative amount stands for an unknown count and is shown as "-", the same as before the
  // record is there.
  bob.followingAmount = -1;
  // Queued before the page opens, so that the reply is ready whenever the page asks for its posts.
  script({1, 0, 0, 0}, CommandReply::answer(pageOf(timeline_ui_test::plainMessages(700, 5), {}, 0)));
  auto page = open("bob", "鲍勃");
  ASSERT_TRUE(page);
  auto head = page->pageHeadView();
  EXPECT_EQ(head->accountLabel()->text(), "@bob");
  EXPECT_EQ(head->nameLabel()->text(), "鲍勃");
  // Checked before the record is in: the head already has the id and nickname from the request,
  // while the counter has no number yet.
  EXPECT_EQ(page->staticView()->labelWithTag(1024)->text(), text("broadcast") + ":-");
  // Follow or unfollow cannot be offered before the relation is known.
  EXPECT_TRUE(head->followButton()->isHidden());
  ASSERT_TRUE(pumpUntil([&] { return loaded(page); }));
  EXPECT_EQ(page->staticView()->labelWithTag(1024)->text(), text("broadcast") + ":57");
  EXPECT_EQ(page->staticView()->labelWithTag(1026)->text(), text("follower") + ":1200");
  EXPECT_EQ(page->staticView()->labelWithTag(1027)->text(), text("followee") + ":-");
  // Gender, age and province share the first line and the summary starts the second. The line
  // break inside the summary becomes one space, so "\r\n" does not split it.
  EXPECT_EQ(page->briefView()->genderAndArea()->text(),
            text("male") + " 31" + text("years") + " 北京\r\n" + text("self_introduce") + "程序员 爱跑步");
  EXPECT_FALSE(page->briefView()->isHidden());
  // The table's header takes the brief's height rounded down to a whole number.
  EXPECT_EQ(page->tableView()->tableViewHeader()->frame().size.height, std::floor(page->briefView()->frame().size.height));
  EXPECT_FALSE(head->followButton()->isHidden());
  // The relation image stands at 14 for an account that is not followed and at 8 for a followed
  // one.
  EXPECT_EQ(head->relationImage()->frame().origin.x, 14);
  // Not a follower of the current user: no private message.
  EXPECT_TRUE(head->privateMsgButton()->isHidden());
  EXPECT_FALSE(head->talkButton()->isHidden());
  ASSERT_TRUE(pumpUntil([&] { return page->broadcastAdapter()->getDataCountWithTableView(*page->tableView()) == 5; }));
  ASSERT_TRUE(pumpUntil([&] { return head->faceView()->image() != pf::gfx::imageNamed("defaultface.png"); }));
  // The posts come in the guest page's own cells.
  settle();
  auto cell = page->tableView()->cellForRowAtIndexPath(pf::ui::IndexPath::indexPathForRow(0, 0));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->reuseIdentifier(), "NRGuestBroadcastMsgCell");
}

// Accounts the user follows or loses while the page is open (changed in
// another program): a counter tap asks the record again with the list, so a
// switched-to list and its count agree, and the shown list's button tapped
// again fetches the list when its count moved.
TEST_F(GuestPageTest, ACountAndItsListAgreeAfterAChangeElsewhere) {
  auto& bob = other("bob", "鲍勃");
  bob.followerAmount = 2;
  bob.followingAmount = 3;
  setUsers("BOB", 0, {{"carol", "卡萝尔"}, {"dave", "大卫"}});
  setUsers("BOB", 1, {{"erin", "艾琳"}, {"frank", "弗兰克"}, {"gina", "吉娜"}});
  auto page = open("bob", "鲍勃");
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([&] { return loaded(page); }));
  auto bar = page->staticView();
  // Read from the table and not from one adapter, because a tap on a counter changes which list
  // the table shows.
  auto rows = [&] { return static_cast<int>(page->tableView()->timelineView()->numberOfRowsInSection(0)); };
  auto tap = [&](const std::shared_ptr<pf::ui::Button>& button) {
    button->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
    settle();
  };
  struct Case {
    const char* name;
    std::shared_ptr<pf::ui::Button> button;
    long tag;
    const char* word;
    std::int8_t userType;
    std::vector<std::pair<std::string, std::string>> now;
  };
  // The cases build on each other and must run in this order: the followed list goes from 3 to 4
  // and then to 2, the followers from 2 to 3 and then to 1. The second and fourth tap the counter
  // whose list is already shown.
  const std::vector<Case> cases = {
      {"收听 switched to, one followed since the page opened", bar->listenButton(), 1027, "followee", 1,
       {{"erin", "艾琳"}, {"frank", "弗兰克"}, {"gina", "吉娜"}, {"hank", "汉克"}}},
      {"收听 tapped again, one left", bar->listenButton(), 1027, "followee", 1, {{"erin", "艾琳"}, {"gina", "吉娜"}}},
      {"听众 switched to, one gained", bar->followButton(), 1026, "follower", 0,
       {{"carol", "卡萝尔"}, {"dave", "大卫"}, {"ivy", "艾薇"}}},
      {"听众 tapped again, two lost", bar->followButton(), 1026, "follower", 0, {{"ivy", "艾薇"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int now = static_cast<int>(c.now.size());
    // The list and the count in the record are set apart from each other, and both must be changed
    // before the tap to agree in the answers. The lists are keyed by "BOB", the records by "bob".
    setUsers("BOB", c.userType, c.now);
    {
      // The record is changed while the server may be answering from it, hence the lock.
      std::lock_guard<std::mutex> lock(scriptMutex_);
      (c.userType == 1 ? others_["bob"].followingAmount : others_["bob"].followerAmount) = now;
    }
    tap(c.button);
    // All three must hold at the same moment. The count comes with the record and the rows with
    // the list, in separate answers, so either may be there first.
    EXPECT_TRUE(pumpUntil([&] {
      return bar->labelWithTag(c.tag)->text() == text(c.word) + ":" + std::to_string(now) &&
             !page->tableView()->isRefresh() && rows() == now;
    })) << bar->labelWithTag(c.tag)->text() << " rows " << rows();
  }
}

// Followed or unfollowed in another program of the account while the page is
// open: a tap on a counter reads the record again, and the follow button and
// relation take it with the counts.
TEST_F(GuestPageTest, ACounterTapTakesARelationChangedElsewhere) {
  other("bob", "鲍勃").isFollowing = 1;
  other("bob", "鲍勃").isFollower = 1;
  other("bob", "鲍勃").followerAmount = 5;
  setUsers("BOB", 0, {{"xiaoyu", "小雨"}});
  auto page = open("bob", "鲍勃");
  ASSERT_TRUE(pumpUntil([&] { return loaded(page); }));
  auto head = page->pageHeadView();
  // A button without a title gives an empty string, which fails the comparison instead of the
  // access.
  const auto title = [&] { return head->followButton()->titleForState(pf::ui::kControlStateNormal).value_or(""); };
  // The title starts with four spaces, which are part of the text compared here and below.
  EXPECT_EQ(title(), "    " + text("setting_official_quxiaoshouting"));
  struct Case {
    const char* name;
    std::int8_t following, follower;
    const char* title;
    const char* image;
    bool privateHidden;
  };
  // The second case starts from the state the first left. Each turns the following flag over, so
  // the title changes every time and can be waited for. The private message follows the other
  // flag: shown while bob is a follower, hidden once he is not.
  const Case cases[] = {
      {"unfollowed elsewhere", 0, 1, "setting_official_shouting", "relation_none.png", false},
      {"followed again elsewhere, no longer followed back", 1, 0, "setting_official_quxiaoshouting",
       "relation_follow.png", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard<std::mutex> lock(scriptMutex_);
      others_["bob"].isFollowing = c.following;
      others_["bob"].isFollower = c.follower;
    }
    // This is the followers counter in the bar, not the follow button in the head, which has the
    // same name.
    page->staticView()->followButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
    // The title is waited for first; the record, image and private-message button are then read
    // without a further wait, as they change along with it.
    EXPECT_TRUE(pumpUntil([&] { return title() == "    " + text(c.title); })) << title();
    EXPECT_EQ(page->dataAccount()->isFollowing(), c.following);
    EXPECT_EQ(head->relationImage()->image(), pf::gfx::imageNamed(c.image));
    EXPECT_EQ(head->privateMsgButton()->isHidden(), c.privateHidden);
  }
}

// Offline, the page's own size of the face cannot come: the face the home
// rows hold (their smaller size) is drawn, not the grey stand-in.
TEST_F(GuestPageTest, AFaceTheRowsHoldIsDrawnWhenThePagesOwnSizeCannotCome) {
  const std::string url = other("bob", "鲍勃").faceUrl;
  std::shared_ptr<pf::gfx::Image> held;
  bool rowAnswered = false;
  // Its address names this request's target towards the image manager.
  const int owner = 0;
  auto images = NRImagesManagerV2::sharedInstance();
  const auto name = images->getImage(&held, url, 50, false, 0, static_cast<const void*>(&owner),
                                     [&](const pf::core::Notification&) { rowAnswered = true; });
  // A face already held is put into held by the call itself; otherwise the answer comes later
  // through the block, and the picture is then read from the cache under the same address and
  // size.
  if (!held) {
    ASSERT_TRUE(pumpUntil([&] { return rowAnswered; }));
    // The block refers to locals of this test, so the target is withdrawn once it has answered.
    images->cancelRequestTarget(static_cast<const void*>(&owner), name);
    held = images->getCachedImageFromURL(url, 50, 0);
  }
  ASSERT_TRUE(held) << "the rows' face is held";
  // Every picture from now on fails, as offline.
  pictures_.setHandler([](const nrtest::HttpRequestRecord&) { return nrtest::HttpReply::withStatus(404, "gone"); });
  auto page = open("bob", "鲍勃");
  ASSERT_TRUE(pumpUntil([&] { return loaded(page); }));
  // First the page must have asked for its own size; without this the check could pass before any
  // request had failed.
  ASSERT_TRUE(waitForPictureRequest("/face/bob"));
  // A failed picture leaves nothing to wait for, so the failure is given a fixed time to arrive.
  pumpFor(200);
  const auto shown = page->pageHeadView()->faceView()->image();
  ASSERT_TRUE(shown);
  EXPECT_NE(shown, pf::gfx::imageNamed("defaultface.png"));
  // Equal sizes tell that the smaller picture from the rows is the one drawn.
  EXPECT_EQ(shown->size(), held->size());
}

TEST_F(GuestPageTest, MentionsTopicsAndLinksInPostsOpenWhatAConversationOpens) {
  auto page = open("bob", "鲍勃");
  ASSERT_TRUE(page);
  auto actions = std::make_shared<RecordingPanelActions>();
  // The local keeps the delegate alive for the length of the test, and its record is read at the
  // end.
  stack_->setActionDelegate(actions);
  // The answer is a set of bits, one for each operation, so every flag is tested by itself and
  // further bits do no harm.
  const std::uint64_t answered = page->answeredOperations();
  for (auto op : {NRMsgItemViewProtocol::kUserClicked, NRMsgItemViewProtocol::kTopicClicked, NRMsgItemViewProtocol::kUrlClicked})
    EXPECT_TRUE(answered & op);
  // The three operations are called without a message record: the id, topic text or address passed
  // along has to be enough.
  const std::shared_ptr<NRDataMsgRecord> none;

  page->userClicked(none, std::string("carol"), std::string("卡萝尔"));
  settle();
  auto mentioned = std::dynamic_pointer_cast<NRGuestProfileRootView>(stack_->topView());
  ASSERT_TRUE(mentioned);
  EXPECT_EQ(mentioned->accountId(), std::optional<std::string>("carol"));
  // Back to bob's page, so that the next check finds on top what its own click opened.
  stack_->popViewWithAnimation(false);
  settle();

  page->topicClicked(none, std::string("西湖摄影"));
  settle();
  auto topic = std::dynamic_pointer_cast<NRPlaceholderDetailView>(stack_->topView());
  ASSERT_TRUE(topic);
  EXPECT_EQ(topic->request().kind, NRDetailKind::Topic);
  ASSERT_TRUE(topic->request().topic);
  EXPECT_EQ(topic->request().topic->text(), std::optional<std::string>("西湖摄影"));
  // A topic known by its text alone is opened with id 0.
  EXPECT_EQ(topic->request().topic->topicId(), 0);
  stack_->popViewWithAnimation(false);
  settle();

  page->urlClicked(none, std::string("http://example.com/trip"));
  EXPECT_EQ(actions->webs, std::vector<std::string>{"http://example.com/trip"});
  // A link goes to the panel's delegate and pushes no page.
  EXPECT_EQ(stack_->topView(), page);
}

TEST_F(GuestPageTest, AnOpenMoreMenuIsShownAgainAfterARotation) {
  auto page = open("bob", "鲍勃");
  ASSERT_TRUE(page);
  // A marker on the pasteboard: if closing the menu for the rotation counted as choosing copy,
  // this text would be replaced.
  pf::ui::Pasteboard::generalPasteboard()->setString("kept");
  page->pageHeadView()->moreButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  settle();
  auto sheet = page->moreActionSheet();
  ASSERT_TRUE(sheet && sheet->isVisible());
  page->layoutToInterfaceOrientation(pf::ui::kOrientationLandscapeLeft);
  // The menu comes back with a delay, so the clock has to move before it can be looked for.
  advance(1);
  settle();
  // Asked from the page again, as the menu after the rotation need not be the object held in
  // sheet.
  ASSERT_TRUE(page->moreActionSheet());
  EXPECT_TRUE(page->moreActionSheet()->isVisible());
  ASSERT_TRUE(page->moreActionSheet()->popoverController());
  EXPECT_TRUE(page->moreActionSheet()->popoverController()->isPopoverVisible());
  // Closing and opening again chose nothing.
  EXPECT_EQ(pf::ui::Pasteboard::generalPasteboard()->string(), "kept");
  EXPECT_FALSE(page->informAlert());
  // Index -1 closes the menu without choosing a button.
  page->moreActionSheet()->dismissWithClickedButtonIndex(-1, false);
  // A closed menu stays closed on the next rotation.
  page->layoutToInterfaceOrientation(pf::ui::kOrientationPortrait);
  settle();
  // Either no menu is left or it is not visible; both count as closed.
  EXPECT_FALSE(page->moreActionSheet() && page->moreActionSheet()->isVisible());
}

TEST_F(GuestPageTest, ClosingOneOfTwoPagesOfAnAccountKeepsTheOthersPosts) {
  script({1, 0, 0, 0}, CommandReply::answer(pageOf(timeline_ui_test::plainMessages(700, 5), {}, 0)));
  auto first = open("bob", "鲍勃");
  ASSERT_TRUE(first);
  ASSERT_TRUE(pumpUntil([&] { return first->broadcastAdapter()->getDataCountWithTableView(*first->tableView()) == 5; }));
  // Queued after the first page has its 5 posts. Both pages ask with the same key, so queued
  // earlier the two replies could not be told apart by page.
  script({1, 0, 0, 0}, CommandReply::answer(pageOf(timeline_ui_test::plainMessages(900, 3), {}, 0)));
  // Held weakly, so that the stack alone keeps the page alive and popping it really ends it.
  std::weak_ptr<NRGuestProfileRootView> second = open("bob", "鲍勃");
  ASSERT_TRUE(second.lock());
  ASSERT_TRUE(pumpUntil([&] {
    // The strong pointer lives for one poll and is gone before the page is popped.
    auto page = second.lock();
    return page && page->broadcastAdapter()->getDataCountWithTableView(*page->tableView()) == 3;
  }));
  stack_->popViewWithAnimation(false);
  advance(1);
  // Gives work still queued for the popped page time to finish and let go of it.
  pumpFor(100);
  EXPECT_TRUE(second.expired());
  EXPECT_EQ(first->broadcastAdapter()->getDataCountWithTableView(*first->tableView()), 5);
  auto row = first->broadcastAdapter()->getDataMsgRecordByIndex(0);
  ASSERT_TRUE(row);
  // Post 700 belongs to the first page's reply; the second page's posts start at 900, so its rows
  // did not take their place.
  EXPECT_EQ(row->msgId(), 700);
}

TEST_F(GuestPageTest, PrivateMessageButtonByRelationAndTheOwnPageWithoutActions) {
  struct Case {
    std::string id;
    std::int8_t follower;
    std::int8_t following;
    bool privateShown;
    const char* relation;
  };
  // The two flags work separately: being a follower brings the private-message button, being
  // followed moves the image to 8. Erin follows but is not followed, and so has the button with
  // the image for no relation.
  const Case cases[] = {{"carol", 1, 1, true, "relation_both.png"},
                        {"dave", 0, 1, false, "relation_follow.png"},
                        {"erin", 1, 0, true, "relation_none.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto& a = other(c.id, "昵称" + c.id);
    a.isFollower = c.follower;
    a.isFollowing = c.following;
    auto page = open(c.id, "昵称" + c.id);
    ASSERT_TRUE(pumpUntil([&] { return loaded(page); }));
    EXPECT_EQ(page->pageHeadView()->privateMsgButton()->isHidden(), !c.privateShown);
    EXPECT_EQ(page->pageHeadView()->relationImage()->image(), pf::gfx::imageNamed(c.relation));
    EXPECT_EQ(page->pageHeadView()->relationImage()->frame().origin.x, c.following ? 8 : 14);
  }
  // The id is in upper case on purpose: the own page must be known as such whatever the case of
  // the id.
  auto own = open("ALICE", "爱丽丝");
  ASSERT_TRUE(pumpUntil([&] { return loaded(own); }));
  EXPECT_TRUE(own->pageHeadView()->followButton()->isHidden());
  EXPECT_TRUE(own->pageHeadView()->privateMsgButton()->isHidden());
  EXPECT_TRUE(own->pageHeadView()->talkButton()->isHidden());
  EXPECT_FALSE(own->pageHeadView()->moreButton()->isHidden());
}

// The own page opened before the user saved a new face in the profile
// editor: its record and head take the face at once and fetch it; the
// record shown before is left to its other holders.
TEST_F(GuestPageTest, TheOwnPageOpenedBeforeANewFaceWasSavedShowsItAtOnce) {
  auto own = open("ALICE", "爱丽丝");
  ASSERT_TRUE(pumpUntil([&] { return loaded(own); }));
  // Both old objects are held to show afterwards that the page took new ones instead of changing
  // these, which others may share.
  const auto recordBefore = own->dataAccount();
  const auto headBefore = own->simpleAccount();
  ASSERT_EQ(recordBefore->faceUrl(), pictureUrl("/face/alice"));
  // The old face must have been asked for first, so that the page is in its settled state when the
  // new one is announced.
  ASSERT_TRUE(pumpUntil([&] { return pictureRequestCount("/face/alice") > 0; }));
  const std::string fresh = pictureUrl("/face/alice-2");
  NRPostAccountFaceSaved("alice", fresh);
  // No wait in between: the page has to take the new address during the call that announces it.
  EXPECT_EQ(own->dataAccount()->faceUrl(), fresh);
  // The new record carries the other fields over; the nickname stands for them here.
  EXPECT_EQ(own->dataAccount()->nickName(), recordBefore->nickName());
  EXPECT_EQ(own->simpleAccount()->faceUrl(), fresh);
  EXPECT_EQ(recordBefore->faceUrl(), pictureUrl("/face/alice"));
  EXPECT_EQ(headBefore->faceUrl(), pictureUrl("/face/alice"));
  EXPECT_TRUE(pumpUntil([&] { return pictureRequestCount("/face/alice-2") > 0; }));
  // Another account's face leaves the page alone.
  NRPostAccountFaceSaved("carol", pictureUrl("/face/carol"));
  EXPECT_EQ(own->dataAccount()->faceUrl(), fresh);
}

TEST_F(GuestPageTest, FollowThenALateSuccessLeavesTheState) {
  other("bob", "鲍勃").isFollower = 1;
  other("bob", "鲍勃").followerAmount = 10;
  auto page = open("bob", "鲍勃");
  ASSERT_TRUE(pumpUntil([&] { return loaded(page); }));
  auto head = page->pageHeadView();
  head->followButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  // Read straight after the tap, before any answer: the button is off while the command is under
  // way, which keeps a second tap from sending another.
  EXPECT_FALSE(head->followButton()->isEnabled());
  EXPECT_TRUE(head->spinner()->superview());
  // The button coming back on marks the end of the command; the relation and the count are settled
  // by then.
  ASSERT_TRUE(pumpUntil([&] { return head->followButton()->isEnabled(); }));
  EXPECT_EQ(commandCount("followUser"), 1u);
  EXPECT_TRUE(page->dataAccount()->isFollowing());
  EXPECT_EQ(head->relationImage()->image(), pf::gfx::imageNamed("relation_both.png"));
  // The user is one more listener, counted at once.
  const auto listeners = [&] { return page->staticView()->labelWithTag(1026)->text(); };
  EXPECT_EQ(listeners(), text("follower") + ":11");
  // A repeated success of the follow no longer matches the state.
  page->followManagerDidFollowUser("BOB", 0, true);
  // The report is handed to the page directly, with the id in another case. The page follows
  // already, so the count has to stay at 11 and not go to 12.
  EXPECT_TRUE(page->dataAccount()->isFollowing());
  EXPECT_EQ(listeners(), text("follower") + ":11");
  // A failure leaves the relation and the count; the next tap unfollows.
  page->followManagerFailedFollowUser("BOB", -1);
  EXPECT_TRUE(page->dataAccount()->isFollowing());
  EXPECT_EQ(listeners(), text("follower") + ":11");
  head->followButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  ASSERT_TRUE(pumpUntil([&] { return head->followButton()->isEnabled(); }));
  // The account was followed, so the same button now unfollows and the count goes from 11 back to
  // 10. Bob is still a follower, yet the image is the one for no relation.
  EXPECT_FALSE(page->dataAccount()->isFollowing());
  EXPECT_EQ(head->relationImage()->image(), pf::gfx::imageNamed("relation_none.png"));
  EXPECT_EQ(listeners(), text("follower") + ":10");
}

// A follow or unfollow that fails is filed under the current user's id: the
// page ends its wait, says why in a tip and sends the next tap.
TEST_F(GuestPageTest, AFailedUnfollowSaysWhyAndTheNextTapIsSent) {
  struct Case {
    const char* name;
    std::function<CommandReply()> reply;
    const char* tip;
  };
  // Two ways to fail with different tips: a dropped connection gives no answer at all, while the
  // refusal is an answer with a negative return code.
  const Case cases[] = {
      {"no connection", [] { return CommandReply::dropped(); }, "str_net_error_retry"},
      {"refused by the service", [] { return CommandReply::answer(AnswerPacket().ret(-5)); }, "topic_process_fail"},
  };
  auto& bob = other("bob", "鲍勃");
  bob.isFollowing = 1;
  bob.followerAmount = 10;
  auto page = open("bob", "鲍勃");
  ASSERT_TRUE(pumpUntil([&] { return loaded(page); }));
  auto head = page->pageHeadView();
  const auto tipShows = [](const char* key) {
    auto tips = NRTipsView::shareInstance();
    return tips->isShown() && tips->labelInfo()->text() == text(key);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The tip view is shared by the whole program. It is hidden first, so that a shown tip belongs
    // to this case.
    NRTipsView::shareInstance()->hide();
    settle();
    // The handler refers to the case by reference; the array outlives the loop, and another
    // handler is set after it.
    server_.setCommandHandler("followUser", [&c](const CommandRecord&) { return c.reply(); });
    head->followButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
    EXPECT_FALSE(head->followButton()->isEnabled());
    ASSERT_TRUE(pumpUntil([&] { return head->followButton()->isEnabled(); }));
    EXPECT_TRUE(pumpUntil([&] { return tipShows(c.tip); }));
    // A failed unfollow changes neither the relation nor the count, so the next case starts from
    // the same state.
    EXPECT_TRUE(page->dataAccount()->isFollowing());
    EXPECT_EQ(page->staticView()->labelWithTag(1026)->text(), text("follower") + ":10");
  }
  // The service answers again: the next tap unfollows.
  server_.setCommandHandler("followUser", [](const CommandRecord&) { return CommandReply::answer(AnswerPacket()); });
  // The failed attempts were sent as well and are in this count, so the last tap is measured as
  // exactly one more.
  const std::size_t sent = commandCount("followUser");
  head->followButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  ASSERT_TRUE(pumpUntil([&] { return !page->dataAccount()->isFollowing(); }));
  EXPECT_EQ(commandCount("followUser"), sent + 1);
  EXPECT_TRUE(head->followButton()->isEnabled());
  // The first unfollow that succeeds takes one listener off: 10 becomes 9, with nothing counted
  // for the two failures.
  EXPECT_EQ(page->staticView()->labelWithTag(1026)->text(), text("follower") + ":9");
}

TEST_F(GuestPageTest, CopyReportAndSeparateEnginesForTwoPagesOfOneAccount) {
  auto first = open("bob", "鲍勃");
  auto second = open("bob", "鲍勃");
  ASSERT_TRUE(first && second);
  // Each page has a service name of its own, and its broadcast adapter uses that name. This is
  // what keeps the posts of two pages of one account apart.
  EXPECT_NE(first->serviceName(), second->serviceName());
  EXPECT_EQ(first->broadcastAdapter()->serviceName(), first->serviceName());

  second->pageHeadView()->moreButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  settle();
  auto sheet = second->moreActionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->buttonTitleAtIndex(0), text("str_copy") + "(@bob)");
  EXPECT_EQ(sheet->buttonTitleAtIndex(1), text("str_inform"));
  // The choice is given to the page directly and not through the sheet, so the sheet stays open
  // until the end of the test.
  second->clickedButtonAtIndex(*sheet, 0);
  // The copied text ends with a space after the id.
  EXPECT_EQ(pf::ui::Pasteboard::generalPasteboard()->string(), "@bob ");

  second->clickedButtonAtIndex(*sheet, 1);
  auto alert = second->informAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), text("str_confirm_inform_person"));
  // Cancel reports nothing; confirm reports the account.
  second->didDismissWithButtonIndex(*alert, alert->cancelButtonIndex());
  pumpFor(50);
  // Counted after the pause, so commands still on their way from opening the pages are not taken
  // for the report.
  const std::size_t reports = server_.commands().size();
  second->clickedButtonAtIndex(*sheet, 1);
  // Fetched again, as the second choice of report puts up a question of its own.
  alert = second->informAlert();
  // The button that confirms is the one that does not cancel: 1 when cancel is 0, otherwise 0.
  second->didDismissWithButtonIndex(*alert, alert->cancelButtonIndex() == 0 ? 1 : 0);
  ASSERT_TRUE(pumpUntil([&] { return server_.commands().size() > reports; }));
  ASSERT_TRUE(pumpUntil([&] {
    auto tips = NRTipsView::shareInstance();
    return tips->isShown() && tips->labelInfo()->text() == text("str_inform_success");
  }));
  // No button is chosen by this; it ends the menu before the pages go away.
  sheet->dismissWithClickedButtonIndex(-1, false);
}

TEST_F(GuestPageTest, BriefTextsAndHeights) {
  struct Case {
    int gender;
    int age;
    std::optional<std::string> province;
    std::optional<std::string> summary;
    std::string shown;
  };
  // Parts that are unknown are left out. With gender, age and province all missing, the first line
  // goes with its line break. With just the gender missing, the text starts with the space before
  // the age. "\r\n", "\r" and "\n" each become one space.
  const Case cases[] = {
      {0, 0, std::nullopt, std::string("hi"), text("self_introduce") + "hi"},
      {2, 0, std::nullopt, std::nullopt, text("female") + "\r\n" + text("self_introduce") + text("no_introduce")},
      {0, 20, std::string("上海"), std::string("a\r\nb\rc\nd"),
       " 20" + text("years") + " 上海\r\n" + text("self_introduce") + "a b c d"},
  };
  start(pf::ui::kOrientationPortrait);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    auto brief = NRGuestBriefView::initWithFrame(Rect(0, 0, 480, 1004), nullptr, nullptr, false);
    // The height before an account is set.
    EXPECT_EQ(brief->height(), 126);
    auto a = std::make_shared<NRDataAccount>();
    a->setAccountId(std::string("bob"));
    a->setGender(c.gender);
    a->setAge(static_cast<std::int16_t>(c.age));
    a->setProvince(c.province);
    a->setSummary(c.summary);
    brief->setAccount(a);
    EXPECT_EQ(brief->genderAndArea()->text(), c.shown);
    // Measured the way the brief must do it: font 17, 450 wide, at most 400 high, wrapped by
    // character, with 4 added. Another font or wrap in the brief would break the heights below.
    const double label = pf::gfx::sizeWithFont(c.shown, *pf::gfx::Font::systemFont(17), {450, 400},
                                               pf::gfx::LineBreakMode::CharacterWrap)
                             .height +
                         4;
    EXPECT_DOUBLE_EQ(brief->genderAndArea()->frame().size.height, label);
    // The cast comes after adding 4 and cuts the fraction. A label of 46.5 gives 50, so the brief
    // is 152 high and the album starts at 51.
    EXPECT_EQ(brief->height(), static_cast<int>(label + 4) + 102);
    EXPECT_EQ(brief->albumView()->frame().origin.y, static_cast<int>(label + 4) + 1);
    EXPECT_TRUE(brief->summaryWebview()->isHidden());
  }
}

TEST_F(GuestPageTest, VerifiedBriefIsLaidOutAgainAndTheRelayoutEndsWithTheBrief) {
  start(pf::ui::kOrientationPortrait);
  auto a = std::make_shared<NRDataAccount>();
  a->setAccountId(std::string("bob"));
  a->setIsVIP(1);
  a->setSummary(std::string("认证用户"));
  // Holds a script and a link, to show that the text is made into a page without its script.
  a->setVipSummary(std::string("某某公司官方账号<script>x()</script>，<a href='http://example.com'>官网</a>"));
  auto brief = NRGuestBriefView::initWithFrame(Rect(0, 0, 480, 1004), nullptr, nullptr, false);
  window_->addSubview(brief);
  brief->setAccount(a);
  // The verification text is shown in a web view, whose height is known only after it has loaded,
  // so the brief's height is checked after the first load.
  ASSERT_TRUE(pumpUntil([&] { return brief->loadsFinished() == 1; }));
  EXPECT_GT(brief->summaryWebview()->frame().size.height, 10);
  // The label is rounded down before the sum and the web view's height is added before the cast,
  // so its fraction still counts; 102 is added last.
  EXPECT_EQ(brief->height(), static_cast<int>(std::floor(brief->genderAndArea()->frame().size.height) + 4 +
                                              brief->summaryWebview()->frame().size.height) +
                                 102);
  // The word must not occur anywhere in the page, so neither the tag from the text nor a script of
  // the brief's own is there.
  EXPECT_EQ(NRGuestBriefView::verificationPage(*a).find("script"), std::string::npos);
  clock_->advance(1.3);
  // The second load is the later layout, which starts by the clock and not by a call from here.
  ASSERT_TRUE(pumpUntil([&] { return brief->loadsFinished() == 2; }));
  brief->removeFromSuperview();

  // A brief that goes away before its re-layout leaves nothing behind.
  std::weak_ptr<NRGuestBriefView> gone;
  {
    // Leaves the scope with its later layout still due. That it is gone right afterwards shows
    // that the waiting layout does not keep it alive.
    auto short_lived = NRGuestBriefView::initWithFrame(Rect(0, 0, 480, 1004), nullptr, nullptr, false);
    short_lived->setAccount(a);
    gone = short_lived;
  }
  EXPECT_TRUE(gone.expired());
  // Moves past the time of the layout, which must not run on the destroyed brief.
  clock_->advance(2);
}

TEST_F(GuestPageTest, AVerifiedAccountWithoutVerificationTextShowsNoVerificationBlock) {
  start(pf::ui::kOrientationPortrait);
  // No text, an empty one and one of white space alone must all count as having no verification.
  const std::optional<std::string> texts[] = {std::nullopt, std::string(), std::string(" \r\n ")};
  for (const auto& vipSummary : texts) {
    SCOPED_TRACE(vipSummary.value_or("<none>"));
    auto a = std::make_shared<NRDataAccount>();
    a->setAccountId(std::string("bob"));
    a->setIsVIP(1);
    a->setSummary(std::string("hi"));
    a->setVipSummary(vipSummary);
    auto brief = NRGuestBriefView::initWithFrame(Rect(0, 0, 480, 1004), nullptr, nullptr, false);
    window_->addSubview(brief);
    brief->setAccount(a);
    // Laid out as an account without verification: no page, no heading.
    EXPECT_TRUE(brief->summaryWebview()->isHidden());
    const std::string shown = text("self_introduce") + "hi";
    const double label = pf::gfx::sizeWithFont(shown, *pf::gfx::Font::systemFont(17), {450, 400},
                                               pf::gfx::LineBreakMode::CharacterWrap)
                             .height +
                         4;
    // The same sum as for an account that is not verified, with no room kept for a web view.
    EXPECT_EQ(brief->height(), static_cast<int>(label + 4) + 102);
    // Just past the delay, so a later layout that was wrongly planned would have started and its
    // load would be counted.
    clock_->advance(NRGuestBriefView::kRelayoutDelay + 0.1);
    pumpFor(50);
    EXPECT_EQ(brief->loadsFinished(), 0);
    brief->removeFromSuperview();
  }
}

TEST_F(GuestPageTest, PicturesInBothOrientations) {
  auto& bob = other("bob", "鲍勃的摄影日记");
  bob.isVIP = 1;
  bob.isFollower = 1;
  bob.isFollowing = 1;
  bob.gender = 1;
  bob.age = 28;
  bob.province = "北京";
  bob.summary = "摄影师，喜欢在清晨拍城市。";
  bob.vipSummary = "某摄影杂志签约摄影师，<a href='http://example.com/works'>作品集</a>";
  bob.postAmount = 1024;
  bob.followerAmount = 88000;
  bob.followingAmount = 321;
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    SCOPED_TRACE(orientation);
    // Queued anew for each orientation, since each turn opens a page that asks for its posts and
    // pictures again.
    script({1, 0, 0, 0}, CommandReply::answer(pageOf(timeline_ui_test::plainMessages(700, 6), {}, 1)));
    script({6, 4, 0, 0}, CommandReply::answer(pageOf(picturePosts(900, 3), {}, 0)));
    auto page = open("bob", "鲍勃", orientation);
    ASSERT_TRUE(page);
    page->layoutToInterfaceOrientation(orientation);
    ASSERT_TRUE(pumpUntil([&] { return loaded(page) && page->briefView()->loadsFinished() >= 1; }));
    ASSERT_TRUE(pumpUntil([&] {
      // The last of the three thumbnails, the posts and the face arrive separately; the picture is
      // taken when all of them are there.
      return page->broadcastAdapter()->getDataCountWithTableView(*page->tableView()) == 6 &&
             page->briefView()->albumView()->thumbnail(2)->image() &&
             page->pageHeadView()->faceView()->image() != pf::gfx::imageNamed("defaultface.png");
    }));
    // The brief's second layout, with its badge.
    clock_->advance(2);
    // At least 2 and not exactly 2, since the page was also laid out for its orientation.
    ASSERT_TRUE(pumpUntil([&] { return page->briefView()->loadsFinished() >= 2; }));
    settle();
    const std::string name =
        orientation == pf::ui::kOrientationPortrait ? "guest_profile_portrait.png" : "guest_profile_landscape.png";
    writeWindow(name);
    // Read back from the written file, so that the checks apply to the picture as saved.
    auto shot = pf::gfx::decodeImageFile(artefact(name));
    ASSERT_TRUE(shot);
    const Rect screen = pf::ui::Application::screenBounds(orientation);
    const double x0 = screen.size.width - 480, y0 = 20;
    // A point 40 right and 40 down from the face's corner at 14, 14. Channels are compared with a
    // margin and not as exact colours, because the face is scaled.
    const auto face = shot->pixelColor(x0 + 14 + 40, y0 + 14 + 40);
    EXPECT_GT(face.r, face.b + 0.3);
    // The follow button (following: the light ground) and the relation image.
    auto relation = page->pageHeadView()->relationImage();
    // Converting to no view gives window coordinates, which are those of the picture.
    const Rect r = relation->convertRectToView(relation->bounds(), nullptr);
    const auto arrow = shot->pixelColor(r.origin.x + 12, r.origin.y + 4);
    EXPECT_GT(arrow.b, arrow.r + 0.2);
    // The brief's ground under the text.
    auto label = page->briefView()->genderAndArea();
    const Rect l = label->convertRectToView(label->bounds(), nullptr);
    // 5 in from the right edge and 2 below the top, to meet the ground and not a letter.
    const auto ground = shot->pixelColor(l.origin.x + l.size.width - 5, l.origin.y + 2);
    // Red and blue nearly equal: the ground has no tint there.
    EXPECT_NEAR(ground.r, ground.b, 0.05);
    stack_->removeFromSuperview();
    // Both the stack and the window must be dropped, or the next open() would push onto the old
    // stack in the old orientation.
    stack_.reset();
    window_.reset();
  }
}

}  // namespace
