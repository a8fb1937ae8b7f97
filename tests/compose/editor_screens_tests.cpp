// Pictures of the editor, in both orientations, pixel-sampled: a new post
// with a place, a comment with its quoted message, a private message and the
// emoticon keyboard.
#include "EditorTestSupport.h"

#include "compose/NRFaceKeyBoard.h"
#include "compose/NRLocationButton.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "pf/gfx/BitmapContext.h"
#include "http_server.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Keyboard.h"

#include <cmath>
#include <fstream>
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"

namespace compose_test {
namespace {

class EditorScreens : public EditorTest, public ::testing::WithParamInterface<int> {
 protected:
  std::unique_ptr<pf::gfx::BitmapContext> render(const std::string& name) {
    advance(2);
    settle();
    // The window, with the system keyboard's window over it while it is up.
    auto picture = pf::ui::Renderer::renderView(*window_);
    auto size = window_->bounds().size;
    auto ctx = pf::gfx::BitmapContext::create(int(size.width), int(size.height));
    ctx->drawImage(*picture, pf::gfx::Rect(0, 0, size.width, size.height));
    if (auto keys = pf::ui::Application::sharedApplication().keyboard().window()) {
      if (auto shot = pf::ui::Renderer::renderView(*keys)) ctx->drawImage(*shot, keys->frame());
    }
    auto png = pf::gfx::encodePNG(*ctx->snapshot());
    EXPECT_TRUE(png);
    std::ofstream out(artefact(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    return ctx;
  }
  std::string suffix() const { return GetParam() == 1 ? "portrait" : "landscape"; }
};

TEST_P(EditorScreens, NewPostWithAPlace) {
  start(GetParam());
  NRConfig::setLBSOpenningStateWhenBroadcast(true);
  server_.enqueue(CommandReply::answer(poiAnswer("天安门广场", 7, {{1, "国家博物馆"}, {2, "人民大会堂"}})));
  auto editor = NREditViewController::shareShowNewEditViewController("今天天气很好，去广场走走 #周末# ");
  ASSERT_TRUE(editor);
  auto location = editor->editView()->toolBarView()->locationControlView();
  ASSERT_TRUE(pumpUntil([&] { return !location->nameButton()->isHidden(); }));
  auto ctx = render("editor_new_post_place_" + suffix() + ".png");
  const auto panel = editor->editView()->convertRectToView(editor->editView()->bounds(), nullptr);
  // The dark layer outside the panel, the white text pane inside it.
  const auto dark = ctx->pixelColor(5, int(panel.origin.y) + 100);
  EXPECT_LT(dark.r, 0.6);
  const auto pane = ctx->pixelColor(int(panel.origin.x) + 650, int(panel.origin.y) + 200);
  EXPECT_GT(pane.r, 0.95);
  EXPECT_GT(pane.b, 0.95);
  EXPECT_EQ(location->nameButton()->currentTitle(), std::optional<std::string>("天安门广场"));
}

TEST_P(EditorScreens, CommentWithItsQuotedMessage) {
  // The author's face, from the loopback picture server: a drawn portrait.
  auto face = pf::gfx::BitmapContext::create(50, 50);
  face->setFillColor(pf::gfx::Color::rgba(0.98, 0.80, 0.45, 1));
  face->fillRect({0, 0, 50, 50});
  face->setFillColor(pf::gfx::Color::rgba(0.35, 0.25, 0.2, 1));
  face->fillEllipseInRect({13, 8, 24, 24});
  face->fillEllipseInRect({5, 34, 40, 30});
  const auto png = pf::gfx::encodePNG(*face->snapshot());
  nrtest::HttpServer pictures;
  pictures.setHandler([&](const nrtest::HttpRequestRecord&) {
    return nrtest::HttpReply::ok(std::string(png->begin(), png->end())).header("Content-Type", "image/png");
  });
  start(GetParam());
  auto author = std::make_shared<NRDataSimpleAccount>();
  author->setFaceUrl(pictures.url("/faces/lihua.png"));
  author->setAccountId(std::string("lihua"));
  author->setNickName(std::string("李华"));
  auto msg = std::make_shared<NRDataMsgRecord>();
  msg->setMsgId(4242);
  msg->setType(2);
  msg->setAccount(author);
  msg->setContent(std::string("春天来了，花都开了，大家周末一起去公园看花吧！"));
  auto editor = NREditViewController::shareShowCommentEditViewController(msg);
  ASSERT_TRUE(editor);
  const auto original = editor->editView()->originalTextView();
  ASSERT_TRUE(pumpUntil([&] { return original->head()->image() != pf::gfx::imageNamed("defultHead_original.png"); }));
  auto ctx = render("editor_comment_" + suffix() + ".png");
  const auto head = original->head()->convertRectToView(original->head()->bounds(), nullptr);
  const auto skin = ctx->pixelColor(int(head.origin.x) + 3, int(head.origin.y) + 3);
  EXPECT_GT(skin.r, 0.9);
  EXPECT_LT(skin.b, 0.6);
  ASSERT_FALSE(original->isHidden());
  const auto quote = original->convertRectToView(original->bounds(), nullptr);
  const auto bg = ctx->pixelColor(int(quote.origin.x) + 300, int(quote.origin.y) + 66);
  EXPECT_NEAR(bg.r, 0xEE / 255.0, 0.05);
}

TEST_P(EditorScreens, PrivateMessage) {
  start(GetParam());
  auto to = std::make_shared<NRDataSimpleAccount>();
  to->setAccountId(std::string("wangfang"));
  to->setNickName(std::string("王芳"));
  auto editor = NREditViewController::shareShowPrivateEditViewController(to);
  ASSERT_TRUE(editor);
  editor->editView()->getTextViewOfEditContent()->insertText("晚上一起吃饭吗？");
  auto ctx = render("editor_private_" + suffix() + ".png");
  EXPECT_FALSE(editor->editView()->userList()->isHidden());
  EXPECT_EQ(editor->editView()->userList()->userLabelText(), "王芳");
  // The receiver row's white name field and its blue add button.
  auto row = editor->editView()->userList();
  const auto field = row->convertRectToView(row->receiverButton()->frame(), nullptr);
  const auto white = ctx->pixelColor(int(field.origin.x) + 300, int(field.origin.y) + 18);
  EXPECT_GT(white.r + white.g + white.b, 2.9);
  const auto add = row->convertRectToView(row->addUserButtonView()->frame(), nullptr);
  const auto blue = ctx->pixelColor(int(add.origin.x) + 5, int(add.origin.y) + 14);
  EXPECT_GT(blue.b, 0.7);
  EXPECT_LT(blue.r, 0.4);
}

TEST_P(EditorScreens, EmoticonKeyboard) {
  start(GetParam());
  auto editor = NREditViewController::shareShowNewEditViewController("看图：");
  ASSERT_TRUE(editor);
  tapView(editor->editView()->toolBarView()->faceButton());
  ASSERT_TRUE(editor->faceBorad());
  auto ctx = render("editor_emoticons_" + suffix() + ".png");
  const auto board = editor->faceBorad()->convertRectToView(editor->faceBorad()->bounds(), nullptr);
  const auto background = ctx->pixelColor(int(board.origin.x) + 3, int(board.origin.y) + 3);
  EXPECT_NEAR(background.b, 0.965, 0.03);
  const auto panel = editor->editView()->convertRectToView(editor->editView()->bounds(), nullptr);
  EXPECT_LE(panel.maxY(), board.origin.y);
}

// The counter's clear button asks in a sheet beside the counter, just above
// the keyboard: the sheet stands clear of the keyboard's window (which lies
// above the editor's), is drawn on the screen and takes the tap.
// The clear question takes the keys from the text while it shows: the
// keyboard goes, and comes back with the focus when the question goes.
TEST_P(EditorScreens, TheClearButtonsSheetIsSeenWithTheKeyboardAway) {
  start(GetParam());
  auto editor = NREditViewController::shareShowNewEditViewController("写错了，全部清掉");
  ASSERT_TRUE(editor);
  advance(1);
  auto& keyboard = pf::ui::Application::sharedApplication().keyboard();
  ASSERT_TRUE(keyboard.isVisible());
  tapView(editor->editView()->toolBarView()->editControlView()->clearButton());
  auto sheet = editor->actionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->tag(), NREditViewController::kSheetClear);
  ASSERT_TRUE(sheet->window());
  EXPECT_FALSE(keyboard.isVisible()) << "the question took the keyboard";
  advance(1);
  const auto shown = sheet->convertRectToView(sheet->bounds(), nullptr);
  EXPECT_GT(shown.size.height, 0);
  EXPECT_LE(shown.maxY(), sheet->window()->bounds().maxY());
  auto ctx = render("editor_clear_sheet_" + suffix() + ".png");
  // The sheet's clear button is drawn where the user sees it: not the
  // keyboard's grey.
  auto clear = sheet->buttonAtIndex(0);
  ASSERT_TRUE(clear);
  const auto button = clear->convertRectToView(clear->bounds(), nullptr);
  const auto seen = ctx->pixelColor(int(button.minX()) + 3, int(button.midY()));
  const auto grey = pf::gfx::Color::rgb255(210, 213, 219);
  EXPECT_FALSE(std::abs(seen.r - grey.r) < 0.01 && std::abs(seen.g - grey.g) < 0.01 && std::abs(seen.b - grey.b) < 0.01);
  tapView(clear);
  advance(1);
  EXPECT_FALSE(editor->actionSheet());
  EXPECT_EQ(editor->editView()->getTextViewOfEditContent()->text(), "");
  EXPECT_TRUE(keyboard.isVisible()) << "the keyboard is back with the focus";
  EXPECT_TRUE(editor->editView()->isKeyboardAvailable());
}

INSTANTIATE_TEST_SUITE_P(Orientations, EditorScreens, ::testing::Values(1, 3));

}  // namespace
}  // namespace compose_test
