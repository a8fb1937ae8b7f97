// Location hot spots on the map page against the loopback command server:
// banner notifications by type, the records asked for and the changed and
// seen notifications, tiles without gaps, thumbnail addresses trimmed, a
// passthrough tile moving the map, bad links ignored, the bar's slides and
// the bar following the banners.
#include "MapScreenTestSupport.h"

#include "app_shell_ui/NRPushBannerInsideJumpViewController.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "map_ui/NRMapAircraftView.h"
#include "foundation/NRConfig.h"
#include "logic/NRBannerSetManager.h"
#include "logic/NRMessageDetailListManager.h"
#include "map/NRMapHotSpotAnnotation.h"
#include "map_ui/NRMapHotSpotItemDelegate.h"
#include "map_ui/NRMapHotSpotItemView.h"
#include "map_ui/NRMapHotSpotNavigationBar.h"
#include "app_shell/NRImageView.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/Button.h"
#include "pf/ui/ScrollView.h"
#include "wire/DiscoveryStructs.h"

namespace map_screen_test {
namespace {

brisel::BannerInfo lbsBanner(std::int64_t id, std::int64_t acceId, std::string link, std::string name) {
  brisel::BannerInfo b;
  b.bannerId = id;
  b.lbsAcceId = acceId;
  b.linkType = 3;
  b.linkUrl = std::move(link);
  b.bannerName = std::move(name);
  b.picUrl = picUrl("photo", static_cast<int>(id)) + "/160";
  b.startTime = 1'600'000'000;
  b.endTime = 4'000'000'000;
  return b;
}

std::string passthrough(double lat, double lon) {
  return std::string(kNRAppLinkScheme) + "://passthrough?latitude=" + std::to_string(lat) +
         "&longitude=" + std::to_string(lon);
}

AnswerPacket infoAnswer(const std::vector<std::int64_t>& ids) {
  AnswerPacket answer;
  std::vector<brisel::Msg> list;
  for (auto id : ids) list.push_back(handler_test::wireMsg(id, "bob", "热点 " + std::to_string(id), 1'700'000'000));
  answer.body().set("totalCount", static_cast<std::int32_t>(ids.size()));
  handler_test::putList(answer, "msgList", list);
  handler_test::putList(answer, "refAccountList", std::vector{handler_test::wireAccount("bob", "Bob")});
  return answer;
}

struct Counter {
  explicit Counter(const char* name) {
    pf::core::NotificationCenter::defaultCenter().addObserver(this, name, [this](const pf::core::Notification&) { ++n; });
  }
  ~Counter() { pf::core::NotificationCenter::defaultCenter().removeObserver(this); }
  int n = 0;
};

class HotSpotTest : public MapScreenTest {
 protected:
  void SetUp() override {
    MapScreenTest::SetUp();
    NRBannerSetManager::setSharedInstance(nullptr);
    NRMessageDetailListManager::setSharedInstance(nullptr);
    controller_ = NRMapHotSpotController::sharedInstance();
  }
  void TearDown() override {
    controller_.reset();
    MapScreenTest::TearDown();
    NRBannerSetManager::setSharedInstance(nullptr);
    NRMessageDetailListManager::setSharedInstance(nullptr);
  }
  // Loads a banner set from the server; its records come from "getMsgInfo".
  void loadBanners(const std::vector<brisel::BannerInfo>& banners, const std::vector<std::int64_t>& records) {
    AnswerPacket set;
    handler_test::putList(set, "bannerInfoSet", banners);
    server_.enqueue(CommandReply::answer(set));
    if (!records.empty()) server_.enqueue(CommandReply::answer(infoAnswer(records)));
    const std::size_t before = server_.commandCount();
    // A set from the server ends in a change told, with or without location banners.
    Counter changed(kNotificationForPushBannerLbsMsgChanged);
    NRBannerSetManager::sharedInstance()->getBannerSetById(++setId_);
    ASSERT_TRUE(waitFor([&] { return server_.commandCount() >= before + (records.empty() ? 1 : 2); }));
    ASSERT_TRUE(waitFor([&] { return changed.n > 0; }));
    // The change told for the set may come before the records' answer is
    // taken: a set with location banners is loaded once its records are.
    if (!records.empty()) ASSERT_TRUE(waitFor([&] { return controller_->needShowHotSpot(); }));
    settle();
  }
  std::shared_ptr<NRMapHotSpotController> controller_;
  std::int64_t setId_ = 0;
};

// A set with one operation banner and no location banner.
std::vector<brisel::BannerInfo> noLocationBanners() {
  auto b = lbsBanner(90, -4, "", "活动");
  b.linkType = 0;
  return {b};
}

TEST_F(HotSpotTest, BannerNotificationsByTypeAndTheRecordsAskedFor) {
  Counter changed(kNotificationForPushBannerLbsMsgChanged);
  // Operation banners only (type 2): nothing happens.
  pf::core::Dictionary info;
  info[kNotificationBannerType] = pf::core::Value(std::int32_t(2));
  pf::core::NotificationCenter::defaultCenter().post(kNotificationOfBannerArrayReady, {}, pf::core::Value(info));
  settle();
  EXPECT_EQ(server_.commandCount(), 0u);
  EXPECT_EQ(changed.n, 0);

  loadBanners({lbsBanner(1, 501, passthrough(30.25, 120.15), "西湖"), lbsBanner(2, 502, "", "外滩")}, {501, 502});
  // The banner set, then the records of its location banners, in order.
  ASSERT_EQ(commandName(1), "getMsgInfo");
  nrtest::CommandAttrs expected;
  expected.set("msgIdList", std::vector<std::int64_t>{501, 502});
  EXPECT_EQ(commandBody(1).map().at("msgIdList"), expected.map().at("msgIdList"));
  EXPECT_TRUE(controller_->needShowHotSpot());
  EXPECT_TRUE(controller_->isBannerFromNetwork());
  EXPECT_TRUE(NRConfig::isLbsBannerNew());
  EXPECT_EQ(changed.n, 1);
  ASSERT_TRUE(controller_->hotSpotRecordByMsgId(502));
  EXPECT_FALSE(controller_->hotSpotRecordByMsgId(503));
  EXPECT_FALSE(controller_->hotSpotBannerByIndex(2));

  // A set without location banners: changed, and nothing to show.
  loadBanners(noLocationBanners(), {});
  EXPECT_FALSE(controller_->needShowHotSpot());
  EXPECT_EQ(changed.n, 2);
  // The account change resets the flag.
  controller_->setNeedShowHotSpot(true);
  controller_->reset();
  EXPECT_FALSE(controller_->needShowHotSpot());
}

TEST_F(HotSpotTest, ThumbnailAddressesLoseATrailingSizeSegment) {
  struct Case {
    std::optional<std::string> in, out;
  };
  const std::vector<Case> cases{
      {"http://img.example.com/pics/abc/160", "http://img.example.com/pics/abc"},
      {"http://img.example.com/pics/abc/160/", "http://img.example.com/pics/abc"},
      {"http://img.example.com/pics/abc\\2000\\", "http://img.example.com/pics/abc"},
      {"http://img.example.com/pics/abc/1600", "http://img.example.com/pics/abc/1600"},
      {"http://img.example.com/pics/abc", "http://img.example.com/pics/abc"},
      {"http://img.example.com/160", "http://img.example.com"},
      {"http://160", "http://160"},  // a host is no size segment
      // Repeated trailing separators count as one: the segment before them is examined.
      {"http://h/a/120//", "http://h/a"},
      {"http://h/a/120/\\/", "http://h/a"},
      {"http://img.example.com/pics/abc/2000///", "http://img.example.com/pics/abc"},
      {"http://img.example.com/pics/abc/1200//", "http://img.example.com/pics/abc/1200//"},
      {"http://h/160//", "http://h"},
      {"http://h//", "http://h//"},
      {"", ""},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.value_or("<none>"));
    EXPECT_EQ(NRMapHotSpotItemView::fixedThumbnailUrl(c.in), c.out);
  }
}

TEST_F(HotSpotTest, BarTilesWithoutGapsSlidesAndMarksHotSpotsSeen) {
  std::vector<brisel::BannerInfo> banners;
  const char* names[] = {"西湖", "外滩", "鼓浪屿", "宽窄巷子", "三里屯"};
  for (int i = 0; i < 5; ++i) banners.push_back(lbsBanner(i + 1, 600 + i, passthrough(30.25, 120.15), names[i]));
  // The second banner's record does not come.
  loadBanners(banners, {600, 602, 603, 604});
  ASSERT_TRUE(controller_->needShowHotSpot());
  server_.enqueue(CommandReply::answer(usersAround(3)));
  auto map = NRiPadMapViewController::initWithDataType(2, kLat, kLon);
  open(map);
  ASSERT_TRUE(waitQueryEnd());
  auto bar = map->hotSpotNaviBar();
  ASSERT_TRUE(bar);
  EXPECT_TRUE(bar->isPartialVisible());
  EXPECT_EQ(bar->frame(), Rect(0, 748 - 42, 1024, 134));

  Counter seen(kNotificationForPushBannerLbsMsgCleared);
  touches_->tap(bar->tabButton()->convertPointToView({50, 20}, nullptr));
  EXPECT_FALSE(bar->isPartialVisible());
  EXPECT_FALSE(bar->isUserInteractionEnabled());  // while it slides
  advance(0.6);
  EXPECT_TRUE(bar->isUserInteractionEnabled());
  EXPECT_EQ(bar->frame(), Rect(0, 748 - 134, 1024, 134));
  EXPECT_EQ(seen.n, 1);
  EXPECT_FALSE(NRConfig::isLbsBannerNew());
  std::vector<double> xs;
  for (const auto& v : bar->navigationView()->subviews())
    if (auto tile = std::dynamic_pointer_cast<NRMapHotSpotItemView>(v)) xs.push_back(tile->frame().origin.x);
  EXPECT_EQ(xs, (std::vector<double>{0, 139, 278, 417}));
  EXPECT_EQ(bar->navigationView()->contentSize().width, 521);
  writeWindow("map_screen_hotspots_landscape.png");

  // A downward swipe slides it back.
  touches_->swipe(bar->convertPointToView({600, 10}, nullptr), bar->convertPointToView({600, 110}, nullptr));
  advance(0.6);
  EXPECT_TRUE(bar->isPartialVisible());
  EXPECT_EQ(bar->frame(), Rect(0, 748 - 42, 1024, 134));
}

TEST_F(HotSpotTest, ThePlaceholderCoversTheTileUntilAThumbnailIsShown) {
  auto banner = std::make_shared<NRDataBannerInfo>();
  banner->setPicUrl(picUrl("photo", 3) + "/160");
  auto tile = NRMapHotSpotItemView::initWithLbsBanner(banner);
  const auto placeholder = tile->thumbnailView()->image();
  ASSERT_TRUE(placeholder);
  EXPECT_EQ(tile->thumbnailView()->frame(), Rect(0, 0, 104, 84));
  tile->loadThumbnail();
  ASSERT_TRUE(waitFor([&] { return tile->thumbnailView()->image() != placeholder; }));
  EXPECT_EQ(tile->thumbnailView()->frame(), Rect(5, 5, 94, 74));
  // A banner without a picture keeps the placeholder over the whole tile.
  auto bare = NRMapHotSpotItemView::initWithLbsBanner(std::make_shared<NRDataBannerInfo>());
  bare->loadThumbnail();
  settle();
  EXPECT_EQ(bare->thumbnailView()->image(), placeholder);
  EXPECT_EQ(bare->thumbnailView()->frame(), Rect(0, 0, 104, 84));
}

// A tile still showing its placeholder (its picture failed, the service
// away) asks for its thumbnail again when the map refreshes; a tile showing
// its thumbnail asks nothing.
TEST_F(HotSpotTest, ATileWithoutItsThumbnailAsksAgainAtTheRefresh) {
  auto banner = std::make_shared<NRDataBannerInfo>();
  banner->setPicUrl(picUrl("photo", 43) + "/160");
  auto tile = NRMapHotSpotItemView::initWithLbsBanner(banner);
  const auto placeholder = tile->thumbnailView()->image();
  EXPECT_FALSE(tile->thumbnailShown());
  const std::size_t before = pictures_.requestCount();
  tile->loadThumbnailIfLacking();
  ASSERT_TRUE(waitFor([&] { return tile->thumbnailShown(); }));
  EXPECT_NE(tile->thumbnailView()->image(), placeholder);
  EXPECT_EQ(tile->thumbnailView()->frame(), Rect(5, 5, 94, 74));
  EXPECT_EQ(pictures_.requestCount(), before + 1);
  tile->loadThumbnailIfLacking();
  settle();
  EXPECT_FALSE(tile->thumbnailView()->request()) << "a shown thumbnail is not asked again";
  EXPECT_EQ(pictures_.requestCount(), before + 1);
}

struct Picks : NRMapHotSpotItemDelegate {
  std::vector<std::shared_ptr<NRDataMsgRecord>> records;
  void hotSpotSelected(const std::shared_ptr<NRDataMsgRecord>& r) override { records.push_back(r); }
};

TEST_F(HotSpotTest, PassthroughTileMovesTheMapAndBadLinksDoNothing) {
  loadBanners({lbsBanner(1, 700, passthrough(30.259, 120.149), "西湖")}, {700});
  // Bad links, straight on tiles.
  const std::vector<std::pair<std::string, std::uint8_t>> bad{
      {passthrough(30.2, 120.1), 2},
      {std::string(kNRAppLinkScheme) + "://topic?latitude=30&longitude=120", 3},
      {std::string(kNRAppLinkScheme) + "://passthrough?latitude=nan&longitude=120", 3},
      {std::string(kNRAppLinkScheme) + "://passthrough?latitude=95&longitude=120", 3},
      {std::string(kNRAppLinkScheme) + "://passthrough?latitude=30", 3},
      {std::string(kNRAppLinkScheme) + "://passthrough?latitude=30x&longitude=120", 3},
  };
  auto picks = std::make_shared<Picks>();
  for (const auto& [link, type] : bad) {
    SCOPED_TRACE(link);
    auto banner = std::make_shared<NRDataBannerInfo>();
    banner->setLinkType(type);
    banner->setLinkUrl(link);
    auto tile = NRMapHotSpotItemView::initWithLbsBanner(banner);
    tile->setHotSpotRecord(controller_->hotSpotRecordByMsgId(700));
    tile->setDelegate(picks);
    tile->buttonClicked();
    EXPECT_TRUE(picks->records.empty());
  }

  server_.enqueue(CommandReply::answer(usersAround(2)));
  auto map = NRiPadMapViewController::initWithDataType(2, kLat, kLon);
  open(map);
  ASSERT_TRUE(waitQueryEnd());
  auto bar = map->hotSpotNaviBar();
  ASSERT_TRUE(bar);
  bar->showNavigationBar();
  advance(0.6);
  std::shared_ptr<NRMapHotSpotItemView> tile;
  for (const auto& v : bar->navigationView()->subviews())
    if (auto t = std::dynamic_pointer_cast<NRMapHotSpotItemView>(v)) tile = t;
  ASSERT_TRUE(tile);
  server_.enqueue(CommandReply::answer(usersAround(4, 30.259, 120.149)));
  const std::size_t before = server_.commandCount();
  touches_->tap(tile->convertPointToView({50, 40}, nullptr));
  advance(1.1);
  // The hot spot's card is on the map, which moved there and lists around it.
  EXPECT_EQ(annotationsOf([](const auto& a) { return bool(std::dynamic_pointer_cast<NRMapHotSpotAnnotation>(a)); }),
            1u);
  EXPECT_NEAR(map->centerLatitude(), 30.259, 1e-9);
  ASSERT_TRUE(waitFor([&] { return server_.commandCount() > before; }));
  EXPECT_EQ(commandBody(before).int64("latitude"), 30259000);
  ASSERT_TRUE(waitQueryEnd());
  // The shared record list was not changed: the place went on a copy.
  EXPECT_FALSE(controller_->hotSpotRecordByMsgId(700)->gpsInfo());
  writeWindow("map_screen_hotspot_card_landscape.png");
}

TEST_F(HotSpotTest, TheBarFollowsTheBanners) {
  server_.enqueue(CommandReply::answer(usersAround(2)));
  auto map = NRiPadMapViewController::initWithDataType(2, kLat, kLon);
  open(map);
  ASSERT_TRUE(waitQueryEnd());
  EXPECT_FALSE(map->hotSpotNaviBar());
  loadBanners({lbsBanner(1, 800, passthrough(30.2, 120.1), "西湖")}, {800});
  auto bar = map->hotSpotNaviBar();
  ASSERT_TRUE(bar);
  // Made fully up, it slides to the partly visible place.
  EXPECT_TRUE(bar->isPartialVisible());
  advance(0.6);
  EXPECT_EQ(bar->frame(), Rect(0, 748 - 42, 1024, 134));
  // A set without location banners takes it away.
  loadBanners(noLocationBanners(), {});
  EXPECT_FALSE(map->hotSpotNaviBar());
  // Selecting a hot spot while the plane flies does nothing.
  map->paperAircraft()->setMode(2);
  const std::size_t annotations = map->mapView()->annotations().size();
  map->hotSpotSelected(std::make_shared<NRDataMsgRecord>());
  advance(1.1);
  EXPECT_EQ(map->mapView()->annotations().size(), annotations);
  map->paperAircraft()->setMode(0);
}

// Hot spots whose records came after the map opened show its bar then: their
// records asked for again at ↻ after a request the service did not answer
// (it was away), or read for banners seen before (from the store, nothing
// new to mark).
TEST_F(HotSpotTest, RecordsThatComeAfterTheMapOpenedBringItsBar) {
  const struct Case {
    const char* name;
    bool recordsFailed;  // else: the banners come again from the store
  } cases[] = {{"the records failed, ↻ asks again", true}, {"seen before, read from the store", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    loadBanners({lbsBanner(1, 900, passthrough(30.2, 120.1), "西湖")}, {900});
    controller_->setHotSpotBannerStatusAsOld();
    const auto bannersReady = [](bool fromNetwork) {
      pf::core::Dictionary info;
      info[kNotificationBannerType] = pf::core::Value(std::int32_t(3));
      info[kNotificationBannerSetFromNetWork] = pf::core::Value(fromNetwork);
      pf::core::NotificationCenter::defaultCenter().post(kNotificationOfBannerArrayReady, {}, pf::core::Value(info));
    };
    // The records' request the service does not answer: nothing to show.
    server_.enqueue(CommandReply::dropped());
    const std::size_t asked = server_.commandCount();
    bannersReady(true);
    ASSERT_TRUE(waitFor([&] { return server_.commandCount() >= asked + 1; }));
    settle();
    ASSERT_FALSE(controller_->needShowHotSpot());

    server_.enqueue(CommandReply::answer(usersAround(2)));
    auto map = NRiPadMapViewController::initWithDataType(2, kLat, kLon);
    open(map);
    ASSERT_TRUE(waitQueryEnd());
    ASSERT_FALSE(map->hotSpotNaviBar());

    // The service back.
    server_.setHandler([](const nrtest::CommandRecord& command) {
      return CommandReply::answer(command.functionName == "getMsgInfo" ? infoAnswer({900}) : usersAround(2));
    });
    if (c.recordsFailed)
      map->refreshBtnClicked();
    else
      bannersReady(false);
    EXPECT_TRUE(waitFor([&] { return map->hotSpotNaviBar() != nullptr; }));
    EXPECT_TRUE(controller_->needShowHotSpot());
    if (c.recordsFailed) EXPECT_TRUE(waitQueryEnd());
    server_.clearHandlers();
  }
}

}  // namespace
}  // namespace map_screen_test
