// The home page against the loopback servers: the cache, then a refresh;
// rows of every kind with their pictures; pictures of the page.
#include "TimelineUiTestSupport.h"

#include "pf/ui/TableView.h"
#include "timeline_ui/NRBasePageView.h"
#include "timeline_ui/NRTimelineView.h"

namespace timeline_ui_test {
namespace {

// Representative messages, newest first.
std::vector<WireMessage> representative(const TimelineUiFixture& f, std::vector<WireMessage>* refs) {
  std::vector<WireMessage> list;
  WireMessage text;
  text.id = 900;
  text.author = "bob";
  text.content = "今天天气真好/微笑，一起去公园散步吧/大笑 #周末# @carol http://pelto.example/k8Tq";
  text.forwardTimes = 12;
  list.push_back(text);

  WireMessage picture;
  picture.id = 890;
  picture.author = "carol";
  picture.content = "新买的相机拍的第一张照片";
  picture.imageUrls = {f.pictureUrl("/pic/890")};
  list.push_back(picture);

  WireMessage video;
  video.id = 880;
  video.author = "dave";
  video.content = "分享一段视频：小猫学走路";
  brisel::Video v;
  v.miniPicUrl = f.pictureUrl("/video/880");
  v.realUrl = "http://video.example/880";
  v.shortUrl = "http://v.example/880";
  v.title = "小猫";
  video.videos = {v};
  list.push_back(video);

  WireMessage repost;
  repost.id = 870;
  repost.author = "alice";
  repost.type = 2;
  repost.rootId = 860;
  repost.content = "转发一下，风景真美";
  WireMessage original;
  original.id = 860;
  original.author = "bob";
  original.content = "黄山的日出";
  original.imageUrls = {f.pictureUrl("/pic/860")};
  refs->push_back(original);
  list.push_back(repost);

  WireMessage place;
  place.id = 850;
  place.author = "carol";
  place.content = "在咖啡馆写代码";
  brisel::GpsInf gps;
  gps.latitude = 39'908'000;
  gps.longitude = 116'397'000;
  gps.mchtName = "星光咖啡馆";
  gps.address = "北京市东城区";
  place.gps = gps;
  list.push_back(place);

  WireMessage album;
  album.id = 840;
  album.author = "dave";
  album.content = "我的旅行相册";
  album.imageUrls = {f.pictureUrl("/pic/840")};
  brisel::ShareInfo share;
  share.tagNo = 1;
  share.shareAccId = "dave";
  album.share = share;
  list.push_back(album);

  WireMessage gif;
  gif.id = 830;
  gif.author = "bob";
  gif.content = "会动的表情";
  gif.imageUrls = {f.pictureUrl("/pic/gif830")};
  gif.subCntType = 1;
  list.push_back(gif);
  return list;
}

class HomePageTest : public TimelineUiFixture {};

TEST_F(HomePageTest, EmptyCacheRefreshesAndShowsRowsOfEveryKindInBothOrientations) {
  std::vector<WireMessage> refs;
  auto messages = representative(*this, &refs);
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    SCOPED_TRACE(orientation);
    script({0, 0, 0, 0}, CommandReply::answer(pageOf(messages, refs)));
    startRoot(orientation);
    auto page = home();
    ASSERT_TRUE(page);
    auto list = page->curTimelineView();
    ASSERT_TRUE(list);
    ASSERT_TRUE(pumpUntil([&] { return list->pageView()->timelineView()->numberOfRowsInSection(0) == 7; }))
        << list->pageView()->timelineView()->numberOfRowsInSection(0);
    // The rows' pictures arrive from the picture server.
    if (orientation == pf::ui::kOrientationPortrait) {
      ASSERT_TRUE(pumpUntil([&] { return pictureRequestCount("/pic/") >= 3 && pictureRequestCount("/face/") >= 4; }));
    }
    pumpFor(300);
    advance(3);
    writeWindow(std::string("home_") + (pf::ui::isPortrait(orientation) ? "portrait" : "landscape") + ".png");
    // Next orientation from a fresh page.
    if (major_) major_->releaseMembers();
    pf::ui::ViewController::setRootViewController(window_, nullptr);
    major_.reset();
    nav_.reset();
    window_.reset();
    touches_.reset();
  }
}

}  // namespace
}  // namespace timeline_ui_test
