#include <gtest/gtest.h>

#include "ShellUiTestSupport.h"

namespace {
using shell_ui_test::ShellFixture;
class MajorPageTest : public ShellFixture {};

TEST_F(MajorPageTest, BuildsMembersInPortrait) {
  start(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(major_->leftSideView());
}
}  // namespace
