// The operation area beside the left side of the root page: entry and
// banner places in both orientations, the marks on the entries, banners of
// the banner set loaded from the loopback command server with pictures from
// the loopback picture server (first four, none without a picture, placed
// in the order their pictures arrive, location-banner changes ignored) and
// taps reaching the root page and the link router. Pictures of the area in
// both orientations are written as artefacts.
#include "DiscoveryUiTestSupport.h"

#include "app_shell/NRUnReadView.h"
#include "app_shell_ui/NRMajorViewController.h"
#include "app_shell_ui/NRPlaceholderViewController.h"
#include "app_shell_ui/NRShellHooks.h"
#include "discovery_search/NRChannelListController.h"
#include "discovery_ui/NROperationAreaHeadView.h"
#include "discovery_ui/NROperationAreaRootView.h"
#include "discovery_ui/NROperationBannerView.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic/NRBannerSetManager.h"
#include "logic/NRUnreadController.h"
#include "logic_facade/NRLogicService.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/ViewController.h"
#include "wire/DiscoveryStructs.h"

namespace discovery_ui_test {
namespace {

using pf::gfx::Color;
using pf::gfx::Point;
using pf::gfx::Rect;

class OperationAreaTest : public DiscoveryUiFixture {
 protected:
  void TearDown() override {
    // The recording opener captures this fixture, so the former opener is put back before the
    // fixture goes. There is nothing to restore in tests that did not record links.
    if (previousOpener_) pf::ui::Application::sharedApplication().setURLOpener(*previousOpener_);
    DiscoveryUiFixture::TearDown();
  }
  // Asks the root page each time instead of keeping the view, because startRoot() builds a new
  // page for each orientation. The result is null if the page holds another kind of view there.
  std::shared_ptr<NROperationAreaRootView> area() const {
    return std::dynamic_pointer_cast<NROperationAreaRootView>(major_->operationAreaView());
  }
  // The acceleration id decides the kind of banner: -4 makes an operation banner, which the area
  // shows, while another id such as 12 makes a location banner, which feeds the hot-spot mark.
  brisel::BannerInfo banner(std::int64_t id, const std::string& picPath, std::int64_t acceId = -4) {
    brisel::BannerInfo b;
    b.bannerId = id;
    b.lbsAcceId = acceId;
    b.startTime = 1'600'000'000;
    // Ends an hour after the current clock and starts long before it, so the banner is running
    // whenever the test is run.
    b.endTime = static_cast<std::int64_t>(pf::core::now().secondsSince1970) + 3600;
    b.picUrl = picPath.empty() ? std::string() : pictureUrl(picPath);
    b.linkType = 0;
    // Link and title both end in the id, so a tap or a shown cell can be traced back to its
    // banner.
    b.linkUrl = "http://promo.example/" + std::to_string(id);
    b.bannerName = "活动" + std::to_string(id);
    return b;
  }
  // Loads a banner set from the server and waits for its pictures.
  void loadBanners(const std::vector<brisel::BannerInfo>& list, std::size_t shown) {
    // shown is the number of cells expected on screen, which is smaller than the list when some
    // banners lack a picture, are location banners or lie beyond the fourth.
    AnswerPacket answer;
    handler_test::putList(answer, "bannerInfoSet", list);
    enqueue("getBannerSetInfoById", CommandReply::answer(answer));
    // Each load asks for a new set id, 101 first, so two loads in one test do not ask for the same
    // set.
    NRBannerSetManager::sharedInstance()->getBannerSetById(++setId_);
    ASSERT_TRUE(pumpUntil([&] { return area()->bannerView()->shownCells().size() == shown; }));
    // A little more time after the expected number is reached, so that a surplus banner would show
    // up in the checks that follow. A failed ASSERT above leaves this helper only.
    pumpFor(50);
  }
  std::vector<std::string> shownTitles() const {
    std::vector<std::string> out;
    for (auto& cell : area()->bannerView()->shownCells()) out.push_back(cell->titleLable()->text());
    return out;
  }
  // setURLOpener hands back the opener it replaces, which is kept for TearDown. Links are stored
  // in opened_ and no browser is started.
  void recordOpenedLinks() {
    previousOpener_ = pf::ui::Application::sharedApplication().setURLOpener([this](const std::string& url) {
      opened_.push_back(url);
      return 0;
    });
  }
  std::int64_t setId_ = 100;
  std::vector<std::string> opened_;
  // Empty until recordOpenedLinks() is called, which is how TearDown knows whether there is an
  // opener to put back.
  std::optional<pf::ui::Application::URLOpener> previousOpener_;
};

TEST_F(OperationAreaTest, EntriesAndBannersTakeTheirPlacesInBothOrientations) {
  struct Case {
    int orientation;
    Rect areaFrame;
    double headHeight;
    Point entries[4];
    Point secondBanner;
  };
  // Upright, the entries form a column 118 apart, centred at x = (220 - 94) / 2 = 63. In landscape
  // they form a row 109 apart. Banners use the same grid inside their own view, so the second
  // banner has the coordinates of the second entry: upright, y 130 there is 474 + 130 = 604 in the
  // area.
  const Case cases[] = {
      {pf::ui::kOrientationPortrait, Rect(548, 0, 220, 948), 474, {{63, 12}, {63, 130}, {63, 248}, {63, 366}}, {63, 130}},
      {pf::ui::kOrientationLandscapeLeft, Rect(548, 0, 476, 692), 120,
       {{27, 14}, {136, 14}, {245, 14}, {354, 14}}, {136, 14}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    startRoot(c.orientation);
    auto a = area();
    ASSERT_TRUE(a) << "the root page's operation area is this one";
    EXPECT_EQ(a->frame(), c.areaFrame);
    EXPECT_EQ(a->headView()->frame(), Rect(0, 0, c.areaFrame.size.width, c.headHeight));
    EXPECT_EQ(a->bannerView()->frame(),
              Rect(0, c.headHeight, c.areaFrame.size.width, c.areaFrame.size.height - c.headHeight));
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(a->headView()->entry(i)->frame(), Rect(c.entries[i].x, c.entries[i].y, 94, 116));
    EXPECT_EQ(a->headView()->entry(NROperationAreaHeadView::kSkin)->titleLable()->text(), text("operation_skin_mgr"));
    loadBanners({banner(1, "/banner/1"), banner(2, "/banner/2")}, 2);
    // The two banners are alike apart from their pictures, and places go by arrival, so the test
    // checks the second place without asking which banner has it.
    EXPECT_EQ(a->bannerView()->shownCells()[1]->frame(), Rect(c.secondBanner.x, c.secondBanner.y, 94, 116));
  }

  // Turning the screen moves the entries and the shown banners.
  pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationPortrait);
  advance(1);
  settle();
  auto a = area();
  EXPECT_EQ(a->frame(), Rect(548, 0, 220, 948));
  EXPECT_EQ(a->headView()->frame().size.height, 474);
  EXPECT_EQ(a->headView()->entry(3)->frame().origin, (Point{63, 366}));
  EXPECT_EQ(a->bannerView()->shownCells()[1]->frame().origin, (Point{63, 130}));
}

TEST_F(OperationAreaTest, MarksOnTheEntries) {
  startRoot(pf::ui::kOrientationPortrait);
  auto head = area()->headView();
  auto& center = pf::core::NotificationCenter::defaultCenter();
  const auto& count = head->mentionMark();
  const struct {
    // Checks both sides of the limit: 99 is still written out and 100 becomes 99+. Zero and
    // negative numbers take the mark off the entry; the cases before them put it there, so the
    // removal is a real one.
    int n;
    const char* shown;
  } counts[] = {{5, "5"}, {99, "99"}, {100, "99+"}, {2500, "99+"}, {0, nullptr}, {-3, nullptr}};
  for (const auto& c : counts) {
    SCOPED_TRACE(c.n);
    head->setMicroGroupMentionNum(c.n);
    if (c.shown) {
      EXPECT_EQ(count->superview(), head->entry(NROperationAreaHeadView::kMicroGroup));
      EXPECT_EQ(count->unReadNum()->text(), c.shown);
      // Measured from the right edge of the 94 wide entry: x is 94 - 50 = 44, and the mark ends at
      // 44 + 37 = 81.
      EXPECT_EQ(count->frame(), Rect(94 - 50, 10, 37, 21));
    } else {
      EXPECT_FALSE(count->superview());
    }
  }
  // The unread counters: a notification without them changes nothing.
  auto counters = NRUnreadController::shareInstance();
  // Setting the counter does not touch the mark. The mark changes with the notification, which
  // carries the counters as its object.
  counters->setUnreadWqAtme(7);
  center.post(NRShellHooks::kUnreadChangedNotification, pf::core::Value(counters));
  EXPECT_EQ(count->unReadNum()->text(), "7");
  center.post(NRShellHooks::kUnreadChangedNotification);
  EXPECT_EQ(count->unReadNum()->text(), "7");
  EXPECT_TRUE(count->superview());
  // Clearing goes both ways: the mark leaves the entry, and the counter itself returns to 0, so a
  // later notification does not bring the old number back.
  center.post("NotificationForPeltoGroupClearMentionedMsg");
  EXPECT_FALSE(count->superview());
  EXPECT_EQ(counters->unreadWqAtme(), 0);

  // The picture blog's new-channel mark.
  center.post(kNotificationForPictureBlogChannelListChanged);
  EXPECT_EQ(head->pictureBlogMark()->superview(), head->entry(NROperationAreaHeadView::kPictureBlog));
  EXPECT_EQ(head->pictureBlogMark()->frame(), Rect(94 - 35, 10, 34, 20));
  center.post(kNotificationForPictureBlogChannelListCleared);
  EXPECT_FALSE(head->pictureBlogMark()->superview());

  // The hot-spot mark follows the location banners.
  center.post("NotificationForPushBannerLbsMsgChanged");
  EXPECT_FALSE(head->myArroundMark()->superview()) << "no location banner";
  // Only one cell is awaited, because banner 50 has acceleration id 12 and is not shown in the
  // area. With it loaded, the same notification that did nothing above now sets the mark.
  loadBanners({banner(1, "/banner/1"), banner(50, "/banner/50", 12)}, 1);
  center.post("NotificationForPushBannerLbsMsgChanged");
  EXPECT_EQ(head->myArroundMark()->superview(), head->entry(NROperationAreaHeadView::kMyArround));
  center.post("NotificationForPushBannerLbsMsgCleared");
  EXPECT_FALSE(head->myArroundMark()->superview());
}

TEST_F(OperationAreaTest, FirstFourBannersWithPicturesInArrivalOrder) {
  startRoot(pf::ui::kOrientationLandscapeLeft);
  // The first four banners are picked before those without a picture are dropped. Banner 2 leaves
  // a gap that 5 does not fill, so 1, 3 and 4 remain.
  auto view = area()->bannerView();
  // Six banners; the second has no picture: only three can show.
  loadBanners({banner(1, "/banner/1"), banner(2, ""), banner(3, "/banner/3"), banner(4, "/banner/4"),
               banner(5, "/banner/5"), banner(6, "/banner/6")},
              3);
  EXPECT_EQ(view->allCells().size(), 3u);
  auto titles = shownTitles();
  // The pictures arrive over the loopback server in no fixed order, so the titles are sorted
  // before they are compared.
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"活动1", "活动3", "活动4"}));
  // Banners beyond the fourth are not just hidden: their pictures must not even be asked for.
  EXPECT_EQ(pictureRequestCount("/banner/5") + pictureRequestCount("/banner/6"), 0u);

  // The places follow the order in which the pictures arrive: 3, 1, 2.
  view->setArrayBannerInfo({});
  EXPECT_TRUE(view->allCells().empty());
  // Pictures that never arrive (nothing listens there): the cells show only
  // when told that their picture is ready.
  std::vector<std::shared_ptr<NRDataBannerInfo>> infos;
  for (int i = 0; i < 3; ++i) {
    auto info = std::make_shared<NRDataBannerInfo>();
    info->setBannerName("横幅" + std::to_string(i));
    if (i != 1) info->setPicUrl("http://127.0.0.1:1/banner" + std::to_string(i));
    infos.push_back(info);
  }
  view->setArrayBannerInfo({infos[0], infos[1], infos[2]});
  ASSERT_EQ(view->allCells().size(), 2u) << "the second has no picture";
  EXPECT_TRUE(view->shownCells().empty());
  // A copy, so the old cells can still be examined after the view has replaced its list.
  auto cells = view->allCells();
  // The second cell is reported ready first and so takes the first place, x 27; the first cell
  // follows at x 136. The order of the list plays no part.
  view->stateIsReadyOfBannerCell(*cells[1]);
  view->stateIsReadyOfBannerCell(*cells[0]);
  ASSERT_EQ(view->shownCells().size(), 2u);
  EXPECT_EQ(view->shownCells()[0], cells[1]);
  EXPECT_EQ(cells[1]->frame(), Rect(27, 14, 94, 116));
  EXPECT_EQ(cells[0]->frame(), Rect(136, 14, 94, 116));
  EXPECT_FALSE(cells[0]->isHidden());

  // A new list replaces every cell, those still loading included.
  view->setArrayBannerInfo({infos[2]});
  EXPECT_FALSE(cells[0]->superview());
  EXPECT_EQ(view->allCells().size(), 1u);
  // The new cell is still waiting for its picture, so there is a cell but nothing shown.
  EXPECT_TRUE(view->shownCells().empty());
}

TEST_F(OperationAreaTest, OnlyOperationBannerChangesReplaceTheBanners) {
  startRoot(pf::ui::kOrientationPortrait);
  loadBanners({banner(1, "/banner/1"), banner(2, "/banner/2")}, 2);
  auto view = area()->bannerView();
  // Empties the view by hand while the manager keeps its loaded set. Banners seen after this can
  // therefore only have been fetched again because of a notification.
  view->setArrayBannerInfo({});
  pf::core::Dictionary info;
  info[kNotificationBannerType] = pf::core::Value(std::int32_t{1});
  pf::core::NotificationCenter::defaultCenter().post(kNotificationOfBannerArrayReady, pf::core::Value(),
                                                     pf::core::Value(info));
  EXPECT_TRUE(view->allCells().empty()) << "location banners are not shown here";
  // The same dictionary is sent again with type 2, operation banners, so the type is the one thing
  // that differs between the ignored notification and the one that counts.
  info[kNotificationBannerType] = pf::core::Value(std::int32_t{2});
  pf::core::NotificationCenter::defaultCenter().post(kNotificationOfBannerArrayReady, pf::core::Value(),
                                                     pf::core::Value(info));
  // The cells are built anew and appear when their pictures are ready, hence the wait.
  ASSERT_TRUE(pumpUntil([&] { return view->shownCells().size() == 2; }));
}

TEST_F(OperationAreaTest, TapsReachTheRootPageAndTheLinkRouter) {
  recordOpenedLinks();
  startRoot(pf::ui::kOrientationPortrait);
  loadBanners({banner(1, "/banner/1"), banner(2, "/banner/2")}, 2);
  auto a = area();
  // A banner: its link goes through the router (type 0: the browser).
  auto second = std::find_if(a->bannerView()->shownCells().begin(), a->bannerView()->shownCells().end(),
                             [](auto& cell) { return cell->titleLable()->text() == "活动2"; });
  ASSERT_NE(second, a->bannerView()->shownCells().end());
  touches_->tap((*second)->convertPointToView(Point{47, 40}, nullptr));
  settle();
  EXPECT_EQ(opened_, std::vector<std::string>{"http://promo.example/2"});

  // A horizontal swipe over the area opens nothing.
  const Point from = a->headView()->entry(0)->convertPointToView(Point{20, 50}, nullptr);
  // Starts on the first entry and moves 150 to the right, so the touch goes down where a tap would
  // open a screen. The stack must still hold just the root page.
  touches_->swipe(from, Point{from.x + 150, from.y});
  advance(1);
  settle();
  EXPECT_EQ(nav_->viewControllers().size(), 1u);

  // The micro-group entry opens the micro-group screen on the root page's
  // navigation stack.
  touches_->tap(a->headView()->entry(NROperationAreaHeadView::kMicroGroup)->convertPointToView(Point{47, 40}, nullptr));
  advance(1);
  settle();
  ASSERT_EQ(nav_->viewControllers().size(), 2u);
  auto top = std::dynamic_pointer_cast<NRPlaceholderViewController>(nav_->topViewController());
  // The screen is a placeholder that keeps its request, so the kind in that request tells which
  // screen was asked for.
  ASSERT_TRUE(top);
  EXPECT_EQ(top->request().kind, NRScreenKind::MicroGroupRoot);
}

TEST_F(OperationAreaTest, PicturesInBothOrientations) {
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    const std::string suffix = orientation == pf::ui::kOrientationPortrait ? "_portrait.png" : "_landscape.png";
    SCOPED_TRACE(suffix);
    startRoot(orientation);
    // A new manager for each round, so the set loaded in portrait has no part in the landscape
    // picture.
    NRBannerSetManager::setSharedInstance(std::make_shared<NRBannerSetManager>());
    loadBanners({banner(1, "/banner/1"), banner(2, "/banner/2"), banner(3, "/banner/3")}, 3);
    // Puts the number and the new-channel mark on the entries, so that the written pictures
    // include them.
    area()->headView()->setMicroGroupMentionNum(12);
    pf::core::NotificationCenter::defaultCenter().post(kNotificationForPictureBlogChannelListChanged);
    advance(1);
    writeWindow("operation_area" + suffix);
    auto picture = pf::gfx::decodeImageFile(artefact("operation_area" + suffix));
    ASSERT_TRUE(picture);
    // The micro-group card is orange, a banner shows its (blue) picture.
    const Color card = pixelOf(*picture, area()->headView()->entry(0)->convertPointToView(Point{16, 20}, nullptr));
    EXPECT_GT(card.r - card.b, 0.3);
    const Color shot =
        pixelOf(*picture, area()->bannerView()->shownCells()[0]->convertPointToView(Point{47, 30}, nullptr));
    EXPECT_GT(shot.b - shot.r, 0.3);
  }
}

}  // namespace
}  // namespace discovery_ui_test
