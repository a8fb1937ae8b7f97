#include <gtest/gtest.h>

#include "ShellUiTestSupport.h"
#include "app_shell/NRContainerView.h"
#include "app_shell_ui/NRLeftSideView.h"
#include "app_shell_ui/NRPlaceholderPage.h"

namespace {
using pf::gfx::Rect;
using shell_ui_test::ShellFixture;
class MajorPageTest : public ShellFixture {};

TEST_F(MajorPageTest, PicturesOfTheRootPage) {
  NRShellHooks::setUnreadProvider([](const pf::core::Value&) { return NRUnreadCounts{5, 120, 0, 3}; });
  start(pf::ui::kOrientationPortrait);
  ASSERT_EQ(pf::ui::kRenderOK, pf::ui::Renderer::writePNG(*window_, artefact("root_portrait.png")));
  pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationLandscapeLeft);
  advance(1);
  ASSERT_EQ(pf::ui::kRenderOK, pf::ui::Renderer::writePNG(*window_, artefact("root_landscape.png")));
}
}  // namespace
