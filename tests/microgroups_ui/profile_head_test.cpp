// The head of a group's profile page: id and name from creation and from the
// details, the lock of private groups, the icon fading in, and its buttons.
#include "MicroGroupsUiTestSupport.h"
#include "microgroups_ui/NRMgProfileHeadView.h"
#include "pf/gfx/Image.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Layer.h"

namespace mgui_test {
namespace {

// Counts the two buttons apart, so a tap that reaches the wrong callback shows up as well as one
// that is lost.
class HeadTaps : public pf::core::Object, public NRMgProfileHeadProtocol {
 public:
  void onMgProfileHeadButtonClicked() override { ++icon; }
  void onMgProfileHeadCloseClicked() override { ++close; }
  int icon = 0;
  int close = 0;
};

using ProfileHeadTest = MicroGroupsUiFixture;

TEST_F(ProfileHeadTest, ShowsTheGroupFromCreationThenFromItsDetails) {
  start(1);
  auto taps = std::make_shared<HeadTaps>();
  auto head = host(NRMgProfileHeadView::initWithFrame(pf::gfx::Rect(0, 0, 478, 300), taps));
  // The view keeps the width it is given but sets its own height: 300 is asked for and 97 results.
  EXPECT_EQ(head->frame(), pf::gfx::Rect(0, 0, 478, 97));
  EXPECT_EQ(head->privateIconView()->frame(), pf::gfx::Rect(55, 53, 14, 18));
  // An id of 0 counts as not known yet, so the id label stays empty instead of reading @*0, while
  // the name already shows.
  head->setGroupId(0, std::string("周末爬山群"));
  EXPECT_EQ(head->idLabel()->text(), "");
  EXPECT_EQ(head->nameLabel()->text(), "周末爬山群");
  head->setGroupId(12345, std::string("周末爬山群"));
  EXPECT_EQ(head->idLabel()->text(), "@*12345");
  struct Case {
    std::uint8_t type;
    bool lock;
  };
  // Only type 1 shows the lock. It comes first on the same view, so the types after it also prove
  // that the lock is hidden again.
  for (const Case& c : {Case{1, true}, Case{0, false}, Case{2, false}}) {
    auto details = std::make_shared<NRDataWQDtl>();
    details->setWqId(678);
    details->setWqName(std::string("读书会"));
    details->setWqType(c.type);
    head->setGroupInfo(details);
    EXPECT_EQ(head->idLabel()->text(), "@*678");
    EXPECT_EQ(head->nameLabel()->text(), "读书会");
    EXPECT_EQ(!head->privateIconView()->isHidden(), c.lock) << int(c.type);
  }
  head->setFaceView(pf::gfx::Image::filled(50, 50, pf::gfx::Color::rgba(1, 0.5, 0, 1)));
  // The icon fades in from half to full over half a second.
  EXPECT_NEAR(head->faceView()->layer()->presentation().opacity, 0.5, 0.01);
  advance(0.25);
  // Half the time has passed, where an even fade would stand at 0.75; the wide bounds leave the
  // curve of the fade open.
  const double halfway = head->faceView()->layer()->presentation().opacity;
  EXPECT_GT(halfway, 0.55);
  EXPECT_LT(halfway, 0.95);
  // 0.25 + 0.3 = 0.55 seconds, just past the end of the half-second fade.
  advance(0.3);
  EXPECT_NEAR(head->faceView()->layer()->presentation().opacity, 1.0, 0.001);
  touches_->tap(head->faceButton()->convertPointToView({25, 25}, nullptr));
  touches_->tap(head->closeButton()->convertPointToView({26, 26}, nullptr));
  EXPECT_EQ(taps->icon, 1);
  EXPECT_EQ(taps->close, 1);
}

}  // namespace
}  // namespace mgui_test
