// The picture blog's channel strip: button frames and the strip's size per
// channel count and style, the current button, taps reporting channel ids,
// handle drags and taps, and a rendered strip.

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/PlaceTopicListRecords.h"
#include "pf/core/Bundle.h"
#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "pf/gfx/Image.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Layer.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/TouchInjector.h"
#include "pf/ui/Window.h"
#include "pictures_ui/NRPictureFlowToolBar.h"

using pf::gfx::Point;
using pf::gfx::Rect;

namespace {

// Makes a channel record with an id and a name. The strip finds its buttons by position, so the id
// shows up only in the reported taps, the icon lookup and setChannelId.
std::shared_ptr<NRDataChannel> channel(int id, const std::string& name) {
  auto c = std::make_shared<NRDataChannel>();
  c->setChannelId(id);
  c->setChannelName(name);
  return c;
}

// Appends each delegate call to the list of its kind and never clears it, so expectations cover
// everything since the start of the test. The order between different kinds is not kept.
struct ToolBarRecorder : NRPictureFlowToolBarDelegate {
  std::vector<int> channels;
  std::vector<Point> taps, moves, ends;
  void gestureTapEvent(Point p) override { taps.push_back(p); }
  void gestureMoveEvent(Point p) override { moves.push_back(p); }
  void gestureEndEvent(Point p) override { ends.push_back(p); }
  void toolbarChannelButtonClicked(std::int32_t id) override { channels.push_back(id); }
};

class PictureFlowToolBarTest : public ::testing::Test {
 protected:
  // The virtual clock goes in before the window and the strip are made, so time moves only when a
  // test advances it. The strip gets an empty size here and is expected to size itself;
  // FramesAndStyles checks the result.
  void SetUp() override {
    clock_ = std::make_shared<pf::core::VirtualClock>();
    scoped_ = std::make_unique<pf::core::ScopedClock>(clock_);
    pf::ui::Application::resetShared();
    window_ = std::make_shared<pf::ui::Window>(Rect(0, 0, 400, 520));
    window_->setBackgroundColor(pf::gfx::Color{0.93, 0.93, 0.93, 1});
    window_->makeKeyAndVisible();
    bar_ = NRPictureFlowToolBar::create(Rect(0, 100, 0, 0));
    bar_->setDelegate(recorder_);
    window_->addSubview(bar_);
    touches_ = std::make_unique<pf::ui::TouchInjector>(window_, clock_);
  }
  // Five virtual seconds outlast the half-second glide while the strip still exists. The injector,
  // strip and window then go before scoped_, so they are torn down with the virtual clock still in
  // place.
  void TearDown() override {
    clock_->advance(5);
    touches_.reset();
    bar_.reset();
    window_.reset();
    pf::ui::Application::resetShared();
    scoped_.reset();
  }
  // Tag 1000 is the main page button and 1001 onwards are the channels in list order, not by id.
  // Returns null when the tag has no view or the view is not a button.
  std::shared_ptr<pf::ui::Button> button(long tag) {
    return std::dynamic_pointer_cast<pf::ui::Button>(bar_->viewWithTag(tag));
  }
  // The middle of a view of the strip in window coordinates.
  Point centre(const pf::ui::View& v) {
    // Adds one level of offset, so it is right only for direct children of the strip, which itself
    // stands directly in the window.
    return Point{bar_->frame().minX() + v.frame().midX(), bar_->frame().minY() + v.frame().midY()};
  }
  // In this order 147 has tag 1001, 148 has 1002 and 999 has 1003.
  const std::vector<std::shared_ptr<NRDataChannel>> three_ = {channel(147, "电影"), channel(148, "旅游"),
                                                              channel(999, "新频道")};
  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::unique_ptr<pf::core::ScopedClock> scoped_;
  std::shared_ptr<pf::ui::Window> window_;
  std::shared_ptr<NRPictureFlowToolBar> bar_;
  std::unique_ptr<pf::ui::TouchInjector> touches_;
  std::shared_ptr<ToolBarRecorder> recorder_ = std::make_shared<ToolBarRecorder>();
};

TEST_F(PictureFlowToolBarTest, FramesAndStyles) {
  // Without channels the height is 15 above the main button, its 46, and 15 below: 76.
  EXPECT_EQ(bar_->frame(), Rect(0, 100, 146, 76));
  EXPECT_EQ(bar_->style(), 2);
  auto main = button(1000);
  ASSERT_TRUE(main);
  EXPECT_EQ(main->frame(), Rect(7, 15, 132, 46));
  EXPECT_EQ(main->titleForState(pf::ui::kControlStateNormal), pf::core::Bundle::mainBundle()->localizedStringForKey("主页"));
  EXPECT_EQ(bar_->currentButton(), main);
  EXPECT_EQ(bar_->vernierView()->frame(), main->frame());

  bar_->setChannelArray(three_);
  // The last button ends at 192 + 46 = 238, and 28 below it gives 266.
  EXPECT_EQ(bar_->frame(), Rect(0, 100, 146, 266));
  EXPECT_EQ(bar_->backgroundView()->frame(), Rect(0, 0, 146, 266));
  // The main button ends at 61; the first channel starts 13 lower, and each further one 46 + 13 =
  // 59 after the last.
  const double ys[] = {74, 133, 192};
  for (int i = 0; i < 3; ++i) {
    auto b = button(1001 + i);
    ASSERT_TRUE(b) << i;
    EXPECT_EQ(b->frame(), Rect(7, ys[i], 132, 46));
    EXPECT_DOUBLE_EQ(b->alpha(), 0.5);
    EXPECT_EQ(b->titleForState(pf::ui::kControlStateNormal), three_[i]->channelName());
  }
  EXPECT_DOUBLE_EQ(main->alpha(), 1);

  // Styles: a handle widens the strip; the same style twice changes nothing.
  struct Step {
    int style;
    double width;
    bool handle;
  };
  // The order covers a change between the two handle styles, a repeat of each kind, the handle's
  // removal and its return.
  const Step steps[] = {{1, 169, true}, {1, 169, true}, {0, 169, true}, {2, 146, false}, {2, 146, false}, {0, 169, true}};
  for (const auto& s : steps) {
    bar_->setStyle(s.style);
    EXPECT_EQ(bar_->style(), s.style);
    EXPECT_EQ(bar_->frame().width(), s.width) << s.style;
    // Stops here on a mismatch, since the checks below dereference the handle.
    ASSERT_EQ(bool(bar_->handleView()), s.handle) << s.style;
    if (s.handle) {
      EXPECT_EQ(bar_->handleView()->frame().minX(), 143);
      // Half of the strip's height of 266.
      EXPECT_DOUBLE_EQ(bar_->handleView()->frame().midY(), 133);
      EXPECT_EQ(bar_->handleView()->superview(), bar_);
    }
  }
  // Closed and open show different handles.
  auto open = bar_->handleView()->image();
  // The steps ended in style 0, so the image kept above belongs to that style, and style 1 must
  // show another.
  bar_->setStyle(1);
  EXPECT_NE(bar_->handleView()->image(), open);

  // A shorter channel list: old buttons go by tag, new ones start at y 74,
  // the handle is centred again.
  bar_->setChannelArray({channel(170, "美食")});
  EXPECT_FALSE(button(1002));
  EXPECT_FALSE(button(1003));
  ASSERT_TRUE(button(1001));
  EXPECT_EQ(button(1001)->frame(), Rect(7, 74, 132, 46));
  // The handle style is still set, so the width stays 169; the height is 74 + 46 + 28 = 148, which
  // puts the handle's middle at 74.
  EXPECT_EQ(bar_->frame(), Rect(0, 100, 169, 148));
  EXPECT_DOUBLE_EQ(bar_->handleView()->frame().midY(), 74);
}

TEST_F(PictureFlowToolBarTest, ChannelIconsAndCurrentChannel) {
  // Known channels have their own icon, others share one.
  for (int id : {0, 147, 148, 150, 162, 170, 181, 320, 5})
    EXPECT_TRUE(NRPictureFlowToolBar::imageByChannelId(id)) << id;
  EXPECT_TRUE(NRPictureFlowToolBar::imageByChannelId(147)->isStretchable());

  bar_->setChannelArray(three_);
  // 148 is second in the list, hence tag 1002.
  bar_->setChannelId(148);
  EXPECT_EQ(bar_->currentButton(), button(1002));
  EXPECT_DOUBLE_EQ(button(1002)->alpha(), 1);
  EXPECT_DOUBLE_EQ(button(1000)->alpha(), 0.5);
  EXPECT_EQ(bar_->vernierView()->frame(), button(1002)->frame());
  // Not in the list (the main page neither): nothing changes.
  bar_->setChannelId(0);
  // The main button reports 0 when tapped, yet passing 0 here does not select it.
  bar_->setChannelId(12345);
  EXPECT_EQ(bar_->currentButton(), button(1002));
}

TEST_F(PictureFlowToolBarTest, ButtonTapsReportChannels) {
  bar_->setChannelArray(three_);
  touches_->tap(centre(*button(1003)));
  // The report carries the channel's id, 999, and not the button's tag.
  EXPECT_EQ(recorder_->channels, std::vector<int>{999});
  EXPECT_EQ(bar_->currentButton(), button(1003));
  EXPECT_DOUBLE_EQ(button(1000)->alpha(), 0.5);
  // The highlight glides there in half a second.
  clock_->advance(0.25);
  pf::core::RunLoop::current()->runFor(0);
  // The presentation layer holds the position in flight. The centres are at 38 and 215, so the
  // value must lie between 48 and 205, which leaves room for an easing curve.
  const double halfway = bar_->vernierView()->layer()->presentation().position.y;
  EXPECT_GT(halfway, button(1000)->frame().midY() + 10);
  EXPECT_LT(halfway, button(1003)->frame().midY() - 10);
  // 0.25 + 0.3 passes the half second, so the glide has ended.
  clock_->advance(0.3);
  EXPECT_EQ(bar_->vernierView()->frame(), button(1003)->frame());

  touches_->tap(centre(*button(1000)));
  touches_->tap(centre(*button(1001)));
  // The main button reports 0, and the first tap's 999 is still in the list.
  EXPECT_EQ(recorder_->channels, (std::vector<int>{999, 0, 147}));
  EXPECT_TRUE(recorder_->taps.empty());
}

TEST_F(PictureFlowToolBarTest, HandleGestures) {
  bar_->setChannelArray(three_);
  // Without a handle a finished touch reports nothing.
  touches_->tap(Point{160 - 20, 100 + 250});
  EXPECT_TRUE(recorder_->taps.empty());

  bar_->setStyle(1);
  const Point inStrip{150, 100 + 250};  // below the buttons
  touches_->tap(inStrip);
  ASSERT_EQ(recorder_->taps.size(), 1u);
  // Taps arrive in the strip's own coordinates: 350 in the window less the strip's y of 100.
  EXPECT_EQ(recorder_->taps[0], (Point{150, 250}));
  EXPECT_TRUE(recorder_->ends.empty());

  const int id = touches_->down(inStrip);
  touches_->move(id, Point{inStrip.x + 30, inStrip.y});
  touches_->move(id, Point{inStrip.x + 50, inStrip.y + 4});
  touches_->up(id);
  // Moves are measured from where the finger went down, not from the previous move: the second is
  // 50, 4 and not 20, 4. The end repeats the total offset, and a drag adds no tap.
  EXPECT_EQ(recorder_->moves, (std::vector<Point>{{30, 0}, {50, 4}}));
  EXPECT_EQ(recorder_->ends, (std::vector<Point>{{50, 4}}));
  EXPECT_EQ(recorder_->taps.size(), 1u);

  // A cancelled drag: the next touch that does not move is a tap again.
  const int id2 = touches_->down(inStrip);
  touches_->move(id2, Point{inStrip.x + 5, inStrip.y});
  touches_->cancel(id2);
  touches_->tap(inStrip);
  EXPECT_EQ(recorder_->taps.size(), 2u);
  EXPECT_EQ(recorder_->ends.size(), 1u);
}

// The page opens the strip (with its handle) before the channels arrive: the
// handle stays inside the strip, and a tap on it reaches the strip.
TEST_F(PictureFlowToolBarTest, AHandleMadeBeforeTheChannelsTakesTaps) {
  // The style comes before the channels on purpose: setChannelArray resizes the strip and has to
  // keep the room for the handle.
  bar_->setStyle(0);
  bar_->setChannelArray(three_);
  ASSERT_TRUE(bar_->handleView());
  EXPECT_EQ(bar_->handleView()->frame().minX(), 143);
  // A part of the handle beyond the strip's bounds would not receive touches.
  EXPECT_LE(bar_->handleView()->frame().maxX(), bar_->bounds().width());
  EXPECT_EQ(bar_->backgroundView()->frame().width(), 146);
  touches_->tap(centre(*bar_->handleView()));
  ASSERT_EQ(recorder_->taps.size(), 1u);
  // centre() adds the strip's origin and the strip takes it off again, so the handle's centre
  // comes back unchanged.
  EXPECT_EQ(recorder_->taps[0], bar_->handleView()->center());
}

// Checks only that the picture could be written, to a folder under the working directory; the
// pixels are for looking at.
TEST_F(PictureFlowToolBarTest, RenderedStrip) {
  bar_->setChannelArray({channel(147, "电影"), channel(148, "旅游"), channel(150, "创意"), channel(162, "娱乐"),
                         channel(170, "美食"), channel(320, "平板"), channel(7, "新鲜")});
  // Has to follow setChannelArray, because an id that is not in the list is ignored.
  bar_->setChannelId(148);
  bar_->setStyle(0);
  std::filesystem::create_directories("artefacts");
  ASSERT_EQ(pf::ui::Renderer::writePNG(*window_, "artefacts/picture_flow_toolbar.png"), 0);
}

}  // namespace
