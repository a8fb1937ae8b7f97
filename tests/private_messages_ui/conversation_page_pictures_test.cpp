// Pictures on the conversation page: the camera's album, the picker's
// popover, the preview (sent, turned) and a conversation in portrait.
#include <filesystem>

#include "ConversationPageFixture.h"
#include "../support/no_room.h"
#include "compose/NRPreviewView.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/Responder.h"
#include "pf/ui/PhotoAlbum.h"
#include "storage/Database.h"
#include "storage/NRPersistentStore.h"
#include "storage/StoreResult.h"

namespace pmui_test {
namespace {

// A camera picture goes to the album too; when the disk has no room for it
// the page says so at once, leaves nothing in the album and still offers
// the picture for sending.
TEST_F(ConversationPage, ACameraPictureTheAlbumHasNoRoomForIsSaidNotSaved) {
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  const std::filesystem::path album = pf::ui::PhotoAlbum::folder();
  std::filesystem::create_directories(album);
  const auto entries = [&] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(album)) ++n;
    return n;
  };
  auto picker = std::make_shared<pf::ui::ImagePickerController>();
  picker->setSourceType(pf::ui::ImagePickerSourceType::Camera);
  pf::ui::ImagePickerInfo info;
  info.mediaType = pf::ui::kMediaTypeImage;
  info.originalImage = pf::gfx::Image::filled(120, 90, pf::gfx::Color::rgb255(200, 60, 60));
  auto tips = NRTipsView::shareInstance();
  const auto saying = [&](const std::string& text) { return tips->isShown() && tips->labelInfo()->text() == text; };
  const std::size_t before = entries();
  {
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    page_->imagePickerControllerDidFinishPickingMediaWithInfo(*picker, info);
  }
  EXPECT_TRUE(pumpUntil([&] { return saying("存储空间已满，图片未能保存"); }));
  EXPECT_EQ(entries(), before);
  EXPECT_TRUE(actions_->preview) << "the picture is still offered for sending";
  page_->previewButtonCancelClicked();
  advance(3);

  // With room the picture is saved and nothing is said.
  page_->imagePickerControllerDidFinishPickingMediaWithInfo(*picker, info);
  pumpFor(100);
  EXPECT_FALSE(tips->isShown());
  EXPECT_EQ(entries(), before + 1);
  page_->previewButtonCancelClicked();
}

TEST_F(ConversationPage, PickerPopoverFollowsItsButtonOnRotation) {
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  advance(1);
  page_->referButtonAction();
  advance(1);
  ASSERT_TRUE(page_->popover() && page_->popover()->isPopoverVisible());
  EXPECT_EQ(page_->popover()->popoverContentSize(), pf::gfx::Size(320, 480));
  EXPECT_TRUE(page_->isEditingNewMsg());
  auto anchorCentre = [&] {
    auto b = page_->inputView()->atBtn();
    return b->convertPointToView({b->bounds().size.width / 2, b->bounds().size.height / 2}, nullptr);
  };
  const auto before = page_->popover()->popoverFrame();
  EXPECT_LT(before.maxX(), anchorCentre().x);
  // Landscape: the panel moves right; the popover is shown again from the @ button.
  pf::ui::Application::sharedApplication().setStatusBarOrientation(3);
  stack_->setFrame(pf::gfx::Rect(1024 - 480, 20, 480, 748));
  page_->layoutToInterfaceOrientation(3);
  advance(1);
  ASSERT_TRUE(page_->popover()->isPopoverVisible());
  const auto after = page_->popover()->popoverFrame();
  EXPECT_NE(after, before);
  EXPECT_LT(after.maxX(), anchorCentre().x);
  EXPECT_GT(after.maxX(), anchorCentre().x - 60);
  // A topic chosen goes in and closes the popover.
  page_->topicButtonAction();
  page_->userDidSelectedWithTopic("爬山");
  advance(1);
  EXPECT_FALSE(page_->popover());
  EXPECT_EQ(page_->inputView()->textView()->text(), "#爬山#");
}

TEST_F(ConversationPage, PreviewedPictureIsSentAndTheFaceOpensTheProfile) {
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  auto s = index_->getSessionManageWithHostId(std::string("dave"));
  uploads_.enqueue(CommandReply::stalled());
  page_->showPreview(pf::gfx::Image::filled(120, 90, pf::gfx::Color::rgb255(200, 60, 60)));
  page_->previewButtonOkClicked();
  ASSERT_TRUE(pumpUntil([&] { return s->getCount() == 6; }));
  EXPECT_EQ(s->getPrivateMessageByIndex(5)->msgState(), 1);
  EXPECT_EQ(s->getPrivateMessageByIndex(5)->mediaType(), 2);
  // Cancel sends nothing.
  page_->showPreview(pf::gfx::Image::filled(120, 90, pf::gfx::Color::rgb255(200, 60, 60)));
  page_->previewButtonCancelClicked();
  pumpFor(100);
  EXPECT_EQ(s->getCount(), 6);
  // The partner's face pushes the profile page (the page factory's, a placeholder until profiles plug in).
  tapView(page_->faceView());
  advance(1);
  ASSERT_EQ(stack_->viewStack().size(), 2u);
  EXPECT_NE(stack_->topView(), page_);
}

// A picture whose left half is red and right half blue, 120 x 90.
std::shared_ptr<pf::gfx::Image> halvedPicture() {
  auto ctx = pf::gfx::BitmapContext::create(120, 90);
  ctx->setFillColor(pf::gfx::Color::rgb255(220, 20, 20));
  ctx->fillRect(pf::gfx::Rect(0, 0, 60, 90));
  ctx->setFillColor(pf::gfx::Color::rgb255(20, 20, 220));
  ctx->fillRect(pf::gfx::Rect(60, 0, 60, 90));
  return ctx->snapshot();
}

bool reddish(pf::gfx::Color c) { return c.r > 0.6 && c.b < 0.4; }

TEST_F(ConversationPage, PictureTurnedInThePreviewGoesOutTurned) {
  auto previousMaker = NRPicPreviewView::setPreviewMaker(nullptr);
  NRPreviewView::registerWithPicPreview();
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  auto s = index_->getSessionManageWithHostId(std::string("dave"));
  struct Case {
    const char* what;
    std::vector<int> turns;  // 0 左旋转, 1 右旋转
    int width, height;
    char red;  // the side the red half ends on: l, r, t, b
  };
  const std::vector<Case> cases{
      {"unturned", {}, 120, 90, 'l'},
      {"右旋转", {1}, 90, 120, 't'},
      {"左旋转", {0}, 90, 120, 'b'},
      {"右旋转 twice", {1, 1}, 120, 90, 'r'},
      {"右旋转 then 左旋转", {1, 0}, 120, 90, 'l'},
  };
  int count = s->getCount();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uploads_.enqueue(CommandReply::stalled());
    page_->showPreview(halvedPicture());
    ASSERT_TRUE(actions_->preview);
    auto preview = std::dynamic_pointer_cast<NRPreviewView>(actions_->preview->preview()->view());
    ASSERT_TRUE(preview);
    for (int t : c.turns) t == 1 ? preview->rightRotationButtonClicked() : preview->leftRotationButtonClicked();
    page_->previewButtonOkClicked();
    ++count;
    ASSERT_TRUE(pumpUntil([&] { return s->getCount() == count; }));
    auto sent = s->getPrivateMessageByIndex(count - 1);
    ASSERT_TRUE(sent && sent->messageRecord() && sent->messageRecord()->localImageUrl());
    // What goes out is the file written for the upload.
    auto picture = pf::gfx::decodeImageFile(*sent->messageRecord()->localImageUrl());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelWidth(), c.width);
    EXPECT_EQ(picture->pixelHeight(), c.height);
    const int w = picture->pixelWidth(), h = picture->pixelHeight();
    const bool across = c.red == 'l' || c.red == 'r';
    const pf::gfx::Color first = across ? picture->pixelColor(w / 4, h / 2) : picture->pixelColor(w / 2, h / 4);
    const pf::gfx::Color second =
        across ? picture->pixelColor(3 * w / 4, h / 2) : picture->pixelColor(w / 2, 3 * h / 4);
    const bool redFirst = c.red == 'l' || c.red == 't';
    EXPECT_EQ(reddish(first), redFirst);
    EXPECT_EQ(reddish(second), !redFirst);
    EXPECT_FALSE(actions_->preview);
  }
  NRPicPreviewView::setPreviewMaker(previousMaker);
  scrollViewToEnd();
  writeWindow("conversation_turned_pictures_portrait.png");
  turn(3);
  scrollViewToEnd();
  writeWindow("conversation_turned_pictures_landscape.png");
}

TEST_F(ConversationPage, PortraitPicture) {
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  advance(2);
  writeWindow("conversation_portrait.png");
}

// The @ and # choosers take the keys from the input while they show (the
// keyboard goes, a key reaches nothing); the chosen name goes in where the
// cursor was, and the input takes the keys back after it. With the emoticon
// board up when a chooser opened, the board comes back instead.
TEST_F(ConversationPage, TheChoosersTakeTheKeysAndInsertWhereTheCursorWas) {
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  struct Case {
    const char* name;
    bool at;
    const char* expected;
  };
  const Case cases[] = {{"@", true, "U@linxi T"}, {"#", false, "U#爬山#T"}};
  auto bar = page_->inputView();
  auto input = bar->textView()->internalTextView();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bar->clearText();
    bar->openKeyboard();
    advance(1);
    input->insertText("UT");
    input->setSelectedRange({1, 0});
    tapView(c.at ? bar->atBtn() : bar->sharpBtn());
    advance(1);
    ASSERT_TRUE(page_->popover() && page_->popover()->isPopoverVisible());
    EXPECT_FALSE(input->isFirstResponder());
    EXPECT_FALSE(pf::ui::Application::sharedApplication().keyboard().isVisible());
    EXPECT_EQ(pf::ui::Responder::typingResponder(), nullptr);
    bar->openKeyboard();
    EXPECT_FALSE(input->isFirstResponder()) << "the input under the chooser takes no focus";

    if (c.at)
      page_->userDidSelectedWithAccountArray({"linxi"});
    else
      page_->userDidSelectedWithTopic("爬山");
    advance(1);
    EXPECT_FALSE(page_->popover());
    EXPECT_EQ(input->text(), c.expected);
    EXPECT_EQ(pf::ui::Responder::typingResponder(), input);
    input->insertText("V");
    const std::string expected = c.expected;
    EXPECT_EQ(input->text(), expected.substr(0, expected.size() - 1) + "V" + "T") << "typing goes on after the name";
  }
}

TEST_F(ConversationPage, AChooserOpenedOverTheEmoticonBoardGivesTheBoardBack) {
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  auto bar = page_->inputView();
  auto input = bar->textView()->internalTextView();
  for (const bool chosen : {true, false}) {
    SCOPED_TRACE(chosen ? "an account chosen" : "a tap beside the chooser");
    bar->openKeyboard();
    advance(1);
    page_->faceSelectButtonAction();
    advance(1);
    ASSERT_TRUE(page_->isFaceKeyBoardShowing());
    const int boards = actions_->boards;
    tapView(bar->atBtn());
    advance(1);
    ASSERT_TRUE(page_->popover() && page_->popover()->isPopoverVisible());
    EXPECT_EQ(pf::ui::Responder::typingResponder(), nullptr);
    if (chosen) {
      page_->userDidSelectedWithAccountArray({"linxi"});
    } else {
      tapView(page_->faceView());  // beside the chooser: its overlay takes the tap
    }
    advance(1);
    EXPECT_FALSE(page_->popover() && page_->popover()->isPopoverVisible());
    EXPECT_TRUE(page_->isFaceKeyBoardShowing()) << "the emoticon board is back";
    EXPECT_EQ(actions_->boards, boards + 1);
    EXPECT_FALSE(input->isFirstResponder());
    page_->faceSelectButtonAction();  // back to the keyboard for the next round
    advance(1);
  }
}

}  // namespace
}  // namespace pmui_test
