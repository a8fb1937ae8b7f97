// The filter chosen in the map's toolbar (pictures or every message, men,
// women or everyone) against every way the map lists again: opening by
// locating, the drop-down, the locate button, the refresh button, the centre
// button after a pan, a hot spot, the paper-aircraft trip, a switch to the
// other kind and back, the panel beside the map closing and a turn. The
// loopback server answers as a real one would: a list asked around a point
// for pictures holds picture messages only, a list asked with the device-data
// block messages of every kind.
#include "MapScreenTestSupport.h"

#include "foundation/MessageRecords.h"
#include "map/NRMapEventBlockButton.h"
#include "map/NRMapPicTweetAnnotation.h"
#include "map/NRMapTweetAnnotation.h"
#include "map/NRMapUserAnnotation.h"
#include "map_ui/NRMapAircraftView.h"
#include "map_ui/NRMapToolbar.h"
#include "map_ui/NRMapToolbarExt.h"
#include "app_shell_ui/NRRightSideView.h"
#include "map_ui/NRRadarView.h"
#include "pf/ui/Button.h"
#include "pf/ui/TableView.h"

namespace map_screen_test {
namespace {

constexpr int kMessages = 1;
constexpr int kUsers = 2;
constexpr int kListed = 6;

struct Filter {
  const char* name;
  int dataType;
  int value;  // the picture filter for messages, the gender for users
};

enum class Reload { Relocate, Refresh, CentreButton, HotSpot, Trip, KindSwitch, PanelClosed, Turn };

struct ReloadCase {
  const char* name;
  Reload reload;
  bool asks;  // a new list is asked for
};

class MapFilterTest : public MapScreenTest {
 protected:
  // The server's answer to the next list of the kind shown.
  void answerNext(int dataType, bool byBlock, int filter) {
    if (dataType == kUsers)
      server_.enqueue(CommandReply::answer(usersAround(kListed)));
    else
      server_.enqueue(CommandReply::answer(messagesAround(kListed, !byBlock && filter == 1)));
  }
  void tapView(const std::shared_ptr<pf::ui::View>& v) {
    touches_->tap(v->convertPointToView({v->bounds().size.width / 2, v->bounds().size.height / 2}, nullptr));
  }
  // Waits for the list asked after `before` commands to be drawn.
  bool waitList(std::size_t before) {
    return waitFor([&] { return server_.commandCount() > before; }) &&
           waitFor([&] { return !map_->isRelocating() && !map_->radarView(); });
  }
  void chooseRow(long row) {
    tapView(map_->toolbar()->filterButton());
    advance(0.5);
    auto modal = map_->toolbar()->modalView();
    ASSERT_TRUE(modal && modal->superview());
    auto list = std::static_pointer_cast<pf::ui::TableView>(modal->viewWithTag(NRMapToolbar::kListTag));
    ASSERT_TRUE(list);
    touches_->tap(list->convertPointToView({45, 40.0 * row + 20}, nullptr));
    advance(0.5);
  }
  // What the map shows and asked for holds to the filter.
  void expectFilterKept(const Filter& f, bool byBlock) {
    EXPECT_EQ(map_->dataType(), f.dataType);
    if (f.dataType == kMessages) {
      EXPECT_EQ(map_->tweetType(), f.value);
      EXPECT_EQ(map_->toolbar()->tweetType(), f.value);
    } else {
      EXPECT_EQ(map_->gender(), f.value);
      EXPECT_EQ(map_->toolbar()->genderType(), f.value);
    }
    const std::size_t last = server_.commandCount() - 1;
    auto body = commandBody(last);
    EXPECT_EQ(body.has("lbsData"), byBlock);
    if (f.dataType == kUsers) {
      EXPECT_EQ(commandName(last), "getSurroundingUserList");
      EXPECT_EQ(body.int8("gender"), f.value);
      EXPECT_EQ(annotationsOf([](const auto& a) { return bool(std::dynamic_pointer_cast<NRMapUserAnnotation>(a)); }),
                static_cast<std::size_t>(kListed));
      return;
    }
    EXPECT_EQ(commandName(last), "getAroundMsgList");
    if (!byBlock) {
      EXPECT_EQ(body.int32("aroundType").value_or(0), f.value);
    }
    std::size_t pictures = 0, messages = 0;
    for (const auto& a : map_->mapView()->annotations()) {
      if (auto p = std::dynamic_pointer_cast<NRMapPicTweetAnnotation>(a)) {
        ++pictures;
        EXPECT_TRUE(p->msgRecord()->hasPicture()) << "a picture frame for message " << p->msgRecord()->msgId();
      }
      if (std::dynamic_pointer_cast<NRMapTweetAnnotation>(a)) ++messages;
    }
    if (f.value == 1) {
      EXPECT_EQ(messages, 0u);
      // By block every second message has a picture; around a point all do.
      EXPECT_EQ(pictures, static_cast<std::size_t>(byBlock ? kListed / 2 : kListed));
      // The pager pages through picture messages only.
      for (const auto& r : map_->aroundAdapter()->getDataSource()) EXPECT_TRUE(r->hasPicture()) << r->msgId();
    } else {
      EXPECT_EQ(pictures, 0u);
      EXPECT_EQ(messages, static_cast<std::size_t>(kListed));
    }
  }
};

TEST_F(MapFilterTest, EveryReloadKeepsTheChosenFilter) {
  const Filter filters[] = {
      {"pictures", kMessages, 1}, {"every message", kMessages, 0}, {"men", kUsers, 1}, {"women", kUsers, 2}};
  const ReloadCase reloads[] = {
      {"locate button", Reload::Relocate, true},
      {"refresh button", Reload::Refresh, true},
      {"centre button after a pan", Reload::CentreButton, true},
      {"hot spot", Reload::HotSpot, true},
      {"paper-aircraft trip", Reload::Trip, true},
      {"other kind and back", Reload::KindSwitch, true},
      {"panel closed", Reload::PanelClosed, false},
      {"turn", Reload::Turn, false},
      {"locate button after the turn", Reload::Relocate, true},
  };
  for (const auto& f : filters) {
    SCOPED_TRACE(f.name);
    // Opened by locating: the first list holds to the page's first filter
    // (pictures, everyone).
    const Filter opening{"first", f.dataType, f.dataType == kMessages ? 1 : 0};
    lbsServer_.enqueue(nrtest::LocationAnswer::position());
    answerNext(f.dataType, true, opening.value);
    open(NRiPadMapViewController::initWithDataType(f.dataType), 3);
    ASSERT_TRUE(waitList(0));
    expectFilterKept(opening, true);
    // The filter chosen in the drop-down (another one first when the page
    // starts with it).
    const long row = f.value;
    if (opening.value == f.value) {
      answerNext(f.dataType, false, 0);
      const std::size_t before = server_.commandCount();
      chooseRow(row == 0 ? 1 : 0);
      ASSERT_TRUE(waitList(before));
    }
    answerNext(f.dataType, false, f.value);
    std::size_t before = server_.commandCount();
    chooseRow(row);
    ASSERT_TRUE(waitList(before));
    expectFilterKept(f, false);

    bool byBlock = false;  // the last list asked went with the device-data block
    for (const auto& r : reloads) {
      SCOPED_TRACE(r.name);
      before = server_.commandCount();
      if (r.asks) byBlock = r.reload == Reload::Relocate;
      if (r.asks && r.reload != Reload::KindSwitch && r.reload != Reload::Trip) answerNext(f.dataType, byBlock, f.value);
      switch (r.reload) {
        case Reload::Relocate:
          lbsServer_.enqueue(nrtest::LocationAnswer::position());
          tapView(map_->toolbarExt()->locateBtn());
          break;
        case Reload::Refresh:
          tapView(map_->toolbarExt()->refreshBtn());
          break;
        case Reload::CentreButton:
          advance(3);
          touches_->pan(map_->mapView()->convertPointToView({500, 400}, nullptr),
                        map_->mapView()->convertPointToView({440, 350}, nullptr));
          advance(0.6);
          ASSERT_TRUE(map_->centerButton()->superview());
          tapView(map_->centerButton());
          break;
        case Reload::HotSpot: {
          auto spot = std::make_shared<NRDataMsgRecord>();
          spot->setMsgId(900);
          auto gps = std::make_shared<NRDataGpsInfo>();
          gps->setLatitude(static_cast<std::int64_t>((kLat + 0.01) * 1e6));
          gps->setLongitude(static_cast<std::int64_t>((kLon + 0.01) * 1e6));
          spot->setGpsInfo(gps);
          map_->hotSpotSelected(spot);
          advance(1.1);
          break;
        }
        case Reload::Trip:
          // The destination first, then the list around it.
          server_.enqueue(CommandReply::answer(tripAnswer(30259000, 120149000)));
          answerNext(f.dataType, false, f.value);
          {
            // Press the plane, wait for the porthole, flick.
            const Point at = map_->paperAircraft()->convertPointToView({48, 32}, nullptr);
            const int id = touches_->down(at);
            advance(0.8);
            ASSERT_EQ(map_->paperAircraft()->mode(), NRMapAircraftView::kArmed);
            advance(0.125);
            touches_->move(id, {at.x - 40, at.y - 10});
            touches_->up(id);
          }
          ASSERT_TRUE(waitFor([&] {
            advance(0.1);
            return server_.commandCount() >= before + 2 && !map_->aroundAdapter()->isOnTravel() &&
                   map_->paperAircraft()->mode() == 0;
          }));
          ASSERT_EQ(commandName(before), "blowMsg");
          advance(2);
          break;
        case Reload::KindSwitch: {
          // The other kind's list first, with its own first filter.
          answerNext(f.dataType == kMessages ? kUsers : kMessages, false, 0);
          tapView(f.dataType == kMessages ? map_->toolbar()->aroundUserButton() : map_->toolbar()->aroundTweetButton());
          ASSERT_TRUE(waitList(before));
          before = server_.commandCount();
          answerNext(f.dataType, false, f.value);
          tapView(f.dataType == kMessages ? map_->toolbar()->aroundTweetButton() : map_->toolbar()->aroundUserButton());
          break;
        }
        case Reload::PanelClosed: {
          std::shared_ptr<pf::map::Annotation> first;
          for (const auto& a : map_->mapView()->annotations())
            if (std::dynamic_pointer_cast<NRMapUserAnnotation>(a) || std::dynamic_pointer_cast<NRMapPicTweetAnnotation>(a) ||
                std::dynamic_pointer_cast<NRMapTweetAnnotation>(a))
              first = a;
          ASSERT_TRUE(first);
          if (auto u = std::dynamic_pointer_cast<NRMapUserAnnotation>(first))
            map_->accountClicked(u->account(), first);
          else if (auto p = std::dynamic_pointer_cast<NRMapPicTweetAnnotation>(first))
            map_->msgRecordClicked(p->msgRecord(), first);
          else if (auto t = std::dynamic_pointer_cast<NRMapTweetAnnotation>(first))
            map_->msgRecordClicked(t->msgRecord(), first);
          advance(1);
          ASSERT_EQ(map_->showMode(), 1);
          ASSERT_TRUE(map_->existingRightSide());
          map_->existingRightSide()->rightSideViewClose();
          advance(1);
          ASSERT_EQ(map_->showMode(), 0);
          break;
        }
        case Reload::Turn:
          ASSERT_TRUE(pf::ui::ViewController::rotateToInterfaceOrientation(1, 0.4));
          advance(1);
          break;
      }
      if (r.asks) {
        ASSERT_TRUE(waitList(before));
      } else {
        settle();
        EXPECT_EQ(server_.commandCount(), before);
      }
      expectFilterKept(f, byBlock);
      if (f.dataType == kMessages && f.value == 1 && r.reload == Reload::Relocate)
        writeWindow(std::string("map_pictures_after_relocate_") +
                    (pf::ui::Application::sharedApplication().statusBarOrientation() <= 2 ? "portrait" : "landscape") +
                    ".png");
    }
    map_->cleanBeforePopViewController();
    map_.reset();
  }
}

// The page around the device opened while no place could be had (the
// location service failing, as a stopped service does): its refresh, its
// drop-down and the switch of kind locate again, and the list comes around
// the place found (with the device-data block), not around the map's centre.
TEST_F(MapFilterTest, AnUnknownPlaceIsLocatedAgainByTheRefreshAndTheFilters) {
  struct Case {
    const char* name;
    int listed;  // the kind of the list that comes
    std::function<void()> act;
  };
  const Case cases[] = {
      {"refresh button", kUsers, [&] { tapView(map_->toolbarExt()->refreshBtn()); }},
      {"the drop-down", kUsers, [&] { chooseRow(1); }},
      {"the other kind", kMessages, [&] { tapView(map_->toolbar()->aroundTweetButton()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lbsServer_.enqueue(nrtest::LocationAnswer::serverError(-1, "away"));
    std::size_t before = server_.commandCount();
    open(NRiPadMapViewController::initWithDataType(kUsers), 3);
    ASSERT_TRUE(waitFor([&] { return !map_->isRelocating(); }));
    advance(3);
    ASSERT_TRUE(map_->unknownPlaceLabel() && map_->unknownPlaceLabel()->superview());
    EXPECT_EQ(server_.commandCount(), before) << "nothing to ask around";
    const std::size_t located = lbsServer_.requestCount();
    lbsServer_.enqueue(nrtest::LocationAnswer::position());
    answerNext(c.listed, true, 0);
    c.act();
    ASSERT_TRUE(waitList(before));
    EXPECT_GT(lbsServer_.requestCount(), located) << "located again";
    EXPECT_TRUE(commandBody(server_.commandCount() - 1).has("lbsData")) << "asked around the place found";
    EXPECT_FALSE(map_->isPlaceUnknown());
    EXPECT_FALSE(map_->unknownPlaceLabel()->superview());
    EXPECT_EQ(map_->dataType(), c.listed);
    EXPECT_GT(annotationsOf([](const auto& a) {
                return std::dynamic_pointer_cast<NRMapUserAnnotation>(a) ||
                       std::dynamic_pointer_cast<NRMapTweetAnnotation>(a) ||
                       std::dynamic_pointer_cast<NRMapPicTweetAnnotation>(a);
              }),
              0u);
    map_->cleanBeforePopViewController();
    map_.reset();
  }
}

}  // namespace
}  // namespace map_screen_test
