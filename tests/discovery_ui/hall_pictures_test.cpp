// Pictures of the discovery hall on the root page, each tab in both
// orientations with lists as the server sends them (faces, thumbnails and
// channel icons from the picture server), sampled where the panel, the
// selection glow and the rows must show.
#include "DiscoveryUiTestSupport.h"

#include "app_shell_ui/NRLeftSideView.h"
#include "discovery_ui/NRBroadcastHallRootController.h"
#include "discovery_ui/NRChannelPanel.h"
#include "discovery_ui/NRHallChannelCell.h"
#include "discovery_ui/NRHallListTab.h"
#include "pf/gfx/Image.h"
#include "pf/ui/Renderer.h"

namespace discovery_ui_test {
namespace {

using pf::gfx::Color;
using pf::gfx::Point;
using pf::gfx::Rect;

// Compares channel by channel and ignores alpha. The default tolerance of 0.04 is about 10 steps
// of 255, which leaves room for rounding on the way through the picture file.
bool near(Color a, Color b, double tolerance = 0.04) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

class HallPicturesTest : public DiscoveryUiFixture {
 protected:
  // Gives null when the view for message 6 is not the hall controller. waitTab() uses the result
  // unchecked, so a test must assert hall() before calling it.
  std::shared_ptr<NRBroadcastHallRootController> hall() const {
    return std::dynamic_pointer_cast<NRBroadcastHallRootController>(major_->leftSideView()->msgView(6));
  }
  // Returns false when the shown view is no list tab or its list does not become idle. After that
  // it waits a fixed 20 rounds with no condition, so a face or thumbnail that arrives later than
  // that is simply absent from the picture.
  bool waitTab() {
    auto tab = std::dynamic_pointer_cast<NRHallListTab>(hall()->curShowView());
    if (!tab || !waitIdle(tab->pageView())) return false;
    // Faces and thumbnails of the rows on screen.
    for (int i = 0; i < 20; ++i) {
      pumpFor(20);
      advance(0.1);
    }
    return true;
  }
  // Queues one reply for each list command the six tabs send. It has to run before the root
  // starts, because the first requests go out from there.
  void serve() {
    setServerChannels({{101, "美食"}, {102, "旅行"}, {103, "数码"}, {104, "电影"}});
    enqueue("getHotTopic", CommandReply::answer(topicsAnswer({{"春节回家", 98231},
                                                              {"元宵节猜灯谜", 45012},
                                                              {"今天你加班了吗", 30876},
                                                              {"世界杯", 22054},
                                                              {"考研加油", 18760},
                                                              {"周末去哪儿", 9932},
                                                              {"北京下雪了", 8120},
                                                              {"美食分享", 7311},
                                                              {"晒晒你的宠物", 5120},
                                                              {"读书打卡", 3007}},
                                                             true)));
    enqueue("getHotDirectMsg", CommandReply::answer(messagesAnswer(800, 12, true)));
    enqueue("getHotUser", CommandReply::answer(usersAnswer("hotUserList", people(12))));
    enqueue("getFamousUser", CommandReply::answer(usersAnswer("userList", people(12, 20), true)));
    AnswerPacket known = usersAnswer("accList", people(10, 40));
    // The bytes pair with the accounts by index, ten for ten, so each row has a relation of its
    // own.
    known.body().set("types", qor::Bytes{1, 2, 4, 5, 6, 3, 1, 2, 4, 5});
    enqueue("knownUser", CommandReply::answer(known));
    enqueue("getChannelMsgList", CommandReply::answer(messagesAnswer(900, 10, true)));
  }
};

// The samples are read from the written file, decoded again, and not from the live views, so a
// wrong picture on disk fails the test too.
TEST_F(HallPicturesTest, EveryTabInBothOrientations) {
  struct Tab {
    const char* name;
    int position;  // in the channel list
    bool rowsOfAccounts;
  };
  const Tab tabs[] = {{"topics", 0, false}, {"messages", 3, false}, {"hot_users", 4, true},
                      {"famous", 5, true},  {"known", 6, true},     {"channel", 7, false}};
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    const bool portrait = pf::ui::isPortrait(orientation);
    SCOPED_TRACE(portrait ? "portrait" : "landscape");
    // Order matters here: the managers are emptied, then the replies are queued, then the root
    // starts. Otherwise the second orientation could show lists kept from the first.
    resetManagers();
    serve();
    startRoot(orientation);
    major_->switchToHallHottopic();
    ASSERT_TRUE(hall());
    // The panel holds 7 channels besides the 4 that serve() sets, and position 7 below exists only
    // once the server's channels have arrived.
    ASSERT_TRUE(pumpUntil([&] { return hall()->channelPanel()->internalView()->channels().size() == 11; }));
    for (const auto& tab : tabs) {
      SCOPED_TRACE(tab.name);
      hall()->channelPanel()->selectChannelAtIndex(tab.position);
      ASSERT_TRUE(waitTab());
      // The panel open on every row for the picture.
      hall()->channelPanel()->bottomView()->setArrowDirectionToUp();
      advance(1);
      settle();
      // Tab and orientation both go into the name, for example hall_famous_landscape.png, so the
      // twelve pictures do not overwrite each other.
      const std::string name = std::string("hall_") + tab.name + (portrait ? "_portrait.png" : "_landscape.png");
      writeWindow(name);
      auto picture = pf::gfx::decodeImageFile(artefact(name));
      ASSERT_TRUE(picture);
      auto panel = hall()->channelPanel();
      // The panel's own colour between the rows.
      const Point gap = panel->convertPointToView(Point{10, 104}, nullptr);
      EXPECT_TRUE(near(pixelOf(*picture, gap), Color::rgba(223 / 255.0, 230 / 255.0, 234 / 255.0, 1)));
      // The chosen channel's title is dark and bold; another's is grey.
      auto row = panel->internalView()->channelRows()[static_cast<std::size_t>(tab.position / 5)];
      // A panel row holds five channels: position 7 is cell 2 of row 1, and position 4 is the last
      // cell of row 0.
      EXPECT_TRUE(row->cells()[static_cast<std::size_t>(tab.position % 5)]->isSelect());
      EXPECT_TRUE(row->showsIndicator());
      // The list starts under the panel and shows rows.
      const Rect area = hall()->curShowView()->convertRectToView(hall()->curShowView()->bounds(), nullptr);
      // Both tops are taken in window coordinates, so the distance of 330 must hold in either
      // orientation.
      EXPECT_DOUBLE_EQ(area.origin.y - panel->convertPointToView(Point{0, 0}, nullptr).y, 330);
      // Sets how far down the scan goes: 240 points for account rows and 120 for the others, about
      // three rows or a little less.
      const double rowHeight = tab.rowsOfAccounts ? 80 : 40;
      bool dark = false;
      for (double y = area.origin.y + 20; y < area.origin.y + rowHeight * 3 && !dark; y += 1) {
        for (double x = area.origin.x + 15; x < area.origin.x + 300 && !dark; x += 3) {
          const Color c = pixelOf(*picture, {x, y});
          // Blue is left unbounded so that bluish text counts as well. The panel's own colour,
          // with red at 223 / 255 or about 0.87, does not.
          dark = c.r < 0.45 && c.g < 0.55;
        }
      }
      EXPECT_TRUE(dark) << "text or a picture in the first rows";
    }
    if (major_) major_->releaseMembers();
    // The window outlives the pass, so it has to let go of this root before the references are
    // dropped and the next orientation installs its own.
    pf::ui::ViewController::setRootViewController(window_, nullptr);
    major_.reset();
    nav_.reset();
    advance(1);
  }
}

}  // namespace
}  // namespace discovery_ui_test
