// The photo album page after a turn of the window: its picture list is laid
// out for the orientation the window has now, card for card as a page
// opened in that orientation; also when the turn came while the first page
// was on its way, while another page lay over the album, or on a topic album.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "PhotoAlbumPageTestSupport.h"

namespace picture_flow_test {
namespace {

// A page that turns with the window.
struct TurningPage : pf::ui::ViewController {
  bool shouldAutorotateToInterfaceOrientation(int) override { return true; }
};

class PhotoAlbumTurnTest : public PhotoAlbumFixture {
 protected:
  // The list's frame and its shown cards' frames, on the window.
  std::string layoutOnScreen() {
    std::ostringstream out;
    const Rect l = list()->convertRectToView(list()->bounds(), nullptr);
    out << "list " << l.origin.x << "," << l.origin.y << " " << l.size.width << "x" << l.size.height << "\n";
    std::vector<std::string> lines;
    for (auto& card : cards()) {
      if (card->isHidden()) continue;
      const Rect f = card->convertRectToView(card->bounds(), nullptr);
      if (!f.intersects(l)) continue;
      std::ostringstream line;
      line << f.origin.x << "," << f.origin.y << " " << f.size.width << "x" << f.size.height;
      lines.push_back(line.str());
    }
    std::sort(lines.begin(), lines.end());
    for (auto& s : lines) out << s << "\n";
    return out.str();
  }
  void showTopic() {
    scriptTopic(1000, CommandReply::answer(topicPage(pics(900, 24), 24)));
    // A topic is opened from the side panel's list, once it is listed.
    EXPECT_TRUE(pumpUntil([&]() -> bool { return album_->topicConfigs().contains(1000); }));
    album_->switchPhotoAlbum(1000, "旅行");
    EXPECT_TRUE(waitAlbum(24));
    EXPECT_TRUE(waitCards());
  }
  void open(int orientation, bool held = false) {
    auto reply = CommandReply::answer(picturePage(pics(500, 24), true));
    if (held) reply.holdBeforeHead(nrtest::HttpHold::untilReleased());
    script(userAlbumKey(), reply);
    openAlbum(orientation);
    if (held) {
      // The first page is on its way (held by the service) before the turn:
      // a release that came before it arrived would leave it held for good.
      EXPECT_TRUE(pumpUntil([&]() -> bool { return server_.http().heldCount() == 1; }));
      return;
    }
    EXPECT_TRUE(waitAlbum(24));
    EXPECT_TRUE(waitCards());
  }
  std::string settled() {
    advance(1);
    settle();
    EXPECT_TRUE(waitCards());
    return layoutOnScreen();
  }
};

TEST_F(PhotoAlbumTurnTest, AfterATurnTheListIsLaidOutAsAPageOpenedInTheNewOrientation) {
  const int portrait = pf::ui::kOrientationPortrait, landscape = pf::ui::kOrientationLandscapeLeft;
  struct Case {
    const char* label;
    int from, to;
    bool topic = false;       // a topic album shown
    bool held = false;        // the first page answered after the turn
    bool covered = false;     // another page over the album during the turn
  };
  for (const Case& c : {Case{"to landscape", portrait, landscape}, Case{"to portrait", landscape, portrait},
                        Case{"topic album", portrait, landscape, true},
                        Case{"first page after the turn", portrait, landscape, false, true},
                        Case{"page over the album", landscape, portrait, false, false, true}}) {
    SCOPED_TRACE(c.label);
    open(c.to);
    if (c.topic) showTopic();
    const std::string fresh = settled();
    TearDown();
    SetUp();

    open(c.from, c.held);
    if (c.topic) showTopic();
    if (c.covered) {
      nav_->pushViewController(std::make_shared<TurningPage>(), false);
      settle();
    }
    ASSERT_TRUE(pf::ui::ViewController::rotateToInterfaceOrientation(c.to, 0.4));
    advance(1);
    settle();
    if (c.covered) nav_->popViewControllerAnimated(false);
    if (c.held) {
      server_.release();
      EXPECT_TRUE(waitAlbum(24));
    }
    EXPECT_EQ(settled(), fresh);
    if (!c.topic && !c.held && !c.covered)
      writeWindow(pf::ui::isPortrait(c.to) ? "picture_album_turned_portrait.png" : "picture_album_turned_landscape.png");
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace picture_flow_test
