// The picture preview and its bar: scaling by the device's longest side,
// display sizes, quarter turns and the turned picture, the share editor's
// framed preview that confirms on a tap, and the delegate calls.
#include "ComposeTestSupport.h"

#include "compose/NRPreviewView.h"
#include "compose/OverlayViewController.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/TouchInjector.h"
#include "pf/ui/Window.h"
#include "protocol/NRHelper.h"

namespace compose_test {
namespace {

class Recorder : public NRPreviewViewDelegate {
 public:
  void previewButtonOkClicked() override { ++ok; }
  void previewButtonCancelClicked() override { ++cancel; }
  int ok = 0, cancel = 0;
};

// A picture whose left half is red and right half blue.
std::shared_ptr<pf::gfx::Image> halves(int w, int h) {
  auto c = pf::gfx::BitmapContext::create(w, h);
  c->setFillColor(pf::gfx::Color::rgba(1, 0, 0, 1));
  c->fillRect({0, 0, w / 2.0, double(h)});
  c->setFillColor(pf::gfx::Color::rgba(0, 0, 1, 1));
  c->fillRect({w / 2.0, 0, w / 2.0, double(h)});
  return c->snapshot();
}

using Preview = ClockTest;

TEST_F(Preview, LongestSideByModel) {
  struct {
    const char* model;
    double side;
  } cases[] = {{"iPad3,1", 2048}, {"iPad3", 2048}, {"iPad2,1", 1024}, {"x86_64", 1024}, {"xiPad3", 1024}};
  for (auto& c : cases) EXPECT_EQ(NRPreviewView::longestSideForModel(c.model), c.side) << c.model;
}

TEST_F(Preview, ScaledAndDisplaySizes) {
  const double limit = NRPreviewView::longestSideForModel(NRHelper::getSystemInfo());
  auto v = NRPreviewView::initWithFrame({0, 0, 638, 713}, 1);
  v->addImage(pf::gfx::Image::filled(3000, 2000, pf::gfx::Color::white()));
  EXPECT_DOUBLE_EQ(v->scaledSize().width, limit);
  EXPECT_NEAR(v->scaledSize().height, limit * 2000 / 3000, 1e-9);
  EXPECT_EQ(v->imageView()->frame().size.width, 638);
  struct {
    int w, h;
    pf::gfx::Rect frame;
  } cases[] = {{50, 30, {279, 295, 80, 48}}, {30, 50, {295, 279, 48, 80}}, {400, 300, {119, 169, 400, 300}},
               {700, 1400, {159.5, 0, 319, 638}}};
  for (auto& c : cases) {
    auto p = NRPreviewView::initWithFrame({0, 0, 638, 713}, 1);
    p->addImage(pf::gfx::Image::filled(c.w, c.h, pf::gfx::Color::white()));
    EXPECT_EQ(p->imageView()->frame(), c.frame) << c.w << "x" << c.h;
    EXPECT_EQ(p->cancelButton()->center(), c.frame.origin);
  }
}

TEST_F(Preview, TurnsAndTheTurnedPicture) {
  auto v = NRPreviewView::initWithFrame({0, 0, 638, 713}, 1);
  v->rotateImage(1);
  EXPECT_EQ(v->orientation(), 0);  // no picture: nothing
  EXPECT_FALSE(v->getImage());
  v->addImage(halves(40, 20));
  for (int i = 0; i < 4; ++i) v->rotateImage(1);
  EXPECT_EQ(v->orientation(), 0);
  v->rotateImage(7);
  EXPECT_EQ(v->orientation(), 0);
  v->rotateImage(0);
  EXPECT_EQ(v->orientation(), 3);
  advance(1);
  // A quarter counter-clockwise: 20 x 40, the red left half now at the bottom.
  auto turned = v->getImage();
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->pixelWidth(), 20);
  EXPECT_EQ(turned->pixelHeight(), 40);
  EXPECT_GT(turned->pixelColor(10, 35).r, 0.9);
  EXPECT_GT(turned->pixelColor(10, 5).b, 0.9);
  // The delete button follows the turned picture's corner.
  EXPECT_EQ(v->cancelButton()->center(), v->imageView()->frame().origin);
  v->rotateImage(1);
  v->rotateImage(1);
  EXPECT_EQ(v->orientation(), 1);
  turned = v->getImage();
  EXPECT_GT(turned->pixelColor(10, 5).r, 0.9);  // clockwise: red on top
}

TEST_F(Preview, BarAndDelegate) {
  auto window = std::make_shared<pf::ui::Window>(pf::gfx::Rect{0, 0, 768, 1024});
  auto v = NRPreviewView::initWithFrame({65, 134, 638, 713}, 1);
  auto rec = std::make_shared<Recorder>();
  v->setDelegate(rec);
  window->addSubview(v);
  v->addImage(halves(500, 300));
  EXPECT_EQ(v->toolbar()->frame(), pf::gfx::Rect(144, 673, 352, 40));
  EXPECT_EQ(v->toolbar()->leftRotation()->frame(), pf::gfx::Rect(0, 0, 117, 40));
  EXPECT_EQ(v->toolbar()->ok()->frame(), pf::gfx::Rect(117, 0, 118, 40));
  EXPECT_EQ(v->toolbar()->rightRotation()->frame(), pf::gfx::Rect(235, 0, 117, 40));
  EXPECT_EQ(v->toolbar()->ok()->titleForState(pf::ui::kControlStateNormal), std::optional<std::string>("确定"));
  pf::ui::TouchInjector touches(window, clock_);
  auto centre = [&](const std::shared_ptr<pf::ui::View>& b) {
    return b->convertPointToView({b->bounds().size.width / 2, b->bounds().size.height / 2}, nullptr);
  };
  touches.tap(centre(v->toolbar()->rightRotation()));
  EXPECT_EQ(v->orientation(), 1);
  touches.tap(centre(v->toolbar()->leftRotation()));
  touches.tap(centre(v->toolbar()->leftRotation()));
  EXPECT_EQ(v->orientation(), 3);
  touches.tap(centre(v->toolbar()->ok()));
  EXPECT_EQ(rec->ok, 1);
  advance(1);
  touches.tap(centre(v->cancelButton()));
  EXPECT_EQ(rec->cancel, 1);
  touches.tap(centre(v->imageView()));  // a tap on the picture does nothing outside the share editor
  EXPECT_EQ(rec->ok, 1);
  EXPECT_EQ(pf::ui::Renderer::writePNG(*window, artefact("preview_unit.png")), 0);
  // The bar alone: a null sender does nothing.
  v->toolbar()->okButtonClicked(nullptr);
  EXPECT_EQ(rec->ok, 1);
}

TEST_F(Preview, ShareEditorFramesThePictureAndConfirmsOnATap) {
  auto window = std::make_shared<pf::ui::Window>(pf::gfx::Rect{0, 0, 768, 1024});
  auto v = NRPreviewView::initWithFrame({167.5, 207, 433, 601.5}, 9);
  auto rec = std::make_shared<Recorder>();
  v->setDelegate(rec);
  window->addSubview(v);
  EXPECT_FALSE(v->toolbar()->superview());
  EXPECT_FALSE(v->cancelButton()->superview());
  EXPECT_TRUE(v->toolbar()->subviews().empty());
  // A tall picture keeps its proportions inside the frame.
  v->addImage(pf::gfx::Image::filled(600, 1200, pf::gfx::Color::white()));
  const auto f = v->imageView()->frame();
  EXPECT_NEAR(f.size.width / f.size.height, 0.5, 1e-9);
  EXPECT_LE(f.size.height, 601.5 - 32);
  EXPECT_EQ(f.origin, pf::gfx::Point(16, 16));
  EXPECT_EQ(v->bgImageView()->frame(),
            pf::gfx::Rect((433 - f.size.width - 32) / 2, 0, f.size.width + 32, f.size.height + 32));
  pf::ui::TouchInjector touches(window, clock_);
  touches.tap(v->convertPointToView({100, 100}, nullptr));
  EXPECT_EQ(rec->ok, 1);
}

// A face picked where editing is allowed is the middle square of the picture,
// so that a round thing stays round in the square face box; a plain pick
// hands the picture on as it is.
class PickedPictures : public OverlayViewControllerDelegate {
 public:
  void didFinishWithCamera() override {}
  void didTakePicture(const std::shared_ptr<const pf::gfx::Image>& p, std::int32_t) override { pictures.push_back(p); }
  void didTakeVideo(const std::string&) override {}
  std::vector<std::shared_ptr<const pf::gfx::Image>> pictures;
};

TEST_F(Preview, AnEditedPickIsTheMiddleSquareOfThePicture) {
  // Blue bands of `band` points along the longer sides' ends, red between.
  auto banded = [](int w, int h) {
    auto c = pf::gfx::BitmapContext::create(w, h);
    c->setFillColor(pf::gfx::Color::rgba(0, 0, 1, 1));
    c->fillRect({0, 0, double(w), double(h)});
    c->setFillColor(pf::gfx::Color::rgba(1, 0, 0, 1));
    const int side = std::min(w, h);
    c->fillRect({(w - side) / 2.0, (h - side) / 2.0, double(side), double(side)});
    return c->snapshot();
  };
  auto pixel = [](const pf::gfx::Image& i, int x, int y) { return i.pixels()[std::size_t(y) * i.pixelWidth() + x]; };
  struct Case {
    int w, h;
    bool editing;
    int outW, outH;
  } cases[] = {
      {640, 480, true, 480, 480}, {480, 640, true, 480, 480}, {300, 300, true, 300, 300}, {640, 480, false, 640, 480}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.editing ? " edited" : " plain"));
    auto picker = std::make_shared<OverlayViewController>();
    auto got = std::make_shared<PickedPictures>();
    picker->setOverlayDelegate(got);
    picker->setAllowsEditing(c.editing);
    pf::ui::ImagePickerInfo info;
    info.mediaType = pf::ui::kMediaTypeImage;
    info.originalImage = banded(c.w, c.h);
    if (c.editing) info.editedImage = info.originalImage;
    picker->imagePickerControllerDidFinishPickingMediaWithInfo(*picker, info);
    ASSERT_EQ(got->pictures.size(), 1u);
    const auto& p = *got->pictures[0];
    EXPECT_EQ(p.pixelWidth(), c.outW);
    EXPECT_EQ(p.pixelHeight(), c.outH);
    if (!c.editing) {
      EXPECT_EQ(got->pictures[0], info.originalImage);
      continue;
    }
    // Only the red middle is left, edge to edge.
    for (auto [x, y] : {std::pair{1, c.outH / 2}, {c.outW - 2, c.outH / 2}, {c.outW / 2, 1}, {c.outW / 2, c.outH - 2}})
      EXPECT_EQ(pixel(p, x, y) & 0xFFFFFFu, 0xFF0000u) << x << "," << y;
  }
}

}  // namespace
}  // namespace compose_test
