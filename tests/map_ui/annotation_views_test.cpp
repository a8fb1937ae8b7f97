// The map's annotation views: geometry of every kind as tables, the reports
// of selection and card taps, swallowed taps, and reuse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app_shell/NRImageView.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "map/NRMapEventBlockButton.h"
#include "map/NRMapHotSpotAnnotation.h"
#include "map/NRMapHotSpotBlockView.h"
#include "map/NRMapPicTweetAnnotation.h"
#include "map/NRMapTravelDestAnnotation.h"
#include "map/NRMapTweetAnnotation.h"
#include "map/NRMapUserAnnotation.h"
#include "map_ui/NRMapAnnotationProtocol.h"
#include "map_ui/NRMapHotSpotView.h"
#include "map_ui/NRMapNeighbourTweetView.h"
#include "map_ui/NRMapNeighbourUserView.h"
#include "map_ui/NRMapPicTweetView.h"
#include "map_ui/NRMapSimpleTweetView.h"
#include "map_ui/NRMapTravelDestView.h"
#include "richtext/NRElement.h"
#include "richtext/NRElementButton.h"
#include "richtext/NRElementButtonView.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "timeline_ui/MsgBodyView.h"
#include "logic/NRContextNumber.h"
#include "pf/core/Clock.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/ImageCodec.h"
#include "protocol/ProtocolRecords.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/map/MapView.h"
#include "pf/ui/Application.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/TouchInjector.h"
#include "pf/ui/Window.h"

namespace {

using pf::gfx::Rect;

// Every record gets the same place, so the place name is never what tells two cases apart. The
// picture address ends in the id, which lets a report such as "image …/21 of 21" be traced to its
// record. Absent text and empty text stay distinct.
std::shared_ptr<NRDataMsgRecord> message(std::int64_t id, std::optional<std::string> text, bool picture) {
  auto r = std::make_shared<NRDataMsgRecord>();
  r->setMsgId(id);
  r->setContent(std::move(text));
  if (picture) r->setImageUrl(std::string("http://pic.example.invalid/pics/") + std::to_string(id));
  auto gps = std::make_shared<NRDataGpsInfo>();
  gps->setLatitude(39908692);
  gps->setLongitude(116397477);
  gps->setMchtName(std::string("王府井步行街"));
  r->setGpsInfo(gps);
  return r;
}

// Stands in for the map page: each callback appends one line in the order it arrives. Tests
// compare the whole vector, so a missing, doubled or reordered report fails, not just a wrong one.
// A null record is written as -1 instead of being dereferenced.
struct Reports : NRMapAnnotationProtocol {
  std::vector<std::string> events;
  void msgRecordClicked(const std::shared_ptr<NRDataMsgRecord>& r, const AnnotationRef&) override {
    events.push_back("msg " + std::to_string(r ? r->msgId() : -1));
  }
  void accountClicked(const std::shared_ptr<NRDataSimpleAccount>& a, const AnnotationRef&) override {
    // The id is read only when both the account and its optional id are there; otherwise the line
    // ends after the space.
    events.push_back("account " + (a && a->accountId() ? *a->accountId() : std::string()));
  }
  void picTweetClicked(const std::shared_ptr<NRDataMsgRecord>& r, const AnnotationRef&) override {
    events.push_back("pic " + std::to_string(r ? r->msgId() : -1));
  }
  void dismissAnnotationView(const AnnotationRef&) override { events.push_back("dismiss"); }
  // The loaded image is left out of the line; only the address and the record's id are compared.
  void imageClicked(const std::optional<std::string>& url, const std::shared_ptr<const pf::gfx::Image>&,
                    const std::shared_ptr<NRDataMsgRecord>& r, const AnnotationRef&) override {
    events.push_back("image " + url.value_or("") + " of " + std::to_string(r ? r->msgId() : -1));
  }
  void topicClicked(const std::optional<std::string>& topic, const std::shared_ptr<NRDataMsgRecord>& r,
                    const AnnotationRef&) override {
    events.push_back("topic " + topic.value_or("") + " of " + std::to_string(r ? r->msgId() : -1));
  }
  void urlClicked(const std::optional<std::string>& url, const AnnotationRef&) override {
    events.push_back("url " + url.value_or(""));
  }
  void videoClicked(const std::optional<std::string>& url, const AnnotationRef&) override {
    events.push_back("video " + url.value_or(""));
  }
};

TEST(MapAnnotationViews, MessageBubbleGeometry) {
  auto frameImage = pf::gfx::imageNamed("pelto_around_msg_thumbnail_bg");
  ASSERT_TRUE(frameImage);
  const double fw = frameImage->size().width, fh = frameImage->size().height;
  struct Case {
    const char* name;
    std::optional<std::string> text;
    bool picture;
    // The cap for text alone is 8 + 200 + 8 = 216, the widest text plus its two margins. With a
    // picture, its frame width and one more gap of 8 come on top.
    double maxWidth;  // 0: exact expectations below
  } cases[] = {
      {"neither", std::nullopt, false, 0},
      {"empty text", std::string(), false, 0},
      {"picture only", std::nullopt, true, 0},
      {"short text", std::string("午饭"), false, 216},
      {"long text", std::string("今天在王府井排队两个小时终于吃上了烤鸭，味道真不错，推荐大家周末也来试试看，人很多要早点来"), false, 216},
      {"text and picture", std::string("夜景"), true, 216 + fw + 8},
  };
  auto reports = std::make_shared<Reports>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto record = message(7, c.text, c.picture);
    // The bubble is measured straight after creation, with no setAnnotation call, so the
    // initializer has to lay it out completely.
    auto view = NRMapNeighbourTweetView::initWithAnnotation(NRMapTweetAnnotation::initWithTweet(record),
                                                            NRMapNeighbourTweetView::kReuseIdentifier, reports);
    const Rect simple = view->simpleTweetView()->frame();
    const Rect bubble = view->tweetBgView()->frame();
    EXPECT_EQ(bubble.size.width, simple.size.width);
    // The extra 10 is there even without content: a simple view of height 0 gives a bubble of
    // height 10, which the first two cases check exactly.
    EXPECT_EQ(bubble.size.height, simple.size.height + 10);
    EXPECT_EQ(view->bounds().size.width, bubble.size.width);
    EXPECT_EQ(view->bounds().size.height, bubble.size.height);
    EXPECT_EQ(view->centerOffset().x, std::ceil(view->bounds().size.width / 2));
    // The rounding happens before the sign is applied. A height of 85 gives -43, whereas rounding
    // -42.5 up would give -42. The empty bubble, 0 by 10, gets the offset (0, -5).
    EXPECT_EQ(view->centerOffset().y, -std::ceil(view->bounds().size.height / 2));
    EXPECT_TRUE(view->clipsToBounds());
    // Absent and empty text are folded together here, because the text view is required only when
    // there is something to show.
    if (!c.text.value_or("").empty()) {
      ASSERT_TRUE(view->simpleTweetView()->textView());
      EXPECT_EQ(view->simpleTweetView()->textView()->frame().origin.x, 8);
      // Text size depends on font metrics, so only the limits are fixed: at most 200 wide and 40
      // high, in two lines.
      EXPECT_LE(view->simpleTweetView()->textView()->frame().size.width, 200);
      EXPECT_LE(view->simpleTweetView()->textView()->frame().size.height, 40);
      EXPECT_EQ(view->simpleTweetView()->textView()->numberOfLines(), 2);
    }
    if (c.maxWidth > 0) {
      EXPECT_LE(bubble.size.width, c.maxWidth);
    }
    // The names are C strings; without the conversion to std::string, == would compare pointers
    // instead of letters.
    if (std::string(c.name) == "neither" || std::string(c.name) == "empty text") {
      EXPECT_EQ(bubble.size.width, 0);
      EXPECT_EQ(bubble.size.height, 10);
    }
    if (std::string(c.name) == "picture only") {
      ASSERT_TRUE(view->simpleTweetView()->thumbnailBgView());
      // The frame image sits 8 in from the left and top at its natural size. The thumbnail lies 2
      // inside it on each side, hence fw - 4 and fh - 4.
      EXPECT_EQ(view->simpleTweetView()->thumbnailBgView()->frame(), Rect(8, 8, fw, fh));
      EXPECT_EQ(view->simpleTweetView()->thumbnailView()->frame(), Rect(2, 2, fw - 4, fh - 4));
      EXPECT_EQ(simple, Rect(0, 0, 8 + fw + 8, 8 + fh + 8));
      // The image context is the message id as text. It ties a picture request to its message,
      // which matters once views are reused.
      EXPECT_EQ(view->simpleTweetView()->thumbnailView()->imageContext(), "7");
    }
    if (std::string(c.name) == "text and picture") {
      const Rect text = view->simpleTweetView()->textView()->frame();
      // The picture follows the real right edge of the text, not the 200 limit, so a two-character
      // text keeps it close by.
      EXPECT_EQ(view->simpleTweetView()->thumbnailBgView()->frame().origin.x, text.maxX() + 8);
    }
  }
}

TEST(MapAnnotationViews, UserHeadRingsByGender) {
  // Only 1 and 2 have rings of their own. The values 0, 3 and -1 check that anything else,
  // negative or too large, falls back to the neutral ring.
  struct Case {
    int gender;
    const char* ring;
  } cases[] = {{1, "t_pelto_around_people_head_male_default"},
               {2, "t_pelto_around_people_head_female_default"},
               {0, "t_pelto_around_people_head_neutral_default"},
               {3, "t_pelto_around_people_head_neutral_default"},
               {-1, "t_pelto_around_people_head_neutral_default"}};
  auto reports = std::make_shared<Reports>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gender);
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setAccountId(std::string("u") + std::to_string(c.gender));
    account->setGender(std::int8_t(c.gender));
    // VIP is tied to gender 2 so that one table covers both a view with a badge and views without
    // one.
    account->setIsVIP(c.gender == 2);
    auto view = NRMapNeighbourUserView::initWithAnnotation(NRMapUserAnnotation::initWithAccount(account),
                                                           NRMapNeighbourUserView::kReuseIdentifier, reports);
    EXPECT_STREQ(NRMapNeighbourUserView::ringNames(c.gender).first, c.ring);
    auto ring = pf::gfx::imageNamed(c.ring);
    ASSERT_TRUE(ring);
    // This compares pointers, so it relies on imageNamed returning the same image object for the
    // same name on both calls.
    EXPECT_EQ(view->decoView()->image(), ring);
    EXPECT_EQ(view->bounds().size, ring->size());
    // The head keeps its place and size whichever ring is chosen; only the outer bounds follow the
    // ring image.
    EXPECT_EQ(view->faceView()->frame(), Rect(8, 8, 50, 50));
    EXPECT_EQ(view->faceView()->imageContext(), *account->accountId());
    EXPECT_TRUE(view->faceView()->needExtraProcess());
    EXPECT_EQ(view->centerOffset().x, 0);
    // The offset is vertical only, unlike the message bubble, which is also shifted by half its
    // width.
    EXPECT_EQ(view->centerOffset().y, -std::ceil(ring->size().height / 2));
    EXPECT_EQ(bool(view->vipView()), c.gender == 2);
    if (view->vipView()) {
      EXPECT_EQ(view->vipView()->frame().origin, (pf::gfx::Point{25, 51}));
    }
    // The ring is above the head.
    EXPECT_GT(std::find(view->subviews().begin(), view->subviews().end(), view->decoView()),
              std::find(view->subviews().begin(), view->subviews().end(), view->faceView()));
    // Selecting the view highlights the ring and sends the account report. Deselecting only
    // removes the highlight, as the list of events after the loop shows.
    view->setSelected(true, false);
    EXPECT_TRUE(view->decoView()->isHighlighted());
    view->setSelected(false, false);
    EXPECT_FALSE(view->decoView()->isHighlighted());
  }
  // Ten setSelected calls leave five reports, one for each selection and in table order.
  EXPECT_EQ(reports->events, (std::vector<std::string>{"account u1", "account u2", "account u0", "account u3", "account u-1"}));
}

TEST(MapAnnotationViews, PictureMessageGeometryShowcaseAndReuse) {
  auto reports = std::make_shared<Reports>();
  auto view = NRMapPicTweetView::initWithAnnotation(NRMapPicTweetAnnotation::initWithTweet(message(11, "晚霞", true)),
                                                    NRMapPicTweetView::kReuseIdentifier, reports);
  auto frameImage = pf::gfx::imageNamed("pelto_around_pic_msg_bg");
  ASSERT_TRUE(frameImage);
  EXPECT_EQ(view->bounds().size, frameImage->size());
  EXPECT_EQ(view->picView()->frame(), Rect(7, 12, 98, 71));
  EXPECT_EQ(view->picView()->contentMode(), pf::ui::ContentMode::ScaleAspectFill);
  // The pin's left edge is 22 from the right edge of the background, and as the last subview the
  // pin is drawn over the picture.
  EXPECT_EQ(view->pinView()->frame().origin, (pf::gfx::Point{frameImage->size().width - 22, 0}));
  EXPECT_EQ(view->subviews().back(), view->pinView());
  EXPECT_EQ(view->centerOffset(), (pf::gfx::Point{-49, 36}));
  EXPECT_EQ(view->picView()->imageContext(), "11");
  // A reused view asks for the new message's picture under the new id and
  // drops the old picture, so a late answer for message 11 is ignored.
  view->picView()->setImage(pf::gfx::imageNamed("pelto_around_pic_msg_pin"));
  view->setAnnotation(NRMapPicTweetAnnotation::initWithTweet(message(12, "夜跑", true)));
  EXPECT_EQ(view->picView()->imageContext(), "12");
  EXPECT_FALSE(view->picView()->image());
  EXPECT_EQ(view->msgRecord()->msgId(), 12);
  // Selecting after the reuse must report message 12; a view still holding its first record would
  // add "pic 11".
  view->setSelected(true, false);
  view->setSelected(false, false);
  EXPECT_EQ(reports->events, (std::vector<std::string>{"pic 12"}));

  // The frame changes below are checked after the virtual clock has moved one second, so the test
  // never waits in real time.
  auto clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scoped(clock);
  const Rect before = view->frame();
  view->showFullMsgView();
  clock->advance(1);
  // The view grows by 20 on every side, so its centre stays put. The picture keeps its origin and
  // takes the whole 40 in each direction: 98 becomes 138 and 71 becomes 111.
  EXPECT_EQ(view->frame(), Rect(before.origin.x - 20, before.origin.y - 20, before.size.width + 40, before.size.height + 40));
  EXPECT_EQ(view->bgView()->frame(), view->bounds());
  EXPECT_EQ(view->picView()->frame(), Rect(7, 12, 138, 111));
  view->hideFullMsgView();
  clock->advance(1);
  // Hiding has to undo the growth exactly; a remainder would add up each time the card is opened
  // and closed.
  EXPECT_EQ(view->frame(), before);
  EXPECT_EQ(view->picView()->frame(), Rect(7, 12, 98, 71));
}

TEST(MapAnnotationViews, CardsGeometryAndTheirTaps) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scoped(clock);
  // The shared application is reset before the window is made and again at the end, so no state
  // from another test reaches this one and none is left behind.
  pf::ui::Application::resetShared();
  auto window = std::make_shared<pf::ui::Window>(Rect(0, 0, 1024, 768));
  window->makeKeyAndVisible();
  auto reports = std::make_shared<Reports>();

  auto hotRecord = message(21, "#周末去哪儿# 国贸新开的书店很安静，三楼有咖啡和露台，推荐 http://t.example.invalid/abc", true);
  // Builds one piece of rich text. The three elements below, joined in order, spell the record's
  // content exactly: the topic, the plain middle with its surrounding spaces, and the link.
  auto element = [](std::int32_t type, const char* text) {
    auto e = std::make_shared<NRElement>();
    e->setType(type);
    e->setText(std::string(text));
    return e;
  };
  hotRecord->setElementArray(NRMakeList<std::shared_ptr<NRElement>>(
      {element(NRElementTypeTopic, "#周末去哪儿#"), element(NRElementTypeText, " 国贸新开的书店很安静，三楼有咖啡和露台，推荐 "),
       element(NRElementTypeLink, "http://t.example.invalid/abc")}));
  auto hotAnnotation = NRMapHotSpotAnnotation::initWithHotSpot(hotRecord);
  auto hot = NRMapHotSpotView::initWithAnnotation(hotAnnotation, NRMapHotSpotView::kReuseIdentifier, reports);
  EXPECT_FALSE(hot->bannerLabel());  // nothing built before the annotation is set
  // Passing the annotation to the initializer is not enough for this card: its subviews exist only
  // after setAnnotation, so every geometry check must come after this call.
  hot->setAnnotation(hotAnnotation);
  ASSERT_TRUE(hot->bannerLabel());
  EXPECT_EQ(hot->bannerLabel()->frame(), Rect(20, 15, 325, 24));
  EXPECT_EQ(hot->bannerLabel()->text(), "王府井步行街");
  EXPECT_EQ(hot->dismissButton()->frame(), Rect(383, 0, 42, 42));
  // The message body: a timeline body in its wrapped form over the layout,
  // its text rectangle inside the body's rectangle (the layout's cell moved
  // 5 to the right, its top 6 below the place name).
  ASSERT_TRUE(hot->contentView());
  ASSERT_TRUE(hot->cellLayout());
  const Rect cell = hot->cellLayout()->cellRect();
  const Rect text = hot->cellLayout()->msgContentRect();
  // The place name ends at 15 + 24 = 39, so the cell starts at 45. Body and card height are both
  // measured from there.
  const double top = hot->bannerLabel()->frame().maxY() + 6;
  const Rect body = hot->contentView()->frame();
  EXPECT_EQ(body.origin, (pf::gfx::Point{cell.origin.x + 5 + text.origin.x, top + text.origin.y}));
  // The body starts at the text rectangle but reaches down to the bottom of the cell, so its
  // height is the cell's height less the text's top offset.
  EXPECT_EQ(body.maxY(), top + cell.size.height);
  EXPECT_EQ(hot->contentView()->superview(), hot);
  // The cast picks the protocol part of the card. With several base classes that part can have a
  // different address from the view itself, so the raw pointers must be compared as the same type.
  EXPECT_EQ(hot->contentView()->delegate().get(), static_cast<NRMsgItemViewProtocol*>(hot.get()));
  ASSERT_TRUE(hot->contentView()->imageThumbnailView());  // the picture beside the text
  EXPECT_EQ(hot->contentView()->imageRect().maxX(), text.size.width);
  EXPECT_EQ(hot->bounds().size.width, 435);
  // The last 40 is a strip below the message body that belongs to the card alone; the tap on the
  // card's body further down lands in it.
  EXPECT_EQ(hot->bounds().size.height, top + cell.size.height + 40);
  EXPECT_EQ(hot->blockView()->frame(), hot->bounds());
  // Being the first subview puts the block view beneath the others, so buttons and the message
  // body get their touches first and it catches only what they leave.
  EXPECT_EQ(hot->subviews().front(), hot->blockView());
  // 435 / 2 = 217.5, rounded up to 218.
  EXPECT_EQ(hot->centerOffset(), (pf::gfx::Point{218, -std::ceil(hot->bounds().size.height / 2)}));

  auto dest = std::make_shared<NRDataGpsInfo>();
  dest->setLatitude(31230400);
  dest->setLongitude(121473700);
  dest->setMchtName(std::string("外滩观景平台"));
  dest->setAddress(std::string("上海市黄浦区中山东一路，靠近外白渡桥，沿江步道可直达陆家嘴轮渡站"));
  auto destAnnotation = NRMapTravelDestAnnotation::initWithTravelDest(dest);
  auto card = NRMapTravelDestView::initWithAnnotation(destAnnotation, NRMapTravelDestView::kReuseIdentifier, reports);
  card->setAnnotation(destAnnotation);
  EXPECT_EQ(card->nameLabel()->frame(), Rect(15, 15, 260, 24));
  const Rect address = card->addressLabel()->frame();
  // The address starts 10 below the name, which ends at 39. The card's height then follows the
  // address: its bottom edge plus 35.
  EXPECT_EQ(address.origin, (pf::gfx::Point{15, 49}));
  EXPECT_LE(address.size.width, 290);
  EXPECT_GT(address.size.height, 20);  // two lines
  EXPECT_EQ(card->bounds().size, (pf::gfx::Size{310, address.maxY() + 35}));
  // 268 + 42 = 310, so the close button is flush with the card's right edge, while on the hot spot
  // card 10 of the width remains beside it.
  EXPECT_EQ(card->dismissButton()->frame(), Rect(268, 0, 42, 42));
  EXPECT_EQ(card->centerOffset(), (pf::gfx::Point{0, -std::ceil(card->bounds().size.height / 2)}));

  // On a map: a tap on a card's body is swallowed, its close button reports.
  auto map = std::make_shared<pf::map::MapView>(Rect(0, 0, 1024, 768));
  window->addSubview(map);
  // Centred at 37, 119 with a span of 20 each way, the region runs from 27 to 47 north and 109 to
  // 129 east, which holds both places.
  map->setRegion({{37, 119}, {20, 20}});
  // Hands the map the two cards already built instead of new ones, so the test keeps its pointers
  // to the views on the map. It also counts selections, which a swallowed tap must not cause.
  struct Views : pf::map::MapViewDelegate {
    std::vector<std::shared_ptr<pf::map::AnnotationView>> views;
    int selected = 0;
    std::shared_ptr<pf::map::AnnotationView> viewForAnnotation(pf::map::MapView&,
                                                               const std::shared_ptr<pf::map::Annotation>& a) override {
      // Annotations are matched by pointer, so the objects added to the map must be the very ones
      // set on the cards.
      for (auto& v : views)
        if (v->annotation() == a) return v;
      return nullptr;
    }
    void didSelectAnnotationView(pf::map::MapView&, const std::shared_ptr<pf::map::AnnotationView>&) override { ++selected; }
  };
  auto views = std::make_shared<Views>();
  views->views = {hot, card};
  map->setDelegate(views);
  map->addAnnotations({hotAnnotation, destAnnotation});
  pf::ui::TouchInjector touches(window, clock);
  // Read only after the annotations are added, because the map places the views. The map fills the
  // window from its origin, so these coordinates also serve as window coordinates for the tap.
  const auto hotFrame = hot->frame();
  // 15 above the bottom edge is inside the 40 high strip under the message body, clear of the
  // body's own tap targets and of the close button.
  touches.tap({hotFrame.origin.x + 200, hotFrame.maxY() - 15});
  clock->advance(0.5);
  EXPECT_EQ(hot->blockView()->swallowedTaps(), 1);
  EXPECT_EQ(views->selected, 0);
  // The point 21, 21 is the middle of the 42 by 42 button. Converting to a null view gives window
  // coordinates, which the injector needs.
  const auto close = hot->dismissButton()->convertPointToView({21, 21}, nullptr);
  touches.tap(close);
  clock->advance(0.5);
  const auto closeDest = card->dismissButton()->convertPointToView({21, 21}, nullptr);
  touches.tap(closeDest);
  clock->advance(0.5);
  // The picture and the topic of the body report through the card.
  const Rect picture = hot->contentView()->imageRect();
  touches.tap(hot->contentView()->convertPointToView({picture.midX(), picture.midY()}, nullptr));
  clock->advance(0.5);
  // The overlay is found by searching the body's subviews. The kind is checked as well as the
  // type, since the text also holds a link.
  std::shared_ptr<NRElementButtonView> topic;
  for (const auto& v : hot->contentView()->subviews()) {
    auto overlay = std::dynamic_pointer_cast<NRElementButtonView>(v);
    if (overlay && overlay->model()->kind() == NRElementButtonKind::Topic) topic = overlay;
  }
  ASSERT_TRUE(topic);
  touches.tap(topic->convertPointToView({topic->bounds().midX(), topic->bounds().midY()}, nullptr));
  clock->advance(0.5);
  // Both cards still take taps after "dismiss" because the recorder only notes the request and
  // removes nothing. That is why the picture and the topic can be tapped afterwards on the same
  // hot spot card.
  EXPECT_EQ(reports->events, (std::vector<std::string>{"dismiss", "dismiss", "image http://pic.example.invalid/pics/21 of 21",
                                                        "topic #周末去哪儿# of 21"}));
  // The map and window go first, then the clock runs on while it is still installed, so that
  // pending timed work ends before the shared application is reset.
  map->removeFromSuperview();
  window.reset();
  clock->advance(1);
  pf::ui::Application::resetShared();
}


// The card's picture arrives through the image manager's notification: only
// an answer for the record's picture address (in any letter case) with a
// context and a picture reaches the body; a GIF is read from its file.
TEST(MapAnnotationViews, HotSpotThumbnailArrival) {
  // Makes a one-colour image; only its size matters, because the checks recognise a picture by its
  // width.
  auto solid = [](int w, int h) {
    auto c = pf::gfx::BitmapContext::create(w, h);
    c->setFillColor(pf::gfx::Color::rgb255(200, 80, 60));
    c->fillRect({0, 0, double(w), double(h)});
    return c->snapshot();
  };
  const std::string gifPath = ::testing::TempDir() + "hot_spot_thumbnail_frame.png";
  {
    // The file's image is 31 wide and the one carried in the response 10, so the shown width tells
    // which source was used. In the GIF case both are supplied and 31 must win.
    auto png = pf::gfx::encodePNG(*solid(31, 17));
    ASSERT_TRUE(png);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // any card reads the file.
    std::ofstream(gifPath, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
  }
  struct Case {
    const char* name;
    const char* url;
    int ret;
    bool context;
    bool image;
    bool gif;
    double shownWidth;  // 0: the placeholder stays
  } cases[] = {
      {"the record's picture", "http://pic.example.invalid/pics/31", 0, true, true, false, 10},
      {"other letter case", "HTTP://PIC.EXAMPLE.INVALID/PICS/31", 0, true, true, false, 10},
      {"a GIF read from its file", "http://pic.example.invalid/pics/31", 0, true, true, true, 31},
      {"the earlier record's picture", "http://pic.example.invalid/pics/30", 0, true, true, false, 0},
      {"a failed answer", "http://pic.example.invalid/pics/31", 7, true, true, false, 0},
      {"no context", "http://pic.example.invalid/pics/31", 0, false, true, false, 0},
      {"no picture", "http://pic.example.invalid/pics/31", 0, true, false, false, 0},
  };
  auto reports = std::make_shared<Reports>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto card = NRMapHotSpotView::initWithAnnotation(NRMapHotSpotAnnotation::initWithHotSpot(message(30, "旧的", true)),
                                                     NRMapHotSpotView::kReuseIdentifier, reports);
    card->setAnnotation(NRMapHotSpotAnnotation::initWithHotSpot(message(30, "旧的", true)));
    // Reused for another hot spot before the first picture came.
    card->setAnnotation(NRMapHotSpotAnnotation::initWithHotSpot(message(31, "书店", true)));
    ASSERT_TRUE(card->contentView());
    auto thumbnail = card->contentView()->imageThumbnailView();
    ASSERT_TRUE(thumbnail);
    // Kept as a pointer: a rejected answer must leave this very image in place, not merely one
    // that looks alike.
    const auto placeholder = thumbnail->image();
    auto request = std::make_shared<NRGetImageRequest>();
    request->setUrlString(std::string(c.url));
    request->setSize(NRMapHotSpotView::kThumbnailSize);
    request->setImageType(NRMapHotSpotView::kThumbnailImageType);
    if (c.context) request->setContext(NRContextNumber::make(31));
    auto response = std::make_shared<NRGetImageResponse>();
    // The failed case has a picture and the right address too, so a nonzero result alone must be
    // enough to reject it.
    response->setRet(c.ret);
    response->setRequest(request);
    if (c.image) response->setImage(solid(10, 10));
    if (c.gif) {
      response->setIsGif(true);
      response->setGifPath(gifPath);
    }
    // The handler is called directly with a notification made by hand, so each case decides
    // exactly what arrives and nothing is loaded.
    card->thumbnailLoadFinish({"finish", pf::core::Value(std::static_pointer_cast<pf::core::Object>(response)), {}});
    // Holds for every row: the card keeps no request afterwards, whether the answer was used or
    // ignored.
    EXPECT_FALSE(card->thumbnailRequest());
    if (c.shownWidth > 0) {
      ASSERT_TRUE(thumbnail->image());
      EXPECT_EQ(thumbnail->image()->size().width, c.shownWidth);
      // The frame stays at 98 by 73, placed 6 and 9 inside the image rectangle, for the 10 by 10
      // picture as well as the 31 by 17 one.
      EXPECT_EQ(thumbnail->frame(), Rect(card->contentView()->imageRect().origin.x + 6,
                                         card->contentView()->imageRect().origin.y + 9, 98, 73));
    } else {
      EXPECT_EQ(thumbnail->image(), placeholder);
    }
  }
  std::remove(gifPath.c_str());
}

}  // namespace
