// The group card: filled from the chosen group, the lock of private groups,
// the head picture asked by address and shown only for the group on show,
// and its two buttons.
#include "MicroGroupsUiTestSupport.h"
#include "compose/NREditViewController.h"
#include "microgroups_ui/NRMicroGroupSimpleInfoView.h"
#include "microgroups_ui/NRMicroGroupSimpleInfoViewController.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "protocol/ProtocolRecords.h"
#include "richtext/NRMsgItemViewProtocol.h"
#include "storage/NRImagesManagerV2.h"

namespace mgui_test {
namespace {

// Delegate given to the card's controller. It announces one operation and keeps each group it is
// handed, so a test can check both the number of taps and that the very same object came through.
class GroupTaps : public pf::core::Object, public NRMsgItemViewProtocol {
 public:
  std::uint64_t answeredOperations() const override { return kPeltoGroupClicked; }
  void peltoGroupClicked(const std::shared_ptr<NRDataWQSmpInf>& g) override { groups.push_back(g); }
  std::vector<std::shared_ptr<NRDataWQSmpInf>> groups;
};

// Puts the card, built through its controller, on the test window. The tests drive it with the
// group-changed notification and with real touches, and read the result from its subviews.
class GroupCardTest : public MicroGroupsUiFixture {
 protected:
  void SetUp() override {
    MicroGroupsUiFixture::SetUp();
    // The root page under the card, where the editor shows.
    startRoot(1);
    taps_ = std::make_shared<GroupTaps>();
    controller_ = NRMicroGroupViewController::initWithDelegate<NRMicroGroupSimpleInfoViewController>(taps_);
    card_ = controller_->infoView();
    host(card_);
  }
  // The fixture's own references go first. hosted_ still holds the card until the base TearDown
  // takes it off the window, and the shared managers are cleared after that.
  void TearDown() override {
    card_.reset();
    controller_.reset();
    MicroGroupsUiFixture::TearDown();
  }
  std::shared_ptr<GroupTaps> taps_;
  std::shared_ptr<NRMicroGroupSimpleInfoViewController> controller_;
  std::shared_ptr<NRMicroGroupSimpleInfoView> card_;
};

TEST_F(GroupCardTest, StaysEmptyUntilAGroupIsChosenThenShowsNumberAndLockByType) {
  EXPECT_EQ(card_->frame(), pf::gfx::Rect(0, 97, 480, 67));
  EXPECT_TRUE(card_->postButton()->isHidden());
  EXPECT_TRUE(card_->groupIconBgView()->isHidden());
  // This posts the change without a group in its user info, which must leave the card as empty as
  // before.
  chooseGroup(nullptr);
  EXPECT_TRUE(card_->postButton()->isHidden());
  struct Case {
    std::int64_t id;
    std::uint8_t type;
    bool lock;
  };
  // Of these three types just 1 shows the lock. Each case has its own id, so the number label must
  // change every time: 123 becomes "@*123".
  for (const Case& c : {Case{123, 1, true}, Case{124, 0, false}, Case{125, 2, false}}) {
    chooseGroup(group(c.id, "周末爬山群", c.type));
    EXPECT_EQ(card_->groupNameLabel()->text(), "周末爬山群");
    EXPECT_EQ(card_->groupIdLabel()->text(), "@*" + std::to_string(c.id));
    EXPECT_EQ(!card_->privateIconView()->isHidden(), c.lock) << c.id;
    EXPECT_FALSE(card_->postButton()->isHidden());
    EXPECT_FALSE(card_->groupInfoButton()->isHidden());
    // No address: no request, the default head picture stays.
    EXPECT_FALSE(card_->groupIconRequestContext());
    EXPECT_EQ(card_->groupIconView()->image(), pf::gfx::imageNamed(NRMicroGroupSimpleInfoView::kDefaultHeadImage));
  }
}

// The request context is set while a head picture is awaited and empty once it has arrived. The
// first part follows that cycle through the picture server; the second hands finished answers
// straight to the card.
TEST_F(GroupCardTest, AsksTheHeadPictureBySizeAndTypeOfItsAddressAndDropsALateOne) {
  struct Case {
    std::string path;
    int size;
    int type;
  };
  // The same group gets two addresses, and the path decides what is asked: the first must give
  // size 50 and type 0, the second size 60 and type 7.
  for (const Case& c : {Case{"/mqhead/5", 50, 0}, Case{"/face/group6", 60, 7}}) {
    auto g = group(5, "周末爬山群");
    g->setWqIconUrl(pictureUrl(c.path));
    chooseGroup(g);
    ASSERT_TRUE(card_->groupIconRequestContext()) << c.path;
    // The expected name is built from address, type and size together, so this one comparison
    // checks what the card derived from the path.
    EXPECT_EQ(*card_->groupIconRequestContext(),
              NRImagesManagerV2::finishNotificationNameForUrl(*g->wqIconUrl(), c.type, c.size));
    ASSERT_TRUE(pumpUntil([&] { return card_->groupIconView()->image() !=
                                       pf::gfx::imageNamed(NRMicroGroupSimpleInfoView::kDefaultHeadImage); }))
        << c.path;
    EXPECT_FALSE(card_->groupIconRequestContext());
  }
  // A picture that arrives for an earlier group is not shown.
  auto earlier = group(7, "读书会");
  earlier->setWqIconUrl(std::string("http://icons.example/Early"));
  auto shown = group(8, "摄影");
  shown->setWqIconUrl(std::string("http://icons.example/Shown"));
  chooseGroup(shown);
  // Taken after the choice, so this is what the card shows while its picture is still awaited.
  // Images are compared by pointer from here on.
  const auto before = card_->groupIconView()->image();
  // Builds the finished answer by hand and calls the handler directly. The context is a new,
  // unrelated object each time, yet the second call below must be accepted, so the address is what
  // ties an answer to the group on show.
  auto late = [&](const std::string& url) {
    auto request = std::make_shared<NRGetImageRequest>();
    request->setUrlString(url);
    request->setContext(std::make_shared<pf::core::Object>());
    auto response = std::make_shared<NRGetImageResponse>();
    response->setRequest(request);
    response->setImage(pf::gfx::Image::filled(60, 60, pf::gfx::Color::rgba(1, 0, 0, 1)));
    pf::core::Notification n;
    n.object = pf::core::Value(response);
    card_->groupIconLoadFinish(n);
  };
  late("http://icons.example/Early");
  EXPECT_EQ(card_->groupIconView()->image(), before);
  late("HTTP://ICONS.EXAMPLE/shown");  // the same address in other letter case
  EXPECT_NE(card_->groupIconView()->image(), before);
}

// Both taps go through the touch path in window coordinates, so the views must be laid out first;
// hence the settle after the choice.
TEST_F(GroupCardTest, TheNameOpensTheProfileAndThePostButtonTheGroupEditor) {
  auto g = group(5, "周末爬山群");
  chooseGroup(g);
  settle();
  touches_->tap(card_->groupNameLabel()->convertPointToView({40, 10}, nullptr));
  ASSERT_EQ(taps_->groups.size(), 1u);
  EXPECT_EQ(taps_->groups[0], g);
  touches_->tap(card_->postButton()->convertPointToView({10, 10}, nullptr));
  // The editor is looked up on the root page, which is why SetUp starts one before the card is
  // made.
  auto editor = std::dynamic_pointer_cast<NREditViewController>(major_->postViewController());
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->type(), 8);
  // The editor must hold the chosen group object itself; this compares pointers, not fields.
  EXPECT_EQ(editor->microGroupInf(), g);
}

}  // namespace
}  // namespace mgui_test
