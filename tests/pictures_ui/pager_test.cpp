// The original-picture pager over a test owner on the real shell: live
// pages by position and network, swipes, the load-more page, closing,
// keeping, saving, and the banner folded and unfolded in both orientations.

#include "PagerTestSupport.h"

#include "pf/ui/Button.h"
#include "pictures_ui/NRRawImageCommentListView.h"
#include "pictures_ui/NRRawImageContentView.h"
#include "pictures_ui/NRRawImageToolBar.h"
#include "pictures_ui/NRImageToolBarButton.h"

namespace pager_test {
namespace {

class PagerTest : public PagerFixture {};

TEST_F(PagerTest, BannerFoldedAndUnfoldedInBothOrientations) {
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    SCOPED_TRACE(orientation);
    const bool portrait = pf::ui::isPortrait(orientation);
    startRoot(orientation);
    commentCount_[0] = 4;
    fill(3);
    auto pager = open(1);
    settleOpen();
    auto banner = pager->banner();
    EXPECT_TRUE(banner->isFolded());
    EXPECT_EQ(banner->frame(), portrait ? Rect(0, 873, 768, 131) : Rect(0, 640, 1024, 108));
    EXPECT_EQ(banner->imageToolBar()->frame(), portrait ? Rect(768 - 219, 20, 212, 50) : Rect(1024 - 257, 20, 239, 50));
    pumpUntil([&] { return banner->isLoadCommentListFinish(); });
    writeWindow(std::string("pager_folded_") + (portrait ? "portrait" : "landscape") + ".png");
    banner->layoutSubviewsWhenUnFolded();
    advance(1);
    settle();
    EXPECT_FALSE(banner->isFolded());
    writeWindow(std::string("pager_unfolded_") + (portrait ? "portrait" : "landscape") + ".png");
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace pager_test
