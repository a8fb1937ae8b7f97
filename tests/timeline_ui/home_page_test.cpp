// The home page against the loopback servers: the cache, then a refresh;
// rows of every kind with their pictures; pictures of the page.
#include "TimelineUiTestSupport.h"

#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/TableView.h"
#include "timeline_ui/MsgBodyView.h"
#include "timeline_ui/NRBasePageViewAdapter.h"
#include "timeline_ui/NRTimelineHeaderSubClassView.h"
#include "timeline_ui/PrimaryTimelineCell.h"
#include "timeline_ui/PrimaryTimelineCellContentView.h"
#include "timeline_ui/NRBasePageView.h"
#include "timeline_ui/NRTimelineView.h"

namespace timeline_ui_test {
namespace {

// Representative messages, newest first.
std::vector<WireMessage> representative(const TimelineUiFixture& f, std::vector<WireMessage>* refs) {
  // The ids fall from 900 to 830, which keeps the list newest first, and its seven entries are
  // what the tests count as 7 rows. The original of the repost goes into refs instead of the list,
  // so it adds no row of its own.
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
  // The video's picture is reached through videos, and imageUrls stays empty. A test that picks
  // messages by imageUrls therefore passes this one over.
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
  // The link to the original is this id alone: 860 has to equal the id of the message put into
  // refs below. The picture belongs to the original, so the repost's own imageUrls is empty.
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
  // With a share set, this message is the one that has a picture of its own and is still left out
  // of the filtered list in the second test.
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
  // Both passes run inside one fixture, so the window and the controllers have to be taken down by
  // hand at the end of each pass.
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    SCOPED_TRACE(orientation);
    // The answer is scripted before startRoot, so that it is in place when the page sends its
    // first request.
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
      // The messages name four addresses under /pic/ (890, 860, 840 and gif830), of which three
      // must have been asked for; the video's picture lies under /video/. The seven rows have four
      // authors, hence the four faces.
      ASSERT_TRUE(pumpUntil([&] { return pictureRequestCount("/pic/") >= 3 && pictureRequestCount("/face/") >= 4; }));
    }
    pumpFor(300);
    advance(3);
    // Gives home_portrait.png or home_landscape.png. No pixel is checked in this test; the picture
    // is only written.
    writeWindow(std::string("home_") + (pf::ui::isPortrait(orientation) ? "portrait" : "landscape") + ".png");
    // Next orientation from a fresh page.
    if (major_) major_->releaseMembers();
    // The root is taken off while window_ is still held. The resets after it drop the fixture's
    // own references, and the next startRoot builds everything anew.
    pf::ui::ViewController::setRootViewController(window_, nullptr);
    major_.reset();
    nav_.reset();
    window_.reset();
    touches_.reset();
  }
}

// The colour of a window pixel in a written picture.
TEST_F(HomePageTest, PicturesWithAChosenFilterAreSampledWhereTheLayoutSays) {
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    SCOPED_TRACE(orientation);
    std::vector<WireMessage> refs;
    auto messages = representative(*this, &refs);
    // The picture filter's list: the same messages with pictures.
    std::vector<WireMessage> withPictures;
    for (const auto& m : messages) {
      // Of the seven messages 890 and 830 pass, which gives the 2 rows awaited below. 840 falls
      // out by its share, 870 and 880 because their pictures are not in their own imageUrls, and
      // 900 and 850 have none.
      if (!m.imageUrls.empty() && !m.share) withPictures.push_back(m);
    }
    script({0, 0, 0, 0}, CommandReply::answer(pageOf(messages, refs)));
    // Scripted before the tap that asks for it. Neither of the two messages is a repost, so this
    // page needs no refs.
    script({0, 4, 0, 0}, CommandReply::answer(pageOf(withPictures)));
    startRoot(orientation);
    auto page = home();
    ASSERT_TRUE(page);
    ASSERT_TRUE(pumpUntil([&] { return page->curTimelineView()->pageView()->timelineView()->numberOfRowsInSection(0) == 7; }));
    // Filter 2 chosen by a tap on its button.
    auto bar = page->filterBar(0);
    const pf::gfx::Rect button = bar->buttons()[2]->frame();
    // A frame is in the coordinates of the view around it, so the bar converts the button's
    // middle, not the button itself. The null target means the window.
    touches_->tap(bar->convertPointToView(pf::gfx::Point{button.midX(), button.midY()}, nullptr));
    advance(0.5);
    // Fetched again after the tap, because the choice of a filter changes which timeline is the
    // current one.
    auto list = page->curTimelineView();
    ASSERT_EQ(page->curIndex(), 2);
    ASSERT_TRUE(pumpUntil([&] { return list->pageView()->timelineView()->numberOfRowsInSection(0) == 2; }));
    auto table = list->pageView()->timelineView();
    // The list is moved to its top only once the refresh is over, so that the rectangles measured
    // below belong to a list at rest.
    ASSERT_TRUE(pumpUntil([&] { return !list->pageView()->isRefresh(); }));
    advance(3);
    table->setContentOffset(pf::gfx::Point{0, 0}, false);
    // The row on screen (a reload may have given the row another cell).
    std::shared_ptr<PrimaryTimelineCell> first;
    // Each try looks the cell up again, and first keeps the one from the try that passed. A
    // missing cell, view or image only means another try. The width of 300 is that of the loaded
    // picture in pixels, not the 360 points it is shown at.
    ASSERT_TRUE(pumpUntil([&] {
      first = std::dynamic_pointer_cast<PrimaryTimelineCell>(table->cellForRowAtIndexPath({0, 0}));
      auto view = first ? first->content()->msgBodyView()->imageThumbnailView() : nullptr;
      return view && view->image() && view->image()->pixelWidth() == 300;
    }));
    advance(1);
    const std::string name =
        std::string("home_pictures_filter_") + (pf::ui::isPortrait(orientation) ? "portrait" : "landscape") + ".png";
    writeWindow(name);
    auto picture = pf::gfx::decodeImageFile(artefact(name));
    ASSERT_TRUE(picture);

    // The thumbnail (blue, larger-picture mode: 360 x 270) inside its rectangle.
    auto thumb = first->content()->msgBodyView()->imageThumbnailView();
    EXPECT_EQ(thumb->frame().size, (pf::gfx::Size{360, 270}));
    const pf::gfx::Rect inWindow = thumb->convertRectToView(thumb->bounds(), nullptr);
    const pf::gfx::Color inside = pixelOf(*picture, {inWindow.midX(), inWindow.origin.y + 20});
    EXPECT_GT(inside.b, 0.7);
    EXPECT_LT(inside.r, 0.35);
    // Blue less red is compared because white is rich in blue too: white gives 1 - 1 = 0 and
    // passes, while the thumbnail's blue would give more than 0.35.
    const pf::gfx::Color outside = pixelOf(*picture, {inWindow.origin.x - 30, inWindow.midY()});
    EXPECT_LT(outside.b - outside.r, 0.1) << "no blue left of the picture";

    // The filter highlight behind button 2: grey-blue over the white page.
    auto highlight = page->filterBar(2)->selectedBgView();
    EXPECT_EQ(highlight->frame(), page->filterBar(2)->buttons()[2]->frame().insetBy(3, 3));
    const pf::gfx::Rect h = highlight->convertRectToView(highlight->bounds(), nullptr);
    const pf::gfx::Color mark = pixelOf(*picture, {h.origin.x + 3, h.origin.y + 3});
    EXPECT_LT(mark.r, 0.93);
    EXPECT_GT(mark.r, 0.8);
    // The highlight starts 3 points inside the button, so 8 points to its left is 5 points outside
    // the button, at the same height as the first sample.
    const pf::gfx::Color plain = pixelOf(*picture, {h.origin.x - 8, h.origin.y + 3});
    EXPECT_GT(plain.r, mark.r + 0.03);

    // The row separator: a faint line at the row's bottom, from 75 points in.
    const pf::gfx::Rect row = first->convertRectToView(first->bounds(), nullptr);
    // Both samples lie 200 points in, well past the line's start at 75, and two points apart in
    // height. The third, at 40, is on the line's height but before its start, so it must stay
    // lighter.
    const pf::gfx::Color line = pixelOf(*picture, {row.origin.x + 200, row.maxY() - 1});
    const pf::gfx::Color above = pixelOf(*picture, {row.origin.x + 200, row.maxY() - 3});
    EXPECT_LT(line.r, above.r - 0.03);
    EXPECT_GT(line.r, 0.8);
    const pf::gfx::Color indent = pixelOf(*picture, {row.origin.x + 40, row.maxY() - 1});
    EXPECT_GT(indent.r, line.r + 0.03) << "no line under the face";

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
