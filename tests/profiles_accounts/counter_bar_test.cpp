// The own profile page's counter bar: geometry, count texts, the active
// button's look, the new-follower badge and the taps handed to the delegate.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ProfileTestHelpers.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "profiles_accounts/NRProfileStaticView.h"
#include "profiles_accounts/NRStaticProtocol.h"

namespace {

using pf::gfx::Rect;

using profiles_helpers::text;

// One word is recorded for each tap. The names are easily mixed up: the follow button counts the
// followers, the listen button those whom the user follows.
class RecordingStatic : public NRStaticProtocol {
 public:
  void onStaticViewBroadCastClicked(pf::ui::Control&) override { taps.push_back("posts"); }
  void onStaticViewFavoriteClicked(pf::ui::Control&) override { taps.push_back("favourites"); }
  void onStaticViewFollowClicked(pf::ui::Control&) override { taps.push_back("followers"); }
  void onStaticViewListenClicked(pf::ui::Control&) override { taps.push_back("followed"); }
  std::vector<std::string> taps;
};

using profiles_helpers::expectRect;

TEST(CounterBarTest, BuildsFourButtonsWithUnknownCountsAndPostsActive) {
  auto delegate = std::make_shared<RecordingStatic>();
  // The bar keeps only the width it is given: the origin 7, 9 becomes 0, 0 and the height 60
  // becomes 41.
  auto bar = NRProfileStaticView::initWithFrame(Rect(7, 9, 480, 60), delegate);
  expectRect(bar->frame(), Rect(0, 0, 480, 41));
  struct Case {
    std::shared_ptr<pf::ui::Button> button;
    Rect frame;
    long tag;
    const char* word;
    const char* action;
  };
  // The four widths, 121 + 120 + 120 + 119, fill the 480 exactly, and each button starts where the
  // one before ends. The tags belong to the count labels inside the buttons and are what
  // setStaticNum() takes.
  const std::vector<Case> cases = {
      {bar->broadcastButton(), Rect(0, 3, 121, 37), 1024, "broadcast", "posts"},
      {bar->favoriteButton(), Rect(121, 3, 120, 37), 1025, "favorite", "favourites"},
      {bar->followButton(), Rect(241, 3, 120, 37), 1026, "follower", "followers"},
      {bar->listenButton(), Rect(361, 3, 119, 37), 1027, "followee", "followed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    expectRect(c.button->frame(), c.frame);
    auto label = bar->labelWithTag(c.tag);
    ASSERT_TRUE(label);
    // The label sits inside its button, so its frame is measured from the button's corner and its
    // width equals the button's.
    EXPECT_EQ(label->superview().get(), static_cast<pf::ui::View*>(c.button.get()));
    expectRect(label->frame(), Rect(0, 4, c.frame.size.width, 28));
    // A dash stands for a count not known yet, so a new bar does not claim zero.
    EXPECT_EQ(label->text(), text(c.word) + ":-");
    c.button->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
    EXPECT_EQ(delegate->taps.back(), c.action);
  }
  EXPECT_TRUE(bar->newFriendView()->isHidden());
  // The badge spans x 330 to 368, across the border at 361 between the followers and followed
  // buttons, and starts one point above the bar.
  expectRect(bar->newFriendView()->frame(), Rect(330, -1, 38, 30));
  // Only the posts button is active at first.
  EXPECT_EQ(bar->broadcastButton()->backgroundImageForState(pf::ui::kControlStateNormal),
            pf::gfx::imageNamed("leftImageH.png"));
  EXPECT_EQ(bar->listenButton()->backgroundImageForState(pf::ui::kControlStateNormal),
            pf::gfx::imageNamed("rightImage.png"));
}

TEST(CounterBarTest, CountTextsAndBadge) {
  auto bar = NRProfileStaticView::initWithFrame(Rect(0, 0, 480, 41), nullptr);
  struct Count {
    long tag;
    int number;
    std::string expected;
  };
  // Zero is a real count and is shown, while a negative number means unknown and gives the dash.
  // Large counts are written out in full, without separators or shortening.
  const std::vector<Count> counts = {
      {1024, -1, text("broadcast") + ":-"},
      {1024, 0, text("broadcast") + ":0"},
      {1025, 37, text("favorite") + ":37"},
      {1026, 123456, text("follower") + ":123456"},
      {1027, -5, text("followee") + ":-"},
  };
  for (const Count& c : counts) {
    SCOPED_TRACE(c.expected);
    bar->setStaticNum(c.tag, c.number);
    EXPECT_EQ(bar->labelWithTag(c.tag)->text(), c.expected);
  }
  bar->setStaticNum(4242, 3);  // no view with that tag: nothing happens

  struct Badge {
    int count;
    bool hidden;
    const char* text;
  };
  // 99 is the last number shown as it is; from 100 on the text stays "99+". One bar goes through
  // all the cases in order, so -3 also has to hide the badge that 5000 had shown.
  for (const Badge& b : {Badge{0, true, ""}, Badge{1, false, "1"}, Badge{99, false, "99"}, Badge{100, false, "99+"},
                         Badge{5000, false, "99+"}, Badge{-3, true, ""}}) {
    SCOPED_TRACE(b.count);
    bar->setNewFollower(b.count);
    EXPECT_EQ(bar->newFriendView()->isHidden(), b.hidden);
    // The text matters only while the badge is visible, so a hidden one may keep any text.
    if (!b.hidden) { EXPECT_EQ(bar->newFriendLabel()->text(), b.text); }
  }
}

TEST(CounterBarTest, ActivatingAButtonResetsTheOthers) {
  auto bar = NRProfileStaticView::initWithFrame(Rect(0, 0, 480, 41), nullptr);
  // The posts button is active in a new bar, so this must also set that one back to its plain
  // picture, not just light up the favourites.
  bar->activeButton(bar->favoriteButton().get());
  auto normal = [](const std::shared_ptr<pf::ui::Button>& b) {
    return b->backgroundImageForState(pf::ui::kControlStateNormal);
  };
  EXPECT_EQ(normal(bar->favoriteButton()), pf::gfx::imageNamed("midImageH.png"));
  EXPECT_EQ(normal(bar->followButton()), pf::gfx::imageNamed("midImage.png"));
  EXPECT_EQ(normal(bar->broadcastButton()), pf::gfx::imageNamed("leftImage.png"));
  // A plain button shows the active picture while it is pressed, so the look for the highlighted
  // state is set along with the normal one.
  EXPECT_EQ(bar->followButton()->backgroundImageForState(pf::ui::kControlStateHighlighted),
            pf::gfx::imageNamed("midImageH.png"));
  auto active = bar->labelWithTag(1025);
  EXPECT_TRUE(active->font()->isBold());
  // The colour parts are compared with a small tolerance because 51/255 and 116/255 have no exact
  // floating-point value.
  EXPECT_NEAR(active->textColor().r, 51 / 255.0, 1e-6);
  EXPECT_NEAR(active->textColor().g, 116 / 255.0, 1e-6);
  EXPECT_FALSE(bar->labelWithTag(1024)->font()->isBold());
  EXPECT_EQ(bar->labelWithTag(1024)->textColor().r, 0);

  // A button that is not one of the four leaves all of them plain.
  pf::ui::Button stranger(Rect(0, 0, 10, 10));
  // Activating resets all four first and then marks the one that matches. Here none does, so the
  // favourites button loses its picture and its bold label.
  bar->activeButton(&stranger);
  EXPECT_EQ(normal(bar->favoriteButton()), pf::gfx::imageNamed("midImage.png"));
  EXPECT_FALSE(bar->labelWithTag(1025)->font()->isBold());
}

}  // namespace
