// The splash and the server's latest configuration: the list file (expired
// entries dropped with their pictures, written atomically, an answer's known
// id replacing its entry, a repeated id in the file kept), the choice of the
// entry valid now, the answer of "getCfgLatestInfo" from the loopback
// command server with its picture from the loopback HTTP server, and the
// splash view's picture, frames and time-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "LoginUiTestSupport.h"
#include "app_shell_ui/NRSplashView.h"
#include "foundation/AppRecords.h"
#include "http_server.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/PropertyList.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/ImageView.h"
#include "wire/BixOutputStream.h"
#include "wire/WireTypes.h"

namespace {

using login_ui_test::LoginUiFixture;
using pf::gfx::Rect;

// One splash entry as the tests write it, both into the list file and into a server answer. The
// times are whole seconds since 1970, usually made with t().
struct Entry {
  std::int64_t id;
  std::string url;
  std::int64_t begin;
  std::int64_t end;
};

// A failed assertion here leaves just this helper: the test is marked as failed but goes on with
// whatever file there is.
void writeListFile(const std::vector<Entry>& entries) {
  pf::core::Array array;
  for (const auto& e : entries) {
    array.push_back(pf::core::Value(pf::core::Dictionary{
        {kSplashInfoIdKey, pf::core::Value(static_cast<long long>(e.id))},
        {kSplashInfoPicUrlKey, pf::core::Value(e.url)},
        {kSplashInfoBeginTimeKey, pf::core::Value(static_cast<long long>(e.begin))},
        {kSplashInfoEndTimeKey, pf::core::Value(static_cast<long long>(e.end))}}));
  }
  const auto path = NRGetCfgLatestInfoManager::splashDataFilePath();
  // The folder may not exist yet in a fresh test directory, and writing the file needs it.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  ASSERT_EQ(pf::core::writePropertyListFile(path, pf::core::Value(array)), pf::core::PlistError{});
}

// Reads the ids back from disk, independently of the manager. A file that is missing, unreadable
// or holds no array gives an empty result, so a test that cares about the file's existence must
// check that separately.
std::vector<std::int64_t> fileIds() {
  std::vector<std::int64_t> ids;
  auto v = pf::core::readPropertyListFile(NRGetCfgLatestInfoManager::splashDataFilePath());
  if (!v || !v->array()) return ids;
  for (const auto& item : *v->array()) ids.push_back(item[kSplashInfoIdKey].toInt64());
  return ids;
}

// Keeps the manager's order, since the tests compare whole sequences and not sets.
std::vector<std::int64_t> ids(const NRGetCfgLatestInfoManager& m) {
  std::vector<std::int64_t> out;
  for (const auto& e : m.splashList()) out.push_back(e->id());
  return out;
}

// The string is just a container for the PNG bytes, in the form the HTTP reply and the file stream
// take them.
std::string pngOf(int w, int h, pf::gfx::Color color) {
  auto png = pf::gfx::encodePNG(*pf::gfx::Image::filled(w, h, color)).value();
  return std::string(png.begin(), png.end());
}

class SplashTest : public LoginUiFixture {
 protected:
  double now() const { return pf::core::now().secondsSince1970; }
  // The cast cuts off the fraction: at 1000.4, t(0) is 1000 and t(-5) is 995. An entry ending at
  // t(0) ends in the current second.
  std::int64_t t(double offset) const { return static_cast<std::int64_t>(now() + offset); }

  // Makes the manager anew (as at start-up), reading the list file.
  std::shared_ptr<NRGetCfgLatestInfoManager> restart() {
    // The old manager is taken out of its shared place and finishes its file work first. Otherwise
    // it could still be writing or deleting while the new one reads the same list.
    if (auto old = NRGetCfgLatestInfoManager::setSharedManager(nullptr)) old->waitForFileWork();
    auto m = NRGetCfgLatestInfoManager::create(images_);
    NRGetCfgLatestInfoManager::setSharedManager(m);
    // Loading may rewrite the list and delete pictures as file work, so the wait lets the caller
    // inspect both the list and the disk straight away.
    m->waitForFileWork();
    return m;
  }
  // A picture file in the cache as the image manager writes it.
  std::string putPicture(const std::string& url, int w = 4, int h = 2) {
    // The path comes from the same image manager that restart() hands to the splash manager, so
    // the file lies where the manager will look for this address.
    const auto path = *images_->cacheFilePath(url, NRGetCfgLatestInfoManager::kSplashImageType);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary, closed at the end of the statement, so the picture is complete on
    // disk before the path is returned.
    std::ofstream(path, std::ios::binary) << pngOf(w, h, pf::gfx::Color::rgba(0.9, 0.5, 0.1));
    return path;
  }
};

TEST_F(SplashTest, LoadingDropsExpiredEntriesWithTheirPicturesAndRewritesTheFile) {
  const auto expiredPicture = putPicture("http://pic.example/old");
  // The end time alone decides at loading: -1 is past and goes, 0 is the current second and stays,
  // and the third entry stays although it has not begun.
  writeListFile({{3, "http://pic.example/old", t(-100), t(-1)},
                 {4, "http://pic.example/now", t(-10), t(0)},
                 {5, "http://pic.example/later", t(50), t(100)}});
  auto m = restart();
  EXPECT_EQ(ids(*m), (std::vector<std::int64_t>{4, 5}));
  EXPECT_EQ(fileIds(), (std::vector<std::int64_t>{4, 5}));
  EXPECT_FALSE(std::filesystem::exists(expiredPicture));
}

TEST_F(SplashTest, AFileThatRepeatsAnIdKeepsEachEntryAndTheFirstValidOneWins) {
  const auto first = putPicture("http://pic.example/first");
  const auto second = putPicture("http://pic.example/second");
  // Equal ids with different ends, +5 and +10. With the ids tied, the order in the file decides,
  // so the first entry is expected while it lasts.
  writeListFile({{4, "http://pic.example/first", t(-10), t(5)}, {4, "http://pic.example/second", t(-10), t(10)}});
  auto m = restart();
  EXPECT_EQ(ids(*m), (std::vector<std::int64_t>{4, 4}));
  EXPECT_EQ(fileIds(), (std::vector<std::int64_t>{4, 4}));
  ASSERT_TRUE(m->getSplashScreenImage());
  EXPECT_EQ(m->validSplashScreenInfo()->picUrl(), "http://pic.example/first");
  // Expired, the first goes with its picture and the second is chosen.
  advance(6);
  ASSERT_TRUE(m->getSplashScreenImage());
  EXPECT_EQ(m->validSplashScreenInfo()->picUrl(), "http://pic.example/second");
  // Deleting the picture is file work, so the disk is inspected after waiting for it.
  m->waitForFileWork();
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_TRUE(std::filesystem::exists(second));
}

TEST_F(SplashTest, MissingOrDamagedListFileGivesAnEmptyList) {
  EXPECT_TRUE(restart()->splashList().empty());
  // The document breaks off inside the dictionary. The manager must start with an empty list here
  // just as it does when there is no file.
  std::ofstream(NRGetCfgLatestInfoManager::splashDataFilePath()) << "<plist><array><dict>";
  EXPECT_TRUE(restart()->splashList().empty());
}

// Each row loads its own list into a new manager. In the first row 2, 7 and 3 are all valid and 7
// wins although it is neither first nor last; in the second, 9 is greater than 1 but begins five
// seconds from now.
TEST_F(SplashTest, TheValidEntryWithTheGreatestIdIsChosen) {
  struct Case {
    const char* label;
    std::vector<Entry> entries;
    std::int64_t chosen;  // 0: none
    std::string url;
  };
  const std::vector<Case> cases = {
      {"greater id wins", {{2, "a", t(-5), t(5)}, {7, "b", t(-5), t(5)}, {3, "c", t(-5), t(5)}}, 7, "b"},
      {"future begin not chosen", {{9, "f", t(5), t(50)}, {1, "n", t(-5), t(5)}}, 1, "n"},
      {"expired before a valid one", {{8, "x", t(-50), t(-5)}, {4, "v", t(-5), t(5)}}, 4, "v"},
      {"ids of 0 or less never win", {{0, "z", t(-5), t(5)}, {-3, "m", t(-5), t(5)}}, 0, ""},
      {"end equal to now is valid", {{5, "e", t(-5), t(0)}}, 5, "e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    writeListFile(c.entries);
    auto m = restart();
    // This asks for the entry and not for its image, so the rows need no pictures in the cache.
    auto chosen = m->getValidSplashScreenInfo();
    // An id of 0 in the table means that no entry may be chosen. That is unambiguous, since an
    // entry with an id of 0 or less never wins.
    if (c.chosen == 0) {
      EXPECT_FALSE(chosen);
    } else {
      ASSERT_TRUE(chosen);
      EXPECT_EQ(chosen->id(), c.chosen);
      EXPECT_EQ(chosen->picUrl(), c.url);
    }
  }
}

TEST_F(SplashTest, AnEntryEndingNowExpiresOneSecondLaterWithItsPicture) {
  writeListFile({{5, "http://pic.example/e", t(-5), t(0)}});
  auto m = restart();
  // The image is what getSplashScreenImage() returns, so without this file the first check would
  // fail even though the entry is valid.
  const auto picture = putPicture("http://pic.example/e", 8, 6);
  ASSERT_TRUE(m->getSplashScreenImage());
  EXPECT_EQ(m->validSplashScreenInfo()->id(), 5);
  advance(1);
  // The call does more than refuse the image: it drops the expired entry from the list and has its
  // picture deleted.
  EXPECT_FALSE(m->getSplashScreenImage());
  EXPECT_TRUE(m->splashList().empty());
  m->waitForFileWork();
  EXPECT_FALSE(std::filesystem::exists(picture));
}

// Answers of the latest-configuration command.
class SplashAnswerTest : public SplashTest {
 protected:
  // Builds the server's answer. The greatest id is an ordinary attribute; the list is encoded by
  // hand and added as raw bytes. With no entries the list is left out altogether, which is the
  // empty answer some tests send.
  static nrtest::CommandReply answer(const std::vector<Entry>& entries, std::int64_t maxId) {
    logic_test::AnswerPacket a;
    a.body().set("splashScreenId", maxId);
    if (!entries.empty()) {
      qor::BixOutputStream out;
      // The list has a head, then its length, then the elements. Each element is a structure whose
      // fields carry the tags 0 to 3 for id, address, begin and end; for two entries the length is
      // 2 and two begin and end pairs follow.
      out.writeHead(qor::kBixList, 0);
      out.writeInt32(static_cast<std::int32_t>(entries.size()), 0);
      for (const auto& e : entries) {
        out.writeHead(qor::kBixStructBegin, 0);
        out.writeInt64(e.id, 0);
        out.writeString(e.url, 1);
        out.writeInt64(e.begin, 2);
        out.writeInt64(e.end, 3);
        out.writeHead(qor::kBixStructEnd, 0);
      }
      // The attributes are copied, extended under the list's name and its type name, and put back
      // as a new body. The id set above survives because it is part of the copied map.
      qor::AttrMap map = a.body().map();
      map["splashScreenList"]["list<brisel.SplashScreenInfo>"] = qor::Bytes(out.data(), out.data() + out.length());
      a.body() = nrtest::CommandAttrs(std::move(map));
    }
    return nrtest::CommandReply::answer(a);
  }
  // Sends the request and waits until the manager has taken the answer.
  void fetch(const std::shared_ptr<NRGetCfgLatestInfoManager>& m) {
    // The count is taken before the request, so that a command from an earlier fetch in the same
    // test does not satisfy the wait.
    const auto before = server_.commandCount();
    m->getCfgLatestInfoFromNetWork();
    ASSERT_TRUE(m->networkRequest());
    ASSERT_TRUE(server_.waitForCommands(before + 1));
    // The manager lets go of its request once it has dealt with the answer, whether accepted or
    // refused. Pumping is needed for the answer to be delivered at all while the test waits.
    ASSERT_TRUE(pumpUntil([&] { return !m->networkRequest(); }));
    m->waitForFileWork();
  }
  nrtest::HttpServer pictures_;
};

TEST_F(SplashAnswerTest, NewEntriesJoinTheListOnceAndTheFileAndTheLastPictureIsFetched) {
  pictures_.setHandler([](const nrtest::HttpRequestRecord&) {
    return nrtest::HttpReply::ok(pngOf(1200, 900, pf::gfx::Color::rgba(0.8, 0.3, 0.2)));
  });
  // The file starts with id 4 under an old address. The answer brings id 4 with a new address and
  // a new id 12, so one reply exercises both replacing and adding.
  writeListFile({{4, pictures_.url("/old.png"), t(-10), t(100)}});
  const auto replacedPicture = putPicture(pictures_.url("/old.png"));
  auto m = restart();
  server_.enqueue(answer({{4, pictures_.url("/renewed.png"), t(-10), t(100)},
                          {12, pictures_.url("/campaign.png"), t(-10), t(100)}},
                         12));
  fetch(m);
  const auto sent = server_.commands().back();
  EXPECT_EQ(sent.functionName, "getCfgLatestInfo");
  // No greatest id has been stored yet, so the first request carries 0.
  EXPECT_EQ(sent.body->int64("splashScreenId"), 0);
  // The renewed entry keeps its place at the front and the new one is appended, in memory and in
  // the file alike.
  EXPECT_EQ(ids(*m), (std::vector<std::int64_t>{4, 12}));
  EXPECT_EQ(m->splashList()[0]->picUrl(), pictures_.url("/renewed.png"));
  EXPECT_EQ(fileIds(), (std::vector<std::int64_t>{4, 12}));
  // The replaced entry's picture is no one's any more.
  EXPECT_FALSE(std::filesystem::exists(replacedPicture));
  EXPECT_EQ(NRConfig::getSplashScreenId(), 12);
  // One picture request at a time: the last one asked is the one fetched.
  // The first one is withdrawn at once, but its download may already have
  // left on its own thread (seen on a loaded machine), so the server may
  // have heard it too.
  ASSERT_TRUE(pumpUntil([&] { return !m->pictureRequest(); }));
  std::vector<std::string> fetched;
  for (const auto& r : pictures_.requests()) fetched.push_back(r.path());
  // Sorting makes the check independent of arrival order: "/campaign.png" comes before
  // "/renewed.png", so the one required request is always at index 0 and the optional one at index
  // 1.
  std::sort(fetched.begin(), fetched.end());
  if (fetched.size() == 2) { EXPECT_EQ(fetched[1], "/renewed.png"); }
  ASSERT_GE(fetched.size(), 1u);
  ASSERT_LE(fetched.size(), 2u);
  EXPECT_EQ(fetched[0], "/campaign.png");
  EXPECT_TRUE(std::filesystem::exists(*m->splashImagePath(pictures_.url("/campaign.png"))));
  EXPECT_FALSE(NRConfig::isNeedToLoadSplashScreenImage());

  // The next request carries the greatest id; an empty answer keeps it.
  server_.enqueue(answer({}, 0));
  fetch(m);
  EXPECT_EQ(server_.commands().back().body->int64("splashScreenId"), 12);
  EXPECT_EQ(NRConfig::getSplashScreenId(), 12);
  EXPECT_EQ(ids(*m), (std::vector<std::int64_t>{4, 12}));

  // The splash shows the chosen picture at half its size, centred, 100 points down.
  pf::ui::Application::sharedApplication().setStatusBarOrientation(1);
  NRSplashView::setPictureSource(nullptr);
  auto splash = NRSplashView::create(Rect(0, 20, 768, 1004), false);
  EXPECT_TRUE(splash->showsCampaignPicture());
  // The served picture is 1200 by 900, so half of it is 600 by 450. Centred in 768 this gives x =
  // (768 - 600) / 2 = 84.
  EXPECT_EQ(splash->pictureView()->frame(), Rect(84, 100, 600, 450));
  EXPECT_EQ(m->validSplashScreenInfo()->id(), 12);
}

TEST_F(SplashAnswerTest, AFailedPictureSetsTheReloadFlagAndAnEmptyAnswerAsksThePicturesAgain) {
  pictures_.setHandler([](const nrtest::HttpRequestRecord&) { return nrtest::HttpReply::withStatus(404); });
  auto m = restart();
  server_.enqueue(answer({{3, pictures_.url("/missing.png"), t(-10), t(100)}}, 3));
  fetch(m);
  ASSERT_TRUE(pumpUntil([&] { return NRConfig::isNeedToLoadSplashScreenImage(); }));
  // Counted after the failure is known, so that the wait below needs a further request. It can
  // come from entry 3 alone, as the second answer brings no entries.
  const auto asked = pictures_.requestCount();
  server_.enqueue(answer({}, 0));
  fetch(m);
  ASSERT_TRUE(pictures_.waitForRequests(asked + 1));
}

TEST_F(SplashAnswerTest, AnErroneousAnswerChangesNothing) {
  auto m = restart();
  logic_test::AnswerPacket refused;
  refused.ret(-4);
  server_.enqueue(nrtest::CommandReply::answer(refused));
  // A refusal also ends the request, so fetch() returns normally. Afterwards the list is empty,
  // the stored id is 0 and not even an empty list file has been created.
  fetch(m);
  EXPECT_TRUE(m->splashList().empty());
  EXPECT_FALSE(std::filesystem::exists(NRGetCfgLatestInfoManager::splashDataFilePath()));
  EXPECT_EQ(NRConfig::getSplashScreenId(), 0);
}

// The splash view.
class SplashViewTest : public LoginUiFixture {
 protected:
  // The picture source is static and would carry over into the next test. The observer is keyed by
  // the fixture and its handler refers to a local variable of the test, so it must be gone before
  // anything else can post.
  void TearDown() override {
    NRSplashView::setPictureSource(nullptr);
    pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    LoginUiFixture::TearDown();
  }
};

TEST_F(SplashViewTest, TheTimeOutIsPostedOnceAfterSixTenthsOfASecond) {
  int posts = 0;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), kNotificationSplashTimeOut, [&](const pf::core::Notification&) { ++posts; });
  // The time-out has to be the same with and without the opening animation, and both ways must end
  // with a fully opaque picture.
  for (bool animated : {true, false}) {
    SCOPED_TRACE(animated ? "animated" : "plain");
    posts = 0;
    start(1, nullptr);
    auto splash = NRSplashView::create(Rect(0, 20, 768, 1004), animated);
    window_->addSubview(splash);
    // The two steps enclose the limit: nothing at 0.59 s, one post by 0.61 s. The five seconds
    // after that show that the timer does not repeat.
    advance(0.59);
    EXPECT_EQ(posts, 0);
    advance(0.02);
    EXPECT_EQ(posts, 1);
    advance(5);
    EXPECT_EQ(posts, 1);
    EXPECT_DOUBLE_EQ(splash->pictureView()->alpha(), 1.0);
  }
}

TEST_F(SplashViewTest, BuiltInPictureAndRotation) {
  start(1, nullptr);
  auto splash = NRSplashView::create(Rect(0, 20, 768, 1004), false);
  window_->addSubview(splash);
  EXPECT_FALSE(splash->showsCampaignPicture());
  EXPECT_EQ(splash->backgroundView()->frame(), Rect(0, 0, 768, 1004));
  // The built-in picture spans the full width of 768 in portrait and sits 100 points down. In
  // landscape it keeps its size, moves to the top and is centred: (1024 - 768) / 2 = 128.
  EXPECT_EQ(splash->pictureView()->frame(), Rect(0, 100, 768, 635));
  writeWindow("splash_portrait.png");

  // The status bar, the window and the splash's own frame are changed before the rotation call, so
  // the layout it makes can rely on the new size. The frames of the subviews are checked after
  // that call.
  pf::ui::Application::sharedApplication().setStatusBarOrientation(3);
  window_->setFrame(pf::ui::Application::screenBounds(3));
  splash->setFrame(Rect(0, 20, 1024, 748));
  splash->willAnimateRotationToInterfaceOrientation(3);
  EXPECT_EQ(splash->backgroundView()->frame(), Rect(0, 0, 1024, 748));
  EXPECT_EQ(splash->pictureView()->frame(), Rect(128, 0, 768, 635));
  writeWindow("splash_landscape.png");
}

}  // namespace
