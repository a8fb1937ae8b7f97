// The full-size message view of the detail row: what it builds for each kind
// of media from the layout's rectangles, how downloaded pictures are fitted,
// the map with its clamp, the music group's geometry, the taps it reports and
// the comment refresh against the loopback command server.

#include <cmath>

#include "TimelineUiTestSupport.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "map/POI.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/Text.h"
#include "pf/map/MapView.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "richtext/NRMsgItemViewProtocol.h"
#include "richtext/NRMsgTextStyle.h"
#include "timeline_ui/MsgBodyView.h"
#include "timeline_ui/NRMsgDetailContentView.h"

namespace timeline_ui_test {
namespace {

using pf::gfx::Rect;
using pf::gfx::Size;

// Feeds hand-made records to the detail content view and compares its frames, texts and callbacks
// with the rectangles of the layout it was built from. The helpers give a record a picture, music,
// video or place; build() lays it out 480 wide, creates the view and keeps the layout for the
// assertions. The view enters a window only when one already exists, so tests that tap call
// start(1) before build(). A tap goes by screen position through the view into the recorder, whose
// list of calls is then read. Downloads are imitated by calling the view's setters with drawn
// pictures.
class TapRecorder : public NRMsgItemViewProtocol {
 public:
  std::uint64_t answeredOperations() const override { return answered; }
  // Keeps the image pointer beside the logged text, so a test can check that a tap hands over the
  // very object set on the view. An absent url is logged as "-".
  void imageClicked(const Record& r, const OptText& url, const std::shared_ptr<const pf::gfx::Image>& image) override {
    calls.push_back("image " + url.value_or("-"));
    shown = image;
  }
  void imageClicked(const Record& r, const OptText& url, const std::shared_ptr<const pf::gfx::Image>& image,
                    const pf::gfx::Rect& rect) override {
    // The different prefix tells this overload from the one without a rectangle, which is how a
    // test sees the form the view chose.
    calls.push_back("imageRect " + url.value_or("-"));
  }
  void videoImageClicked(const Record& r, const OptText& url) override { calls.push_back("video " + url.value_or("-")); }
  void audioImageClicked(const Record& r, const OptText& url, const OptText& name, const OptText& author,
                         const std::shared_ptr<pf::ui::View>&) override {
    calls.push_back("audio " + url.value_or("-") + " " + name.value_or("-") + " " + author.value_or("-"));
  }
  // Only the presence of the account is logged, so "album nil carol" means that the id came
  // without an account object.
  void shareAlbumClicked(const std::shared_ptr<NRDataAccount>& a, const OptText& id) override {
    calls.push_back(std::string("album ") + (a ? "account" : "nil") + " " + id.value_or("-"));
  }
  void mapClickedWithLatitude(double lat, double lon) override {
    latitude = lat;
    longitude = lon;
    calls.push_back("map");
  }
  // One bit for each of the six callbacks, all set at first. The member is public and not const so
  // that a test can clear a bit between two taps and watch the view fall back to another callback.
  std::uint64_t answered = kImageClicked | kImageClickedInWindow | kVideoImageClicked | kAudioImageClicked |
                           kShareAlbumClicked | kMapClicked;
  std::vector<std::string> calls;
  std::shared_ptr<const pf::gfx::Image> shown;
  double latitude = 0, longitude = 0;
};

// The forward count of 7 is what the comment line later shows as 评论(7). Media and references have
// to be added before the record goes to build(), because the layout is computed there.
std::shared_ptr<NRDataMsgRecord> message(std::int64_t id, const std::string& text, const std::string& author = "bob") {
  auto r = std::make_shared<NRDataMsgRecord>();
  r->setMsgId(id);
  r->setType(1);
  r->setContent(text);
  auto account = std::make_shared<NRDataSimpleAccount>();
  account->setAccountId(author);
  account->setNickName("鲍勃");
  r->setAccount(account);
  r->setShowTime(std::string("5分钟前"));
  r->setShowSource(std::string("来自平板客户端"));
  r->setForwardTimes(7);
  return r;
}

// Latitude and longitude are whole millionths of a degree: 39900000 is expected back from the map
// as 39.9.
void addGps(NRDataMsgRecord& r, std::int64_t lat, std::int64_t lon, const std::string& address) {
  auto gps = std::make_shared<NRDataGpsInfo>();
  gps->setLatitude(lat);
  gps->setLongitude(lon);
  gps->setAddress(address);
  r.setGpsInfo(gps);
}

// Either text may be absent. The labels then show a fixed replacement, while the tap callback
// still reports the value as missing.
void addAudio(NRDataMsgRecord& r, std::optional<std::string> name, std::optional<std::string> author) {
  auto a = std::make_shared<NRDataAudio>();
  a->setUrl(std::string("http://music.example.invalid/song.mp3"));
  a->setName(std::move(name));
  a->setAuthor(std::move(author));
  r.setAudio(a);
}

// The real and the short url differ so that a test can tell which one the view uses; the short one
// is expected, both from videoUrl() and in the tap.
void addVideo(NRDataMsgRecord& r) {
  auto v = std::make_shared<NRDataVideo>();
  v->setRealUrl(std::string("http://video.example.invalid/real"));
  v->setShortUrl(std::string("http://v.example.invalid/s"));
  v->setMiniPicUrl(std::string("http://video.example.invalid/shot.png"));
  r.setVideo(v);
}

// The size is cut to whole pixels, so a fractional width or height gives a picture slightly
// smaller than asked for.
std::shared_ptr<const pf::gfx::Image> solid(double w, double h) {
  auto c = pf::gfx::BitmapContext::create(static_cast<int>(w), static_cast<int>(h));
  c->setFillColor(pf::gfx::Color::rgba(0.2, 0.45, 0.85, 1));
  c->fillRect({0, 0, w, h});
  return c->snapshot();
}

// The labels of a view whose text is `text`.
std::shared_ptr<pf::ui::Label> labelWithText(const pf::ui::View& view, const std::string& text) {
  // Looks at direct subviews only and returns the first match; null means that no label has this
  // text, which some tests expect.
  for (auto& v : view.subviews()) {
    auto label = std::dynamic_pointer_cast<pf::ui::Label>(v);
    if (label && label->text() == text) return label;
  }
  return nullptr;
}

// Matches the whole frame, so it finds a label only where the view took over the layout's
// rectangle unchanged.
std::shared_ptr<pf::ui::Label> labelAt(const pf::ui::View& view, const Rect& frame) {
  for (auto& v : view.subviews()) {
    auto label = std::dynamic_pointer_cast<pf::ui::Label>(v);
    if (label && label->frame() == frame) return label;
  }
  return nullptr;
}

// Splits 0xRRGGBB into channels scaled to 0..1 and ignores alpha. For example 0x26 is 38, so
// 0x262626 stands for 38/255, about 0.149, in each channel.
bool sameColour(pf::gfx::Color a, std::uint32_t rgb) {
  return std::abs(a.r - ((rgb >> 16) & 0xFF) / 255.0) < 1e-6 && std::abs(a.g - ((rgb >> 8) & 0xFF) / 255.0) < 1e-6 &&
         std::abs(a.b - (rgb & 0xFF) / 255.0) < 1e-6;
}

class DetailContentViewTest : public TimelineUiFixture {
 protected:
  // Each call replaces layout_, so after a second build() it describes the newer record. The
  // layout has to be computed before initWithLayout, which takes its rectangles from it.
  std::shared_ptr<NRMsgDetailContentView> build(const std::shared_ptr<NRDataMsgRecord>& record) {
    layout_ = NRMsgDetailedCellLayout::initWithMsgRecord(record, 480, NRMsgTextTypeDetail);
    layout_->layoutMsgAndFooterWithWidth(480);
    auto view = std::make_shared<NRMsgDetailContentView>();
    view->setDelegate(taps_);
    view->initWithLayout(layout_);
    // Without a window the view is still complete enough for checks of frames and texts, but it
    // has no place on screen that a tap could hit.
    if (window_) {
      view->setFrame(Rect(Point0(), layout_->cellRect().size));
      window_->addSubview(view);
      settle();
    }
    return view;
  }
  static pf::gfx::Point Point0() { return {0, 20}; }
  // Aims at a position, not at the view object: the bounds are converted to window coordinates and
  // the middle is touched. The view must therefore be in the window and not be covered at that
  // point.
  void tapCentre(const std::shared_ptr<pf::ui::View>& v) {
    const Rect f = v->convertRectToView(v->bounds(), nullptr);
    touches_->tap({f.midX(), f.midY()});
    settle();
  }

  // The same object the view holds. A change the view causes in it, such as a new cell height
  // after a wide video shot, can be read here.
  std::shared_ptr<NRMsgDetailedCellLayout> layout_;
  std::shared_ptr<TapRecorder> taps_ = std::make_shared<TapRecorder>();
};

TEST(ClampCoordinateToMapWorld, KeepsPlacesInsideAndMovesOthersToTheNearestEdge) {
  // Each coordinate is limited by itself and the other one is left alone. A longitude of 200
  // becomes the nearest edge, 180, and is not wrapped round to -160.
  struct Case {
    double lat, lon, wantLat, wantLon;
  } cases[] = {
      {39.9, 116.4, 39.9, 116.4},
      {-33.86, 151.2, -33.86, 151.2},
      {88.0, 116.4, pf::map::kMaxLatitude, 116.4},
      {-89.5, -70.0, -pf::map::kMaxLatitude, -70.0},
      {90.0, 0.0, pf::map::kMaxLatitude, 0.0},
      {40.0, 200.0, 40.0, 180.0},
      {40.0, -200.0, 40.0, -180.0},
  };
  for (const auto& c : cases) {
    const auto got = clampCoordinateToMapWorld({c.lat, c.lon});
    EXPECT_NEAR(got.latitude, c.wantLat, 1e-6) << c.lat << "," << c.lon;
    EXPECT_NEAR(got.longitude, c.wantLon, 1e-6) << c.lat << "," << c.lon;
  }
  // Inside the world the very same value comes back (no round trip through map points).
  const auto exact = clampCoordinateToMapWorld({31.234567891, 121.4737});
  EXPECT_EQ(exact.latitude, 31.234567891);
  EXPECT_EQ(exact.longitude, 121.4737);
}

TEST_F(DetailContentViewTest, ARepostShowsTheReferencedPictureFittedAndTheTwoTimeColours) {
  auto ref = message(11, "原文带一张图片");
  // Only the referenced message has a picture, so the url and the thumbnail checked below can come
  // from nowhere else.
  ref->setImageUrl(std::string("http://pic.example.invalid/ref.jpg"));
  auto r = message(12, "转发理由：好看");
  r->setRefMsgRecord(ref);
  auto view = build(r);

  ASSERT_TRUE(view->imageThumbnailView());
  ASSERT_TRUE(view->imageThumbnailButton());
  EXPECT_EQ(view->imageUrl(), std::optional<std::string>("http://pic.example.invalid/ref.jpg"));
  const Rect rect = layout_->imageRect();
  EXPECT_DOUBLE_EQ(view->imageThumbnailView()->frame().origin.x, rect.origin.x);
  EXPECT_DOUBLE_EQ(view->imageThumbnailView()->frame().origin.y, rect.origin.y);
  // An image is present before any download is set: the thumbnail starts with a placeholder.
  ASSERT_TRUE(view->imageThumbnailView()->image());

  // Wider than the rectangle: fitted to its width, then to its height, centred in the row.
  view->setImageThumbnail(solid(1200, 300));
  // Repeats the expected fitting in two steps. In a rectangle of 400 by 80 the picture of 1200 by
  // 300 would first become 400 by 100, then 320 by 80, and start at x = (480 - 320) / 2 = 80.
  Size want{rect.size.width, 300 * rect.size.width / 1200};
  if (want.height > rect.size.height) want = {want.width * rect.size.height / want.height, rect.size.height};
  const Rect f = view->imageThumbnailView()->frame();
  EXPECT_NEAR(f.size.width, want.width, 1e-9);
  EXPECT_NEAR(f.size.height, want.height, 1e-9);
  EXPECT_NEAR(f.origin.x, (480 - want.width) / 2, 1e-9);
  EXPECT_DOUBLE_EQ(f.origin.y, rect.origin.y);
  EXPECT_EQ(view->imageThumbnailButton()->frame(), f);

  // Own time and source dark, the referenced message's grey.
  for (auto [rect, colour] : {std::pair{layout_->postTimeRect(), 0x262626u}, {layout_->postOriginRect(), 0x262626u},
                               {layout_->refPostTimeRect(), 0xB1B1B1u}, {layout_->refPostOriginRect(), 0xB1B1B1u}}) {
    // An empty rectangle would mean that the layout left this text out, and the search by frame
    // below would then prove nothing about its colour.
    ASSERT_FALSE(rect.isEmpty());
    auto label = labelAt(*view, rect);
    ASSERT_TRUE(label);
    EXPECT_FALSE(label->text().empty());
    EXPECT_TRUE(sameColour(label->textColor(), colour)) << label->text();
  }
  // The number is the record's forwardTimes as set by message(); no comments have been loaded
  // here.
  EXPECT_TRUE(labelWithText(*view, "评论(7)"));
}

TEST_F(DetailContentViewTest, ATinyPictureGetsACentredFortyFourPointTapTarget) {
  auto r = message(21, "小图");
  r->setImageUrl(std::string("http://pic.example.invalid/tiny.png"));
  auto view = build(r);
  ASSERT_TRUE(view->imageThumbnailView());
  // The top edge is read before the picture is set, because fitting changes the x position and the
  // size but must leave this edge where it was.
  const double y = view->imageThumbnailView()->frame().origin.y;
  view->setImageThumbnail(solid(20, 10));
  // A small picture is not enlarged, only centred: x = (480 - 20) / 2 = 230.
  EXPECT_EQ(view->imageThumbnailView()->frame(), Rect(230, y, 20, 10));
  // Both sides are below 44, so the button grows around the picture's centre: x = (480 - 44) / 2 =
  // 218, and the top moves up by (44 - 10) / 2 = 17.
  EXPECT_EQ(view->imageThumbnailButton()->frame(), Rect(218, y - 17, 44, 44));
  // A null picture changes nothing.
  view->setImageThumbnail(nullptr);
  EXPECT_EQ(view->imageThumbnailView()->frame(), Rect(230, y, 20, 10));
}

TEST_F(DetailContentViewTest, AnAlbumHasNoPicturePlaceholderAndTakesTheLaterPictureInside) {
  auto r = message(31, "分享相册");
  r->setImageUrl(std::string("http://pic.example.invalid/album.jpg"));
  auto share = std::make_shared<NRDataShareInfo>();
  // With this share info the same image url is treated as an album: the ordinary thumbnail is not
  // created, and a tap reports the share id in place of the url.
  share->setTagNo(1);
  share->setShareAccId(std::string("carol"));
  r->setShareInfo(share);
  start(1);
  auto view = build(r);
  EXPECT_FALSE(view->imageThumbnailView());
  ASSERT_TRUE(view->albumThumbnailView());
  const Rect rect = layout_->imageRect();
  // The album keeps the layout's size and top but is centred in the row. With a width of 200 it
  // would start at 140, and the picture, 15 points inside on every side, would start at 155 and be
  // 170 wide.
  const Rect a((480 - rect.size.width) / 2, rect.origin.y, rect.size.width, rect.size.height);
  EXPECT_EQ(view->imageThumbnailButton()->frame(), a);
  EXPECT_EQ(view->albumThumbnailView()->frame(),
            Rect(a.origin.x + 15, a.origin.y + 15, a.size.width - 30, a.size.height - 30));
  auto picture = solid(200, 100);
  view->setImageThumbnail(picture);
  EXPECT_EQ(view->albumThumbnailView()->image(), picture);
  tapCentre(view->imageThumbnailButton());
  EXPECT_EQ(taps_->calls, std::vector<std::string>{"album nil carol"});
}

TEST_F(DetailContentViewTest, OnlyAWiderVideoShotMakesTheLayoutGrow) {
  auto r = message(41, "一段视频");
  addVideo(*r);
  start(1);
  auto view = build(r);
  ASSERT_TRUE(view->videoThumbnailButton());
  EXPECT_EQ(view->videoUrl(), std::optional<std::string>("http://v.example.invalid/s"));
  // A copy of the rectangle from before any shot is set. The layout may change later, and the
  // sizes below must still refer to the first one.
  const Rect rect = layout_->videoRect();
  const double height = layout_->cellRect().size.height;

  // Taller only: scaled to the height, the layout stays.
  view->setVideoThumbnail(solid(rect.size.width / 2, rect.size.height * 2));
  EXPECT_DOUBLE_EQ(layout_->cellRect().size.height, height);
  EXPECT_NEAR(view->videoThumbnailButton()->frame().size.height, rect.size.height, 1e-9);

  // Wider: the layout is told the scaled size.
  view->setVideoThumbnail(solid(rect.size.width * 2, rect.size.height));
  EXPECT_NE(layout_->cellRect().size.height, height);
  const Rect f = view->videoThumbnailButton()->frame();
  EXPECT_NEAR(f.origin.x, (480 - f.size.width) / 2, 1e-9);
  // The play button sits centred on the shot and plays.
  std::shared_ptr<pf::ui::Button> play;
  // The play button is recognised by its size of 30 by 30 among the direct subviews. A second
  // button of that size would replace the first match, as the loop does not stop.
  for (auto& v : view->subviews()) {
    auto b = std::dynamic_pointer_cast<pf::ui::Button>(v);
    if (b && b->frame().size.width == 30 && b->frame().size.height == 30) play = b;
  }
  ASSERT_TRUE(play);
  EXPECT_NEAR(play->frame().midX(), f.midX(), 1e-9);
  EXPECT_NEAR(play->frame().midY(), f.midY(), 1e-9);
  tapCentre(play);
  EXPECT_EQ(taps_->calls, std::vector<std::string>{"video http://v.example.invalid/s"});
}

TEST_F(DetailContentViewTest, CommentLineOnlyForMessagesThatHaveComments) {
  for (int type : {1, 2, 3, 4}) {
    auto r = message(50 + type, "类型");
    // This is a different field from the type that message() sets. Values 3 and 4 must leave out
    // both the count label and the refresh button, while 1 and 2 must have both.
    r->setMsgType(static_cast<std::uint8_t>(type));
    auto view = build(r);
    const bool expected = type != 3 && type != 4;
    EXPECT_EQ(static_cast<bool>(view->refCountLabel()), expected) << type;
    EXPECT_EQ(static_cast<bool>(view->refreshBtn()), expected) << type;
  }
}

// The music group's frames: short names are centred, long ones fill the room.
struct MusicCase {
  // Appears in failure messages and also selects the extra checks at the end of the loop for
  // "long" and "short", so renaming a case would silently drop them.
  const char* label;
  std::optional<std::string> name, author;
  // Puts the music on the referenced message, which raises the left inset from 15 to 30.
  bool repost;
  // In a group the music controls must not be built at all, so such a case ends after that one
  // check.
  bool inGroup;
};

TEST_F(DetailContentViewTest, MusicGroupFramesFollowTheMeasuredNames) {
  const MusicCase cases[] = {
      {"short", std::string("海阔天空"), std::string("黄家驹"), false, false},
      {"long", std::string("一首名字非常非常非常非常非常非常非常非常非常长的歌曲"),
       std::string("一位名字也相当相当相当相当相当相当长的歌手"), false, false},
      {"missing", std::nullopt, std::nullopt, false, false},
      {"repost", std::string("晴天"), std::string("周杰伦"), true, false},
      {"group", std::string("晴天"), std::string("周杰伦"), false, true},
  };
  for (const auto& c : cases) {
    auto r = message(60, "听歌");
    // The record that carries the music: the outer one, or for a repost the message it refers to.
    std::shared_ptr<NRDataMsgRecord> shown = r;
    if (c.repost) {
      shown = message(61, "原文的歌");
      r->setRefMsgRecord(shown);
    }
    addAudio(*shown, c.name, c.author);
    // Does the work of build() by hand, because the group flag has to be set after the layout is
    // created and before it is computed.
    layout_ = NRMsgDetailedCellLayout::initWithMsgRecord(r, 480, NRMsgTextTypeDetail);
    layout_->setIsInMicroGroup(c.inGroup);
    layout_->layoutMsgAndFooterWithWidth(480);
    auto view = std::make_shared<NRMsgDetailContentView>();
    view->initWithLayout(layout_);
    if (c.inGroup) {
      EXPECT_FALSE(view->audioThumbnailButton()) << c.label;
      continue;
    }
    ASSERT_TRUE(view->audioThumbnailButton()) << c.label;
    // These replacements are measured like real names, so a missing name still takes part in the
    // centring.
    const std::string name = c.name.value_or("未知歌曲");
    const std::string author = c.author.value_or("未知歌手");
    auto nameLabel = labelWithText(*view, name);
    auto authorLabel = labelWithText(*view, author);
    ASSERT_TRUE(nameLabel && authorLabel) << c.label;

    const Rect R = layout_->audioRect();
    const double inset = c.repost ? 30 : 15;
    // C is the room for the texts. With R 450 wide, C is 348; if the names measure 72 and 48, L =
    // trunc(15 + (348 - 72) / 2) = 153, which puts the button at 163 and both labels at 215.
    const double C = R.size.width - 102;
    double n = std::min(pf::gfx::sizeWithFont(name, *pf::gfx::Font::systemFont(18)).width, R.size.width - 30);
    double a = std::min(pf::gfx::sizeWithFont(author, *pf::gfx::Font::systemFont(16)).width, R.size.width - 30);
    // C is 72 less than the limit of R.size.width - 30 applied above, so this one decides. The
    // author gets another 80 less.
    n = std::min(n, C);
    a = std::min(a, C - 80);
    // The wider of the two texts sets the left edge for the whole group. A name that fills C
    // leaves nothing to halve, and L falls back to the inset.
    const double L = std::trunc(inset + (C - std::max(n, a)) * 0.5);
    // The button starts 10 after L and is 42 wide, the texts start 62 after L, which leaves a gap
    // of 10 between them.
    EXPECT_EQ(view->audioThumbnailButton()->frame(), Rect(L + 10, std::trunc(R.origin.y + 3), 42, 42)) << c.label;
    EXPECT_EQ(nameLabel->frame(), Rect(std::trunc(L + 62), std::trunc(R.origin.y), n, 24)) << c.label;
    EXPECT_EQ(authorLabel->frame(), Rect(std::trunc(L + 62), std::trunc(R.origin.y + 24), a, 20)) << c.label;
    if (std::string(c.label) == "long") {
      EXPECT_DOUBLE_EQ(L, inset);  // fills the room from the inset
      EXPECT_DOUBLE_EQ(a, C - 80);
    }
    if (std::string(c.label) == "short") { EXPECT_GT(L, inset + 50); }  // centred
  }
}

TEST_F(DetailContentViewTest, TheMapShowsTheOwnPlaceWhileTheAddressIsTheReferencedOnes) {
  auto ref = message(71, "原文在上海");
  addGps(*ref, 31230000, 121470000, "上海市人民广场");
  // The two places differ on purpose of the check: the map must take its centre from this outer
  // record, while the address label must take its text from the referenced one.
  auto r = message(72, "转发时在北京");
  addGps(*r, 39900000, 116400000, "北京市天安门");
  r->setRefMsgRecord(ref);
  auto view = build(r);
  ASSERT_TRUE(view->mapView());
  EXPECT_EQ(view->mapView()->frame(), layout_->mapRect());
  EXPECT_NEAR(view->mapView()->centerCoordinate().latitude, 39.9, 1e-9);
  EXPECT_NEAR(view->mapView()->centerCoordinate().longitude, 116.4, 1e-9);
  EXPECT_FALSE(view->mapView()->isScrollEnabled());
  EXPECT_FALSE(view->mapView()->isZoomEnabled());
  ASSERT_EQ(view->mapView()->annotations().size(), 1u);
  auto pin = view->mapView()->viewForAnnotation(view->mapView()->annotations()[0]);
  ASSERT_TRUE(pin);
  auto address = labelWithText(*view, "上海市人民广场");
  ASSERT_TRUE(address);
  // The colour follows the source of the text, as with the times: grey for the referenced message,
  // dark for the record's own address.
  EXPECT_TRUE(sameColour(address->textColor(), 0xB1B1B1));
  EXPECT_FALSE(labelWithText(*view, "北京市天安门"));

  // Without a referenced place the own address is dark.
  auto own = message(73, "只在北京");
  addGps(*own, 39900000, 116400000, "北京市天安门");
  auto second = build(own);
  auto ownAddress = labelWithText(*second, "北京市天安门");
  ASSERT_TRUE(ownAddress);
  EXPECT_TRUE(sameColour(ownAddress->textColor(), 0x262626));
}

TEST_F(DetailContentViewTest, APlaceBeyondTheWorldEdgeCentresOnTheEdgeButThePinKeepsIt) {
  auto r = message(81, "北极附近");
  // 88.5 degrees lies beyond kMaxLatitude while the longitude is inside the range, so only the
  // latitude may differ between the pin and the map's centre.
  addGps(*r, 88500000, 15123457, "北冰洋");
  start(1);
  auto view = build(r);
  ASSERT_TRUE(view->mapView());
  auto poi = std::dynamic_pointer_cast<POI>(view->mapView()->annotations().at(0));
  ASSERT_TRUE(poi);
  // The pin has the exact degrees (computed in double precision).
  EXPECT_DOUBLE_EQ(poi->coordinate().latitude, 88.5);
  // Single precision could not pass here: near 15 its neighbouring values are about a millionth
  // apart, too coarse for 15.123457 at this tolerance.
  EXPECT_DOUBLE_EQ(poi->coordinate().longitude, 15.123457);
  EXPECT_NEAR(view->mapView()->centerCoordinate().latitude, pf::map::kMaxLatitude, 1e-6);
  // A tap on the map reports the clamped place.
  tapCentre(view->mapView());
  ASSERT_EQ(taps_->calls, std::vector<std::string>{"map"});
  EXPECT_NEAR(taps_->latitude, pf::map::kMaxLatitude, 1e-6);
  EXPECT_DOUBLE_EQ(taps_->longitude, 15.123457);
}

TEST_F(DetailContentViewTest, PictureAndMusicTapsReachTheDelegate) {
  auto r = message(91, "图和歌");
  r->setImageUrl(std::string("http://pic.example.invalid/p.jpg"));
  addAudio(*r, std::string("晴天"), std::nullopt);
  start(1);
  auto view = build(r);
  auto picture = solid(300, 200);
  view->setImageThumbnail(picture);
  tapCentre(view->imageThumbnailButton());
  tapCentre(view->audioThumbnailButton());
  EXPECT_EQ(taps_->calls, (std::vector<std::string>{"image http://pic.example.invalid/p.jpg",
                                                    "audio http://music.example.invalid/song.mp3 晴天 -"}));
  // The delegate gets the picture object given to setImageThumbnail, not a scaled copy made for
  // the thumbnail.
  EXPECT_EQ(taps_->shown, picture);
  // Without the preferred form the one with the rectangle is sent.
  taps_->answered &= ~NRMsgItemViewProtocol::kImageClicked;
  tapCentre(view->imageThumbnailButton());
  EXPECT_EQ(taps_->calls.back(), "imageRect http://pic.example.invalid/p.jpg");
}

TEST_F(DetailContentViewTest, TheRefreshButtonAsksForCommentsAndTheSpinnerEndsOnStop) {
  auto r = message(101, "刷新评论");
  start(1);
  auto view = build(r);
  ASSERT_TRUE(view->refreshBtn());
  // Nothing runs yet: stopping does nothing.
  view->stopRefreshIndicator();
  EXPECT_EQ(view->refreshBtn()->superview(), view);
  EXPECT_FALSE(view->refreshIndicator()->superview());

  tapCentre(view->refreshBtn());
  EXPECT_TRUE(view->isRefreshing());
  // Button and spinner change places: while refreshing only the spinner has a superview, and after
  // the stop only the button has one.
  EXPECT_FALSE(view->refreshBtn()->superview());
  EXPECT_EQ(view->refreshIndicator()->superview(), view);
  EXPECT_TRUE(view->refreshIndicator()->isAnimating());
  // The button keeps its frame after leaving the view, which gives the position the spinner has to
  // take.
  const Rect b = view->refreshBtn()->frame();
  EXPECT_NEAR(view->refreshIndicator()->frame().midX(), b.midX(), 1e-9);
  // The request reaches the loopback server some time after the tap, so the received commands are
  // searched repeatedly until one for message 101 with page size 10 is there.
  ASSERT_TRUE(pumpUntil([&] {
    for (auto& c : server_.commands())
      if (c.functionName == "getMsgsByThread" && c.body && c.body->int64("messageId") == 101 &&
          c.body->int32("pageSize") == 10)
        return true;
    return false;
  }));

  view->stopRefreshIndicator();
  EXPECT_FALSE(view->isRefreshing());
  EXPECT_EQ(view->refreshBtn()->superview(), view);
  EXPECT_FALSE(view->refreshIndicator()->superview());
}

TEST_F(DetailContentViewTest, DownloadSpinnerSitsOnThePictureAndGoesWhenStopped) {
  auto r = message(111, "下载中");
  r->setImageUrl(std::string("http://pic.example.invalid/p.jpg"));
  auto view = build(r);
  view->startLoadingGifIndicator();
  ASSERT_TRUE(view->gifImageIndicator());
  EXPECT_EQ(view->gifImageIndicator()->superview(), view);
  EXPECT_NEAR(view->gifImageIndicator()->frame().midX(), view->imageThumbnailButton()->frame().midX(), 1e-9);
  EXPECT_TRUE(view->gifImageIndicator()->isAnimating());
  view->stopLoadingGifIndicator();
  // The stopped indicator leaves the view but stays available from its accessor, otherwise this
  // call would have no object to work on.
  EXPECT_FALSE(view->gifImageIndicator()->superview());
}

TEST_F(DetailContentViewTest, AGifTakesThePicturePlaceBelowTheButtonAndFadesIn) {
  auto r = message(121, "动图");
  r->setImageUrl(std::string("http://pic.example.invalid/a.gif"));
  auto view = build(r);
  // The GIF view brings its own size of 120 by 80. The content view keeps that size, moves it to x
  // = (480 - 120) / 2 = 180 and gives the still thumbnail the same frame.
  auto gif = std::make_shared<pf::ui::ImageView>(Rect(0, 0, 120, 80));
  gif->setImage(solid(120, 80));
  view->setGifImageThumbnail(gif);
  EXPECT_EQ(view->gifImageView(), gif);
  EXPECT_EQ(gif->frame(), view->imageThumbnailView()->frame());
  EXPECT_DOUBLE_EQ(gif->frame().origin.x, (480 - 120) / 2.0);
  // Later subviews lie above earlier ones, so the button must come after the GIF view to stay on
  // top and go on receiving the taps.
  const auto& subs = view->subviews();
  auto gifAt = std::find(subs.begin(), subs.end(), gif);
  auto buttonAt = std::find(subs.begin(), subs.end(), view->imageThumbnailButton());
  EXPECT_LT(gifAt - subs.begin(), buttonAt - subs.begin());
  EXPECT_DOUBLE_EQ(gif->alpha(), 1.0);  // model value; the layer fades from 0.6
  advance(1);
  // A still picture afterwards forgets the GIF view.
  view->setImageThumbnail(solid(100, 100));
  EXPECT_FALSE(view->gifImageView());
}

}  // namespace
}  // namespace timeline_ui_test
