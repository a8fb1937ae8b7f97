// The skin chooser opened from the root page: slots and buttons in both
// orientations, choosing a built-in skin, adding, sharing and deleting own
// photos, closing on a touch outside, rotation, the foreground and the
// release of the store on an account change.

#include <gtest/gtest.h>

#include <functional>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../app_shell_ui/ShellUiTestSupport.h"
#include "../protocol/TestConfig.h"
#include "hostile_media.h"
#include "no_room.h"
#include "app_shell/NRTipsView.h"
#include "app_shell_ui/NRScreenRequest.h"
#include "app_shell_ui/PelToAppDelegate.h"
#include "foundation/AccountRecords.h"
#include "pf/core/Paths.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Label.h"
#include "pf/ui/ImagePickerSource.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/PopoverController.h"
#include "settings_diagnostics/NRSkinBgImageMan.h"
#include "settings_ui/NRSkinContentView.h"
#include "settings_ui/NRSkinMainView.h"
#include "settings_ui/SettingsUiRegistration.h"

namespace fs = std::filesystem;
using pf::gfx::Color;
using pf::gfx::Point;
using pf::gfx::Rect;

namespace {

constexpr int kSkinPortrait = 1;
constexpr int kSkinLandscape = 3;

// A photo of our own: a sky gradient with a coloured sun, told apart by colour.
std::shared_ptr<pf::gfx::Image> drawPhoto(int w, int h, Color sun) {
  auto c = pf::gfx::BitmapContext::create(w, h);
  c->drawLinearGradient({0, 0}, {0, double(h)}, Color::rgb255(90, 150, 220), Color::rgb255(230, 240, 250), false, false);
  c->setFillColor(sun);
  c->fillEllipseInRect({w * 0.6, h * 0.2, h * 0.3, h * 0.3});
  c->setFillColor(Color::rgb255(60, 110, 70));
  c->fillRect({0, h * 0.75, double(w), h * 0.25});
  return c->snapshot();
}

class SkinChooserTest : public shell_ui_test::ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    auto made = protocol_test::makeTestConfig("skin-ui-tests");
    dir_ = made.dir;
    previousConfig_ = NRConfig::setSharedInstance(made.config);
    login("Alice");
    // Photos left by an earlier test are gone.
    std::error_code ec;
    for (fs::directory_iterator it(pf::core::Paths::documents(), ec), end; !ec && it != end; it.increment(ec))
      if (it->path().filename().string().rfind("ubg", 0) == 0) fs::remove(it->path(), ec);
    photos_ = dir_ / "photos";
    fs::create_directories(photos_);
    const Color suns[] = {Color::rgb255(250, 200, 40), Color::rgb255(240, 90, 60), Color::rgb255(255, 255, 255)};
    for (int i = 0; i < 3; ++i) {
      auto bytes = pf::gfx::encodeJPEG(*drawPhoto(1600, 1200, suns[i]), 0.9);
      std::ofstream out(photos_ / ("IMG_000" + std::to_string(i) + ".jpg"), std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    }
    setenv("NR_PHOTO_LIBRARY", photos_.c_str(), 1);
    NRSkinBgImageMan::releaseSharedInstance();
    previousHooks_ = PelToAppDelegate::hooks();
    registerSettingsUi();
    NRPageFactory::registerScreen(static_cast<int>(NRScreenKind::Editor), [this](const NRScreenRequest& request) {
      editorRequests_.push_back(request);
      return std::shared_ptr<pf::ui::ViewController>();
    });
  }
  void TearDown() override {
    ShellFixture::TearDown();
    NRSkinBgImageMan::releaseSharedInstance();
    PelToAppDelegate::setHooks(previousHooks_);
    unsetenv("NR_PHOTO_LIBRARY");
    NRConfig::setSharedInstance(previousConfig_);
  }

  static void login(const std::string& id) {
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setAccountId(id);
    ASSERT_EQ(NRConfig::addNewLoginUser(account), kNRConfigOk);
    ASSERT_EQ(NRConfig::loadConfigByUn(id), kNRConfigOk);
  }

  std::shared_ptr<NRSkinContentView> openChooser() {
    major_->onSkinClicked();
    auto layer = std::dynamic_pointer_cast<NRSkinMainView>(major_->skinMainView());
    EXPECT_TRUE(layer);
    if (!layer) return nullptr;
    advance(NRSkinMainView::kShowDuration + 0.05);
    return layer->skinContentView();
  }
  std::shared_ptr<NRSkinContentView> panel() const {
    auto layer = std::dynamic_pointer_cast<NRSkinMainView>(major_->skinMainView());
    return layer ? layer->skinContentView() : nullptr;
  }
  // Taps a button of the panel (its centre, in window points).
  void tapButton(long tag) {
    auto button = panel()->buttonWithTag(tag);
    ASSERT_TRUE(button);
    ASSERT_FALSE(button->isHidden()) << tag;
    const Rect b = button->bounds();
    touches_->tap(button->convertPointToView({b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2}, nullptr));
    settle();
  }
  // Adds the picker's photo at the index through the add button and the popover.
  void pickPhoto(int index) {
    auto p = panel();
    tapButton(p->blankButtonTag());
    ASSERT_TRUE(p->imagePopover());
    ASSERT_TRUE(p->imagePopover()->isPopoverVisible());
    auto picker = std::dynamic_pointer_cast<NRSkinPhotoPicker>(p->imagePopover()->contentViewController());
    ASSERT_TRUE(picker);
    auto photo = picker->view()->viewWithTag(NRSkinPhotoPicker::kFirstPhotoTag + index);
    ASSERT_TRUE(photo);
    if (!pickerPicture_.empty()) {
      ASSERT_EQ(pf::ui::kRenderOK, pf::ui::Renderer::writePNG(*window_, artefact(pickerPicture_)));
      pickerPicture_.clear();
    }
    touches_->tap(photo->convertPointToView({20, 20}, nullptr));
    settle();
  }
  void answerAlert(long index) {
    auto alert = panel()->shareAlert();
    ASSERT_TRUE(alert);
    ASSERT_TRUE(alert->isVisible());
    EXPECT_EQ(pf::ui::AlertView::visibleAlert(), alert);
    ASSERT_TRUE(alert->pressButtonAtIndex(index));
    settle();
    advance(1);
  }
  static int widthOf(const std::shared_ptr<const pf::gfx::Image>& image) { return image ? image->pixelWidth() : 0; }
  Color backgroundPixel(Point p) const {
    auto image = pf::ui::Renderer::renderView(*window_);
    return image ? image->pixelColor(int(p.x), int(p.y)) : Color::clear();
  }

  fs::path dir_, photos_;
  std::shared_ptr<NRConfig> previousConfig_;
  PelToAppDelegate::Hooks previousHooks_;
  std::vector<NRScreenRequest> editorRequests_;
  std::string pickerPicture_;  // written once the picker shows
};

TEST_F(SkinChooserTest, TheRootPageShowsTheStoredSkinForItsOrientation) {
  auto man = NRSkinBgImageMan::sharedInstance();
  ASSERT_TRUE(man->switchBgImage(2));
  start(kSkinPortrait);
  ASSERT_TRUE(major_->bgGroundView());
  EXPECT_EQ(major_->bgGroundView()->image(), pf::gfx::imageNamed("base2_v.png"));
  pf::ui::ViewController::rotateToInterfaceOrientation(kSkinLandscape);
  settle();
  EXPECT_EQ(major_->bgGroundView()->image(), pf::gfx::imageNamed("base2_h.png"));
}

TEST_F(SkinChooserTest, SlotsButtonsAndContentWidthInBothOrientations) {
  struct Case {
    int orientation;
    double width, shownY, parkedY, contentWidth;
  };
  const Case cases[] = {{kSkinPortrait, 768, 720, 1024, 810}, {kSkinLandscape, 1024, 460, 768, 1024}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    start(c.orientation);
    major_->onSkinClicked();
    auto layer = std::dynamic_pointer_cast<NRSkinMainView>(major_->skinMainView());
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->frame(), NRSkinMainView::layerFrame(c.orientation));
    auto p = layer->skinContentView();
    settle();
    // Slid up on the clock; the thumbnails of own photos come when it ends.
    EXPECT_FALSE(p->thumbsLoaded());
    advance(NRSkinMainView::kShowDuration + 0.05);
    EXPECT_EQ(p->frame(), Rect(0, c.shownY, c.width, 135));
    EXPECT_DOUBLE_EQ(p->alpha(), 1);
    EXPECT_TRUE(p->thumbsLoaded());
    EXPECT_EQ(p->scrollView()->contentSize().width, c.contentWidth);
    EXPECT_EQ(p->backgroundView()->frame(), Rect(0, 0, c.width, 135));
    for (int slot = 0; slot < 9; ++slot) {
      auto b = p->buttonWithTag(100 + slot);
      EXPECT_EQ(b->isHidden(), slot > 4) << slot;
      EXPECT_EQ(b->frame(), Rect(20 + 158 * slot, 15, 138, slot < 4 ? 105 : 110)) << slot;
    }
    EXPECT_EQ(p->blankButtonTag(), 104);
    EXPECT_EQ(p->buttonWithTag(100)->imageForState(0), pf::gfx::imageNamed("huanfu_photo_select.png"));
    EXPECT_EQ(p->buttonWithTag(101)->imageForState(0), pf::gfx::imageNamed("huanfu_photo_default.png"));
    EXPECT_EQ(p->buttonWithTag(101)->backgroundImageForState(0), pf::gfx::imageNamed("base1_thumb.png"));
    for (long tag = 110; tag <= 119; ++tag) EXPECT_TRUE(p->buttonWithTag(tag)->isHidden()) << tag;
    EXPECT_EQ(p->buttonWithTag(110)->frame(), Rect(20 + 158 * 4 - 15, 0, 30, 30));
    EXPECT_EQ(p->buttonWithTag(115)->frame(), Rect(20 + 158 * 4 + 90, 72, 49, 49));
    TearDown();
    SetUp();
  }
}

TEST_F(SkinChooserTest, ContentWidthRule) {
  const std::pair<int, double> cases[] = {{4, 810}, {5, 968}, {8, 1442}, {9, 1442}};
  for (auto [count, width] : cases) EXPECT_EQ(NRSkinContentView::contentWidthFor(count, 768), width) << count;
  EXPECT_EQ(NRSkinContentView::contentWidthFor(4, 1024), 1024);
}

TEST_F(SkinChooserTest, ABuiltInSkinCrossFadesInAndIsStored) {
  start(kSkinPortrait);
  auto p = openChooser();
  ASSERT_TRUE(p);
  tapButton(103);
  EXPECT_TRUE(major_->isShowBging());
  EXPECT_EQ(NRSkinBgImageMan::sharedInstance()->curBgImageIndex(), 3);
  EXPECT_EQ(p->buttonWithTag(103)->imageForState(0), pf::gfx::imageNamed("huanfu_photo_select.png"));
  // A second choice while fading is ignored.
  tapButton(101);
  EXPECT_EQ(NRSkinBgImageMan::sharedInstance()->curBgImageIndex(), 3);
  EXPECT_DOUBLE_EQ(major_->bgGroundViewNull()->alpha(), 1);  // the model value; the fade runs on the clock
  advance(NRMajorViewController::kBackgroundFadeDuration + 0.05);
  EXPECT_FALSE(major_->isShowBging());
  EXPECT_EQ(major_->bgGroundView()->image(), pf::gfx::imageNamed("base3_v.png"));
  EXPECT_EQ(NRConfig::getBgImageParameter(std::string("Alice"))->at("curbgindex").toInt64(), 3);
}

TEST_F(SkinChooserTest, APickedPhotoBecomesTheBackgroundAndTheShareAlertAsksOncePerAccount) {
  start(kSkinPortrait);
  auto p = openChooser();
  ASSERT_TRUE(p);
  pickerPicture_ = "skin_picker_portrait.png";
  pickPhoto(1);
  ASSERT_EQ(pf::ui::kRenderOK, pf::ui::Renderer::writePNG(*window_, artefact("skin_share_alert_portrait.png")));
  auto man = NRSkinBgImageMan::sharedInstance();
  EXPECT_EQ(man->getBgItemCount(), 5);
  EXPECT_EQ(man->curBgImageIndex(), 4);
  EXPECT_FALSE(p->imagePopover());
  EXPECT_EQ(p->blankButtonTag(), 105);
  EXPECT_FALSE(p->buttonWithTag(110)->isHidden());
  EXPECT_FALSE(p->buttonWithTag(115)->isHidden());
  EXPECT_TRUE(p->buttonWithTag(111)->isHidden());
  ASSERT_TRUE(p->buttonWithTag(104)->backgroundImageForState(0));
  EXPECT_EQ(p->buttonWithTag(104)->backgroundImageForState(0)->size(), pf::gfx::Size(138, 105));
  EXPECT_EQ(p->scrollView()->contentSize().width, 968);
  EXPECT_TRUE(major_->isShowBging());
  advance(NRMajorViewController::kBackgroundFadeDuration + 0.05);
  EXPECT_EQ(widthOf(major_->bgGroundView()->image()), 1600);
  // The red sun of photo 1 shows at its place on the screen (scaled to fill 768 x 1004).
  const Color sun = backgroundPixel({0.6 * 1338 - (1338 - 768) / 2.0 + 0.15 * 1004, 0.35 * 1004});
  EXPECT_GT(sun.r, 0.85);
  EXPECT_LT(sun.g, 0.5);

  // The alert: share opens the editor with the photo and our text.
  ASSERT_TRUE(p->shareAlert());
  EXPECT_EQ(p->shareAlert()->numberOfButtons(), 3);
  answerAlert(1);
  ASSERT_EQ(editorRequests_.size(), 1u);
  EXPECT_EQ(editorRequests_[0].text, std::optional<std::string>("我换了一张新的背景图，大家看看怎么样？"));
  EXPECT_TRUE(editorRequests_[0].defaultImage);
  EXPECT_FALSE(NRConfig::isCancelShareBackgroundImage());

  // Never ask again: the next photo adds without an alert.
  pickPhoto(0);
  answerAlert(2);
  EXPECT_TRUE(NRConfig::isCancelShareBackgroundImage());
  advance(1);
  pickPhoto(2);
  EXPECT_FALSE(p->shareAlert());
  EXPECT_EQ(man->getBgItemCount(), 7);
  // Another account is asked again.
  login("Bob");
  EXPECT_FALSE(NRConfig::isCancelShareBackgroundImage());
}

// On a disk with no room a photo picked through the add button adds nothing
// and says at once that the disk is full; once there is room the same photo
// adds. A built-in choice the disk cannot keep shows and says so.
TEST_F(SkinChooserTest, APhotoTheFullDiskCannotTakeIsSaidAtOnce) {
  start(kSkinPortrait);
  auto p = openChooser();
  ASSERT_TRUE(p);
  auto man = NRSkinBgImageMan::sharedInstance();
  auto tipText = [] {
    auto tips = NRTipsView::shareInstance();
    return tips->isShown() ? tips->labelInfo()->text() : std::string("<none>");
  };
  {
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    pickPhoto(1);
  }
  EXPECT_EQ(tipText(), pf::core::localized("str_skin_add_fail_disk_full"));
  EXPECT_EQ(man->getBgItemCount(), 4);
  EXPECT_EQ(man->curBgImageIndex(), 0);
  EXPECT_FALSE(p->imagePopover());
  EXPECT_FALSE(p->shareAlert());
  EXPECT_FALSE(major_->isShowBging());
  EXPECT_EQ(p->blankButtonTag(), 104);
  ASSERT_EQ(pf::ui::kRenderOK, pf::ui::Renderer::writePNG(*window_, artefact("skin_add_disk_full_portrait.png")));
  advance(3);

  pickPhoto(1);
  EXPECT_EQ(man->getBgItemCount(), 5);
  EXPECT_EQ(man->curBgImageIndex(), 4);
  answerAlert(0);
  advance(NRMajorViewController::kBackgroundFadeDuration + 0.05);

  {
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    tapButton(102);
  }
  EXPECT_EQ(tipText(), pf::core::localized("str_skin_switch_not_kept_disk_full"));
  EXPECT_EQ(man->curBgImageIndex(), 2);
  advance(NRMajorViewController::kBackgroundFadeDuration + 0.05);
  EXPECT_EQ(major_->bgGroundView()->image(), pf::gfx::imageNamed("base2_v.png"));
}

// 不再提示 and a built-in choice that the disk has no room to keep hold for
// this run and are said at once; once a later write with room keeps them,
// that is said too, so the warning is not the last word.
TEST_F(SkinChooserTest, ChoicesTheFullDiskCannotKeepAreSaidAndSaidKeptLater) {
  start(kSkinPortrait);
  auto p = openChooser();
  ASSERT_TRUE(p);
  auto tipText = [this] {
    settle();
    auto tips = NRTipsView::shareInstance();
    return tips->isShown() ? tips->labelInfo()->text() : std::string("<none>");
  };
  pickPhoto(1);
  ASSERT_TRUE(p->shareAlert());
  struct Case {
    const char* key;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"str_shareAlert_never_not_kept", [&] { answerAlert(2); }},
      {"str_skin_switch_not_kept", [&] { tapButton(102); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    {
      nr_test::NoRoom full;
      ASSERT_TRUE(full.ok());
      c.act();
    }
    EXPECT_EQ(tipText(), pf::core::localized(std::string(c.key) + "_disk_full"));
    advance(3);
    EXPECT_EQ(tipText(), "<none>");
    NRConfig::sharedInstance()->setTextFontSizeLevel(2);
    EXPECT_EQ(tipText(), pf::core::localized(std::string(c.key) + "_now_kept"));
    advance(3);
  }
  EXPECT_TRUE(NRConfig::isCancelShareBackgroundImage());
  EXPECT_EQ(NRSkinBgImageMan::sharedInstance()->curBgImageIndex(), 2);
}

TEST_F(SkinChooserTest, FivePhotosLeaveNoAddButtonAndShareAndDeleteActOnOwnPhotos) {
  auto man = NRSkinBgImageMan::sharedInstance();
  NRConfig::setCancelShareBackgroundImage(true);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(man->addOneItem(drawPhoto(1024, 768, Color::rgb255(50 * i, 200, 100))));
  start(kSkinLandscape);
  auto p = openChooser();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->blankButtonTag(), -1);
  for (int slot = 0; slot < 9; ++slot) EXPECT_FALSE(p->buttonWithTag(100 + slot)->isHidden()) << slot;
  EXPECT_EQ(p->scrollView()->contentSize().width, 9 * 158 + 20);

  p->scrollView()->setContentOffset({400, 0});
  settle();
  tapButton(117);  // share the photo at item 6
  ASSERT_EQ(editorRequests_.size(), 1u);
  EXPECT_EQ(std::static_pointer_cast<pf::gfx::Image>(editorRequests_[0].defaultImage)->pixelWidth(), 1024);

  // Delete the chosen photo (item 8): the choice moves to item 7, which fades in.
  p->scrollView()->setContentOffset({p->scrollView()->maximumContentOffset().x, 0});
  settle();
  tapButton(114);
  EXPECT_EQ(man->getBgItemCount(), 8);
  EXPECT_EQ(man->curBgImageIndex(), 7);
  EXPECT_EQ(p->blankButtonTag(), 108);
  EXPECT_TRUE(p->buttonWithTag(114)->isHidden());
  EXPECT_TRUE(major_->isShowBging());
  // Deleting while the fade runs is ignored.
  tapButton(113);
  EXPECT_EQ(man->getBgItemCount(), 8);
  advance(1);
  EXPECT_EQ(widthOf(major_->bgGroundView()->image()), 1024);
}

TEST_F(SkinChooserTest, ATouchOutsideThePanelClosesTheChooser) {
  start(kSkinPortrait);
  auto p = openChooser();
  ASSERT_TRUE(p);
  touches_->tap(major_->view()->convertPointToView({300, 800}, nullptr));  // on the panel: stays
  settle();
  advance(1);
  EXPECT_TRUE(major_->skinMainView());
  touches_->tap(major_->view()->convertPointToView({300, 300}, nullptr));
  settle();
  EXPECT_TRUE(major_->skinMainView());
  advance(NRSkinMainView::kRemoveDuration / 2);
  EXPECT_TRUE(major_->skinMainView());
  advance(NRSkinMainView::kRemoveDuration);
  EXPECT_FALSE(major_->skinMainView());
  EXPECT_EQ(p->frame().origin.y, 1024);  // parked below the screen
  EXPECT_DOUBLE_EQ(p->alpha(), 0);
  EXPECT_FALSE(p->superview());
  EXPECT_FALSE(p->delegate());
}

// An empty library is not a blank box: the picker says where photos come
// from and how they get there, as the editor's picture source does.
TEST_F(SkinChooserTest, AnEmptyLibrarySaysWhatToDo) {
  for (bool empty : {true, false}) {
    SCOPED_TRACE(empty ? "empty" : "three photos");
    const fs::path folder = empty ? dir_ / "no-photos" : photos_;
    fs::create_directories(folder);
    setenv("NR_PHOTO_LIBRARY", folder.c_str(), 1);
    auto picker = NRSkinPhotoPicker::create();
    auto title = std::dynamic_pointer_cast<pf::ui::Label>(picker->view()->viewWithTag(NRSkinPhotoPicker::kEmptyTitleTag));
    auto hint = std::dynamic_pointer_cast<pf::ui::Label>(picker->view()->viewWithTag(NRSkinPhotoPicker::kEmptyHintTag));
    EXPECT_EQ(static_cast<bool>(title), empty);
    EXPECT_EQ(static_cast<bool>(hint), empty);
    EXPECT_EQ(static_cast<bool>(picker->view()->viewWithTag(NRSkinPhotoPicker::kFirstPhotoTag)), !empty);
    if (title && hint) {
      EXPECT_EQ(title->text(), pf::ui::ImagePickerSource::emptyLibraryTitle());
      EXPECT_NE(hint->text().find(folder.string()), std::string::npos) << hint->text();
      EXPECT_GT(hint->frame().size.height, 40);
    }
  }
}

// Files the picker cannot open are left out, as the editor's picture source
// leaves them out: none is a grey tile that does nothing when tapped.
TEST_F(SkinChooserTest, ThePickerLeavesOutFilesThatAreNoPictureOrTooLarge) {
  const fs::path folder = dir_ / "mixed-photos";
  fs::create_directories(folder);
  std::ofstream(folder / "A-notes.png") << "not a picture";
  ASSERT_TRUE(nrtest::writeBlankPng((folder / "B-huge.png").string(), 9000, 9000));
  fs::copy_file(photos_ / "IMG_0001.jpg", folder / "C-photo.jpg");
  struct Case {
    const char* label;
    std::vector<const char*> remove;
    std::size_t shown;
  };
  for (const Case& c : {Case{"one photo among them", {}, 1}, Case{"none that opens", {"C-photo.jpg"}, 0}}) {
    SCOPED_TRACE(c.label);
    for (const char* name : c.remove) fs::remove(folder / name);
    setenv("NR_PHOTO_LIBRARY", folder.c_str(), 1);
    auto picker = NRSkinPhotoPicker::create();
    auto view = picker->view();
    EXPECT_EQ(picker->photoPaths().size(), c.shown);
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_EQ(static_cast<bool>(view->viewWithTag(NRSkinPhotoPicker::kFirstPhotoTag + long(i))), i < c.shown) << i;
    if (c.shown == 1) {
      EXPECT_EQ(fs::path(picker->photoPaths()[0]).filename(), "C-photo.jpg");
    }
    // With nothing to offer the picker says what to do.
    EXPECT_EQ(static_cast<bool>(view->viewWithTag(NRSkinPhotoPicker::kEmptyTitleTag)), c.shown == 0);
  }
}

// A turn reaches the open chooser (its photo picker stays open by its ＋),
// and so does the program's return to the foreground.
TEST_F(SkinChooserTest, RotationAndForegroundReachTheOpenChooser) {
  start(kSkinPortrait);
  auto p = openChooser();
  ASSERT_TRUE(p);
  tapButton(p->blankButtonTag());
  ASSERT_TRUE(p->imagePopover());
  pf::ui::ViewController::rotateToInterfaceOrientation(kSkinLandscape);
  settle();
  auto layer = major_->skinMainView();
  EXPECT_EQ(layer->frame(), Rect(0, 0, 1024, 748));
  EXPECT_EQ(p->frame(), Rect(0, 460, 1024, 135));
  EXPECT_EQ(p->scrollView()->frame().size.width, 1024);
  EXPECT_EQ(p->scrollView()->contentSize().width, 1024);
  // The picker stays open through the turn, beside its ＋ in the strip's new place.
  ASSERT_TRUE(p->imagePopover());
  EXPECT_TRUE(p->imagePopover()->isPopoverVisible());
  const auto plus = p->buttonWithTag(p->blankButtonTag());
  const Rect anchor = plus->convertRectToView(plus->bounds(), nullptr);
  const Rect box = p->imagePopover()->popoverFrame();
  EXPECT_EQ(p->imagePopover()->popoverArrowDirection(), pf::ui::kPopoverArrowDirectionRight);
  EXPECT_NEAR(box.maxX(), anchor.minX(), 1.0) << box.minX() << "," << box.minY() << " " << anchor.minX() << "," << anchor.minY();
  EXPECT_LE(box.maxY(), 748);
  EXPECT_GE(box.minY(), 0);
  EXPECT_EQ(major_->bgGroundView()->image(), pf::gfx::imageNamed("base0_h.png"));

  // Back in the foreground the store is asked again and the page shows its choice.
  NRSkinBgImageMan::sharedInstance()->switchBgImage(1);
  major_->serviceWillEnterForeground();
  EXPECT_EQ(p->buttonWithTag(101)->imageForState(0), pf::gfx::imageNamed("huanfu_photo_select.png"));
  advance(1);
  EXPECT_EQ(major_->bgGroundView()->image(), pf::gfx::imageNamed("base1_h.png"));
}

// A photo added in portrait scrolls the row to its end; turned to landscape,
// where the whole row fits, it shows from its start again: the first
// built-in skin whole on the screen, and back in portrait still reachable.
TEST_F(SkinChooserTest, ARowScrolledToItsEndComesBackWhenTurnedWhereItFits) {
  start(kSkinPortrait);
  auto p = openChooser();
  ASSERT_TRUE(p);
  pickPhoto(1);
  answerAlert(0);
  advance(1);
  ASSERT_EQ(p->scrollView()->contentSize().width, 968);
  ASSERT_EQ(p->scrollView()->contentOffset().x, 200);
  pf::ui::ViewController::rotateToInterfaceOrientation(kSkinLandscape);
  settle();
  advance(1);
  ASSERT_EQ(p->scrollView()->contentSize().width, 1024);
  EXPECT_EQ(p->scrollView()->contentOffset().x, 0);
  auto first = p->buttonWithTag(100);
  const Rect shown = first->convertRectToView(first->bounds(), nullptr);
  EXPECT_GE(shown.origin.x, 0);
  ASSERT_EQ(pf::ui::kRenderOK, pf::ui::Renderer::writePNG(*window_, artefact("skin_row_turned_landscape.png")));
  pf::ui::ViewController::rotateToInterfaceOrientation(kSkinPortrait);
  settle();
  advance(1);
  EXPECT_GE(p->scrollView()->contentOffset().x, 0);
  EXPECT_LE(p->scrollView()->contentOffset().x, 200);
  ASSERT_EQ(pf::ui::kRenderOK, pf::ui::Renderer::writePNG(*window_, artefact("skin_row_turned_portrait.png")));
}

TEST_F(SkinChooserTest, TheDelegatesReleaseHookDropsTheStoreForTheNextAccount) {
  auto alice = NRSkinBgImageMan::sharedInstance();
  ASSERT_TRUE(alice->switchBgImage(2));
  login("Bob");
  ASSERT_TRUE(PelToAppDelegate::hooks().skinBgImageRelease);
  PelToAppDelegate::hooks().skinBgImageRelease();
  EXPECT_FALSE(NRSkinBgImageMan::hasSharedInstance());
  auto bob = NRSkinBgImageMan::sharedInstance();
  EXPECT_EQ(bob->accountId(), std::optional<std::string>("Bob"));
  EXPECT_EQ(bob->curBgImageIndex(), 0);
}

TEST_F(SkinChooserTest, PicturesOfTheChooserOverTheRootPage) {
  for (int orientation : {kSkinPortrait, kSkinLandscape}) {
    SCOPED_TRACE(orientation);
    auto man = NRSkinBgImageMan::sharedInstance();
    NRConfig::setCancelShareBackgroundImage(true);
    const Color suns[] = {Color::rgb255(250, 200, 40), Color::rgb255(240, 90, 60), Color::rgb255(255, 255, 255)};
    for (const auto& sun : suns) ASSERT_TRUE(man->addOneItem(drawPhoto(1600, 1200, sun)));
    ASSERT_TRUE(man->switchBgImage(1));
    start(orientation);
    auto p = openChooser();
    ASSERT_TRUE(p);
    const std::string name = orientation == kSkinPortrait ? "skin_chooser_portrait.png" : "skin_chooser_landscape.png";
    ASSERT_EQ(pf::ui::kRenderOK, pf::ui::Renderer::writePNG(*window_, artefact(name)));
    // The panel's dark background at its left edge, the selected frame's blue
    // on the second thumbnail, the add button's light plus in slot 7.
    const double top = orientation == kSkinPortrait ? 720 + 20 : 460 + 20;  // below the status bar
    const Color panelPixel = backgroundPixel({5, top + 100});
    EXPECT_LT(panelPixel.r, 0.25);
    const Color mark = backgroundPixel({20 + 158 + 1, top + 15 + 50});
    EXPECT_GT(mark.b, 0.7);
    EXPECT_LT(mark.r, 0.4);
    const Color unmarked = backgroundPixel({20 + 1, top + 15 + 50});
    EXPECT_GT(unmarked.r, 0.8);  // the white frame of the first thumbnail
    // The add button in slot 7 (landscape shows it on screen).
    EXPECT_EQ(p->blankButtonTag(), 107);
    TearDown();
    SetUp();
  }
}

}  // namespace
