// The edit view: the send button's rule, the hard cut, the share text, the
// thumbnail's cut and its attach and removal, the title per type; and the
// location control's name button and fading error line.
#include <gtest/gtest.h>

#include "ComposeTestSupport.h"
#include "compose/NRLocationButton.h"
#include "compose/NRLocationControlView.h"
#include "compose/NREditView.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "pf/gfx/Image.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"

namespace {

// Built on the clock fixture, because attaching and removing a picture finish only after time has
// been advanced.
class EditViewTest : public compose_test::ClockTest {};

// The exact frames expected below belong to this size, 700 by 302. The type is the editor's own
// number, not a draft's post type.
std::shared_ptr<NREditView> makeView(int type) { return NREditView::initWithFrame({0, 0, 700, 302}, type, false); }

// The button needs a picture or some text other than white space. Type 5 is the exception and can
// be sent empty.
TEST_F(EditViewTest, SendButtonRuleTable) {
  auto picture = pf::gfx::Image::filled(20, 20, pf::gfx::Color::white());
  struct Case {
    int type;
    std::string text;
    bool picture;
    bool enabled;
  } cases[] = {
      {1, "", false, false},         {1, "", true, true},          {5, "", false, true},
      {1, " \n ", false, false},     {1, " \n ", true, true},      {5, "  ", false, true},
      {1, "x", false, true},         {1, std::string(400, 'a'), false, true},
      {2, "", false, false},
  };
  for (const auto& c : cases) {
    // The text is cut to 8 characters to keep the trace readable for the case with 400 letters.
    SCOPED_TRACE(std::to_string(c.type) + " '" + c.text.substr(0, 8) + "' " + (c.picture ? "pic" : ""));
    auto view = makeView(c.type);
    // The picture goes in first, so setting blank text afterwards must not switch the button off
    // again.
    if (c.picture) view->addPicView(picture);
    view->setTextToEditContent(c.text);
    EXPECT_EQ(view->titleView()->sendButton()->isEnabled(), c.enabled);
  }
  // Over the limit but under the hard maximum: still enabled (the editor refuses the send).
  auto view = makeView(1);
  view->setTextToEditContent(std::string(300, 'a'));
  // The count goes below zero instead of stopping there, so it also tells by how much the text is
  // too long.
  EXPECT_EQ(view->leftCount(), -10);
  EXPECT_TRUE(view->titleView()->sendButton()->isEnabled());
}

TEST_F(EditViewTest, ShareTextTitlesAndFrames) {
  auto share = makeView(9);
  share->setTextToShareContentLable("分享@某人 ");
  // The colon is added only when the user has typed something after the share text.
  EXPECT_EQ(share->getContentViewText(), "分享@某人 ");
  share->getTextViewOfEditContent()->setText("ab");
  EXPECT_EQ(share->getContentViewText(), "分享@某人 :ab");
  auto other = makeView(1);
  // Type 1 has no share text, so the call leaves the label empty.
  other->setTextToShareContentLable("ignored");
  EXPECT_EQ(other->contentView()->shareContentLable()->text(), "");

  auto priv = makeView(6);
  EXPECT_FALSE(priv->userList()->isHidden());
  // The user list takes 50 points below the title's 48, so the content starts at 98; ending at
  // 254, it leaves 48 of the 302 below it.
  EXPECT_EQ(priv->contentView()->frame(), pf::gfx::Rect(0, 98, 700, 156));
  EXPECT_EQ(priv->userList()->frame(), pf::gfx::Rect(0, 48, 700, 50));
  EXPECT_FALSE(priv->hasUserInUserList());
  priv->userList()->setUserLabelText("王芳");
  EXPECT_TRUE(priv->hasUserInUserList());

  auto account = std::make_shared<NRDataSimpleAccount>();
  // No nickname is set, so the title falls back to the account id.
  account->setAccountId(std::string("noname"));
  auto talk = makeView(3);
  talk->setTitleView(3, nullptr, account);
  EXPECT_EQ(talk->titleView()->titleLable()->text(), "对noname说");
  // An unknown type gets the plain broadcast title.
  talk->setTitleView(99, nullptr, nullptr);
  EXPECT_EQ(talk->titleView()->titleLable()->text(), "发广播");
  EXPECT_EQ(talk->titleView()->closeButton()->currentTitle(), std::optional<std::string>("关闭"));
  EXPECT_EQ(talk->titleView()->sendButton()->frame(), pf::gfx::Rect(621, 11, 64, 32));
}

TEST_F(EditViewTest, ThumbnailCutAndAttachAndRemove) {
  pf::gfx::Size scaled;
  // The picture is scaled to cover the box and then cut at its centre. The factor is the larger of
  // 94/200 and 71/100, 0.71, giving 142 by 71, and the cut starts at (142 - 94) / 2 = 24.
  auto cut = NREditPicView::thumbnailCut({94, 71}, {200, 100}, 2, &scaled);
  EXPECT_EQ(scaled, pf::gfx::Size(142, 71));
  EXPECT_EQ(cut, pf::gfx::Rect(24, 0, 94, 71));
  // For the tall picture the width decides: 0.94 gives 94 by 188, and the cut starts at (188 - 71)
  // / 2 = 58.5.
  cut = NREditPicView::thumbnailCut({94, 71}, {100, 200}, 2, &scaled);
  EXPECT_EQ(scaled, pf::gfx::Size(94, 188));
  EXPECT_EQ(cut, pf::gfx::Rect(0, 58.5, 94, 71));
  cut = NREditPicView::thumbnailCut({94, 101}, {300, 200}, 9, &scaled);
  // Scaled by 101/200 the picture is exactly as high as the box, so nothing is cut off vertically.
  EXPECT_EQ(cut.origin.y, 0);

  auto view = makeView(1);
  view->addPicView(pf::gfx::Image::filled(200, 100, pf::gfx::Color::white()));
  view->addPicView(pf::gfx::Image::filled(100, 200, pf::gfx::Color::black()));
  // A second picture replaces the first, so exactly one pane may be found.
  int panes = 0;
  for (const auto& v : view->subviews()) panes += std::dynamic_pointer_cast<NREditPicView>(v) ? 1 : 0;
  EXPECT_EQ(panes, 1);
  advance(1);
  EXPECT_EQ(view->picView()->frame(), pf::gfx::Rect(580, 206, 105, 90));
  // The pane holds the cut thumbnail, not the full picture that was added.
  EXPECT_EQ(view->picView()->imageView()->image()->size(), pf::gfx::Size(94, 71));
  EXPECT_TRUE(view->hasPicImage());
  view->removePicView();
  // The view reports no picture at once, while the pane itself is gone only after the clock has
  // moved on.
  EXPECT_FALSE(view->hasPicImage());
  advance(1);
  EXPECT_FALSE(view->picView());
  for (const auto& v : view->subviews()) EXPECT_FALSE(std::dynamic_pointer_cast<NREditPicView>(v));

  struct Listener : NREditPicViewDelegate {
    int taps = 0, cancels = 0;
    void picViewImageButtonClicked() override { ++taps; }
    void picViewCancelButtonClicked() override { ++cancels; }
  };
  auto listener = std::make_shared<Listener>();
  auto background = NREditPicView::initWithFrame({0, 0, 105, 90}, 10);
  background->setDelegate(listener);
  background->imageButtonClicked();
  // Type 10 keeps taps to itself, while type 9 passes them to the delegate. Neither has a cancel
  // button.
  EXPECT_EQ(listener->taps, 0);
  EXPECT_FALSE(background->cancelButton());
  auto share = NREditPicView::initWithFrame({0, 0, 110, 117}, 9);
  share->setDelegate(listener);
  share->imageButtonClicked();
  EXPECT_EQ(listener->taps, 1);
  EXPECT_FALSE(share->cancelButton());
}

class LocationControlTest : public compose_test::ClockTest {};

TEST_F(LocationControlTest, NameButtonWidthAndTheFadingErrorLine) {
  auto control = NRLocationControlView::initWithFrame({204, 6, 1, 1});
  // The size passed in is ignored: the control keeps the given origin and sets its own 212 by 42.
  EXPECT_EQ(control->frame(), pf::gfx::Rect(204, 6, 212, 42));
  EXPECT_EQ(control->locationButton()->frame().origin.x, 170);
  EXPECT_TRUE(control->nameButton()->isHidden());
  control->setLocationName("一个非常非常非常非常长的地点名称在这里");
  // A long name is capped at 112. The button adds 46 around it, 14 before the text and 32 after,
  // which makes 158.
  EXPECT_EQ(control->nameButton()->titleTextWidth(), 112);
  EXPECT_EQ(control->nameButton()->frame().size.width, 158);
  EXPECT_EQ(control->nameButton()->frame().maxX(), 212 - control->locationButton()->frame().size.width - 10);
  EXPECT_EQ(control->nameButton()->titleRectForContentRect({0, 0, 158, 30}), pf::gfx::Rect(14, 0, 112, 30));
  control->setLocationName("西单");
  EXPECT_LT(control->nameButton()->titleTextWidth(), 112);
  control->setGuageHide(false);
  EXPECT_FALSE(control->isGauageHide());
  // The name and the progress display exclude each other.
  EXPECT_TRUE(control->nameButton()->isHidden());

  control->setErrorInfo("定位失败");
  // An error also ends the progress display.
  EXPECT_TRUE(control->isGauageHide());
  advance(1.2);
  // A second line set while the first waits: it stays a full second after its own fade-in.
  control->setErrorInfo("无法获取位置名称");
  // The second line fades in for 0.5 and stays for 1.0. The first line's own end would have come
  // 0.3 after the second was set, and must not hide it.
  advance(0.5 + 1.0 - 0.01);
  EXPECT_FALSE(control->errorInfoLabel()->isHidden());
  EXPECT_EQ(control->errorInfoLabel()->presentationAlpha(), 1);
  // Now 2.01 after the second line was set, just past its fade-out of 0.5.
  advance(0.52);
  EXPECT_TRUE(control->errorInfoLabel()->isHidden());
  // The alpha is back at 1 while the label is hidden, so the fade leaves nothing behind for the
  // next line.
  EXPECT_EQ(control->errorInfoLabel()->alpha(), 1);
}

}  // namespace
