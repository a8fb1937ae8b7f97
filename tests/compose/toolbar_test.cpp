// The edit toolbar: buttons and frames by kind of post, tags, the checkbox,
// the emoticon button's pictures and the drafts button.
#include <gtest/gtest.h>

#include <vector>

#include "ComposeTestSupport.h"
#include "compose/NRLocationButton.h"
#include "compose/NREditToolBarView.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImagePickerSource.h"
#include "pf/ui/Label.h"

namespace {

// Each test builds a toolbar for one kind of post, then reads its controls back or sends them
// events and looks at what this delegate recorded. Events go straight to the controls, so no
// window or touch is needed and positions play no part in delivery. The recorded lists keep the
// order of the calls and are not cleared within a test, so later counts include earlier calls.
struct Recorder : NREditToolBarViewDelegate {
  std::vector<long> tags;
  std::vector<bool> checks;
  void toolbarButtonClicked(const std::shared_ptr<pf::ui::Button>& b) override { tags.push_back(b->tag()); }
  void toolbarCheckBoxClicked(bool c) override { checks.push_back(c); }
};

class ToolbarTest : public compose_test::ClockTest {};

TEST_F(ToolbarTest, ButtonsAndFramesByType) {
  struct Case {
    int type;
    bool location, camera, checkbox, draft;
    // sharpX is 426 where the camera and picture buttons are shown and 530 where they are not, so
    // the row starts 104 points further right when it is shorter. In each row the location control
    // goes with the camera. The checkbox belongs to type 2 alone, and only types 6 and 10 have no
    // drafts button.
    double sharpX;
  } cases[] = {
      {1, true, true, false, true, 426},  {2, false, false, true, true, 530},  {3, false, false, false, true, 530},
      {4, false, false, false, true, 530}, {5, false, false, false, true, 530}, {6, false, false, false, false, 530},
      {7, true, true, false, true, 426},  {8, true, true, false, true, 426},  {9, true, true, false, true, 426},
      {10, true, true, false, false, 426},
  };
  for (const auto& c : cases) {
    auto bar = NREditToolBarView::initWithFrame({0, 254, 700, 52}, c.type);
    SCOPED_TRACE(c.type);
    EXPECT_EQ(!bar->locationControlView()->isHidden(), c.location);
    if (c.location) {
      EXPECT_EQ(bar->locationControlView()->frame(), pf::gfx::Rect(204, 6, 212, 42));
    }
    EXPECT_EQ(!bar->cameraButton()->isHidden(), c.camera);
    EXPECT_EQ(!bar->picButton()->isHidden(), c.camera);
    EXPECT_EQ(!bar->checkbox()->isHidden(), c.checkbox);
    // A visible drafts button counts only if it also sits in this bar, since a button that was
    // never placed need not be hidden.
    EXPECT_EQ(!bar->draftButton()->isHidden() && bar->draftButton()->superview() == bar, c.draft);
    EXPECT_EQ(bar->sharpButton()->frame().origin.x, c.sharpX);
    EXPECT_EQ(bar->sharpButton()->frame().origin.y, 6);
    // Each button 10 points right of the one before.
    EXPECT_EQ(bar->atButton()->frame().origin.x, bar->sharpButton()->frame().maxX() + 10);
    EXPECT_EQ(bar->faceButton()->frame().origin.x, bar->atButton()->frame().maxX() + 10);
    if (c.camera) {
      EXPECT_EQ(bar->cameraButton()->frame().origin.x, bar->faceButton()->frame().maxX() + 10);
      EXPECT_EQ(bar->picButton()->frame().origin.x, bar->cameraButton()->frame().maxX() + 10);
      // The last button of the longer row must still end inside the bar's width of 700.
      EXPECT_LE(bar->picButton()->frame().maxX(), 700);
    }
    EXPECT_EQ(bar->editControlView()->frame().origin.x, 9);
    EXPECT_EQ(bar->editControlView()->frame().size.height, 52);
    if (c.draft) {
      // Placed from the right edge of the edit control, so a wider edit control pushes the drafts
      // button along.
      EXPECT_EQ(bar->draftButton()->frame().origin.x, bar->editControlView()->frame().maxX() + 5);
    }
    if (c.checkbox) {
      EXPECT_EQ(bar->checkbox()->frame().origin.x, 368);
      EXPECT_EQ(bar->checkbox()->titleLabel()->text(), "同时转播");
    }
  }
}

TEST_F(ToolbarTest, EveryTagReachesTheDelegate) {
  auto bar = NREditToolBarView::initWithFrame({0, 254, 700, 52}, 1);
  auto recorder = std::make_shared<Recorder>();
  bar->setDelegate(recorder);
  // The order here is the order of the expected tags. The camera button is not in the list, and 15
  // is not among the tags.
  std::vector<std::shared_ptr<pf::ui::Button>> buttons = {
      bar->locationControlView()->locationButton(), bar->locationControlView()->nameButton(), bar->sharpButton(),
      bar->atButton(), bar->faceButton(), bar->picButton(), bar->editControlView()->clearButton(), bar->draftButton()};
  for (const auto& b : buttons) b->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  EXPECT_EQ(recorder->tags, (std::vector<long>{10, 11, 12, 13, 14, 16, 17, 18}));
  // A null sender must be ignored before its tag is read; the count stays at 8.
  bar->buttonClicked(nullptr);
  EXPECT_EQ(recorder->tags.size(), 8u);
}

TEST_F(ToolbarTest, CameraFollowsTheSetting) {
  auto without = NREditToolBarView::initWithFrame({0, 0, 700, 52}, 1);
  EXPECT_FALSE(without->cameraButton()->isHidden());
  // Without a camera the button is switched off but stays in place, so the layout does not change.
  EXPECT_FALSE(without->cameraButton()->isEnabled());
  pf::ui::ImagePickerSource::setCameraAvailable(true);
  auto with = NREditToolBarView::initWithFrame({0, 0, 700, 52}, 1);
  // The setting is shared by the whole process, so it is put back before the check. The bar read
  // it while it was being built, which is why its button is still enabled afterwards.
  pf::ui::ImagePickerSource::setCameraAvailable(false);
  EXPECT_TRUE(with->cameraButton()->isEnabled());
}

TEST_F(ToolbarTest, CheckboxTogglesFromBoxAndTitleAndKeepsItsTitleOnNil) {
  auto bar = NREditToolBarView::initWithFrame({0, 0, 700, 52}, 2);
  auto recorder = std::make_shared<Recorder>();
  bar->setDelegate(recorder);
  bar->checkbox()->checkboxButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  EXPECT_TRUE(bar->checkbox()->hasChecked());
  // Calling the action directly toggles just as the box's own button did, so the delegate hears
  // true and then false.
  bar->checkbox()->checkboxAction();
  EXPECT_EQ(recorder->checks, (std::vector<bool>{true, false}));
  // Setting the state from code changes the picture without telling the delegate, so a delegate
  // can set it without being called back.
  bar->checkbox()->setHasChecked(true);
  EXPECT_EQ(recorder->checks.size(), 2u);  // not told
  EXPECT_EQ(bar->checkbox()->checkboxButton()->imageForState(pf::ui::kControlStateNormal),
            pf::gfx::imageNamed("comment_and_rebroadcast_checked.png"));
  // A missing title leaves the old text standing instead of emptying the label.
  bar->checkbox()->setTitle(std::nullopt);
  EXPECT_EQ(bar->checkbox()->titleLabel()->text(), "同时转播");
  // This call gives the box another place and text: x goes from the 368 that type 2 starts with to
  // 150, and the title is replaced.
  bar->showCheckBox(true, true);
  EXPECT_EQ(bar->checkbox()->frame().origin.x, 150);
  EXPECT_EQ(bar->checkbox()->titleLabel()->text(), "同时发到广播");
  bar->showCheckBox(false, false);
  EXPECT_TRUE(bar->checkbox()->isHidden());
}

TEST_F(ToolbarTest, FaceButtonPicturesAndTheDraftsButton) {
  auto bar = NREditToolBarView::initWithFrame({0, 0, 700, 52}, 10);
  EXPECT_EQ(bar->faceButton()->frame().size, bar->atButton()->frame().size);
  bar->setJokeButtonType(1);
  EXPECT_EQ(bar->faceButton()->backgroundImageForState(pf::ui::kControlStateNormal), pf::gfx::imageNamed("post_keyboard.png"));
  bar->setJokeButtonType(0);
  EXPECT_EQ(bar->faceButton()->backgroundImageForState(pf::ui::kControlStateNormal), pf::gfx::imageNamed("post_joke.png"));
  EXPECT_FALSE(bar->draftButton()->superview());  // type 10: not placed
  // The button joins the bar at once, but its availability is only read after a second, when an
  // animated arrival has had time to end.
  bar->addDraftButton(true);
  EXPECT_EQ(bar->draftButton()->superview(), bar);
  advance(1);
  EXPECT_TRUE(bar->isAvailableForDraftButton());
  // Without animation there is nothing to wait for: the button is unavailable and its drawn alpha
  // is 0 before the clock moves.
  bar->removeDraftButton(false);
  EXPECT_FALSE(bar->isAvailableForDraftButton());
  EXPECT_EQ(bar->draftButton()->presentationAlpha(), 0);
}

}  // namespace
