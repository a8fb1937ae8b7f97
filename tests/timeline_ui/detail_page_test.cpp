// The message detail page in the app shell's right panel: opened from a home
// row or by id, its head strip per kind, the comment list's refresh and
// load-more, and the actions on the message against the loopback servers.

#include <cmath>

#include "DetailTestSupport.h"
#include "app_shell/NRCombineButton.h"
#include "app_shell/NRTipsView.h"
#include "app_shell/YLNavigationCtrView.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRPlaceholderWebPanel.h"
#include "app_shell_ui/NRRightSideView.h"
#include "compose/NREditViewController.h"
#include "foundation/AccountFace.h"
#include "foundation/MessageRecordTool.h"
#include "logic_facade/NRLogicService.h"
#include "protocol/ProtocolRecords.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/map/MapView.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Pasteboard.h"
#include "pf/ui/TableView.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "storage/NRImagesManagerV2.h"
#include "timeline_ui/NRBasePageView.h"
#include "timeline_ui/NRCommentCell.h"
#include "timeline_ui/NRDetailPageAdapter.h"
#include "timeline_ui/NRLoadFinishTableViewCell.h"
#include "timeline_ui/NRMsgDetailCell.h"
#include "timeline_ui/NRMsgDetailContentView.h"
#include "timeline_ui/NRMsgDetailView.h"

namespace timeline_ui_test {
namespace {

using pf::gfx::Point;
using pf::gfx::Rect;

std::string percentDecoded(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

class DetailPageTest : public DetailFixture {
 protected:
  void TearDown() override {
    if (major_) {
      if (auto editor = std::dynamic_pointer_cast<NREditViewController>(major_->postViewController())) editor->close();
    }
    pf::ui::Application::sharedApplication().setURLOpener(nullptr);
    DetailFixture::TearDown();
  }

  // The root page with a home list of `messages`; the detail pages are ours.
  void startWithHome(int orientation, const std::vector<WireMessage>& messages, const std::vector<WireMessage>& refs) {
    script({0, 0, 0, 0}, CommandReply::answer(pageOf(messages, refs)));
    startRoot(orientation);
    ASSERT_TRUE(home());
    ASSERT_TRUE(waitRows(home()->curTimelineView(), static_cast<long>(messages.size())));
  }
  void tapHomeRow(long row) {
    auto table = home()->curTimelineView()->pageView()->timelineView();
    const Rect r = table->rectForRowAtIndexPath({0, row});
    touches_->tap(table->convertPointToView(Point{r.midX(), r.origin.y + 30}, nullptr));
    settle();
  }
  std::shared_ptr<NRMsgDetailView> detailPage() {
    auto right = major_ ? major_->existingRightSide() : nullptr;
    auto stack = right ? right->navigationView() : nullptr;
    return stack ? std::dynamic_pointer_cast<NRMsgDetailView>(stack->topView()) : nullptr;
  }
  // A detail page pushed on the right panel for a record.
  std::shared_ptr<NRMsgDetailView> openDetail(const std::shared_ptr<NRDataMsgRecord>& record, bool fromAtMe = false) {
    major_->rightSideProtocol()->rightSideViewPushMsgDetailView(record, true, false, false, fromAtMe);
    settle();
    advance(1);
    settle();
    return detailPage();
  }
  long rows(const std::shared_ptr<NRMsgDetailView>& page) {
    return page->pageView() ? page->pageView()->timelineView()->numberOfRowsInSection(0) : -1;
  }
  std::shared_ptr<NRMsgDetailCell> messageCell(const std::shared_ptr<NRMsgDetailView>& page) {
    return std::dynamic_pointer_cast<NRMsgDetailCell>(
        page->pageView()->timelineView()->cellForRowAtIndexPath({0, 0}));
  }
  void tap(const std::shared_ptr<pf::ui::View>& v) {
    const Rect f = v->convertRectToView(v->bounds(), nullptr);
    touches_->tap({f.midX(), f.midY()});
    settle();
  }
  std::string tipText() { return NRTipsView::shareInstance()->labelInfo()->text(); }
  std::shared_ptr<NREditViewController> editor() {
    return std::dynamic_pointer_cast<NREditViewController>(major_->postViewController());
  }
};

// The repost of the pictures: picture, music and place on the original, the
// repost's own text, and five comments.
struct RichDetail {
  std::vector<WireMessage> home, refs;
};

RichDetail richDetail(DetailFixture& f) {
  RichDetail d;
  WireMessage original;
  original.id = 4200;
  original.author = "carol";
  original.content = "周末去了西湖，#杭州# 的秋天真美！分享一张照片和一首歌 @bob";
  original.imageUrls = {f.pictureUrl("/size/360x270/lake")};
  brisel::Audio a;
  a.url = "http://music.example/west-lake.mp3";
  a.name = "西湖美景";
  a.author = "群星";
  original.audios = {a};
  brisel::GpsInf gps;
  gps.mchtName = "西湖断桥";
  gps.address = "浙江省杭州市西湖区";
  gps.latitude = 30'259'000;
  gps.longitude = 120'150'000;
  original.gps = gps;
  d.refs.push_back(original);
  WireMessage repost;
  repost.id = 4300;
  repost.author = "bob";
  repost.content = "转发理由：太好看了，下次一起去！";
  repost.type = 2;
  repost.rootId = 4200;
  repost.forwardTimes = 0;  // its own count: the five comments listed are the original's
  d.home.push_back(repost);
  return d;
}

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

TEST_F(DetailPageTest, ACommentPostedOnTheMessageIsListedAtOnceAndTheCountFollowsTheThread) {
  startRoot(pf::ui::kOrientationPortrait);
  scriptComments(CommandReply::answer(commentPage(comments(5499, 2), false)));
  auto record = message(5400, "评论数要对");  // the list said 3
  auto page = openDetail(record);
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([&] { return rows(page) == 3; })) << rows(page);
  settle();
  // The count is the thread's total, as the comments listed show.
  EXPECT_EQ(messageCell(page)->detailContentView()->refCountLabel()->text(), "评论(2)");

  // The user's comment on this message is answered with success: the list
  // is asked again by itself and shows it, and the count grows.
  std::vector<WireMessage> after = comments(5500, 1);
  for (const auto& c : comments(5499, 2)) after.push_back(c);
  scriptComments(CommandReply::answer(commentPage(after, false)));
  const std::size_t asked = threadRequests().size();
  auto post = std::make_shared<NRPostMsgRequest>();
  post->setPostType(4);
  post->setRelMsgId(5400);
  auto answered = std::make_shared<NRPostMsgResponse>();
  answered->setRequest(post);
  pf::core::NotificationCenter::defaultCenter().post("NotificationOfPostMsg", pf::core::Value(answered));
  ASSERT_TRUE(pumpUntil([&] { return rows(page) == 4; })) << rows(page);
  EXPECT_EQ(threadRequests().size(), asked + 1);
  settle();
  EXPECT_EQ(messageCell(page)->detailContentView()->refCountLabel()->text(), "评论(3)");

  // A comment on another message, or a failed one, asks nothing.
  post->setRelMsgId(5401);
  pf::core::NotificationCenter::defaultCenter().post("NotificationOfPostMsg", pf::core::Value(answered));
  post->setRelMsgId(5400);
  answered->setRet(13);
  pf::core::NotificationCenter::defaultCenter().post("NotificationOfPostMsg", pf::core::Value(answered));
  pumpFor(100);
  EXPECT_EQ(threadRequests().size(), asked + 1);

  // A comment sent with 同时转播 goes out as a rebroadcast of the message:
  // its words are listed as well; a new post or a private message asks nothing.
  answered->setRet(0);
  for (std::uint8_t type : {0, 3}) {
    post->setPostType(type);
    pf::core::NotificationCenter::defaultCenter().post("NotificationOfPostMsg", pf::core::Value(answered));
  }
  pumpFor(100);
  EXPECT_EQ(threadRequests().size(), asked + 1);
  std::vector<WireMessage> withRepost = comments(5501, 1);
  for (const auto& c : after) withRepost.push_back(c);
  scriptComments(CommandReply::answer(commentPage(withRepost, false)));
  post->setPostType(2);
  pf::core::NotificationCenter::defaultCenter().post("NotificationOfPostMsg", pf::core::Value(answered));
  ASSERT_TRUE(pumpUntil([&] { return rows(page) == 5; })) << rows(page);
  EXPECT_EQ(threadRequests().size(), asked + 2);
  settle();
  EXPECT_EQ(messageCell(page)->detailContentView()->refCountLabel()->text(), "评论(4)");
}

// A list read again (after a switch of account and back, say) hands the page
// another record of a message whose detail was open before: the count on the
// page is that record's and follows its comments.
TEST_F(DetailPageTest, TheCountFollowsTheCommentsOfTheRecordOpenedAgain) {
  startRoot(pf::ui::kOrientationPortrait);
  scriptComments(CommandReply::answer(commentPage({}, false)));
  auto page = openDetail(message(5450, "先打开一次"));
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([&] { return messageCell(page)->detailContentView()->refCountLabel()->text() == "评论(0)"; }));
  // The panel closes under the page (not by its close button).
  major_->rightSideProtocol()->rightSideViewClose();
  settle();
  advance(1);
  settle();
  ASSERT_FALSE(detailPage());
  page.reset();

  auto again = message(5450, "先打开一次");
  again->setForwardTimes(0);
  scriptComments(CommandReply::answer(commentPage(comments(5551, 1), false)));
  page = openDetail(again);
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([&] { return rows(page) == 2; })) << rows(page);
  settle();
  EXPECT_EQ(again->forwardTimes(), 1);
  EXPECT_EQ(messageCell(page)->detailContentView()->refCountLabel()->text(), "评论(1)");

  // The user's comment: listed, and the count follows.
  scriptComments(CommandReply::answer(commentPage(comments(5552, 2), false)));
  auto post = std::make_shared<NRPostMsgRequest>();
  post->setPostType(4);
  post->setRelMsgId(5450);
  auto answered = std::make_shared<NRPostMsgResponse>();
  answered->setRequest(post);
  pf::core::NotificationCenter::defaultCenter().post("NotificationOfPostMsg", pf::core::Value(answered));
  ASSERT_TRUE(pumpUntil([&] { return rows(page) == 3; })) << rows(page);
  settle();
  EXPECT_EQ(messageCell(page)->detailContentView()->refCountLabel()->text(), "评论(2)");
  // Another program deleted both: the refresh shows the count it brings.
  scriptComments(CommandReply::answer(commentPage({}, false)));
  NRLogicService::shareService()->msgCmtListManagerRefreshData(10, again);
  ASSERT_TRUE(pumpUntil([&] { return rows(page) == 1; })) << rows(page);
  settle();
  EXPECT_EQ(messageCell(page)->detailContentView()->refCountLabel()->text(), "评论(0)");
}

TEST_F(DetailPageTest, TheMoreSheetEntriesByCase) {
  startRoot(pf::ui::kOrientationPortrait);
  struct Case {
    const char* name;
    const char* author;
    bool groupTypeOne, fromAtMe;
    std::vector<std::string> entries;
  } cases[] = {
      {"own, @-me", "ALICE", false, true, {"删除", "邮件分享", "复制全文", "屏蔽此消息的提醒", "举报"}},
      {"own", "alice", false, false, {"删除", "邮件分享", "复制全文", "举报"}},
      {"other's, @-me", "bob", false, true, {"对话", "邮件分享", "复制全文", "屏蔽此消息的提醒", "举报"}},
      {"other's", "bob", false, false, {"对话", "邮件分享", "复制全文", "举报"}},
      {"other's group type 1, @-me", "bob", true, true, {"邮件分享", "复制全文", "举报"}},
      {"other's group type 1", "bob", true, false, {"邮件分享", "复制全文", "举报"}},
  };
  std::int64_t id = 5500;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto record = message(++id, "更多操作", c.author);
    if (c.groupTypeOne) {
      record->setWqId(9);
      record->setWqType(1);
    }
    auto page = openDetail(record, c.fromAtMe);
    ASSERT_TRUE(page);
    page->onMoreButtonCallBack();
    ASSERT_TRUE(page->moreActionSheet());
    std::vector<std::string> shown;
    for (long i = 0; i < page->moreActionSheet()->numberOfButtons(); ++i)
      shown.push_back(page->moreActionSheet()->buttonTitleAtIndex(i));
    EXPECT_EQ(shown, c.entries);
    // Outside the entries nothing happens; the sheet goes.
    auto sheet = page->moreActionSheet();
    const std::size_t pasteboardBefore = commandsNamed("informSomething").size() + commandsNamed("deleteMsg").size();
    page->clickedButtonAtIndex(*sheet, -1);
    page->clickedButtonAtIndex(*sheet, 7);
    settle();
    EXPECT_FALSE(page->moreActionSheet());
    EXPECT_FALSE(page->informAlert());
    EXPECT_EQ(commandsNamed("informSomething").size() + commandsNamed("deleteMsg").size(), pasteboardBefore);
  }
}

TEST_F(DetailPageTest, KeepAndUnkeepToggleWithTheirTips) {
  startRoot(pf::ui::kOrientationPortrait);
  auto page = openDetail(message(5600, "收藏我"));
  int changed = 0;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(&changed), NRMsgDetailView::kFavoriteChangedNotification,
      [&](const pf::core::Notification&) { ++changed; });
  tap(page->keepButton());
  page->onKeepButtonCallBack();  // a second tap while pending is ignored
  ASSERT_TRUE(pumpUntil([&] { return page->isKept(); }));
  EXPECT_EQ(commandsNamed("keepMsg").size(), 1u);
  EXPECT_TRUE(pumpUntil([&] { return tipText() == "收藏成功"; })) << tipText();
  EXPECT_EQ(page->keepButton()->imageForState(pf::ui::kControlStateNormal), pf::gfx::imageNamed("img_detail_kept.png"));
  tap(page->keepButton());
  ASSERT_TRUE(pumpUntil([&] { return !page->isKept(); }));
  EXPECT_TRUE(pumpUntil([&] { return tipText() == "已取消收藏"; })) << tipText();
  auto keeps = commandsNamed("keepMsg");
  ASSERT_EQ(keeps.size(), 2u);
  EXPECT_NE(keeps[0].body->int8("keepType"), keeps[1].body->int8("keepType"));
  EXPECT_EQ(changed, 2);
  // A failure leaves the state.
  AnswerPacket refused;
  refused.body().set("ret", std::int32_t{-3});
  scriptCommand("keepMsg", CommandReply::answer(refused));
  tap(page->keepButton());
  ASSERT_TRUE(pumpUntil([&] { return tipText() == "收藏失败"; })) << tipText();
  EXPECT_FALSE(page->isKept());
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(&changed));
}

TEST_F(DetailPageTest, DeletingACommentRefreshesDeletingTheOwnMessageClosesThePage) {
  WireMessage own;
  own.id = 5700;
  own.author = "alice";
  own.content = "我自己的消息";
  scriptComments(CommandReply::answer(commentPage(comments(5710, 2), false)));
  startWithHome(pf::ui::kOrientationPortrait, {own, plainMessages(5600, 1)[0]}, {});
  tapHomeRow(0);
  advance(1);
  auto page = detailPage();
  ASSERT_TRUE(page);
  auto record = page->msgRecord();
  ASSERT_TRUE(record);
  ASSERT_TRUE(pumpUntil([&] { return rows(page) == 3; }));
  const auto before = threadRequests().size();
  auto list = NRLogicService::shareService()->msgCmtListManagerGetListWithMsgRecord(record);
  page->deleteMsgRecord(list.at(1));
  ASSERT_TRUE(pumpUntil([&] { return threadRequests().size() > before; }));
  EXPECT_EQ(commandsNamed("deleteMsg").at(0).body->int64("msgId"), 5710);
  EXPECT_EQ(detailPage(), page);

  std::optional<std::int64_t> deleted;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(&deleted), NRMsgDetailView::kMessageDeletedNotification,
      [&](const pf::core::Notification& n) { deleted = n.object.toInt64(); });
  page->onMoreButtonCallBack();
  page->clickedButtonAtIndex(*page->moreActionSheet(), 0);  // delete
  ASSERT_TRUE(pumpUntil([&] { return deleted.has_value(); }));
  EXPECT_EQ(*deleted, 5700);
  advance(1);
  settle();
  EXPECT_NE(detailPage(), page);
  // The home list loses it.
  EXPECT_TRUE(waitRows(home()->curTimelineView(), 1));
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(&deleted));
}

// The own message deleted meanwhile from another client: 删除 is answered
// as gone; the page says so, closes, and the home list loses the row.
TEST_F(DetailPageTest, DeletingAMessageDeletedElsewhereSaysItIsGoneAndClosesThePage) {
  WireMessage own;
  own.id = 5750;
  own.author = "alice";
  own.content = "另一台设备上已删除";
  scriptComments(CommandReply::answer(commentPage(comments(5760, 1), false)));
  startWithHome(pf::ui::kOrientationLandscapeLeft, {own, plainMessages(5600, 1)[0]}, {});
  tapHomeRow(0);
  advance(1);
  auto page = detailPage();
  ASSERT_TRUE(page && page->msgRecord());
  AnswerPacket gone;
  gone.body().set("ret", std::int32_t{11});
  scriptCommand("deleteMsg", CommandReply::answer(gone));
  page->onMoreButtonCallBack();
  page->clickedButtonAtIndex(*page->moreActionSheet(), 0);  // delete
  ASSERT_TRUE(pumpUntil([&] { return tipText() == "该消息已被删除"; })) << tipText();
  advance(1);
  settle();
  writeWindow("detail_delete_gone_landscape.png");
  EXPECT_NE(detailPage(), page);
  EXPECT_TRUE(waitRows(home()->curTimelineView(), 1));
}

TEST_F(DetailPageTest, ReportTextsOfAMessageAndOfARepostAsTheServerReceivesThem) {
  startRoot(pf::ui::kOrientationPortrait);
  auto original = message(5800, "原文", "carol", "卡萝尔");
  auto repost = message(5801, "转发", "bob");
  repost->setRefMsgRecord(original);
  auto root = std::make_shared<NRDataSimpleAccount>();
  root->setAccountId(std::string("carol"));
  repost->setRootAccount(root);
  struct Case {
    std::shared_ptr<NRDataMsgRecord> record;
    std::string text;
    int type;
  } cases[] = {{message(5802, "普通", "dave"), "5802|dave", 1}, {repost, "5801|bob|5800|carol", 2}};
  std::size_t n = 0;
  for (const auto& c : cases) {
    auto page = openDetail(c.record);
    page->informMessage();
    ASSERT_TRUE(page->informAlert());
    page->didDismissWithButtonIndex(*page->informAlert(), page->informAlert()->cancelButtonIndex());
    settle();
    EXPECT_EQ(commandsNamed("informSomething").size(), n);
    page->informMessage();
    page->didDismissWithButtonIndex(*page->informAlert(), page->informAlert()->firstOtherButtonIndex());
    ASSERT_TRUE(pumpUntil([&] { return commandsNamed("informSomething").size() == n + 1; }));
    auto sent = commandsNamed("informSomething").back();
    auto bytes = sent.body->bytes("informText").value_or(qor::Bytes{});
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.text);
    EXPECT_EQ(sent.body->int8("type"), c.type);
    ++n;
    ASSERT_TRUE(pumpUntil([&] { return tipText() == "举报成功"; })) << tipText();
  }
}

TEST_F(DetailPageTest, CopyAndMailCarryTheTextExactly) {
  startRoot(pf::ui::kOrientationPortrait);
  // The repost as the server sends it (texts with "&", "?", "=", "%" and a line break).
  WireMessage original;
  original.id = 5900;
  original.author = "carol";
  original.content = "原文里有 100% 的 & 和 ?a=b\n第二行";
  WireMessage repost;
  repost.id = 5901;
  repost.author = "bob";
  repost.type = 2;
  repost.rootId = 5900;
  repost.content = "转发 a=b&c=d? 50%";
  setInfo(CommandReply::answer(infoAnswer(repost, 0, {original})));
  major_->rightSideProtocol()->rightSideViewPushMsgDetailViewByMsgId(5901, true, false);
  settle();
  auto page = detailPage();
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([&] { return page->msgRecord() != nullptr; }));
  auto record = page->msgRecord();
  ASSERT_TRUE(record->refMsgRecord());
  auto originalRecord = record->refMsgRecord();
  page->copyFulltextButtonTouched();
  const std::string copied = pf::ui::Pasteboard::generalPasteboard()->string().value_or("");
  EXPECT_EQ(copied, MessageRecordTool::createContentShareText(*record) + " || " +
                        MessageRecordTool::createContentShareText(*originalRecord));
  EXPECT_NE(copied.find("a=b&c=d?"), std::string::npos) << copied;
  // The copy is confirmed by a finish tip, which goes away by itself.
  EXPECT_TRUE(pumpUntil([&] { return NRTipsView::shareInstance()->isShown() && tipText() == "已复制"; })) << tipText();
  clock_->advance(2);
  EXPECT_TRUE(pumpUntil([&] { return !NRTipsView::shareInstance()->isShown(); }));

  // Without a mail account: a mailto address whose fields decode back.
  std::vector<std::string> opened;
  pf::ui::Application::sharedApplication().setURLOpener([&](const std::string& url) {
    opened.push_back(url);
    return 0;
  });
  pf::ui::Application::sharedApplication().setCanSendMail(false);
  page->shareViaMailButtonTouched();
  ASSERT_EQ(opened.size(), 1u);
  const std::string url = opened[0];
  ASSERT_EQ(url.rfind("mailto:?subject=", 0), 0u) << url;
  const auto amp = url.find("&body=");
  ASSERT_NE(amp, std::string::npos);
  EXPECT_EQ(url.find('&', amp + 1), std::string::npos);  // no field added by the text
  EXPECT_EQ(url.find('?', 8), std::string::npos);
  EXPECT_EQ(percentDecoded(url.substr(16, amp - 16)), "分享一条微博");
  EXPECT_EQ(percentDecoded(url.substr(amp + 6)), page->createShareText());
  EXPECT_NE(page->createShareText().find("\r\n--\r\n"), std::string::npos);
  EXPECT_EQ(page->createShareText().rfind("鲍勃(@bob):", 0), 0u);
}

TEST_F(DetailPageTest, CommentRepostAndDialogOpenTheirEditorsWithTheMessage) {
  startRoot(pf::ui::kOrientationPortrait);
  struct Case {
    const char* name;
    void (NRMsgDetailView::*action)();
    int type;
  } cases[] = {{"comment", &NRMsgDetailView::onCommentButtonCallBack, 2},
               {"repost", &NRMsgDetailView::onReplyButtonCallBack, 5},
               {"dialog", &NRMsgDetailView::dialogButtonTouched, 4}};
  auto record = message(6100, "打开编辑器", "bob");
  auto page = openDetail(record);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ((*page).*c.action)();
    settle();
    auto e = editor();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type(), c.type);
    ASSERT_TRUE(e->msgData());
    EXPECT_EQ(e->msgData()->msgId(), 6100);
    e->close();
    advance(2);
    settle();
  }
}


TEST_F(DetailPageTest, ACommentRowOpensTheCommentAndDialogEditorsAboutTheMessage) {
  startRoot(pf::ui::kOrientationPortrait);
  scriptComments(CommandReply::answer(commentPage(comments(6210, 2), false)));
  auto page = openDetail(message(6200, "评论区", "bob"));
  ASSERT_TRUE(pumpUntil([&] { return rows(page) == 3; }));
  struct Case {
    long index;
    int type;
    bool quotesThePage;
  } cases[] = {{0, 2, true}, {1, 4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    auto table = page->pageView()->timelineView();
    table->deselectRowAtIndexPath({0, 1}, false);
    const Rect r = table->rectForRowAtIndexPath({0, 1});
    touches_->tap(table->convertPointToView(Point{r.midX() - 100, r.midY()}, nullptr));
    settle();
    auto cell = std::dynamic_pointer_cast<NRCommentCell>(table->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->shouldActionSheetDisplayed());
    cell->clickedButtonAtIndex(*cell->commentActionSheet(), c.index);
    settle();
    auto e = editor();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type(), c.type);
    ASSERT_TRUE(e->msgData());
    EXPECT_EQ(e->msgData()->msgId(), 6210);  // the comment (dave's)
    if (c.quotesThePage) {
      ASSERT_TRUE(e->msgData()->refMsgRecord());
      EXPECT_EQ(e->msgData()->refMsgRecord()->msgId(), 6200);
    }
    e->close();
    advance(2);
    settle();
  }
}

TEST_F(DetailPageTest, ShieldTogglesAndIsRememberedPerMessage) {
  startRoot(pf::ui::kOrientationPortrait);
  auto original = message(6300, "原文", "carol");
  auto repost = message(6301, "@我的转发", "bob");
  repost->setRefMsgRecord(original);
  auto page = openDetail(repost, true);
  page->onMoreButtonCallBack();
  EXPECT_EQ(page->moreActionSheet()->buttonTitleAtIndex(3), "屏蔽此消息的提醒");
  page->clickedButtonAtIndex(*page->moreActionSheet(), 3);
  ASSERT_TRUE(pumpUntil([&] { return page->isShieldRemind(); }));
  auto sent = commandsNamed("shieldRemind");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body->int8("type"), 1);
  ASSERT_TRUE(pumpUntil([&] { return tipText() == "屏蔽成功"; })) << tipText();
  // A new page of the same message remembers it; another message does not.
  auto again = openDetail(repost, true);
  again->onMoreButtonCallBack();
  EXPECT_EQ(again->moreActionSheet()->buttonTitleAtIndex(3), "取消屏蔽此消息的提醒");
  auto other = openDetail(message(6302, "别的", "bob"), true);
  other->onMoreButtonCallBack();
  EXPECT_EQ(other->moreActionSheet()->buttonTitleAtIndex(3), "屏蔽此消息的提醒");
  // A refused unshield keeps the state.
  AnswerPacket refused;
  refused.body().set("ret", std::int32_t{-1});
  scriptCommand("shieldRemind", CommandReply::answer(refused));
  again->shieldAtMsg();
  ASSERT_TRUE(pumpUntil([&] { return tipText() == "取消屏蔽失败"; })) << tipText();
  EXPECT_TRUE(again->isShieldRemind());
}

TEST_F(DetailPageTest, AClosedPageWithAShieldRequestGoesAndANewPageIgnoresItsAnswer) {
  startRoot(pf::ui::kOrientationPortrait);
  scriptCommand("shieldRemind", CommandReply::stalled());
  auto page = openDetail(message(6350, "要屏蔽的消息", "bob"));
  ASSERT_TRUE(page);
  page->shieldAtMsg();
  ASSERT_TRUE(pumpUntil([&] { return !commandsNamed("shieldRemind").empty(); }));
  // The page is closed while its request runs: nothing keeps it.
  std::weak_ptr<NRMsgDetailView> gone = page;
  page->onCloseButtonCallBack();
  page.reset();
  advance(1);
  settle();
  EXPECT_TRUE(gone.expired());
  // A new page listening to the shield manager does not take the old answer.
  auto next = openDetail(message(6351, "新的页面", "carol"));
  ASSERT_TRUE(next);
  NRLogicService::shareService()->shieldRemindManagerAddDelegate(next);
  NRTipsView::shareInstance()->hide();
  server_.release();
  pumpFor(300);
  EXPECT_FALSE(next->isShieldRemind());
  for (const char* shieldTip : {"屏蔽成功", "设置屏蔽失败"}) EXPECT_NE(tipText(), shieldTip);
  NRLogicService::shareService()->shieldRemindManagerRemoveDelegate(next);
}

TEST_F(DetailPageTest, AFailedDeleteOrANetworkErrorShowsItsTipAndKeepsThePage) {
  startRoot(pf::ui::kOrientationPortrait);
  auto page = openDetail(message(6400, "删不掉", "alice"));
  AnswerPacket refused;
  refused.body().set("ret", std::int32_t{-2});
  scriptCommand("deleteMsg", CommandReply::answer(refused));
  page->deleteButtonTouched();
  ASSERT_TRUE(pumpUntil([&] { return tipText() == "删除失败"; })) << tipText();
  EXPECT_EQ(detailPage(), page);
  EXPECT_TRUE(page->msgRecord());
  // The transport tries again; every try fails.
  for (int i = 0; i < 6; ++i) scriptCommand("keepMsg", CommandReply::httpError(502));
  page->onKeepButtonCallBack();
  ASSERT_TRUE(pumpUntil([&] { return tipText() == "无法连接服务器，请检查网络后重试"; })) << tipText();
  EXPECT_FALSE(page->isKept());
  EXPECT_EQ(page->keepButton()->imageForState(pf::ui::kControlStateNormal),
            pf::gfx::imageNamed("img_detail_unkeep.png"));
}


TEST_F(DetailPageTest, OnlyWebAddressesOfTheTextReachTheWebPanel) {
  std::vector<std::string> panels;
  NRPageFactory::registerWebPanel([&](const std::string& url, bool fullScreen) {
    panels.push_back(url);
    return NRPlaceholderWebPanel::create(url, fullScreen);
  });
  startRoot(pf::ui::kOrientationPortrait);
  auto page = openDetail(message(6500, "链接", "bob"));
  const std::string links[] = {"javascript:alert(1)", "file:///etc/passwd", "HTTPS://example.com/a", "http://v.example/1"};
  for (const auto& url : links) {
    page->urlClicked(page->msgRecord(), url);
    settle();
  }
  page->videoImageClicked(page->msgRecord(), std::string("ftp://example.com/v"));
  settle();
  EXPECT_EQ(panels, (std::vector<std::string>{"HTTPS://example.com/a", "http://v.example/1"}));
}

}  // namespace
}  // namespace timeline_ui_test
