// A picture of a profile list as it shows: the counter bar as section head
// above followers' rows with faces from the picture server, in portrait and
// landscape; pixels of the active segment, a face and a badge are sampled.
#include "../timeline_ui/TimelineUiTestSupport.h"

#include "foundation/AccountRecords.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/ImageView.h"
#include "profiles_accounts/NRFriendInfoCell.h"
#include "profiles_accounts/NRProfileStaticView.h"

namespace {

using pf::gfx::Rect;

// Draws a counter bar and four account rows in a white panel, writes the window to a picture file
// and reads that file back to check colours at three points. Each orientation builds its own
// window and views and drops them at the end of its pass. Faces arrive from the picture server
// after the rows are in place, so the picture is taken only once no row still shows the
// placeholder.
class ListsPictureTest : public timeline_ui_test::TimelineUiFixture {};

TEST_F(ListsPictureTest, CounterBarAboveAccountRows) {
  struct Person {
    const char* id;
    const char* nick;
    std::int8_t vip;
    std::int32_t fans;
  };
  const Person people[] = {{"alice", "爱丽丝的小屋", 1, 20481},
                           {"bob", "鲍勃", 0, 37},
                           {"carol", "卡萝尔・一个特别特别长的昵称用来看截断效果", 0, 5},
                           {"dave", "大卫", 1, 1200000}};
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    SCOPED_TRACE(orientation);
    start(orientation);
    const Rect screen = pf::ui::Application::screenBounds(orientation);
    // The panel's origin (68, 20) is added to the sample points below, so moving the panel means
    // moving those points too.
    auto panel = std::make_shared<pf::ui::View>(Rect(68, 20, 480, screen.size.height - 20));
    panel->setBackgroundColor(pf::gfx::Color::white());
    window_->addSubview(panel);
    auto bar = NRProfileStaticView::initWithFrame(Rect(0, 0, 480, 41), nullptr);
    bar->setStaticNum(1024, 328);
    bar->setStaticNum(1025, 12);
    bar->setStaticNum(1026, 20481);
    bar->setStaticNum(1027, -1);
    bar->setNewFollower(7);
    bar->activeButton(bar->followButton().get());
    panel->addSubview(bar);
    std::vector<std::shared_ptr<NRFriendInfoCell>> cells;
    // 41 is the bar's height, so the rows follow it without a gap: they start at 41, 121, 201 and
    // 281 and end at 361 inside the panel.
    double y = 41;
    for (const Person& p : people) {
      auto a = std::make_shared<NRDataSimpleAccount>();
      a->setAccountId(std::string(p.id));
      a->setNickName(std::string(p.nick));
      a->setIsVIP(p.vip);
      a->setFollowerAmount(p.fans);
      a->setFaceUrl(pictureUrl(std::string("/face/") + p.id));
      auto cell = NRFriendInfoCell::initWithAccount(a, true, "NRFriendCell");
      cell->setFrame(Rect(0, y, 480, 80));
      panel->addSubview(cell);
      cell->loadFaceImage();
      cells.push_back(cell);
      y += 80;
    }
    // Selects the second row, so the first, where the face is sampled, keeps its plain state.
    cells[1]->setSelected(true);
    ASSERT_TRUE(pumpUntil([&] {
      for (auto& c : cells)
        if (c->faceIconView()->image() == pf::gfx::imageNamed("defaultface.png")) return false;
      return true;
    }));
    const std::string name = orientation == pf::ui::kOrientationPortrait ? "profile_list_portrait.png"
                                                                          : "profile_list_landscape.png";
    writeWindow(name);
    auto shot = pf::gfx::decodeImageFile(artefact(name));
    ASSERT_TRUE(shot);
    // The active segment's blue bar, a face (orange) and the red badge.
    const auto blue = shot->pixelColor(68 + 300, 20 + 3 + 35);
    // Comparing two channels makes plain white fail, since its channels are equal, while another
    // shade of blue can still pass. The point lies 38 below the panel's top, 3 above the bar's
    // lower edge.
    EXPECT_GT(blue.b, blue.r + 0.2);
    const auto face = shot->pixelColor(68 + 40, 20 + 41 + 40);
    EXPECT_GT(face.r, face.b + 0.3);
    const auto badge = shot->pixelColor(68 + 340, 20 + 4);
    EXPECT_GT(badge.r, badge.g + 0.3);
    panel->removeFromSuperview();
    window_.reset();
  }
}

}  // namespace
