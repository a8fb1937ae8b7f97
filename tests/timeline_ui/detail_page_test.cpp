// The message detail page in the app shell's right panel: opened from a home
// row or by id, its head strip per kind, and the comment list's refresh and
// load-more against the loopback servers.
#include "DetailPageFixture.h"
#include "pf/core/Bundle.h"
#include "timeline_ui/NRGetMoreTableViewCell.h"

namespace timeline_ui_test {
namespace {

TEST_F(DetailPageTest, AHomeRowOpensTheRepostWithItsMediaAndCommentsInBothOrientations) {
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    SCOPED_TRACE(orientation);
    const RichDetail d = richDetail(*this);
    scriptComments(CommandReply::answer(commentPage(comments(4305, 5), false)));
    startWithHome(orientation, d.home, d.refs);
    tapHomeRow(0);
    advance(1);
    auto page = detailPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->msgRecord());
    EXPECT_EQ(page->msgRecord()->msgId(), 4300);
    ASSERT_TRUE(pumpUntil([&] { return rows(page) == 6; })) << rows(page);
    ASSERT_TRUE(pumpUntil([&] {
      auto cell = messageCell(page);
      return cell && cell->realImage() && !cell->middleImageRequestContext();
    }));
    pumpFor(200);
    advance(3);
    settle();
    EXPECT_DOUBLE_EQ(page->pageView()->frame().size.height,
                     pf::ui::isPortrait(orientation) ? NRMsgDetailView::kPortraitListHeight
                                                     : NRMsgDetailView::kLandscapeListHeight);
    auto view = messageCell(page)->detailContentView();
    ASSERT_TRUE(view->mapView());
    ASSERT_TRUE(view->audioThumbnailButton());
    ASSERT_TRUE(view->refCountLabel());
    EXPECT_EQ(view->refCountLabel()->text(), "评论(5)");
    const std::string name = std::string("detail_") + (pf::ui::isPortrait(orientation) ? "portrait" : "landscape") + ".png";
    writeWindow(name);

    // Pixels: the picture centred in the row, the map's border, the count line.
    auto picture = pf::gfx::decodeImageFile(artefact(name));
    ASSERT_TRUE(picture);
    auto pixel = [&](Point p) {
      const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
      if (x < 0 || y < 0 || x >= picture->pixelWidth() || y >= picture->pixelHeight()) {
        ADD_FAILURE() << "outside the picture: " << x << "," << y;
        return pf::gfx::Color::rgba(0, 0, 0, 0);
      }
      return pf::gfx::Color::fromPremultipliedARGB(
          picture->pixels()[static_cast<std::size_t>(y * picture->pixelWidth() + x)]);
    };
    const Rect shown = view->imageThumbnailView()->convertRectToView(view->imageThumbnailView()->bounds(), nullptr);
    const Rect row = view->convertRectToView(view->bounds(), nullptr);
    EXPECT_NEAR(shown.midX(), row.midX(), 1);
    const auto centre = pixel({shown.midX(), shown.origin.y + shown.size.height * 0.3});
    EXPECT_GT(centre.b, 0.7);  // the blue test picture
    EXPECT_LT(centre.r, 0.35);
    const Rect map = view->mapView()->convertRectToView(view->mapView()->bounds(), nullptr);
    const auto border = pixel({map.midX(), map.origin.y + 0.5});
    EXPECT_NEAR(border.r, 0xDA / 255.0, 0.06);
    EXPECT_NEAR(border.g, 0xE1 / 255.0, 0.06);
    EXPECT_NEAR(border.b, 0xE2 / 255.0, 0.06);
    const Rect count = view->refCountLabel()->convertRectToView(view->refCountLabel()->bounds(), nullptr);
    bool dark = false;
    for (double x = count.origin.x; x < count.maxX(); x += 1) {
      const auto c = pixel({x, count.midY()});
      dark = dark || (c.r < 0.35 && c.g < 0.35 && c.b < 0.35);
    }
    EXPECT_TRUE(dark);  // the count's dark text is drawn

    if (major_) major_->releaseMembers();
    pf::ui::ViewController::setRootViewController(window_, nullptr);
    major_.reset();
    nav_.reset();
    window_.reset();
    touches_.reset();
    NRMsgCmtListManager::removeAllManagers();
  }
}

// A list that shows pictures larger (a hall channel's cards ask for 460) leaves
// a bigger copy in the picture cache; the detail page then shows the picture
// as from a list that did not: at the size it asks for (320), with no blank
// band under it, and the lines below follow the picture.
TEST_F(DetailPageTest, APictureALargerListCachedShowsAsTheAskedSizeWithNoBandBelow) {
  // The picture server makes pictures no longer than the size asked for.
  pictures_.setHandler([](const nrtest::HttpRequestRecord& r) {
    int w = 690, h = 460, asked = 0;
    const auto slash = r.path().rfind('/');
    if (slash != std::string::npos) asked = std::atoi(r.path().c_str() + slash + 1);
    if (asked > 0 && std::max(w, h) > asked) {
      const double scale = double(asked) / std::max(w, h);
      w = static_cast<int>(std::lround(w * scale));
      h = static_cast<int>(std::lround(h * scale));
    }
    return nrtest::HttpReply::ok(pngBytes(w, h, pf::gfx::Color::rgba(0.2, 0.45, 0.85, 1)));
  });
  int serial = 0;
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    for (bool cachedLarger : {false, true}) {
      SCOPED_TRACE(std::to_string(orientation) + (cachedLarger ? " cached at 460" : " asked only"));
      startRoot(orientation);
      auto record = message(5100 + serial, "美食频道的一张照片");
      setPicture(*record, "/wide/" + std::to_string(serial++));
      if (cachedLarger) {
        bool done = false;
        std::shared_ptr<pf::gfx::Image> at;
        auto handle = NRImagesManagerV2::sharedInstance()->getImage(
            &at, record->imageUrl(), 460, false, NRMsgDetailCell::kPictureImageType, this,
            [&done](const pf::core::Notification&) { done = true; });
        ASSERT_TRUE(handle);
        ASSERT_TRUE(pumpUntil([&] { return done; }));
        NRImagesManagerV2::sharedInstance()->cancelRequestTarget(this, handle);
      }
      auto page = openDetail(record);
      ASSERT_TRUE(page);
      ASSERT_TRUE(pumpUntil([&] {
        auto cell = messageCell(page);
        return cell && cell->realImage() && !cell->middleImageRequestContext();
      }));
      pumpFor(200);
      advance(1);
      settle();
      auto cell = messageCell(page);
      ASSERT_TRUE(cell);
      auto view = cell->detailContentView();
      ASSERT_TRUE(view->imageThumbnailView());
      const Rect shown = view->imageThumbnailView()->frame();
      const Rect room = cell->contentLayout()->imageRect();
      EXPECT_NEAR(shown.size.width, 320, 1);
      EXPECT_NEAR(shown.size.height, 213, 1);
      EXPECT_NEAR(room.size.height, shown.size.height, 1) << "a blank band under the picture";
      ASSERT_TRUE(view->refCountLabel());
      EXPECT_LT(view->refCountLabel()->frame().origin.y - shown.maxY(), 40);
      writeWindow(std::string("detail_cached_") + (cachedLarger ? "larger_" : "asked_") +
                  (pf::ui::isPortrait(orientation) ? "portrait" : "landscape") + ".png");
      if (major_) major_->releaseMembers();
      pf::ui::ViewController::setRootViewController(window_, nullptr);
      major_.reset();
      nav_.reset();
      window_.reset();
      touches_.reset();
      NRMsgCmtListManager::removeAllManagers();
    }
  }
}

TEST_F(DetailPageTest, ByIdTheHeadFillsWhenTheRecordArrivesAndADeletedMessageShowsItsTip) {
  startRoot(pf::ui::kOrientationPortrait);
  WireMessage m;
  m.id = 5100;
  m.author = "dave";
  m.content = "按编号打开的消息";
  setInfo(CommandReply::stalled());
  major_->rightSideProtocol()->rightSideViewPushMsgDetailViewByMsgId(5100, true, false);
  settle();
  auto page = detailPage();
  ASSERT_TRUE(page);
  EXPECT_FALSE(page->msgRecord());
  auto nick = std::dynamic_pointer_cast<pf::ui::Label>(page->tableViewHeadView()->viewWithTag(NRMsgDetailView::kNickNameTag));
  ASSERT_TRUE(nick);
  EXPECT_EQ(nick->text(), "");
  EXPECT_FALSE(page->pageView());
  setInfo(CommandReply::answer(infoAnswer(m, 0)));
  server_.release();
  ASSERT_TRUE(pumpUntil([&] { return page->msgRecord() != nullptr; }));
  EXPECT_EQ(nick->text(), "大卫");
  auto id = std::dynamic_pointer_cast<pf::ui::Label>(page->tableViewHeadView()->viewWithTag(NRMsgDetailView::kAccountIdTag));
  EXPECT_EQ(id->text(), "@dave");
  ASSERT_TRUE(page->pageView());
  ASSERT_TRUE(pumpUntil([&] { return !threadRequests().empty(); }));

  // A deleted message: the tip names it.
  setInfo(CommandReply::answer(infoAnswer(m, 3)));
  major_->rightSideProtocol()->rightSideViewPushMsgDetailViewByMsgId(5101, true, false);
  settle();
  auto deleted = detailPage();
  ASSERT_TRUE(pumpUntil([&] { return NRTipsView::shareInstance()->isShown() && tipText() == "该消息已被删除"; }))
      << tipText();
  EXPECT_FALSE(deleted->msgRecord());
  EXPECT_FALSE(deleted->pageView());
}

// The user's new face, saved in the profile editor while the user's message
// is open (a record of the page's own, fetched by id): the header fetches and
// shows it at once; another account's new face leaves the header as it is.
TEST_F(DetailPageTest, TheHeadShowsTheUsersNewFaceAtOnce) {
  startRoot(pf::ui::kOrientationPortrait);
  WireMessage m;
  m.id = 5200;
  m.author = "alice";
  m.content = "自己的消息";
  setInfo(CommandReply::answer(infoAnswer(m, 0)));
  major_->rightSideProtocol()->rightSideViewPushMsgDetailViewByMsgId(5200, true, false);
  settle();
  auto page = detailPage();
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([&] { return page->msgRecord() != nullptr; }));
  auto face = std::dynamic_pointer_cast<pf::ui::ImageView>(page->tableViewHeadView()->viewWithTag(NRMsgDetailView::kFaceTag));
  ASSERT_TRUE(face);
  ASSERT_TRUE(pumpUntil([&] { return pictureRequestCount("/face/alice") > 0 && face->image() != nullptr; }));
  face->setImage(nullptr);

  NRPostAccountFaceSaved("bob", pictureUrl("/face/bob-2"));
  settle();
  EXPECT_EQ(page->msgRecord()->account()->faceUrl(), pictureUrl("/face/alice"));
  EXPECT_EQ(pictureRequestCount("/face/bob-2"), 0u);
  EXPECT_FALSE(face->image());

  const std::string fresh = pictureUrl("/face/alice-2");
  NRPostAccountFaceSaved("Alice", fresh);
  EXPECT_EQ(page->msgRecord()->account()->faceUrl(), fresh);
  EXPECT_EQ(page->msgRecord()->account()->nickName(), std::string("爱丽丝"));
  EXPECT_TRUE(pumpUntil([&] { return pictureRequestCount("/face/alice-2") > 0 && face->image() != nullptr; }));
}

// The comments refused as the message no longer exists (deleted elsewhere):
// the tip and the list's failure row say so in place of a failure to load;
// for a repost it is the original that is gone. Other failures keep the
// generic row.
TEST_F(DetailPageTest, CommentsOfAMessageGoneElsewhereSayItNoLongerExists) {
  startRoot(pf::ui::kOrientationPortrait);
  auto footerText = [](const std::shared_ptr<NRMsgDetailView>& page) -> std::string {
    auto view = page->pageView();
    auto footer = view ? view->timelineView()->tableFooterView() : nullptr;
    if (!footer || footer != view->loadFinishCell()) return "(no failure row)";
    return view->loadFinishCell()->label()->text();
  };
  auto original = message(5650, "原来的消息");
  auto repost = message(5651, "转播一下");
  repost->setType(2);
  repost->setRefMsgRecord(original);
  struct Case {
    const char* name;
    std::shared_ptr<NRDataMsgRecord> record;
    std::int32_t ret;
    const char* text;
  };
  const Case cases[] = {{"a message", message(5600, "已经删掉的消息"), 11, "该消息已被删除"},
                        {"a repost", repost, 6, "原消息已被删除"},
                        {"another refusal", message(5601, "还在的消息"), 13, "加载失败"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NRTipsView::shareInstance()->hide();
    AnswerPacket refused;
    refused.ret(c.ret);
    scriptComments(CommandReply::answer(refused));
    auto page = openDetail(c.record);
    ASSERT_TRUE(page);
    ASSERT_TRUE(pumpUntil([&] { return footerText(page) == c.text; })) << footerText(page);
    if (c.ret != 13) {
      EXPECT_TRUE(pumpUntil([&] { return NRTipsView::shareInstance()->isShown() && tipText() == c.text; }))
          << tipText();
    }
  }
}

TEST_F(DetailPageTest, TheHeadStripPerKind) {
  startRoot(pf::ui::kOrientationPortrait);
  struct Case {
    const char* name;
    std::int64_t wqId;
    std::uint8_t wqType;
    bool repostAndKeep;
  } cases[] = {{"plain", 0, 0, true}, {"group type 1", 77, 1, false}, {"group type 2", 78, 2, true}};
  std::int64_t id = 5200;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto record = message(++id, "头部按钮");
    record->setWqId(c.wqId);
    record->setWqType(c.wqType);
    auto page = openDetail(record);
    ASSERT_TRUE(page);
    std::vector<std::string> titles;
    std::shared_ptr<NRCombineButton> comment;
    for (auto& v : page->tableViewHeadView()->subviews().back()->subviews()) {
      auto b = std::dynamic_pointer_cast<NRCombineButton>(v);
      if (!b) continue;
      titles.push_back(b->titleForState(pf::ui::kControlStateNormal).value_or(""));
      if (titles.back() == "评论") comment = b;
    }
    if (c.repostAndKeep) {
      EXPECT_EQ(titles, (std::vector<std::string>{"转播", "评论", "收藏", "更多", ""}));
      EXPECT_DOUBLE_EQ(comment->frame().origin.x, 276);
    } else {
      EXPECT_EQ(titles, (std::vector<std::string>{"评论", "更多", ""}));
      EXPECT_DOUBLE_EQ(comment->frame().origin.x, 331);
    }
  }
}

TEST_F(DetailPageTest, CommentsRefreshAndPageAndTheRefreshSpinnerStopsEitherWay) {
  startRoot(pf::ui::kOrientationPortrait);
  // A first page of 3 with more: the next page is asked at once.
  scriptComments(CommandReply::answer(commentPage(comments(5399, 3), true)));
  scriptComments(CommandReply::answer(commentPage(comments(5390, 4), true)));
  scriptComments(CommandReply::answer(commentPage(comments(5380, 5), false)));
  auto record = message(5300, "有很多评论");
  auto page = openDetail(record);
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([&] { return rows(page) == 4; }));
  // The list's load-more: 4 more, still 9 or fewer entries with more to come:
  // the next 30 are asked for at once.
  NRLogicService::shareService()->msgCmtListManagerLoadData(30, record);
  ASSERT_TRUE(pumpUntil([&] { return rows(page) == 13; })) << rows(page);
  auto asked = threadRequests();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].body->int32("pageSize"), 10);
  EXPECT_EQ(asked[2].body->int32("pageSize"), 30);
  EXPECT_EQ(asked[2].body->int8("navigation"), 1);

  // The message row's refresh button: the spinner runs until the answer,
  // also a failed one.
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail);
    if (fail) {
      scriptComments(CommandReply::httpError(500));
    } else {
      scriptComments(CommandReply::answer(commentPage(comments(5399, 3), true)));
    }
    auto view = messageCell(page)->detailContentView();
    page->pageView()->timelineView()->setContentOffset({0, 0}, false);
    settle();
    tap(view->refreshBtn());
    EXPECT_TRUE(view->isRefreshing());
    ASSERT_TRUE(pumpUntil([&] { return !messageCell(page)->detailContentView()->isRefreshing(); }));
    view = messageCell(page)->detailContentView();
    EXPECT_FALSE(view->refreshIndicator()->superview());
    EXPECT_EQ(view->refreshBtn()->superview(), view);
  }
}

// A message opened while the service hangs on its comments: under the
// message's row its list says 载入中... until the comments come, in either
// orientation; then the row goes and the list's end is said.
class DetailCommentsAwaitedTest : public DetailPageTest, public ::testing::WithParamInterface<int> {};

TEST_P(DetailCommentsAwaitedTest, CommentsAwaitedUnderTheMessageSayTheyAreLoading) {
  startRoot(GetParam());
  scriptComments(
      CommandReply::answer(commentPage(comments(5799, 2), false)).holdBeforeHead(nrtest::HttpHold::untilReleased()));
  auto page = openDetail(message(5800, "评论还没来"));
  ASSERT_TRUE(page);
  auto list = page->pageView();
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->isRefresh());
  EXPECT_EQ(rows(page), 1);
  const auto cell = list->getMoreCell();
  ASSERT_TRUE(cell);
  ASSERT_TRUE(list->timelineView()->tableFooterView() == cell);
  EXPECT_TRUE(cell->isRun());
  EXPECT_EQ(cell->label()->text(),
            pf::core::Bundle::mainBundle()->localizedStringForKey(NRGetMoreTableViewCell::kLoadingText));

  ASSERT_TRUE(pumpUntil([&] { return server_.http().heldCount() == 1; }));
  server_.release();
  ASSERT_TRUE(pumpUntil([&] { return rows(page) == 3 && !list->isRefresh(); })) << rows(page);
  settle();
  EXPECT_FALSE(list->timelineView()->tableFooterView() == cell);
  EXPECT_TRUE(list->timelineView()->tableFooterView() == list->loadFinishCell());
}

INSTANTIATE_TEST_SUITE_P(Orientations, DetailCommentsAwaitedTest,
                         ::testing::Values(pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft));

}  // namespace
}  // namespace timeline_ui_test
