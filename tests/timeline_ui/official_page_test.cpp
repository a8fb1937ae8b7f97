// The official-account page against the loopback command server: before and
// after the account arrives, its face from the picture server, following and
// un-following, failures and answers that do not belong to the page, and
// pictures of the page in both orientations.
#include "TimelineUiTestSupport.h"

#include "app_shell/NRShellSettings.h"
#include "pf/core/Reachability.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "timeline_ui/NROfficialPelToViewController.h"
#include "wire/AccountStructs.h"
#include "../wire/WireTestSupport.h"

namespace timeline_ui_test {
namespace {

using pf::gfx::Point;
using pf::gfx::Rect;

// Adds one structure to an answer's body: the value is written to bytes and filed under the
// attribute's name and then its type's name. The map is taken out, extended and put back whole, so
// attributes set earlier stay. T has to offer className() and info().
template <class T>
void putStructure(AnswerPacket& answer, const std::string& name, const T& value) {
  qor::AttrMap map = answer.body().map();
  map[name][T::className()] = wiretest::AnyWriter().structure(T::info(), &value, 0).bytes();
  answer.body() = nrtest::CommandAttrs(std::move(map));
}

// Runs the page against a server whose account and follow replies a test can queue. Queued replies
// are used up one per command, oldest first; with an empty queue getAccount gets an account that
// is not followed, and followUser falls through to the fixture's usual answer.
class OfficialPageTest : public TimelineUiFixture {
 protected:
  void SetUp() override {
    TimelineUiFixture::SetUp();
    server_.setHandler([this](const CommandRecord& c) {
      std::lock_guard<std::mutex> lock(mutex_);
      // Tested before the queues, so while the service is away a queued account reply is neither
      // sent nor used up.
      if (accountAway_ && c.functionName == "getAccount") return CommandReply::dropped();
      // Commands other than getAccount also get the follow queue here, which is why the next
      // condition checks the function's name before taking anything from it.
      auto& queue = c.functionName == "getAccount" ? accountReplies_ : followReplies_;
      if ((c.functionName == "getAccount" || c.functionName == "followUser") && !queue.empty()) {
        // Copied out before the erase, which destroys the queue's first element.
        CommandReply reply = queue.front();
        queue.erase(queue.begin());
        return reply;
      }
      if (c.functionName == "getAccount") return CommandReply::answer(accountAnswer(false));
      return answer(c);
    });
  }
  void TearDown() override {
    // The network status is static and outlives a test. Setting it back here covers a test that
    // stopped at a failed ASSERT while the network was set to unreachable.
    pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWiFi);
    page_.reset();
    TimelineUiFixture::TearDown();
  }
  // The id is spelt Pelto_iPad here, while the page asks for pelto_ipad and the follow command
  // carries PELTO_IPAD. The tests thus also cover that these spellings count as one account.
  AnswerPacket accountAnswer(bool following) {
    brisel::Account a;
    a.accountId = "Pelto_iPad";
    a.nickName = "Pelto平板";
    a.isVIP = 1;
    a.faceUrl = pictureUrl("/face/official");
    a.isFollowing = following ? 1 : 0;
    a.followerAmount = 23456;
    a.followingAmount = 78;
    a.postAmount = 1203;
    AnswerPacket answer;
    putStructure(answer, "account", a);
    return answer;
  }
  // Takes the lock because the server's handler reads the same queue. A reply meant for the page's
  // first request has to be queued before show().
  void queueAccount(CommandReply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    accountReplies_.push_back(std::move(reply));
  }
  void queueFollow(CommandReply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    followReplies_.push_back(std::move(reply));
  }
  // Copies the matching commands in the order the server lists them, so back() is the latest one.
  // Callers must know that there is one before using back() or [0].
  std::vector<CommandRecord> commandsOf(const std::string& function) const {
    std::vector<CommandRecord> out;
    for (auto& c : server_.commands())
      if (c.functionName == function) out.push_back(c);
    return out;
  }
  // The page as the settings push it: on a navigation controller.
  void show(int orientation) {
    // Comes first, because the root controller set below needs window_.
    start(orientation);
    page_ = NROfficialPelToViewController::create();
    nav_ = pf::ui::NavigationController::create(page_);
    pf::ui::ViewController::setRootViewController(window_, nav_);
    settle();
  }
  // Waits for the account only. The face is fetched separately and needs its own wait.
  bool arrived() { return pumpUntil([&] { return page_->officialDataAccount() != nullptr; }); }
  static std::string text(const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); }
  std::string followTitle() const { return page_->followButton()->titleForState(pf::ui::kControlStateNormal).value_or(""); }
  // Taps the middle of the button through the window, as a finger would. With settleAfter false
  // the caller sees the state the tap itself left, before the loop has run on.
  void tapFollow(bool settleAfter = true) {
    auto b = page_->followButton();
    touches_->tap(b->convertPointToView(Point{b->bounds().midX(), b->bounds().midY()}, nullptr));
    if (settleAfter) settle();
  }
  // The button is locked while a request is under way, so its being enabled marks the end, whether
  // success or failure. It says nothing about which, so callers check the state afterwards.
  bool waitFollowDone() { return pumpUntil([&] { return page_->followButton()->isEnabled(); }); }

  void setAccountAway(bool away) {
    std::lock_guard<std::mutex> lock(mutex_);
    accountAway_ = away;
  }

  // Guards accountAway_ and both queues, which the tests write and the server's handler reads.
  std::mutex mutex_;
  // The account's service away: its connections close unanswered.
  bool accountAway_ = false;
  std::vector<CommandReply> accountReplies_;
  std::vector<CommandReply> followReplies_;
  std::shared_ptr<NROfficialPelToViewController> page_;
};

TEST_F(OfficialPageTest, BeforeTheAccountArrivesThePageShowsItsFixedTextsOnly) {
  show(pf::ui::kOrientationPortrait);
  EXPECT_EQ(page_->title(), text("setting_OfficialPelTo"));
  EXPECT_TRUE(page_->shouldAutorotateToInterfaceOrientation(pf::ui::kOrientationLandscapeLeft));
  EXPECT_EQ(page_->faceIcon()->image(), pf::gfx::imageNamed("defaultface.png"));
  for (const auto& number : {page_->broadCastNumLabel(), page_->followerNumLabel(), page_->followeringNumLabel()})
    EXPECT_EQ(number->text(), "-");
  EXPECT_TRUE(page_->followButton()->isHidden()) << "whether the account is followed is not known yet";
  EXPECT_FALSE(page_->followButton()->isEnabled()) << "nothing to follow before the account arrives";
  EXPECT_EQ(page_->accountIdLabel()->text(), "@pelto_ipad");
  EXPECT_EQ(page_->faceIcon()->frame(), Rect(21, 21, 80, 80));
  EXPECT_EQ(page_->followButton()->frame(), Rect(427, 20, 93, 37));
  EXPECT_EQ(page_->broadCastButton()->frame(), Rect(23, 263, 166, 63));
  EXPECT_FALSE(page_->broadCastButton()->isUserInteractionEnabled());
  // Called directly because the button is hidden and disabled. That nothing was sent is checked
  // further down, where the followUser commands must still be empty.
  page_->followBtnPressed();  // no request without the account
  pumpFor(100);

  ASSERT_TRUE(arrived());
  ASSERT_EQ(commandsOf("getAccount").size(), 1u);
  EXPECT_EQ(commandsOf("getAccount")[0].body->string("accountId"), "pelto_ipad");
  EXPECT_TRUE(commandsOf("followUser").empty());
  EXPECT_EQ(page_->broadCastNumLabel()->text(), "1203");
  EXPECT_EQ(page_->followerNumLabel()->text(), "23456");
  EXPECT_EQ(page_->followeringNumLabel()->text(), "78");
  EXPECT_TRUE(page_->followButton()->isEnabled());
  EXPECT_FALSE(page_->followButton()->isHidden());
  // Compares the title with the page's own state: the quxiaoshouting text belongs to a followed
  // account, the other to one not followed.
  EXPECT_EQ(followTitle(), text(page_->isFollowing() ? "setting_official_quxiaoshouting" : "setting_official_shouting"));
  // The face from the picture server (orange), asked at size 100.
  ASSERT_TRUE(pumpUntil([&] { return page_->faceIcon()->image() != pf::gfx::imageNamed("defaultface.png"); }));
  // The picture is 100 pixels wide though the view measures 80 points. Once it is shown, the page
  // must have let go of its request.
  EXPECT_EQ(page_->faceIcon()->image()->pixelWidth(), 100);
  EXPECT_FALSE(page_->faceIconRequest());
}

TEST_F(OfficialPageTest, TheAccountNameIsTheShellsSetting) {
  // Set before show(), which creates the page.
  config_->defaults()->setObject(pf::core::Value("Other_Official"), NRShellSettings::kOfficialAccountKey);
  show(pf::ui::kOrientationPortrait);
  // Waits for the command, not for the account: the answer carries Pelto_iPad whatever name was
  // asked for.
  ASSERT_TRUE(pumpUntil([&] { return !commandsOf("getAccount").empty(); }));
  EXPECT_EQ(commandsOf("getAccount")[0].body->string("accountId"), "Other_Official");
  EXPECT_EQ(page_->accountIdLabel()->text(), "@Other_Official");
}

TEST_F(OfficialPageTest, FollowingAndUnFollowingFlipTheButtonOnlyOnAMatchingSuccess) {
  show(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(arrived());
  advance(1);

  // Follow. The answer is held until the locked state was seen: a quick one
  // could otherwise arrive within the turn of the loop after the tap.
  queueFollow(CommandReply::answer(AnswerPacket()).holdBeforeHead(nrtest::HttpHold::untilReleased()));
  tapFollow();
  // One held reply proves that the command has reached the server and is still unanswered, so the
  // locked state below cannot be missed.
  ASSERT_TRUE(pumpUntil([&] { return server_.http().heldCount() == 1; }));
  EXPECT_FALSE(page_->followButton()->isEnabled());
  EXPECT_TRUE(page_->activityIndicator()->isAnimating());
  // Has to come before the wait, since the reply is held until this call.
  server_.release();
  ASSERT_TRUE(waitFollowDone());
  auto sent = commandsOf("followUser").back();
  EXPECT_EQ(sent.body->string("accountId"), "PELTO_IPAD");
  // Type 0 follows and type 1 un-follows. The fallback of -1 makes a missing field fail here
  // instead of passing for a 0.
  EXPECT_EQ(sent.body->int8("followType").value_or(-1), 0);
  EXPECT_TRUE(page_->isFollowing());
  EXPECT_EQ(followTitle(), text("setting_official_quxiaoshouting"));
  EXPECT_FALSE(page_->activityIndicator()->isAnimating());
  EXPECT_EQ(page_->followerNumLabel()->text(), "23456") << "a follow changes no number";

  // Un-follow.
  queueFollow(CommandReply::answer(AnswerPacket()));
  tapFollow();
  ASSERT_TRUE(waitFollowDone());
  EXPECT_EQ(commandsOf("followUser").back().body->int8("followType").value_or(-1), 1);
  EXPECT_FALSE(page_->isFollowing());
  EXPECT_EQ(followTitle(), text("setting_official_shouting"));

  // Failures: the state stays, the button is usable again.
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  // Each case starts not following and has to end so, which lets them run one after another on the
  // same page. The time-out case queues ten stalled replies, so that a repeated command stalls too
  // instead of getting the usual answer.
  const std::vector<Case> cases = {
      {"server error", [&] { queueFollow(CommandReply::answer(AnswerPacket().ret(-6))); }},
      {"time-out",
       [&] { for (int i = 0; i < 10; ++i) queueFollow(CommandReply::stalled(nrtest::HttpHold::forSeconds(300))); }},
      {"no network", [] { pf::core::Reachability::setStatus(pf::core::NetworkStatus::NotReachable); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    // Counted after arrange and before the tap, so the difference is what this one tap sent.
    const std::size_t before = commandsOf("followUser").size();
    // Locked by the tap itself (a refusal without network may come back
    // within the next turn of the loop).
    tapFollow(false);
    EXPECT_FALSE(page_->followButton()->isEnabled());
    // Moves the test's clock on in half-second steps, at most 400 × 0.5 = 200 seconds, and lets
    // the loop run in between. The second look at the button stops the clock from moving once the
    // failure has been handled.
    for (int i = 0; i < 400 && !page_->followButton()->isEnabled(); ++i) {
      pumpFor(3);
      if (!page_->followButton()->isEnabled()) advance(0.5);
    }
    EXPECT_TRUE(page_->followButton()->isEnabled());
    EXPECT_FALSE(page_->isFollowing());
    EXPECT_EQ(followTitle(), text("setting_official_shouting"));
    // Only an error answered by the server is held to exactly one command; the other two cases
    // leave their number open.
    if (std::string(c.name) == "server error") {
      EXPECT_EQ(commandsOf("followUser").size(), before + 1);
    }
    pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWiFi);
    server_.release();
    {
      // Replies left over, such as the unused ones of the ten stalled, would otherwise answer the
      // next case. The braces give the lock back before advance, as the handler needs the same
      // mutex.
      std::lock_guard<std::mutex> lock(mutex_);
      followReplies_.clear();
    }
    advance(3);
  }
}

TEST_F(OfficialPageTest, AnswersThatAreNotThePagesOwnChangeNothing) {
  queueAccount(CommandReply::answer(accountAnswer(true)));
  show(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(arrived());
  EXPECT_EQ(followTitle(), text("setting_official_quxiaoshouting"));
  // Without a request of this page: another page's follow is not ours.
  page_->followManagerDidFollowUser("PELTO_IPAD", 1, true);
  // The account is followed, so an un-follow success taken as the page's own would have turned
  // this to false.
  EXPECT_TRUE(page_->isFollowing());
  // A request under way: a success of the other type, or for another account, changes nothing.
  queueFollow(CommandReply::stalled(nrtest::HttpHold::forSeconds(5)));
  // The account is followed, so this asks to un-follow, type 1. The stalled reply keeps the
  // request open while the callbacks below are made by hand.
  page_->followBtnPressed();
  // The type fits but the account does not, so the page goes on waiting. The next call has the
  // right account with type 0: that ends the wait and unlocks the button, yet the state stays as
  // it was.
  page_->followManagerDidFollowUser("BOB", 1, true);
  EXPECT_FALSE(page_->followButton()->isEnabled()) << "still waiting for its own answer";
  page_->followManagerDidFollowUser("PELTO_IPAD", 0, true);
  EXPECT_TRUE(page_->isFollowing());
  EXPECT_EQ(followTitle(), text("setting_official_quxiaoshouting"));
  EXPECT_TRUE(page_->followButton()->isEnabled());
  server_.release();
}

// The account asked while the service was away: the page keeps its dashes
// and asks nothing by itself; a tap on a counter tile or a turn asks again,
// and the numbers come.
TEST_F(OfficialPageTest, AnAccountThatFailedComesWithATapOnACounterOrATurn) {
  // A visible line of the page's own view saying 加载失败.
  const auto failureSaid = [&] {
    // Looks at the view's direct subviews only. The text may hold more than the failure message,
    // since a part of it is enough.
    for (const auto& v : page_->view()->subviews()) {
      auto l = std::dynamic_pointer_cast<pf::ui::Label>(v);
      if (l && !l->isHidden() && l->text().find(text("Load fail")) != std::string::npos) return true;
    }
    return false;
  };
  struct Case {
    const char* name;
    std::function<void()> retry;
  };
  // The functions capture by reference and read page_ when called, so each works on the page that
  // show() makes inside the loop, not on the one present here.
  const Case cases[] = {
      {"a tap on the posts' tile",
       [&] {
         auto b = page_->broadCastButton();
         touches_->tap(b->convertPointToView(Point{b->bounds().midX(), b->bounds().midY()}, nullptr));
       }},
      {"a turn", [] { pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationLandscapeLeft, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before show(), so that the page's very first request is dropped.
    setAccountAway(true);
    show(pf::ui::kOrientationPortrait);
    ASSERT_TRUE(pumpUntil([&] { return page_->broadCastButton()->isUserInteractionEnabled(); }))
        << "the failure leaves the tiles taking taps";
    // The count is taken after the failure, not assumed to be 1. What matters is that it does not
    // grow while the page is left alone.
    const std::size_t asked = commandsOf("getAccount").size();
    pumpFor(100);
    EXPECT_EQ(commandsOf("getAccount").size(), asked);
    EXPECT_EQ(page_->broadCastNumLabel()->text(), "-");
    EXPECT_TRUE(failureSaid()) << "the page says the account could not be had";
    EXPECT_FALSE(page_->followButton()->isEnabled());
    EXPECT_TRUE(page_->followButton()->isHidden()) << "no follow state is claimed for an account not had";
    // The service has to be back before the retry, or the new request would be dropped as well.
    setAccountAway(false);
    c.retry();
    ASSERT_TRUE(arrived());
    EXPECT_FALSE(page_->followButton()->isHidden());
    EXPECT_EQ(followTitle(),
              text(page_->isFollowing() ? "setting_official_quxiaoshouting" : "setting_official_shouting"));
    EXPECT_EQ(page_->broadCastNumLabel()->text(), "1203");
    EXPECT_EQ(page_->followerNumLabel()->text(), "23456");
    EXPECT_TRUE(page_->followButton()->isEnabled());
    EXPECT_FALSE(page_->broadCastButton()->isUserInteractionEnabled()) << "a shown account's tiles take no taps";
    EXPECT_FALSE(failureSaid());
    // Takes the page down by hand so that the next case starts with a new one that has no account.
    pf::ui::ViewController::setRootViewController(window_, nullptr);
    nav_.reset();
    page_.reset();
    window_.reset();
    touches_.reset();
  }
}

// The colour of a window pixel in a written picture.
TEST_F(OfficialPageTest, PicturesOfThePageInBothOrientations) {
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    SCOPED_TRACE(orientation);
    show(orientation);
    ASSERT_TRUE(arrived());
    // Any picture other than the default one counts as the face, which comes after the account.
    ASSERT_TRUE(pumpUntil([&] { return page_->faceIcon()->image() != pf::gfx::imageNamed("defaultface.png"); }));
    advance(1);
    const std::string name =
        std::string("official_") + (pf::ui::isPortrait(orientation) ? "portrait" : "landscape") + ".png";
    writeWindow(name);
    auto png = pf::gfx::decodeImageFile(artefact(name));
    ASSERT_TRUE(png);
    // The face (orange) inside its frame; the posts tile's number line.
    const Rect face = page_->faceIcon()->convertRectToView(page_->faceIcon()->bounds(), nullptr);
    const pf::gfx::Color inside = pixelOf(*png, {face.midX(), face.origin.y + 20});
    // Red alone would not tell orange from white, which is just as red; the low blue does.
    EXPECT_GT(inside.r, 0.85);
    EXPECT_LT(inside.b, 0.3);
    const Rect number = page_->broadCastNumLabel()->convertRectToView(page_->broadCastNumLabel()->bounds(), nullptr);
    int dark = 0;
    // Walks along the middle height of the label one point at a time. At least four dark points
    // are needed, so a stray one does not pass for the drawn number.
    for (double x = number.origin.x; x < number.maxX(); x += 1) {
      if (pixelOf(*png, {x, number.midY()}).r < 0.4) ++dark;
    }
    EXPECT_GT(dark, 3) << "the count is drawn";
    // Detached while window_ is still held, then everything is dropped, so that the landscape pass
    // builds its own window and page.
    pf::ui::ViewController::setRootViewController(window_, nullptr);
    nav_.reset();
    page_.reset();
    window_.reset();
    touches_.reset();
  }
}

}  // namespace
}  // namespace timeline_ui_test
