// The map with its annotation views, rendered to PNG in both orientations:
// nearby users' heads and nearby messages' bubbles docked on the grid, two
// picture messages, a hot-spot card, the trip's destination card and a
// centre pin. Pictures come from the loopback server through the image
// manager; the PNGs stay as artefacts and a few pixels are checked.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../storage/image_test_support.h"
#include "app_shell/NRImageView.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "map/NRMapGridUtil.h"
#include "map/NRMapHotSpotAnnotation.h"
#include "map/NRMapPicTweetAnnotation.h"
#include "map/NRMapTravelDestAnnotation.h"
#include "map/NRMapTweetAnnotation.h"
#include "map/NRMapUserAnnotation.h"
#include "map/NRSimpleAnnotation.h"
#include "map_ui/NRMapAnnotationProtocol.h"
#include "map_ui/NRMapHotSpotView.h"
#include "map_ui/NRMapNeighbourTweetView.h"
#include "map_ui/NRMapNeighbourUserView.h"
#include "map_ui/NRMapPicTweetView.h"
#include "map_ui/NRMapSimpleTweetView.h"
#include "map_ui/NRMapTravelDestView.h"
#include "richtext/CTFrameView.h"
#include "timeline_ui/MsgBodyView.h"
#include "richtext/NRElement.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/map/MapView.h"
#include "pf/map/PinAnnotationView.h"
#include "pf/ui/Application.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/Window.h"

namespace {

using pf::gfx::Color;
using pf::gfx::Rect;

// A head picture: a coloured backdrop with a light head and shoulders.
std::string facePng(int n) {
  // Shapes are painted in order, so each one covers what lies beneath: backdrop, light face, dark
  // cap over the top of the face, then shoulders. With y running downwards, the face fills y 18 to
  // 58 and the cap y 12 to 32, which leaves the middle of the face light for the pixel check in
  // render().
  auto c = pf::gfx::BitmapContext::create(100, 100);
  const Color backs[] = {Color::rgb255(90, 140, 200), Color::rgb255(220, 120, 90), Color::rgb255(110, 170, 120),
                         Color::rgb255(170, 110, 180)};
  // The number picks the backdrop in turn, so head 5 gets 5 % 4 = 1, the orange one. It must not
  // be negative, as it indexes the array directly.
  c->setFillColor(backs[n % 4]);
  c->fillRect({0, 0, 100, 100});
  c->setFillColor(Color::rgb255(250, 226, 200));
  c->fillEllipseInRect({32, 18, 36, 40});
  c->setFillColor(Color::rgb255(60, 50, 50));
  c->fillEllipseInRect({30, 12, 40, 20});
  c->setFillColor(Color::rgb255(245, 245, 240));
  // This ellipse runs from y 62 to 122, past the lower edge at 100, so only its upper part shows
  // as shoulders.
  c->fillEllipseInRect({14, 62, 72, 60});
  auto png = pf::gfx::encodePNG(*c->snapshot());
  return std::string(png->begin(), png->end());
}

// A photo: sky, sun and hills.
std::string photoPng(int n) {
  auto c = pf::gfx::BitmapContext::create(240, 180);
  // Only the red of the upper colour depends on n: 80, 100 or 120. Blue falls and red rises on the
  // way down to y 120, so a check for sky has to sample near the top edge.
  c->drawLinearGradient({0, 0}, {0, 120}, Color::rgb255(80 + 20 * (n % 3), 150, 230), Color::rgb255(250, 200, 150), true, true);
  c->setFillColor(Color::rgb255(255, 230, 120));
  // The sun's left edge moves with n as well, to x 150, 130 or 110.
  c->fillEllipseInRect({150 - 20.0 * (n % 3), 40, 40, 40});
  c->setFillColor(Color::rgb255(70, 120, 80));
  // The outline goes through both bottom corners, so the fill reaches the lower edge and hides the
  // gradient below the two curves.
  c->beginPath();
  c->moveTo(0, 180);
  c->lineTo(0, 120);
  c->addQuadCurveTo(70, 70, 130, 125);
  c->addQuadCurveTo(190, 90, 240, 120);
  c->lineTo(240, 180);
  c->closePath();
  c->fillPath();
  auto png = pf::gfx::encodePNG(*c->snapshot());
  return std::string(png->begin(), png->end());
}

const pf::map::Coordinate kCentre{39.9135, 116.4065};
// Half way from the centre to a place: the scene fits an 800 m map.
double toward(double value, double centre) { return centre + (value - centre) * 0.5; }

// The kind and number become the path that the handler in SetUp() takes apart again: "face" and 3
// give /face/3. Changing the shape here means changing that parsing too.
std::string url(const std::string& kind, int n) { return "http://pic.example.invalid/" + kind + "/" + std::to_string(n); }

// The annotation views by kind, as the map screen makes them.
struct Screen : pf::map::MapViewDelegate, NRMapAnnotationProtocol {
  // Weak, so the object does not keep itself alive. Whoever creates a Screen must set it before
  // the map asks for views; otherwise lock() yields null and the views are created with an empty
  // delegate.
  std::weak_ptr<Screen> self;
  std::shared_ptr<pf::map::AnnotationView> viewForAnnotation(pf::map::MapView& map,
                                                             const std::shared_ptr<pf::map::Annotation>& a) override {
    std::weak_ptr<NRMapAnnotationProtocol> d = std::static_pointer_cast<NRMapAnnotationProtocol>(self.lock());
    // Reuses a waiting view of this kind or creates one. The annotation is set in both cases,
    // because a reused view still belongs to whatever it showed before.
    auto make = [&](const char* id, auto create) -> std::shared_ptr<pf::map::AnnotationView> {
      auto view = map.dequeueReusableAnnotationView(id);
      if (!view) view = create(a, id, d);
      view->setAnnotation(a);
      return view;
    };
    if (auto simple = std::dynamic_pointer_cast<NRSimpleAnnotation>(a)) {
      // Pins skip the reuse path: each request builds a new one. Type 2, which render() gives the
      // centre pin, comes out green and other types red.
      auto pin = std::make_shared<pf::map::PinAnnotationView>(a, "SimpleAnnotationViewID");
      pin->setPinColor(simple->type() == 2 ? pf::map::PinColor::Green : pf::map::PinColor::Red);
      pin->setCanShowCallout(true);
      return pin;
    }
    // The casts are tried in turn and the first that succeeds decides the view; an annotation
    // matching none of them gets nullptr.
    if (std::dynamic_pointer_cast<NRMapUserAnnotation>(a))
      return make(NRMapNeighbourUserView::kReuseIdentifier, &NRMapNeighbourUserView::initWithAnnotation);
    if (std::dynamic_pointer_cast<NRMapTweetAnnotation>(a))
      return make(NRMapNeighbourTweetView::kReuseIdentifier, &NRMapNeighbourTweetView::initWithAnnotation);
    if (std::dynamic_pointer_cast<NRMapHotSpotAnnotation>(a))
      return make(NRMapHotSpotView::kReuseIdentifier, &NRMapHotSpotView::initWithAnnotation);
    if (std::dynamic_pointer_cast<NRMapTravelDestAnnotation>(a))
      return make(NRMapTravelDestView::kReuseIdentifier, &NRMapTravelDestView::initWithAnnotation);
    if (std::dynamic_pointer_cast<NRMapPicTweetAnnotation>(a))
      return make(NRMapPicTweetView::kReuseIdentifier, &NRMapPicTweetView::initWithAnnotation);
    return nullptr;
  }
};

class MapRender : public image_test::ImageFixture {
 protected:
  void SetUp() override {
    // The base fixture goes first, since server_ is inherited from it.
    ImageFixture::SetUp();
    server_.setHandler([](const nrtest::HttpRequestRecord& r) {
      const std::string path = r.path();
      // "/<kind>/<n>/..." (the image manager may add the size after the number).
      const auto second = path.find('/', 1);
      // For /face/3/... the second slash is at index 5, so atoi starts at the 3 and stops at the
      // next slash. A path without a second slash counts as number 0.
      const int n = second == std::string::npos ? 0 : std::atoi(path.c_str() + second + 1);
      // The kind must stand at the very start of the path to give a head; any other path is
      // answered with a photo.
      return nrtest::HttpReply::ok(path.find("/face/") == 0 ? facePng(n) : photoPng(n));
    });
  }

  // The order of the result matters to render(): eight users, then five messages, then two picture
  // messages. It takes item 0 for a head, compares the first 13 positions and counts the expected
  // pictures by kind.
  std::vector<std::shared_ptr<pf::map::Annotation>> nearby() {
    std::vector<std::shared_ptr<pf::map::Annotation>> out;
    const char* names[] = {"小雨", "阿杰", "Lily", "王小二", "陈晨", "大熊", "木子", "青青"};
    // Repeated places are deliberate input for the docking: users 0 to 2 share one spot and users
    // 3 and 4 another, so they would lie on top of each other if left alone.
    const double spots[][2] = {{39.9150, 116.4040}, {39.9150, 116.4040}, {39.9150, 116.4040}, {39.9112, 116.4105},
                               {39.9112, 116.4105}, {39.9190, 116.3985}, {39.9065, 116.3990}, {39.9200, 116.4120}};
    for (int i = 0; i < 8; ++i) {
      auto a = std::make_shared<NRDataSimpleAccount>();
      a->setAccountId("u" + std::to_string(i));
      a->setNickName(std::string(names[i]));
      a->setGender(std::int8_t(i % 3));
      a->setIsVIP(i == 1);
      a->setFaceUrl(url("face", i));
      // Positions are stored as whole millionths of a degree, and the cast drops the rest.
      // Latitude 39.9150 is first drawn half way to 39.9135, giving 39.91425, or about 39914250.
      a->setLastLocatedLatitude(std::int64_t(toward(spots[i][0], kCentre.latitude) * 1e6));
      a->setLastLocatedLongitude(std::int64_t(toward(spots[i][1], kCentre.longitude) * 1e6));
      out.push_back(NRMapUserAnnotation::initWithAccount(a));
    }
    const char* texts[] = {"王府井的糖葫芦还是小时候的味道", "", "下班路上看到好美的晚霞", "求推荐附近安静的咖啡馆",
                           "东单体育场有人打球吗？三缺一"};
    const double msgSpots[][2] = {{39.9125, 116.4060}, {39.9125, 116.4060}, {39.9170, 116.4085}, {39.9095, 116.4030},
                                  {39.9140, 116.4150}};
    for (int i = 0; i < 5; ++i) {
      auto r = std::make_shared<NRDataMsgRecord>();
      r->setMsgId(100 + i);
      // The empty second text leaves the content unset, so message 1 carries a picture and no
      // words.
      if (*texts[i]) r->setContent(std::string(texts[i]));
      // Messages 1 and 3 get pictures; these are the two bubble thumbnails that render() later
      // waits for.
      if (i % 2 == 1) r->setImageUrl(url("photo", i));
      auto gps = std::make_shared<NRDataGpsInfo>();
      gps->setLatitude(std::int64_t(toward(msgSpots[i][0], kCentre.latitude) * 1e6));
      gps->setLongitude(std::int64_t(toward(msgSpots[i][1], kCentre.longitude) * 1e6));
      r->setGpsInfo(gps);
      out.push_back(NRMapTweetAnnotation::initWithTweet(r));
    }
    // Ids from 200 and photo numbers from 10 keep these two apart from the messages above.
    for (int i = 0; i < 2; ++i) {
      auto r = std::make_shared<NRDataMsgRecord>();
      r->setMsgId(200 + i);
      r->setContent(std::string("拍照"));
      r->setImageUrl(url("photo", 10 + i));
      auto gps = std::make_shared<NRDataGpsInfo>();
      gps->setLatitude(std::int64_t(toward(39.9080 + 0.006 * i, kCentre.latitude) * 1e6));
      gps->setLongitude(std::int64_t(toward(116.4125 - 0.014 * i, kCentre.longitude) * 1e6));
      r->setGpsInfo(gps);
      out.push_back(NRMapPicTweetAnnotation::initWithTweet(r));
    }
    return out;
  }

  // Builds a fresh window and map for one orientation, docks the nearby annotations, adds the
  // cards and pin, waits for the pictures, then writes the PNG and checks pixels and distances.
  void render(int orientation, const std::string& name) {
    pf::ui::Application::resetShared();
    pf::ui::Application::sharedApplication().setStatusBarOrientation(orientation);
    // Orientations 1 and 2 count as portrait and higher values as landscape. The map starts at y
    // 20 and is 20 shorter than the window, so 1024 leaves 1004 and 768 leaves 748.
    const bool portrait = orientation <= 2;
    auto window = std::make_shared<pf::ui::Window>(Rect(0, 0, portrait ? 768 : 1024, portrait ? 1024 : 768));
    window->makeKeyAndVisible();
    auto map = std::make_shared<pf::map::MapView>(Rect(0, 20, portrait ? 768 : 1024, portrait ? 1004 : 748));
    window->addSubview(map);
    auto screen = std::make_shared<Screen>();
    // Has to come before the map lays out its annotations, because viewForAnnotation() hands this
    // pointer on to the views.
    screen->self = screen;
    map->setDelegate(screen);
    const pf::map::Coordinate centre = kCentre;
    // Turns 800 metres into map points at this latitude; half of it on either side of the centre
    // makes the square that the region is then fitted to.
    const double side = 800 * pf::map::mapPointsPerMeterAtLatitude(centre.latitude);
    const auto c = pf::map::mapPointForCoordinate(centre);
    map->setRegion(map->regionThatFits(pf::map::regionForMapRect({{c.x - side / 2, c.y - side / 2}, side, side})));

    auto items = nearby();
    map->addAnnotations(items);
    // One layout pass: every nearby annotation to a free dock.
    NRMapGridUtil::reset();
    for (auto& a : items) {
      // An unchecked cast, so anything nearby() returns must derive from NRMapAnnotation.
      auto m = std::static_pointer_cast<NRMapAnnotation>(a);
      // The docked place is written back into the same object that both the map and items hold, so
      // the distance check at the end reads the moved positions.
      m->setCoordinate(NRMapGridUtil::adjustedCoordinate(m->coordinate()));
    }
    NRMapGridUtil::clean();
    map->setNeedsLayout();

    // The hot spot, destination and centre pin are created after the docking pass and therefore
    // keep their own coordinates.
    auto hot = std::make_shared<NRDataMsgRecord>();
    hot->setMsgId(300);
    hot->setContent(std::string("#周末去哪儿# 东方新天地今天有市集，手作、咖啡和小乐队，下午三点开始，@北京吃货小分队 一起来吧 http://t.example.invalid/m1"));
    hot->setImageUrl(url("photo", 30));
    auto element = [](std::int32_t type, const char* text) {
      auto e = std::make_shared<NRElement>();
      e->setType(type);
      e->setText(std::string(text));
      return e;
    };
    // Joined together, the element texts give exactly the content set above; change both together.
    hot->setElementArray(NRMakeList<std::shared_ptr<NRElement>>(
        {element(NRElementTypeTopic, "#周末去哪儿#"), element(NRElementTypeText, " 东方新天地今天有市集，手作、咖啡和小乐队，下午三点开始，"),
         element(NRElementTypeMention, "@北京吃货小分队"), element(NRElementTypeText, " 一起来吧 "),
         element(NRElementTypeLink, "http://t.example.invalid/m1")}));
    auto hotGps = std::make_shared<NRDataGpsInfo>();
    hotGps->setLatitude(std::int64_t(toward(39.9108, kCentre.latitude) * 1e6));
    hotGps->setLongitude(std::int64_t(toward(116.3950, kCentre.longitude) * 1e6));
    hotGps->setMchtName(std::string("东方新天地"));
    hot->setGpsInfo(hotGps);
    auto dest = std::make_shared<NRDataGpsInfo>();
    dest->setLatitude(std::int64_t(toward(39.9060, kCentre.latitude) * 1e6));
    dest->setLongitude(std::int64_t(toward(116.4150, kCentre.longitude) * 1e6));
    dest->setMchtName(std::string("北京饭店"));
    dest->setAddress(std::string("东城区东长安街33号，王府井大街南口"));
    auto centrePin = NRSimpleAnnotation::initWithLatitude(centre.latitude, centre.longitude);
    centrePin->setType(2);
    // The hot spot is first in this list and so lands right after the nearby items, at index 15,
    // where it is looked up below.
    map->addAnnotations({NRMapHotSpotAnnotation::initWithHotSpot(hot), NRMapTravelDestAnnotation::initWithTravelDest(dest),
                         centrePin});
    map->layoutIfNeeded();

    // Every head and picture arrives from the loopback server.
    std::vector<std::shared_ptr<NRImageView>> pending;
    // A failed cast gives null, so one loop can sort the views by kind. Bubbles add a picture only
    // if they have a thumbnail.
    for (auto& a : map->annotations()) {
      auto v = map->viewForAnnotation(a);
      if (auto u = std::dynamic_pointer_cast<NRMapNeighbourUserView>(v)) pending.push_back(u->faceView());
      if (auto p = std::dynamic_pointer_cast<NRMapPicTweetView>(v)) pending.push_back(p->picView());
      if (auto t = std::dynamic_pointer_cast<NRMapNeighbourTweetView>(v))
        if (t->simpleTweetView()->thumbnailView()) pending.push_back(t->simpleTweetView()->thumbnailView());
    }
    // Eight heads, two picture messages and two of the five bubbles. Without this check, the wait
    // below could succeed with views left out.
    ASSERT_EQ(pending.size(), 8u + 2u + 2u);
    // The card's photo goes into its message body (which the card rebuilds
    // whenever the map hands it its annotation again).
    auto hotView = std::dynamic_pointer_cast<NRMapHotSpotView>(map->viewForAnnotation(map->annotations()[items.size()]));
    ASSERT_TRUE(hotView);
    // Fetched anew on each call, since a pointer kept from an earlier body would go stale when the
    // card rebuilds it.
    auto hotThumbnail = [&] { return hotView->contentView() ? hotView->contentView()->imageThumbnailView() : nullptr; };
    const auto hotPlaceholder = pf::gfx::imageNamed("img_timeline_default_image.png");
    const auto placeholder = pf::gfx::imageNamed("t_pelto_around_people_default_face");
    // A picture counts as arrived once there is an image, it is not the placeholder and no request
    // is still open. The card's photo is held to the same three conditions.
    ASSERT_TRUE(image_test::pumpMainUntil([&] {
      for (auto& p : pending)
        if (!p->image() || p->image() == placeholder || p->request()) return false;
      return hotThumbnail() && hotThumbnail()->image() && hotThumbnail()->image() != hotPlaceholder &&
             !hotView->thumbnailRequest();
    }));
    // Past the body's fade-in of the card's photo.
    image_test::pumpMainFor(std::chrono::milliseconds(700));

    std::filesystem::create_directories("artefacts");
    const std::string path = "artefacts/" + name;
    ASSERT_EQ(pf::ui::Renderer::writePNG(*window, path), pf::ui::kRenderOK);
    auto picture = pf::ui::Renderer::renderView(*window);
    ASSERT_TRUE(picture);
    // The hot-spot card is white behind its text and shows the photo (sky at
    // the top of its thumbnail); a head shows its face.
    const auto card = hotView->convertPointToView({hotView->bounds().size.width - 30, hotView->bounds().size.height - 24}, nullptr);
    const auto cardPixel = picture->pixelColor(int(card.x), int(card.y));
    EXPECT_GT(cardPixel.r, 0.9);
    EXPECT_GT(cardPixel.b, 0.9);
    const auto sky = hotThumbnail()->convertPointToView({hotThumbnail()->bounds().midX(), 4}, nullptr);
    const auto skyPixel = picture->pixelColor(int(sky.x), int(sky.y));
    // Photo 30 has 30 % 3 = 0, so its sky starts at red 80 and blue 230, about 0.31 and 0.90, well
    // within both limits.
    EXPECT_GT(skyPixel.b, 0.8);
    EXPECT_LT(skyPixel.r, 0.6);
    auto head = std::dynamic_pointer_cast<NRMapNeighbourUserView>(map->viewForAnnotation(items[0]));
    const auto face = head->convertPointToView({33, 33}, nullptr);
    const auto facePixel = picture->pixelColor(int(face.x), int(face.y));
    // The face colour 250, 226, 200 is about 0.98, 0.89 and 0.78. Head 0's blue backdrop has a red
    // of only 0.35 and would fail here.
    EXPECT_GT(facePixel.r, 0.85);  // the light face in the middle of the head picture
    EXPECT_GT(facePixel.g, 0.75);
    EXPECT_LT(facePixel.b, 0.85);
    // No two heads or bubbles of the pass share a place.
    std::vector<pf::gfx::Point> centres;
    // Covers the eight heads and five bubbles; the two picture messages at 13 and 14 are docked
    // too but not compared.
    for (std::size_t i = 0; i < 13; ++i) centres.push_back(map->convertCoordinateToPoint(items[i]->coordinate()));
    for (std::size_t i = 0; i < centres.size(); ++i)
      for (std::size_t j = i + 1; j < centres.size(); ++j)
        EXPECT_GT(std::hypot(centres[i].x - centres[j].x, centres[i].y - centres[j].y), 20) << i << "," << j;
    // Takes the scene down and gives the main loop one turn, so work that is already due runs
    // before the next render resets the application.
    map->removeFromSuperview();
    window.reset();
    pf::core::RunLoop::main()->runFor(0);
  }
};

TEST_F(MapRender, DockedHeadsBubblesPicturesAndCardsInBothOrientations) {
  // A fatal assertion inside render() ends only that call, so the portrait picture is still
  // attempted after a landscape failure.
  render(3, "map_annotations_landscape.png");
  render(1, "map_annotations_portrait.png");
}

}  // namespace
