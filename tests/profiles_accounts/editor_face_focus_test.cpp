// The profile editor's face chooser over its focused introduction: the
// chooser (and the menu of picture sources before it, where there is a
// camera) takes the keys away, and closing it, by a tap beside it or by a
// picture picked, gives the introduction the focus and the keyboard back.
#include "ProfileUiTestSupport.h"

#include <memory>
#include <string>

#include "foundation/AccountRecords.h"
#include "pf/core/Format.h"
#include "pf/gfx/Image.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImagePickerSource.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/PopoverController.h"
#include "pf/ui/Responder.h"
#include "pf/ui/TextView.h"
#include "profiles_accounts/NREditProfileBriefView.h"
#include "profiles_accounts/NREditProfileController.h"
#include "profiles_accounts/NREditProfileWrapView.h"

namespace {

// Adds two things to the shared profile fixture: a camera flag that is put back after each test,
// and a lookup for the button that opens the face chooser.
class EditorFaceFocusTest : public profiles_test::ProfileFixture {
 protected:
  void TearDown() override {
    // The flag is static and the cases turn it on. A failed ASSERT returns from the test body at
    // once, so only a reset here keeps it from reaching later tests.
    pf::ui::ImagePickerSource::setCameraAvailable(false);
    ProfileFixture::TearDown();
  }
  // The 更换头像 button of the editor's face area.
  static std::shared_ptr<pf::ui::Button> changeFaceButton(NREditProfileBriefView& area) {
    // Looks at direct subviews only and matches the localized normal-state title, so a button
    // nested deeper or retitled gives null, which the test asserts against.
    for (const auto& v : area.subviews())
      if (auto b = std::dynamic_pointer_cast<pf::ui::Button>(v);
          b && b->titleForState(pf::ui::kControlStateNormal) == pf::core::localized("str_edit_profile_changeface"))
        return b;
    return nullptr;
  }
};

TEST_F(EditorFaceFocusTest, TheFaceChooserGivesTheIntroductionItsKeyboardBack) {
  struct Case {
    const char* name;
    int orientation;
    bool camera;  // a menu of picture sources comes first
    bool byPick;
  };
  const Case cases[] = {
      {"portrait, a tap beside", pf::ui::kOrientationPortrait, false, false},
      {"portrait, a pick", pf::ui::kOrientationPortrait, false, true},
      {"landscape, a tap beside", pf::ui::kOrientationLandscapeLeft, false, false},
      {"landscape, a pick", pf::ui::kOrientationLandscapeLeft, false, true},
      {"portrait, through the menu, a pick", pf::ui::kOrientationPortrait, true, true},
      {"landscape, through the menu, a tap beside", pf::ui::kOrientationLandscapeLeft, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set on every pass, so a case without a camera does not inherit true from the one before it.
    pf::ui::ImagePickerSource::setCameraAvailable(c.camera);
    startRoot(c.orientation);
    auto account = std::make_shared<NRDataAccount>();
    account->setAccountId(std::string("alice"));
    account->setSummary(std::string("旧的介绍"));
    auto editor = NREditProfileController::shareShowEditProfileController(account, nullptr);
    settle();
    // The introduction cannot be edited until the service's record is in, so a tap made earlier
    // would not give it the focus.
    ASSERT_TRUE(pumpUntil([&] { return editor->isRecordLoaded(); }));
    auto area = editor->editView()->briefView();
    auto text = area->textView();
    // Converting to a null view gives window coordinates, which is what the touch driver is given
    // here and for the button below.
    touches_->tap(text->convertPointToView({text->bounds().midX(), text->bounds().midY()}, nullptr));
    advance(1);
    ASSERT_EQ(pf::ui::Responder::typingResponder(), text);

    auto button = changeFaceButton(*area);
    ASSERT_TRUE(button);
    touches_->tap(button->convertPointToView({button->bounds().midX(), button->bounds().midY()}, nullptr));
    advance(1);
    if (c.camera) {
      ASSERT_TRUE(editor->actionSheet() && editor->actionSheet()->isVisible());
      EXPECT_EQ(pf::ui::Responder::typingResponder(), nullptr);
      // Entry 1 of the menu leads on to the chooser, whose popover is checked next.
      editor->actionSheet()->pressButtonAtIndex(1);
      advance(1);
    }
    ASSERT_TRUE(editor->imagePopover() && editor->imagePopover()->isPopoverVisible());
    EXPECT_EQ(pf::ui::Responder::typingResponder(), nullptr) << "keys reach nothing under the chooser";

    if (c.byPick) {
      // The picture is handed straight to the editor's callback. The buffer must hold width times
      // height pixels: 8 x 8 = 64.
      editor->didTakePicture(pf::gfx::Image::create(8, 8, pf::gfx::Image::Pixels(64, 0xFF3366CCu), false), 0);
    } else {
      const auto screen = window_->bounds();
      // Six points in from the bottom right corner counts as beside the chooser only while the
      // popover stays clear of that corner in both orientations.
      touches_->tap({screen.maxX() - 6, screen.maxY() - 6});
    }
    advance(1);
    // Passes both when the editor has dropped the popover and when it still holds a hidden one.
    EXPECT_FALSE(editor->imagePopover() && editor->imagePopover()->isPopoverVisible());
    EXPECT_TRUE(pf::ui::Application::sharedApplication().keyboard().isVisible());
    EXPECT_EQ(pf::ui::Responder::typingResponder(), text);
    editor->close();
    advance(1);
    // The focus is global and this pointer keeps the text view alive after the close, so it is
    // given up before the next case starts.
    text->resignFirstResponder();
    advance(1);
  }
}

}  // namespace
