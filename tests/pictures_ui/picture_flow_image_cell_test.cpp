// The picture blog's image card: geometry for known, unknown, narrow and
// clipped pictures, the clip marker and GIF mark, the text block, the
// snapshot without the marker, and a reused cell never showing the picture
// of its former item (loopback picture server).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "ViewerTestSupport.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Renderer.h"
#include "pictures_ui/NRPhotoAlbumWaterfallViewCell.h"
#include "pictures_ui/NRPictureFlowImageCell.h"

using pf::gfx::Rect;
using pf::gfx::Size;

namespace {

// Builds a record that carries a picture and the given subCntType. With onRef set, the picture and
// the type sit on a referenced record while the outer one has type 0 and no picture, so a cell can
// learn the type only by following the reference.
std::shared_ptr<NRDataMsgRecord> picMessage(int subCntType, bool onRef = false) {
  auto r = std::make_shared<NRDataMsgRecord>();
  auto pic = std::make_shared<NRDataPicInf>();
  pic->setPicUrl(std::string("http://pic.example.invalid/a.jpg"));
  r->setSubCntType(subCntType);
  if (onRef) {
    auto ref = std::make_shared<NRDataMsgRecord>();
    ref->setPicInf(pic);
    ref->setSubCntType(subCntType);
    r->setRefMsgRecord(ref);
    r->setSubCntType(0);
  } else {
    r->setPicInf(pic);
  }
  return r;
}

// Every expected frame is worked out from the picture and text heights, so the cases check the
// stacking rule itself: 9 above the picture, 12 between picture and text, 12 below the text. The
// picture's x follows from its width: (216 - 150) / 2 = 33 for the narrow one.
TEST(PictureFlowImageCell, GeometryTable) {
  struct Case {
    const char* name;
    Size picture;
    double textHeight;
    bool clip;
    Rect imageView;
  };
  const Case cases[] = {
      {"full width", {216, 300}, 66, false, Rect(0, 0, 216, 300)},
      {"narrow, centred", {150, 100}, 44, false, Rect(33, 0, 150, 100)},
      {"clipped", {216, 706}, 66, true, Rect(0, 0, 216, 706)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto cell = NRPictureFlowImageCell::create("image");
    // The cell stands away from the origin at (251, 400), so that a getImageViewFrame which forgot
    // the cell's own position would be caught further down.
    cell->setFrame(Rect(251, 400, 251, NRPictureFlowImageCell::getCellHeight(c.picture, {216, c.textHeight})));
    auto text = std::make_shared<pf::ui::View>(Rect{});
    cell->setTextView(text);
    cell->setIsClip(c.clip);
    cell->layoutSubviewsOfCell(c.picture, Size{216, c.textHeight});
    // For the first case this is 9 + 300 + 12 + 66 + 12 = 399, which makes the whole cell 399 + 14
    // + 1 = 414 high.
    const double card = 9 + c.picture.height + 12 + c.textHeight + 12;
    EXPECT_EQ(cell->cardView()->frame(), Rect(7.5, 14, 236, card));
    // The shadow sticks out one point at the left, right and bottom: x is 7.5 - 1, the width 236 +
    // 2, and y is 14 + 1 at the same height.
    EXPECT_EQ(cell->shadowView()->frame(), Rect(6.5, 15, 238, card));
    EXPECT_EQ(cell->pictureFrameView()->frame(), Rect(10, 9, 216, c.picture.height));
    EXPECT_EQ(cell->imageView()->frame(), c.imageView);
    EXPECT_EQ(text->frame(), Rect(9, 9 + c.picture.height + 12, 216, c.textHeight));
    EXPECT_EQ(text->superview(), cell->cardView());
    // The sizing: the card, 14 above it and the 1-point shadow below it.
    EXPECT_DOUBLE_EQ(cell->frame().height(), card + 14 + 1);
    // getImageViewFrame adds up the origins of the cell, the card, the picture frame and the image
    // view. The narrow picture comes out at x 251 + 7.5 + 10 + 33 = 301.5 and y 400 + 14 + 9 =
    // 423.
    EXPECT_EQ(cell->getImageViewFrame(),
              Rect(251 + 7.5 + 10 + c.imageView.minX(), 400 + 14 + 9, c.imageView.width(), c.imageView.height()));
    ASSERT_EQ(bool(cell->clipView()), c.clip);
    if (c.clip) {
      EXPECT_EQ(cell->clipView()->superview(), cell->imageView());
      // The marker is fixed to the lower edge of the image view, so its bottom equals the clipped
      // picture height of 706.
      EXPECT_DOUBLE_EQ(cell->clipView()->frame().maxY(), 706);
      EXPECT_EQ(cell->clipView()->frame().width(), 216);
    }
  }
}

// Without a stated size the layout reserves a box of 216 by 160, and the frame is settled when the
// image arrives. A picture no wider than the box keeps its width, has its height cut to 160 and is
// centred: 100 by 50 lands at x (216 - 100) / 2 = 58 and y (160 - 50) / 2 = 55. A wider one takes
// the whole box, even at a height of only 60.
TEST(PictureFlowImageCell, UnknownSizeFitsTheBox) {
  struct Case {
    Size image;
    Rect frame;
  };
  const Case cases[] = {
      {{100, 50}, Rect(58, 55, 100, 50)},
      {{300, 400}, Rect(0, 0, 216, 160)},
      {{150, 300}, Rect(33, 0, 150, 160)},
      {{400, 60}, Rect(0, 0, 216, 160)},
  };
  for (const auto& c : cases) {
    auto cell = NRPictureFlowImageCell::create("image");
    cell->setIsProductNeed(true);
    cell->layoutSubviewsOfCell(NRPictureFlowImageCell::kUnknownPictureSize, {216, 40});
    auto image = pf::gfx::Image::filled(int(c.image.width), int(c.image.height), pf::gfx::Color{0.2, 0.4, 0.6, 1});
    cell->setImageToImageView(image);
    EXPECT_EQ(cell->imageView()->frame(), c.frame) << c.image.width << "x" << c.image.height;
    EXPECT_EQ(cell->imageView()->image(), image);
    // Without a picture the box itself.
    cell->setImageToImageView(nullptr);
    EXPECT_EQ(cell->imageView()->frame(), Rect(0, 0, 216, 160));
  }
}

// One cell goes through all the steps, as a reused cell would, so each step also checks that what
// the former one put up is taken down again.
TEST(PictureFlowImageCell, MarksTextViewAndSnapshot) {
  auto cell = NRPictureFlowImageCell::create("image");
  // GIF mark for GIF pictures, also of the referenced message; gone for others.
  for (bool onRef : {false, true}) {
    cell->setDataMsgRecord(picMessage(1, onRef));
    cell->layoutSubviewsOfCell({200, 300}, {216, 40});
    ASSERT_TRUE(cell->gifTagView()) << onRef;
    const Rect mark = cell->gifTagView()->frame();
    EXPECT_EQ(mark.minY(), 2);
    // The mark is placed against the picture's own right edge, 200, and not against the 216 of the
    // frame around it; 2 points of margin leave 198.
    EXPECT_DOUBLE_EQ(mark.maxX(), 200 - 2);
    EXPECT_EQ(cell->gifTagView()->superview(), cell->imageView());
  }
  cell->setDataMsgRecord(picMessage(0));
  cell->layoutSubviewsOfCell({200, 300}, {216, 40});
  EXPECT_FALSE(cell->gifTagView());

  // A new text view replaces the old one.
  auto first = std::make_shared<pf::ui::View>(Rect{});
  auto second = std::make_shared<pf::ui::View>(Rect{});
  // No layout runs between the two setters and the checks, so setTextView itself has to detach the
  // old view and attach the new one.
  cell->setTextView(first);
  cell->setTextView(second);
  EXPECT_EQ(first->superview(), nullptr);
  EXPECT_EQ(second->superview(), cell->cardView());

  // Clipped: the snapshot is the picture without the marker, which stays shown.
  cell->setIsClip(true);
  cell->layoutSubviewsOfCell({216, 706}, {216, 40});
  // Plain red makes a leftover of the marker measurable: a white fade blended over it would raise
  // the green channel from 0.
  cell->imageView()->setImage(pf::gfx::Image::filled(216, 706, pf::gfx::Color{1, 0, 0, 1}));
  auto snapshot = cell->getImageOfImageView();
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->size(), (Size{216, 706}));
  // Row 700 of 706 lies close to the bottom edge, where the marker ends.
  const auto bottom = snapshot->pixelColor(108, 700);
  EXPECT_GT(bottom.r, 0.95);
  EXPECT_LT(bottom.g, 0.05) << "no white fade of the marker";
  ASSERT_TRUE(cell->clipView());
  EXPECT_FALSE(cell->clipView()->isHidden());
  // No longer clipped: the marker goes.
  cell->setIsClip(false);
  cell->layoutSubviewsOfCell({216, 300}, {216, 40});
  EXPECT_FALSE(cell->clipView());

  // Leaving the screen drops the record.
  cell->willUnloadInScreen();
  EXPECT_FALSE(cell->dataMsgRecord());
}

class PictureFlowImageCellLoadTest : public viewers_test::ViewerFixture {};

// Red stands for the former item and green for the new one. The red answer is kept back until
// green is shown and only then let go, which is the order in which a late answer could overwrite
// the right picture.
TEST_F(PictureFlowImageCellLoadTest, ReusedCellNeverShowsItsOldPicture) {
  const std::string red = image_test::pngBytes(216, 300, pf::gfx::Color{1, 0, 0, 1});
  const std::string green = image_test::pngBytes(216, 300, pf::gfx::Color{0, 1, 0, 1});
  // The bytes are captured by value, so the handler owns what it sends for as long as the server
  // keeps it.
  server_.setHandler([red, green](const nrtest::HttpRequestRecord& request) {
    if (request.target.find("/old") != std::string::npos) {
      auto r = nrtest::HttpReply::ok(red);
      r.holdBeforeHead = nrtest::HttpHold::untilReleased();
      return r;
    }
    return nrtest::HttpReply::ok(green);
  });
  auto cell = NRPictureFlowImageCell::create("image");
  cell->layoutSubviewsOfCell({216, 300}, {216, 40});
  cell->setImageUrl(pic("old"));
  ASSERT_TRUE(cell->imageRequestContext());
  // The request must have reached the server before the cell is reused. Otherwise there would be
  // no old answer under way and the rest would prove nothing.
  ASSERT_TRUE(server_.waitForRequests(1));
  EXPECT_EQ(server_.requests().back().target, "/pics/old/216");
  // Reused for another item while the old picture is still on its way.
  cell->willUnloadInScreen();
  EXPECT_FALSE(cell->imageRequestContext());
  cell->setImageUrl(pic("new"));
  // The old answer is still held, so the only picture that can arrive here is the new one.
  ASSERT_TRUE(pumpUntil([&] { return cell->imageView()->image() != nullptr; }));
  EXPECT_GT(cell->imageView()->image()->pixelColor(100, 100).g, 0.9);
  server_.release();
  // Gives the released red answer time to come in and be delivered on the main loop; checking at
  // once would pass even if it were about to replace the green one.
  advance(1);
  image_test::pumpMainFor(std::chrono::milliseconds(300));
  ASSERT_TRUE(cell->imageView()->image());
  EXPECT_GT(cell->imageView()->image()->pixelColor(100, 100).g, 0.9);
  EXPECT_LT(cell->imageView()->image()->pixelColor(100, 100).r, 0.1);
  // Set again, the picture comes from the cache at once.
  cell->setImageUrl(pic("new"));
  // No request context and an image without any pumping in between: the picture was set inside
  // setImageUrl.
  EXPECT_FALSE(cell->imageRequestContext());
  EXPECT_TRUE(cell->imageView()->image());
}

// Cropping, shifting or flipping the picture would put a wrong colour in at least one corner,
// which a plain picture could not show.
TEST_F(PictureFlowImageCellLoadTest, BothWaterfallCardsShowTheWholePictureAcrossTheirWidth) {
  // A picture larger than the card, in four coloured quarters, as a picture
  // server that sends its own size whatever size is asked for.
  const pf::gfx::Color red{0.9, 0.1, 0.1, 1}, blue{0.1, 0.1, 0.9, 1}, green{0.1, 0.8, 0.1, 1},
      yellow{0.9, 0.9, 0.1, 1};
  auto quarters = pf::gfx::BitmapContext::create(640, 480);
  const std::pair<pf::gfx::Rect, pf::gfx::Color> parts[] = {{Rect(0, 0, 320, 240), red},
                                                            {Rect(320, 0, 320, 240), blue},
                                                            {Rect(0, 240, 320, 240), green},
                                                            {Rect(320, 240, 320, 240), yellow}};
  for (const auto& [rect, colour] : parts) {
    quarters->setFillColor(colour);
    quarters->fillRect(rect);
  }
  const auto png = pf::gfx::encodePNG(*quarters->snapshot());
  ASSERT_TRUE(png);
  const std::string bytes(png->begin(), png->end());
  server_.setHandler([bytes](const nrtest::HttpRequestRecord&) { return nrtest::HttpReply::ok(bytes); });
  // The picture's size as the message states it, fitted to the card.
  const Size shown{216, 162};
  std::vector<std::shared_ptr<pf::ui::View>> cells;  // alive while their pictures load
  struct Card {
    const char* name;
    std::function<std::shared_ptr<pf::ui::ImageView>(const std::string& url)> show;
  };
  // The two cards are driven in opposite orders: the blog card is laid out before its URL is set,
  // the album card after. Both have to end with the same frame and image size.
  const Card cards[] = {
      {"blog",
       [&](const std::string& url) {
         auto cell = NRPictureFlowImageCell::create("image");
         // The function returns only the image view, so the cell needs an owner that outlives the
         // call.
         cells.push_back(cell);
         cell->layoutSubviewsOfCell(shown, {216, 40});
         cell->setImageUrl(url);
         return cell->imageView();
       }},
      {"album",
       [&](const std::string& url) {
         auto cell = NRPhotoAlbumWaterfallViewCell::create("imageCell");
         cells.push_back(cell);
         cell->setImageUrl(url);
         cell->layoutWithImageSize(shown);
         return cell->imageView();
       }},
  };
  // A tolerance of 0.1 per channel absorbs scaling and rounding, and cannot confuse two quarters,
  // since any two of the colours differ by 0.8 in some channel.
  auto near = [](pf::gfx::Color a, pf::gfx::Color b) {
    return std::fabs(a.r - b.r) < 0.1 && std::fabs(a.g - b.g) < 0.1 && std::fabs(a.b - b.b) < 0.1;
  };
  for (const auto& card : cards) {
    SCOPED_TRACE(card.name);
    // Each card gets a URL of its own, so the second cannot be served from the picture cached for
    // the first.
    auto view = card.show(pic(std::string("quarters-") + card.name));
    ASSERT_TRUE(pumpUntil([&] { return view->image() != nullptr; }));
    EXPECT_EQ(view->frame().size, shown);
    EXPECT_EQ(view->image()->size(), shown) << "scaled to the card's width";
    auto drawn = pf::ui::Renderer::renderView(*view);
    ASSERT_TRUE(drawn);
    // Each quarter in its corner of the card.
    EXPECT_TRUE(near(drawn->pixelColor(10, 10), red));
    EXPECT_TRUE(near(drawn->pixelColor(205, 10), blue));
    EXPECT_TRUE(near(drawn->pixelColor(10, 150), green));
    EXPECT_TRUE(near(drawn->pixelColor(205, 150), yellow));
  }
}

}  // namespace
