// The first-run guide: its two pages and check box, the official account's
// profile fetched from the loopback command server, and the follow request
// sent (or not) when the user swipes past the second page.
#include <gtest/gtest.h>

#include "LoginUiTestSupport.h"
#include "app_shell/NRShellSettings.h"
#include "app_shell_ui/NRUserGuideViewController.h"
#include "foundation/AccountRecords.h"
#include "pf/ui/Button.h"
#include "pf/ui/Label.h"
#include "pf/ui/PageControl.h"

namespace {

using login_ui_test::LoginUiFixture;
using pf::gfx::Rect;

class UserGuideTest : public LoginUiFixture {
 protected:
  void TearDown() override {
    guide_.reset();
    root_.reset();
    LoginUiFixture::TearDown();
  }
  // Presents the guide over a plain root page in landscape.
  // The first command of a function.
  std::optional<nrtest::CommandRecord> command(const std::string& function) {
    for (const auto& c : server_.commands())
      if (c.functionName == function) return c;
    return std::nullopt;
  }
  void present(bool answerAccount, const std::string& official = "pelto_ipad") {
    if (answerAccount) {
      logic_test::AnswerPacket a;
      brisel::Account account;
      account.accountId = "Pelto_iPad";
      account.nickName = "Official";
      account.isVIP = 1;
      logic_test::putStructure(a, "account", account);
      server_.enqueue(nrtest::CommandReply::answer(a));
    } else {
      // An answer without the account's record: the guide gets nothing
      // (a transport failure would also move the transport to another
      // address once an error centre exists).
      server_.enqueue(nrtest::CommandReply::answer(logic_test::AnswerPacket()));
    }
    root_ = std::make_shared<pf::ui::ViewController>();
    start(4, root_);
    guide_ = NRUserGuideViewController::create();
    ASSERT_TRUE(server_.waitForCommands(1));
    EXPECT_EQ(server_.commands()[0].functionName, "getAccount");
    EXPECT_EQ(server_.commands()[0].body->string("accountId"), official);
    if (answerAccount) {
      ASSERT_TRUE(pumpUntil([&] { return guide_->officialDataAccount() != nullptr; }));
    } else {
      nrtest::spinFor(std::chrono::milliseconds(200));
    }
    nav_->presentViewController(guide_, false);
    settle();
  }
  void scrollTo(double x) {
    guide_->scrollView()->setContentOffset({x, 0});
    settle();
  }
  std::shared_ptr<pf::ui::ViewController> root_;
  std::shared_ptr<NRUserGuideViewController> guide_;
};

TEST_F(UserGuideTest, SwipingPastTheSecondPageFollowsTheOfficialAccountAndCloses) {
  present(true);
  EXPECT_EQ(guide_->officialDataAccount()->accountId(), "Pelto_iPad");
  EXPECT_EQ(guide_->scrollView()->frame(), Rect(0, 0, 1024, 748));
  EXPECT_EQ(guide_->checkBox()->frame(), Rect(1708, 698, 25, 25));
  EXPECT_TRUE(guide_->isChecked());
  EXPECT_TRUE(guide_->shouldAutorotateToInterfaceOrientation(3));
  EXPECT_FALSE(guide_->shouldAutorotateToInterfaceOrientation(1));
  writeWindow("guide_first_page.png");
  // The second page, not yet past it: the guide stays, the hidden indicator shows page 2.
  scrollTo(1024 + 10);
  EXPECT_EQ(guide_->pageControl()->currentPage(), 1);
  EXPECT_FALSE(guide_->isClosing());
  writeWindow("guide_second_page.png");
  scrollTo(1024 + 11);
  EXPECT_TRUE(guide_->isClosing());
  ASSERT_TRUE(pumpUntil([&] { return command("followUser").has_value(); }));
  const auto follow = *command("followUser");
  EXPECT_EQ(follow.body->string("accountId"), "PELTO_IPAD");
  EXPECT_EQ(follow.body->int8("followType").value_or(-1), 0);
  advance(1);
  EXPECT_FALSE(nav_->presentedViewController());
}

TEST_F(UserGuideTest, AnUncheckedBoxClosesWithoutFollowing) {
  present(true);
  guide_->checkBoxClicked();
  EXPECT_FALSE(guide_->isChecked());
  scrollTo(1024 + 20);
  EXPECT_TRUE(guide_->isClosing());
  nrtest::spinFor(std::chrono::milliseconds(200));
  EXPECT_FALSE(command("followUser"));
}

TEST_F(UserGuideTest, WithoutTheRecordTheFollowCarriesOnlyTheConfiguredName) {
  config_->defaults()->setObject(pf::core::Value("Other_Official"), NRShellSettings::kOfficialAccountKey);
  present(false, "Other_Official");
  EXPECT_FALSE(guide_->officialDataAccount());
  scrollTo(2048);
  ASSERT_TRUE(pumpUntil([&] { return command("followUser").has_value(); }));
  EXPECT_EQ(command("followUser")->body->string("accountId"), "OTHER_OFFICIAL");
}

}  // namespace
