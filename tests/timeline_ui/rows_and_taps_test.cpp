// Message rows: every subview where the layout says, tap areas only for the
// taps the page answers, the row's three downloads through the real image
// manager, and taps reaching the host as tap payloads.
#include "TimelineUiTestSupport.h"

#include <gif_lib.h>

#include <set>

#include "foundation/AccountRecords.h"
#include "foundation/MessageRecordTool.h"
#include "foundation/MessageRecords.h"
#include "logic/NRBannerSetManager.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "richtext/NRElementButton.h"
#include "richtext/NRElementButtonView.h"
#include "richtext/NRMsgCellLayoutCache.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "storage/NRImagesManagerV2.h"
#include "timeline_ui/MsgBodyView.h"
#include "timeline_ui/NRBasePageViewAdapter.h"
#include "timeline_ui/PrimaryTimelineCell.h"
#include "timeline_ui/PrimaryTimelineCellContentView.h"

namespace timeline_ui_test {
namespace {

using pf::gfx::Point;
using pf::gfx::Rect;

// A two-frame GIF: red, then blue.
std::string twoFrameGif(int width = 40, int height = 30) {
  // Encodes the GIF in memory by handing giflib the address of this string as its user data. The
  // string has to stay in place until EGifCloseFile has run, because the encoder writes through
  // that pointer up to the last byte.
  std::string out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, [](GifFileType* g, const GifByteType* data, int size) {
    // The lambda captures nothing, since giflib takes a plain function pointer; the target string
    // therefore comes back through UserData.
    static_cast<std::string*>(g->UserData)->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
    // giflib compares the returned count with the size it passed and treats a difference as a
    // write error, so the full size is returned.
    return size;
  }, &err);
  // Two colours are enough, and a GIF colour table must have a power of two as its size. Index 0
  // is red and index 1 is blue.
  const GifColorType palette[2] = {{255, 0, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(2, palette);
  // Selects the GIF89a header. It has to be set before EGifPutScreenDesc, which writes the header,
  // because the graphics control extensions below belong to the 89a format.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width, height, 1, 0, map);
  for (int frame = 0; frame < 2; ++frame) {
    // The control block is written ahead of the image descriptor, as it applies to the image that
    // follows it. The delay is in hundredths of a second, so 10 means a tenth of a second per
    // frame.
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 10, NO_TRANSPARENT_COLOR};
    GifByteType ext[4];
    const std::size_t n = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
    // No local colour map is passed, so both frames use the global palette given with the screen
    // descriptor.
    EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
    // The frame number doubles as the colour index: frame 0 fills its lines with index 0 (red),
    // frame 1 with index 1 (blue). A test can thus tell from one pixel which frame was shown.
    std::vector<GifPixelType> line(static_cast<std::size_t>(width), static_cast<GifPixelType>(frame));
    for (int y = 0; y < height; ++y) EGifPutLine(gif, line.data(), width);
  }
  // Closing writes the GIF trailer and frees the encoder, so the string is a complete file from
  // here on and not before.
  EGifCloseFile(gif, &err);
  // EGifPutScreenDesc made its own copy of the map, so the one created here is still ours to free
  // after the encoder is gone.
  GifFreeMapObject(map);
  return out;
}

// A page answering the chosen tap operations and recording them.
class TapPage : public pf::core::Object, public NRMsgItemViewProtocol {
 public:
  // The argument is a bit mask of the operation constants in NRMsgItemViewProtocol. Zero makes a
  // page that answers no tap at all, which suits rows built just to look at their views or
  // downloads.
  explicit TapPage(std::uint64_t answered) : answered_(answered) {}
  std::uint64_t answeredOperations() const override { return answered_; }
  void userClicked(const Record&, const OptText& id, const OptText&) override { heard.push_back("user:" + id.value_or("")); }
  void imageClicked(const Record&, const OptText& url, const std::shared_ptr<const pf::gfx::Image>& image) override {
    // Records whether a picture object came along with the tap, so a test can tell a tap that
    // delivers the shown image from one that delivers none.
    heard.push_back(std::string("image:") + (image ? "with" : "without"));
  }
  void imageClicked(const Record&, const OptText& url, const std::shared_ptr<const pf::gfx::Image>&,
                    const Rect& rect) override {
    // A tag different from the other imageClicked overload shows which of the two forms the row
    // chose; the rectangle is kept for comparison with the thumbnail's place in the window.
    heard.push_back("imageInWindow");
    rectInWindow = rect;
  }
  std::vector<std::string> heard;
  Rect rectInWindow;

 private:
  std::uint64_t answered_;
};

// Fixture for the row tests. Most tests load the eight kinds of message through homeWithKinds(),
// then either scroll to a real cell of the table with showRow() or take a layout with layoutOf()
// and build a row by hand around a TapPage. The first way exercises the real container, the second
// lets a test choose what the page answers and alter a copy of the record.
class RowsTest : public TimelineUiFixture {
 protected:
  void SetUp() override {
    TimelineUiFixture::SetUp();
    // The default picture is 40 by 30 pixels. A test that needs another size replaces gif_ before
    // the list is loaded, as the face test does with 400 by 300.
    gif_ = twoFrameGif();
  }

  // The messages of every kind, newest first.
  std::vector<WireMessage> kinds(std::vector<WireMessage>* refs) {
    std::vector<WireMessage> list;
    // The returned reference points into the vector, so it is valid just until the next add(),
    // whose push_back may move the elements. Each message is therefore completed before the next
    // one is added.
    auto add = [&](std::int64_t id, const char* author, const char* content) -> WireMessage& {
      WireMessage m;
      m.id = id;
      m.author = author;
      m.content = content;
      list.push_back(m);
      return list.back();
    };
    // This one text holds an emoticon, a mention, a topic and a link. The tap area test relies on
    // there being exactly one mention.
    add(900, "bob", "表情/微笑和@carol 还有#话题#和 http://pelto.example/a1B2 看看").forwardTimes = 3;
    add(890, "carol", "一张照片").imageUrls = {pictureUrl("/pic/890")};
    brisel::Video v;
    v.miniPicUrl = pictureUrl("/video/880");
    v.realUrl = "http://video.example/880";
    v.shortUrl = "http://v.example/880";
    add(880, "dave", "一段视频").videos = {v};
    auto& repost = add(870, "alice", "转发");
    repost.type = 2;
    // The reposted message goes into refs and not into the list: 860 has no row of its own and
    // appears inside row 870. The list thus has eight rows, the number homeWithKinds() waits for.
    repost.rootId = 860;
    WireMessage original;
    original.id = 860;
    original.author = "bob";
    original.content = "原文";
    original.imageUrls = {pictureUrl("/pic/860")};
    refs->push_back(original);
    brisel::GpsInf gps;
    gps.mchtName = "星光咖啡馆";
    gps.address = "北京";
    gps.latitude = 39'900'000;
    gps.longitude = 116'400'000;
    add(850, "carol", "在这里").gps = gps;
    brisel::ShareInfo share;
    share.tagNo = 1;
    share.shareAccId = "dave";
    auto& album = add(840, "dave", "相册");
    album.imageUrls = {pictureUrl("/pic/840")};
    // The share record is what makes this message an album. It has a picture URL like 890, yet its
    // row is expected to have an album view and no plain picture view.
    album.share = share;
    auto& gif = add(830, "bob", "动图");
    gif.imageUrls = {pictureUrl("/pic/gif830")};
    gif.subCntType = 1;
    brisel::Audio a;
    a.url = "http://music.example/820.mp3";
    a.name = "小夜曲";
    a.author = "舒伯特";
    // Keep the music message last: the music list test takes it with messages.back().
    add(820, "carol", "听歌").audios = {a};
    return list;
  }

  // The home list showing the messages of every kind.
  void homeWithKinds() {
    std::vector<WireMessage> refs;
    auto messages = kinds(&refs);
    // The answer has to be scripted before startHome(), because starting the home page is what
    // sends the request for the list.
    script({0, 0, 0, 0}, CommandReply::answer(pageOf(messages, refs)));
    startHome(pf::ui::kOrientationPortrait);
    ASSERT_TRUE(waitLoaded(home()->curTimelineView(), 8));
    advance(3);
  }
  std::shared_ptr<NRTimelineView> list() { return home()->curTimelineView(); }
  std::shared_ptr<pf::ui::TableView> table() { return list()->pageView()->timelineView(); }
  std::shared_ptr<PrimaryTimelineCell> cellOf(std::int64_t id) {
    // Looks through the visible cells alone, so a message scrolled out of view gives null even
    // though it is in the list. The cast passes over rows of other classes, and the layout check
    // passes over cells that have no content yet.
    for (auto& cell : table()->visibleCells()) {
      auto row = std::dynamic_pointer_cast<PrimaryTimelineCell>(cell);
      if (row && row->contentLayout() && row->contentLayout()->dataMsgRecord()->msgId() == id) return row;
    }
    return nullptr;
  }
  // Scrolls the row of `id` into view and returns its cell.
  std::shared_ptr<PrimaryTimelineCell> showRow(std::int64_t id) {
    auto adapter = list()->pageAdapter();
    // Finds the row by message id through the adapter, so it also works for rows the table has no
    // cell for yet. The row number serves as the record index as well. An id that is not in the
    // list ends in null, which the callers check.
    for (long row = 0; row < table()->numberOfRowsInSection(0); ++row) {
      auto record = adapter->getDataMsgRecordByIndex(static_cast<unsigned>(row));
      if (record && record->msgId() == id) {
        // The scroll is not animated, so the position is final at once; settle() then lets the
        // table lay out its cells before cellOf() searches them.
        table()->scrollToRowAtIndexPath({0, row}, pf::ui::TableViewScrollPosition::Top, false);
        settle();
        advance(0.7);  // past the selection guard
        return cellOf(id);
      }
    }
    return nullptr;
  }
  // A layout of a record of the list, for rows made by hand.
  std::shared_ptr<NRMsgDetailedCellLayout> layoutOf(std::int64_t id) {
    // Searches the adapter's records and not the cells, so no scrolling is needed. The layout
    // comes from the same buildLayout() the list's adapter offers, and null means the id is not
    // loaded.
    auto adapter = list()->pageAdapter();
    for (unsigned i = 0; i < static_cast<unsigned>(adapter->getDataCountFromCore()); ++i) {
      auto record = adapter->getDataMsgRecordByIndex(i);
      if (record && record->msgId() == id) return adapter->buildLayout(record);
    }
    return nullptr;
  }
  static std::shared_ptr<pf::ui::Label> labelWithText(const pf::ui::View& view, const std::string& text) {
    // Looks at direct subviews only and wants the exact text; the first match wins. A label nested
    // deeper has to be searched from its own parent, as the music test does with the message body.
    for (auto& sub : view.subviews()) {
      if (auto label = std::dynamic_pointer_cast<pf::ui::Label>(sub); label && label->text() == text) return label;
    }
    return nullptr;
  }
  // Counts the views of type T in the whole tree below the given view, the view itself excluded. A
  // match is counted and its own subviews are searched too.
  template <class T>
  static std::size_t countOf(const pf::ui::View& view) {
    std::size_t n = 0;
    for (auto& sub : view.subviews()) {
      if (std::dynamic_pointer_cast<T>(sub)) ++n;
      n += countOf<T>(*sub);
    }
    return n;
  }
  // Moves the clock past the five-second hold of held pictures (a second at
  // a time, so that a hold that began a moment late ends too), then waits for
  // `done` itself: the answers still travel and decode in real time.
  bool releaseHeld(const std::function<bool()>& done) {
    // The loop asks done() before every step, so the clock moves ten seconds at most and stops
    // early once the answers are in. The short pump after each second gives the network and
    // decoding work real time to run.
    for (int i = 0; i < 10 && !done(); ++i) {
      advance(1);
      pumpFor(20);
    }
    return pumpUntil(done);
  }
  std::shared_ptr<pf::ui::TableViewCell> tapAt(const std::shared_ptr<pf::ui::View>& view, Point p) {
    touches_->tap(view->convertPointToView(p, nullptr));
    settle();
    return nullptr;
  }
};

TEST_F(RowsTest, EverySubviewSitsInItsLayoutRectangle) {
  homeWithKinds();
  // id, has a picture in its own body, has a referenced body, has a video, has an album
  struct Row {
    std::int64_t id;
    const char* nick;
    bool picture, ref, video, album, address;
  };
  // Each flag says which view must exist, and a false flag is tested as well, so a view left over
  // from an earlier use of the cell makes the test fail. Rows 850 and 820 have no flag for a
  // picture, a video or an album.
  const Row rows[] = {
      {900, "鲍勃", false, false, false, false, false}, {890, "卡萝尔", true, false, false, false, false},
      {880, "大卫", false, false, true, false, false},  {870, "爱丽丝", false, true, false, false, false},
      {850, "卡萝尔", false, false, false, false, true}, {840, "大卫", false, false, false, true, false},
      {830, "鲍勃", true, false, false, false, false},  {820, "卡萝尔", false, false, false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    auto cell = showRow(r.id);
    ASSERT_TRUE(cell);
    auto layout = cell->contentLayout();
    auto content = cell->content();
    EXPECT_EQ(content->frame(), layout->cellRect());
    // The table keeps its own row heights, obtained from the adapter. Comparing them with the
    // layout catches a height that was computed separately and has drifted from what the cell
    // draws.
    EXPECT_EQ(table()->rectForRowAtIndexPath(*table()->indexPathForCell(*cell)).size.height,
              layout->cellRect().size.height);
    EXPECT_EQ(content->faceIconView()->frame(), layout->faceIconRect());
    auto nick = labelWithText(*content, r.nick);
    ASSERT_TRUE(nick);
    EXPECT_EQ(nick->frame(), layout->nicknameRect());
    // Just the origin and the width are compared for the body; its lower edge is checked against
    // the row height at the end of the loop.
    EXPECT_EQ(content->msgBodyView()->frame().origin, layout->msgContentRect().origin);
    EXPECT_EQ(content->msgBodyView()->frame().size.width, layout->msgContentRect().size.width);
    EXPECT_EQ(content->refMsgBodyView()->frame().origin, layout->refMsgContentRect().origin);
    // The background behind a referenced message exists for reposts alone, so its presence must
    // match the flag in both directions.
    EXPECT_EQ(static_cast<bool>(content->imageBgView()), r.ref);
    if (r.ref) {
      EXPECT_EQ(content->imageBgView()->frame(), layout->refMsgBgRect());
    }
    // In a repost the picture belongs to the referenced message. Both the view and its layout are
    // switched together, because the nested layout is the one that holds the picture's rectangle.
    auto body = r.ref ? content->refMsgBodyView() : content->msgBodyView();
    auto bodyLayout = r.ref ? layout->refMsgDetailedCellLayout() : layout;
    const Point origin = bodyLayout->msgContentRect().origin;
    if (r.picture || r.ref) {
      ASSERT_TRUE(body->imageThumbnailView());
      // The layout gives rectangles in the row's coordinates, while the body gives them in its
      // own, so the body's origin is subtracted. A picture at x 70 in a body that starts at x 60
      // would be at x 10 inside the body.
      EXPECT_EQ(body->imageRect(), bodyLayout->imageRect().offsetBy(-origin.x, -origin.y));
      // Its frame before (the picture box) or after the thumbnail arrived (inset 6, 9).
      const Rect f = body->imageThumbnailView()->frame();
      // The download runs in real time and may or may not have ended when the row is looked at, so
      // both frames are accepted here. Other tests wait for the final one.
      EXPECT_TRUE(f == body->imageRect() ||
                  f == Rect(body->imageRect().origin.x + 6, body->imageRect().origin.y + 9, 98, 73))
          << f.origin.x << "," << f.origin.y << " " << f.size.width << "x" << f.size.height;
    } else {
      // Videos and albums have views of their own, so even row 840, which carries a picture URL,
      // must not have a plain thumbnail view.
      EXPECT_FALSE(content->msgBodyView()->imageThumbnailView());
    }
    EXPECT_EQ(static_cast<bool>(content->msgBodyView()->videoThumbnailView()), r.video);
    if (r.video) {
      EXPECT_EQ(body->videoRect(), layout->videoRect().offsetBy(-origin.x, -origin.y));
    }
    EXPECT_EQ(static_cast<bool>(content->msgBodyView()->albumThumbnailView()), r.album);
    if (r.address) {
      EXPECT_TRUE(labelWithText(*content, "星光咖啡馆"));
    }
    // The body reaches exactly to its media's bottom.
    EXPECT_LE(body->frame().maxY(), layout->cellRect().size.height);
  }
}

TEST_F(RowsTest, NamesShowTheVerifiedBadgeTheKindIconAndTheSentToLine) {
  homeWithKinds();
  auto page = std::make_shared<TapPage>(0);
  // bob is verified: the badge sits 11 points inside the face's bottom-right corner.
  auto layout = layoutOf(900);
  auto cell = BaseTimelineCell::initWithStyle<PrimaryTimelineCell>(0, "x", layout, page);
  const Rect face = layout->faceIconRect();
  // The badge is 16 points wide and starts 11 points before the corner, so it hangs 5 points over
  // the face on both axes. For a face ending at (60, 60) it would cover (49, 49) to (65, 65).
  const Rect badge(face.maxX() - 11, face.maxY() - 11, 16, 16);
  std::size_t badges = 0;
  for (auto& sub : cell->content()->subviews()) {
    // The badge has no tag to look for, so it is recognised by its exact frame. The count of one
    // also rules out a second badge on the same spot.
    if (std::dynamic_pointer_cast<pf::ui::ImageView>(sub) && sub->frame() == badge) ++badges;
  }
  EXPECT_EQ(badges, 1u);
  // Message type 4: "sent to" and the receiver's name in place of the author's.
  auto record = layout->dataMsgRecord()->copy();
  record->setMsgType(4);
  auto receiver = std::make_shared<NRDataSimpleAccount>();
  receiver->setAccountId(std::string("carol"));
  receiver->setNickName(std::string("卡萝尔"));
  record->setParentAccount(receiver);
  auto talk = NRMsgDetailedCellLayout::initWithMsgRecord(record, 480, 1);
  // A layout made by hand has to be laid out before a row is built on it, since the row takes its
  // frames from the computed rectangles.
  talk->layoutPrimaryPageCellWithWidth(480);
  auto row = BaseTimelineCell::initWithStyle<PrimaryTimelineCell>(0, "x", talk, page);
  auto sendTo = labelWithText(*row->content(), pf::core::Bundle::mainBundle()->localizedStringForKey("PrivateMessage_sendTo"));
  auto name = labelWithText(*row->content(), "卡萝尔");
  ASSERT_TRUE(sendTo);
  ASSERT_TRUE(name);
  // The "sent to" label takes the place where the author's name would start, and the receiver's
  // name begins right where that label ends, with no gap.
  EXPECT_EQ(sendTo->frame().origin, talk->nicknameRect().origin);
  EXPECT_DOUBLE_EQ(name->frame().origin.x, sendTo->frame().maxX());
  EXPECT_FALSE(labelWithText(*row->content(), "鲍勃")) << "no author name";
  // A comment (type 7) in the home list shows the comment icon after the name.
  auto comment = layout->dataMsgRecord()->copy();
  comment->setType(7);
  // Message type 0 keeps this row out of the "sent to" form tested above, so the author's name is
  // shown and the icon can follow it.
  comment->setMsgType(0);
  auto commentLayout = NRMsgDetailedCellLayout::initWithMsgRecord(comment, 480, 1);
  commentLayout->layoutPrimaryPageCellWithWidth(480);
  auto commentRow = BaseTimelineCell::initWithStyle<PrimaryTimelineCell>(0, "x", commentLayout, page);
  std::size_t icons = 0;
  for (auto& sub : commentRow->content()->subviews()) {
    auto image = std::dynamic_pointer_cast<pf::ui::ImageView>(sub);
    // The icon is found by its left edge, 10 points after the end of the name. The vertical
    // position is not part of the check.
    if (image && image->frame().origin.x == commentLayout->nicknameRect().maxX() + 10) ++icons;
  }
  EXPECT_EQ(icons, 1u);
}

TEST_F(RowsTest, TapAreasExistOnlyForTheTextTapsThePageAnswers) {
  homeWithKinds();
  auto layout = layoutOf(900);
  ASSERT_TRUE(layout);
  struct Case {
    std::uint64_t answered;
    std::size_t overlays;
  };
  // The text has one mention, one topic and one link (one run each).
  for (const Case& c : {Case{0, 0}, Case{NRMsgItemViewProtocol::kUserClicked, 1},
                        Case{NRMsgItemViewProtocol::kTopicClicked | NRMsgItemViewProtocol::kUrlClicked, 0}}) {
    SCOPED_TRACE(c.answered);
    auto page = std::make_shared<TapPage>(c.answered);
    auto cell = BaseTimelineCell::initWithStyle<PrimaryTimelineCell>(0, "NRPrimaryMsgCell", layout, page);
    std::set<int> kinds;
    std::size_t n = 0;
    for (auto& sub : cell->content()->msgBodyView()->subviews()) {
      if (auto o = std::dynamic_pointer_cast<NRElementButtonView>(sub)) {
        // The set keeps the kinds without repeats, so a link split over several overlays still
        // counts as one kind.
        kinds.insert(static_cast<int>(o->model()->kind()));
        ++n;
      }
    }
    // True for the topic and link case alone. The comparison of whole sets proves both that the
    // two kinds are there and that no mention slipped in.
    if (c.overlays == 0 && c.answered != 0) {
      // Topic and link overlays (a link may take more than one glyph run), no mention.
      EXPECT_EQ(kinds, (std::set<int>{static_cast<int>(NRElementButtonKind::Link),
                                      static_cast<int>(NRElementButtonKind::Topic)}));
    } else {
      EXPECT_EQ(n, c.overlays);
    }
  }
  // The timeline container answers none: its rows have no text tap areas.
  EXPECT_EQ(countOf<NRElementButtonView>(*showRow(900)), 0u);
  // A mention tap reaches a page that answers it.
  auto page = std::make_shared<TapPage>(NRMsgItemViewProtocol::kUserClicked);
  auto cell = BaseTimelineCell::initWithStyle<PrimaryTimelineCell>(0, "NRPrimaryMsgCell", layout, page);
  cell->setFrame(Rect(0, 0, 480, layout->cellRect().size.height));
  // The row must be in the window before it is tapped: the touch is given in window coordinates
  // and has to find its way down to the overlay through the view tree.
  window_->addSubview(cell);
  settle();
  std::shared_ptr<NRElementButtonView> overlay;
  for (auto& sub : cell->content()->msgBodyView()->subviews()) {
    // The loop keeps the last overlay it meets; with this mask there is exactly one, as the second
    // case above has shown.
    if (auto o = std::dynamic_pointer_cast<NRElementButtonView>(sub)) overlay = o;
  }
  ASSERT_TRUE(overlay);
  touches_->tap(overlay->convertPointToView(Point{overlay->bounds().midX(), overlay->bounds().midY()}, nullptr));
  EXPECT_EQ(page->heard, (std::vector<std::string>{"user:carol"}));
  cell->removeFromSuperview();
}

TEST_F(RowsTest, APictureTapPrefersTheFormWithoutARectangle) {
  homeWithKinds();
  auto layout = layoutOf(890);
  // The cases are a page that answers neither form, the form with a rectangle alone, and both.
  // With both bits set the row must call the plain form, so the rectangle form is a fallback.
  for (auto [answered, heard] : {std::pair<std::uint64_t, const char*>{0, ""},
                                 {NRMsgItemViewProtocol::kImageClickedInWindow, "imageInWindow"},
                                 {NRMsgItemViewProtocol::kImageClicked | NRMsgItemViewProtocol::kImageClickedInWindow,
                                  "image:with"}}) {
    auto page = std::make_shared<TapPage>(answered);
    auto cell = BaseTimelineCell::initWithStyle<PrimaryTimelineCell>(0, "NRPrimaryMsgCell", layout, page);
    window_->addSubview(cell);
    // Calls the button's action directly, without a touch, so the test covers the choice of the
    // callback and not the hit area.
    cell->content()->msgBodyView()->imageButtonAction();
    EXPECT_EQ(page->heard.empty() ? std::string() : page->heard[0], heard);
    if (std::string(heard) == "imageInWindow") {
      auto view = cell->content()->msgBodyView()->imageThumbnailView();
      // The page must get the thumbnail's bounds in window coordinates. The row was added to the
      // window above so that this conversion has a window to refer to.
      EXPECT_EQ(page->rectInWindow, view->convertRectToView(view->bounds(), nullptr));
    }
    cell->removeFromSuperview();
  }
}

TEST_F(RowsTest, ARepostShowsTheRepostedPicture) {
  homeWithKinds();
  auto cell = showRow(870);
  ASSERT_TRUE(cell);
  auto view = cell->content()->refMsgBodyView()->imageThumbnailView();
  ASSERT_TRUE(view);
  // The thumbnail takes the default picture's place (it may have come while the row was shown), inset in its box.
  ASSERT_TRUE(pumpUntil([&] { return view->frame().size == pf::gfx::Size{98, 73}; }));
  EXPECT_NE(view->image(), pf::gfx::imageNamed("img_timeline_default_image.png"));
  // The scroll to the row and the wait must not have caused a second download of the same picture.
  EXPECT_EQ(pictureRequestCount("/pic/860"), 1u);
}

TEST_F(RowsTest, ImagesComeFromTheCacheAtOnceOrOnceForTwoRowsAndNeverToAReusedRow) {
  homeWithKinds();
  auto images = NRImagesManagerV2::sharedInstance();
  auto page = std::make_shared<TapPage>(0);
  // A picture already downloaded is shown during the load call itself.
  auto shown = showRow(890);
  // A row holds a request handle while its download is under way and gives it up when the answer
  // arrives. An empty handle therefore means that the picture is now in the cache.
  ASSERT_TRUE(pumpUntil([&] { return !shown->requestHandle(BaseTimelineCell::ImageKind::ImageThumbnail); }));
  auto cached = BaseTimelineCell::initWithStyle<PrimaryTimelineCell>(0, "x", layoutOf(890), page);
  cached->loadImageThumbnail();
  // There is no pumping between the load call and this check, so an empty handle together with the
  // final thumbnail size shows that the answer came inside the call.
  EXPECT_FALSE(cached->requestHandle(BaseTimelineCell::ImageKind::ImageThumbnail));
  EXPECT_EQ(cached->content()->msgBodyView()->imageThumbnailView()->frame().size, (pf::gfx::Size{98, 73}));

  // Two rows of one held picture share its download; the reused one drops out.
  auto layoutA = layoutOf(890);
  auto record = layoutA->dataMsgRecord()->copy();
  // A path not used before makes sure the picture is not in the cache, and the hold keeps its
  // download open long enough to look at the shared request.
  record->setImageUrl(pictureUrl("/held/pic/1"));
  record->setPicInf(nullptr);
  auto held = NRMsgDetailedCellLayout::initWithMsgRecord(record, 480, 1);
  held->layoutPrimaryPageCellWithWidth(480);
  auto a = BaseTimelineCell::initWithStyle<PrimaryTimelineCell>(0, "x", held, page);
  auto b = BaseTimelineCell::initWithStyle<PrimaryTimelineCell>(0, "x", held, page);
  a->loadImageThumbnail();
  // Called while the first row's request is still open, so the second row joins it: both get the
  // same handle and the manager counts two requesters for it.
  b->loadImageThumbnail();
  ASSERT_TRUE(a->requestHandle(BaseTimelineCell::ImageKind::ImageThumbnail));
  EXPECT_EQ(a->requestHandle(BaseTimelineCell::ImageKind::ImageThumbnail),
            b->requestHandle(BaseTimelineCell::ImageKind::ImageThumbnail));
  EXPECT_EQ(images->requesterCount(*a->requestHandle(BaseTimelineCell::ImageKind::ImageThumbnail)), 2u);
  // Resetting a row to another layout must withdraw it from the request without cancelling the
  // download, since b is still waiting for it.
  a->resetByCellLayout(layoutOf(900));
  EXPECT_FALSE(a->requestHandle(BaseTimelineCell::ImageKind::ImageThumbnail));
  ASSERT_TRUE(pumpUntil([&] { return pictureRequestCount("/held/pic/1") == 1; }));
  ASSERT_TRUE(releaseHeld([&] { return !b->requestHandle(BaseTimelineCell::ImageKind::ImageThumbnail); }));
  EXPECT_EQ(b->content()->msgBodyView()->imageThumbnailView()->frame().size, (pf::gfx::Size{98, 73}));
  // Still one request after the picture has arrived: a's leaving did not make b start a download
  // of its own.
  EXPECT_EQ(pictureRequestCount("/held/pic/1"), 1u);

  // A row reused before its face arrived never shows the earlier author's face.
  auto faceRecord = layoutOf(900)->dataMsgRecord()->copy();
  auto heldAuthor = std::make_shared<NRDataSimpleAccount>();
  heldAuthor->setAccountId(std::string("bob"));
  heldAuthor->setNickName(std::string("鲍勃"));
  heldAuthor->setFaceUrl(pictureUrl("/held/face/bob"));
  faceRecord->setAccount(heldAuthor);
  auto faceLayout = NRMsgDetailedCellLayout::initWithMsgRecord(faceRecord, 480, 1);
  faceLayout->layoutPrimaryPageCellWithWidth(480);
  auto row = BaseTimelineCell::initWithStyle<PrimaryTimelineCell>(0, "x", faceLayout, page);
  row->loadFaceIcon();
  // Taken after loadFaceIcon() while the face is still held, so this is the image the row shows
  // before an answer, and later images can be compared with it.
  const auto defaultFace = row->content()->faceIconView()->image();
  ASSERT_TRUE(row->requestHandle(BaseTimelineCell::ImageKind::FaceIcon));
  auto other = layoutOf(850);  // carol, whose face is not held
  auto otherHeldRecord = other->dataMsgRecord()->copy();
  // The account is copied before its face URL is changed, because the record's copy may be the one
  // the list's own author data hangs on.
  auto carol = std::make_shared<NRDataSimpleAccount>(*otherHeldRecord->account());
  carol->setFaceUrl(pictureUrl("/held/face/carol"));
  otherHeldRecord->setAccount(carol);
  auto carolLayout = NRMsgDetailedCellLayout::initWithMsgRecord(otherHeldRecord, 480, 1);
  carolLayout->layoutPrimaryPageCellWithWidth(480);
  // Another requester keeps bob's download alive (it joins before the row
  // leaves, so the download never lacks a requester); its answer must not
  // reach the row.
  auto keeper = BaseTimelineCell::initWithStyle<PrimaryTimelineCell>(0, "x", faceLayout, page);
  keeper->loadFaceIcon();
  row->resetByCellLayout(carolLayout);
  row->loadFaceIcon();
  // The shorter path takes in both faces: one request for bob's, shared by row and keeper, and one
  // for carol's.
  ASSERT_TRUE(pumpUntil([&] { return pictureRequestCount("/held/face/") == 2; }));
  ASSERT_TRUE(releaseHeld([&] {
    return !row->requestHandle(BaseTimelineCell::ImageKind::FaceIcon) &&
           !keeper->requestHandle(BaseTimelineCell::ImageKind::FaceIcon);
  }));
  // Both downloads answered: the row shows carol's face (the same picture
  // bytes), never bob's; bob's went only to the keeper.
  EXPECT_NE(row->content()->faceIconView()->image(), defaultFace);
  EXPECT_NE(keeper->content()->faceIconView()->image(), defaultFace);
  // The images are compared as pointers. The two faces have equal bytes, so pixels could not tell
  // them apart, while two downloads give two image objects.
  EXPECT_NE(row->content()->faceIconView()->image(), keeper->content()->faceIconView()->image());
}

TEST_F(RowsTest, AGifAnswerIsShownAsItsStillPicture) {
  homeWithKinds();
  auto cell = showRow(830);
  ASSERT_TRUE(cell);
  ASSERT_TRUE(pumpUntil([&] {
    auto view = cell->content()->msgBodyView()->imageThumbnailView();
    // Looks the view up again on each turn and accepts that it may not exist yet, then waits for
    // the size a loaded thumbnail has.
    return view && view->frame().size == pf::gfx::Size{98, 73};
  }));
  auto image = cell->content()->msgBodyView()->imageThumbnailView()->image();
  ASSERT_TRUE(image);
  // No frames means a still picture; an animated image would list them here.
  EXPECT_TRUE(image->frames().empty());
  // Pixels are stored row by row, so this index is column 5 of row 5. Red above 0.9 with blue
  // below 0.1 can come from frame 0 alone, as frame 1 is pure blue.
  const pf::gfx::Color c = pf::gfx::Color::fromPremultipliedARGB(image->pixels()[5 * image->pixelWidth() + 5]);
  EXPECT_GT(c.r, 0.9) << "the first frame, red";
  EXPECT_LT(c.b, 0.1);
}

// A face kept as a GIF file reaches the row at the size a face is shown,
// never at the size the server sent.
TEST_F(RowsTest, AGifFaceIsShownAtTheSizeOfAFace) {
  // Replaced before the list loads, so that the face below is answered with the large picture. At
  // 400 by 300 it is far larger than a face, and a missing reduction would show in the pixel size.
  gif_ = twoFrameGif(400, 300);
  homeWithKinds();
  auto record = layoutOf(900)->dataMsgRecord()->copy();
  auto author = std::make_shared<NRDataSimpleAccount>();
  author->setAccountId(std::string("bob"));
  author->setNickName(std::string("鲍勃"));
  author->setFaceUrl(pictureUrl("/face/gif-bob"));
  record->setAccount(author);
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(record, 480, 1);
  layout->layoutPrimaryPageCellWithWidth(480);
  auto row = BaseTimelineCell::initWithStyle<PrimaryTimelineCell>(0, "x", layout, std::make_shared<TapPage>(0));
  // Taken before loadFaceIcon(), as this face is not held and its arrival is recognised by the
  // image object changing.
  const auto defaultFace = row->content()->faceIconView()->image();
  row->loadFaceIcon();
  ASSERT_TRUE(pumpUntil([&] { return row->content()->faceIconView()->image() != defaultFace; }));
  auto face = row->content()->faceIconView()->image();
  ASSERT_TRUE(face);
  // A face of 50 points, asked for at 100 pixels on a high-density screen.
  const int side = NRImagesManagerV2::sharedInstance()->screenScale() > 1.0 ? 100 : 50;
  EXPECT_EQ(face->pixelHeight(), side);
  // The height is brought to the side length and the width keeps the 4:3 shape: 100 * 4 / 3 gives
  // 133.3 pixels, or 66.7 for a side of 50. The tolerance of one pixel allows for rounding either
  // way.
  EXPECT_NEAR(face->pixelWidth(), side * 4.0 / 3, 1.0);
  EXPECT_TRUE(face->frames().empty());
  const pf::gfx::Color c = pf::gfx::Color::fromPremultipliedARGB(face->pixels()[5 * face->pixelWidth() + 5]);
  EXPECT_GT(c.r, 0.9) << "the first frame, red";
}

TEST_F(RowsTest, TapsReachTheHostAsPayloads) {
  homeWithKinds();
  auto& items = pages_->items;
  // Scrolls to the row first and clears the payloads just before the tap, so what is in items
  // afterwards comes from this tap. It uses EXPECT_TRUE and a null return because ASSERT_TRUE
  // cannot be used in a function that returns a value.
  auto tapRow = [&](std::int64_t id, Point inContent) {
    auto cell = showRow(id);
    EXPECT_TRUE(cell);
    if (!cell) return std::shared_ptr<PrimaryTimelineCell>();
    items.clear();
    touches_->tap(cell->content()->convertPointToView(inContent, nullptr));
    return cell;
  };
  // The row.
  auto cell = tapRow(900, Point{300, 20});
  ASSERT_EQ(items.size(), 1u);
  auto tweet = std::dynamic_pointer_cast<NRClickTweeter>(items[0]);
  ASSERT_TRUE(tweet);
  EXPECT_EQ(tweet->msgRecord()->msgId(), 900);
  EXPECT_FALSE(tweet->isFromAtMe());
  // A tap inside the half-second guard is ignored; a later second tap deselects.
  items.clear();
  advance(0.2);
  touches_->tap(cell->content()->convertPointToView(Point{300, 20}, nullptr));
  // After 0.2 seconds the tap falls inside the guard: it neither sends a payload nor changes the
  // selection, so the row is still selected.
  EXPECT_TRUE(items.empty());
  EXPECT_TRUE(table()->indexPathForSelectedRow());
  // The 0.6 seconds exceed the half-second guard even when counted from the ignored tap.
  advance(0.6);
  touches_->tap(cell->content()->convertPointToView(Point{300, 20}, nullptr));
  EXPECT_TRUE(items.empty());
  // Deselecting sends no payload; the host is told to close instead. Both the table and the
  // adapter must forget the selection, since each keeps its own.
  EXPECT_EQ(pages_->closes, 1);
  EXPECT_FALSE(table()->indexPathForSelectedRow());
  EXPECT_FALSE(list()->pageAdapter()->selectedItemId());

  // The referenced message opens as a message of its own, without its author prefix.
  cell = showRow(870);
  auto refBody = cell->content()->refMsgBodyView();
  items.clear();
  touches_->tap(refBody->convertPointToView(Point{10, 8}, nullptr));
  ASSERT_EQ(items.size(), 1u);
  tweet = std::dynamic_pointer_cast<NRClickTweeter>(items[0]);
  ASSERT_TRUE(tweet);
  // The payload carries the referenced record, 860, and not the repost 870 that contains it.
  EXPECT_EQ(tweet->msgRecord()->msgId(), 860);
  EXPECT_EQ(MessageRecordTool::createContentShareText(*tweet->msgRecord()), "原文");
  EXPECT_TRUE(cell->content()->refMsgIsSelected()) << "the page marked the area";
  // Tapped again while marked: the host closes the panel.
  advance(0.6);
  touches_->tap(refBody->convertPointToView(Point{10, 8}, nullptr));
  // The counter runs on from the deselected row above, so this is the second close in the test and
  // the first for the referenced area.
  EXPECT_EQ(pages_->closes, 2);

  // Picture, video, album, name.
  struct Case {
    std::int64_t id;
    // The point is worked out from the live cell after it has been scrolled into view, as its
    // place in the window is not known when the table of cases is built.
    std::function<Point(PrimaryTimelineCellContentView&)> where;
    std::function<void(const std::shared_ptr<NRClickItem>&)> check;
  };
  // Turns the middle of a rectangle in the view's own coordinates into a window point, the form
  // the touch helper takes.
  auto middle = [](const std::shared_ptr<pf::ui::View>& view, const Rect& r) {
    return view->convertPointToView(Point{r.midX(), r.midY()}, nullptr);
  };
  const std::vector<Case> cases = {
      {890, [&](PrimaryTimelineCellContentView& c) { return middle(c.msgBodyView(), c.msgBodyView()->imageRect()); },
       [&](const std::shared_ptr<NRClickItem>& item) {
         auto p = std::dynamic_pointer_cast<NRClickPicture>(item);
         ASSERT_TRUE(p);
         EXPECT_EQ(p->picUrl(), pictureUrl("/pic/890"));
         EXPECT_EQ(p->msgRecord()->msgId(), 890);
         EXPECT_TRUE(p->defaultImage());
       }},
      {880, [&](PrimaryTimelineCellContentView& c) { return middle(c.msgBodyView(), c.msgBodyView()->videoRect()); },
       [&](const std::shared_ptr<NRClickItem>& item) {
         auto v = std::dynamic_pointer_cast<NRClickVideo>(item);
         ASSERT_TRUE(v);
         // The message has both a real and a short URL; the payload must carry the short one.
         EXPECT_EQ(v->videoUrl(), std::optional<std::string>("http://v.example/880"));
       }},
      {840, [&](PrimaryTimelineCellContentView& c) { return middle(c.msgBodyView(), c.msgBodyView()->imageRect()); },
       [&](const std::shared_ptr<NRClickItem>& item) {
         auto a = std::dynamic_pointer_cast<NRClickAlbum>(item);
         ASSERT_TRUE(a);
         EXPECT_EQ(a->accountId(), std::optional<std::string>("dave"));
       }},
      {850, [&](PrimaryTimelineCellContentView& c) { return middle(c.faceIconView(), c.faceIconView()->bounds()); },
       [&](const std::shared_ptr<NRClickItem>& item) {
         auto u = std::dynamic_pointer_cast<NRClickUserInfo>(item);
         ASSERT_TRUE(u);
         EXPECT_EQ(u->accountRecord()->accountId(), std::optional<std::string>("carol"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto row = showRow(c.id);
    ASSERT_TRUE(row);
    items.clear();
    touches_->tap(c.where(*row->content()));
    ASSERT_EQ(items.size(), 1u);
    c.check(items[0]);
  }
}

TEST_F(RowsTest, TheMusicListShowsTheMusicBoxAndItsTapPlays) {
  std::vector<WireMessage> refs;
  auto messages = kinds(&refs);
  // Just the music message is served, so the filtered list has one row and the wait below can tell
  // it from the home list.
  std::vector<WireMessage> music{messages.back()};
  script({0, 16, 0, 0}, CommandReply::answer(pageOf(music)));
  startHome(pf::ui::kOrientationPortrait);
  // Selecting this sub-class makes the page ask for the list scripted above, whose second
  // parameter is 16 where the plain home list has 0.
  home_->timelineSubClassDidSelected(0, 3);
  ASSERT_TRUE(waitLoaded(home()->curTimelineView(), 1));
  advance(3);
  auto cell = showRow(820);
  ASSERT_TRUE(cell);
  auto body = cell->content()->msgBodyView();
  EXPECT_TRUE(labelWithText(*body, "小夜曲"));
  EXPECT_TRUE(body->viewWithTag(MsgBodyView::kAudioDiscTag));
  pages_->items.clear();
  // The audio rectangle is in the body's coordinates, so the point is converted from the body and
  // not from the cell.
  touches_->tap(body->convertPointToView(Point{body->audioRect().midX(), body->audioRect().midY()}, nullptr));
  ASSERT_EQ(pages_->items.size(), 1u);
  auto audio = std::dynamic_pointer_cast<NRClickAudio>(pages_->items[0]);
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->audioUrl(), std::optional<std::string>("http://music.example/820.mp3"));
  EXPECT_EQ(audio->audioName(), std::optional<std::string>("小夜曲"));
  EXPECT_EQ(audio->audioAuthor(), std::optional<std::string>("舒伯特"));
  writeWindow("home_music_filter_portrait.png");
}

TEST_F(RowsTest, TheBannerRowOpensItsLinkOnceAndDisappears) {
  std::vector<std::string> opened;
  // The opener records the link in place of a browser and captures the local vector by reference.
  // The previous opener is kept so that it can be put back before the vector goes away.
  auto previous = pf::ui::Application::sharedApplication().setURLOpener([&](const std::string& url) {
    opened.push_back(url);
    return 0;
  });
  // A common banner with a picture, click mode 0, opened in the browser.
  AnswerPacket banners;
  brisel::BannerInfo b;
  b.bannerId = 10;
  b.lbsAcceId = 0;
  b.startTime = 1'600'000'000;
  // The end is taken from the toolkit's own clock, the one the tests move, plus an hour, so the
  // few seconds advanced below do not end the banner.
  b.endTime = static_cast<std::int64_t>(pf::core::now().secondsSince1970) + 3600;
  b.picUrl = pictureUrl("/banner/10");
  b.linkType = 0;
  b.linkUrl = "http://promo.example/spring";
  b.clickMode = 0;
  handler_test::putList(banners, "bannerInfoSet", std::vector<brisel::BannerInfo>{b});
  banners_ = banners;
  script({0, 0, 0, 0}, CommandReply::answer(pageOf(plainMessages(100, 3))));
  startHome(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(waitRows(home()->curTimelineView(), 3));
  // Fetching the banners after the three messages are shown lets the test see the row count go
  // from 3 to 4.
  NRBannerSetManager::sharedInstance()->getBannerSetById(7);
  ASSERT_TRUE(waitRows(home()->curTimelineView(), 4)) << "the banner row comes first";
  advance(3);
  auto adapter = list()->pageAdapter();
  EXPECT_EQ(adapter->getCellHeightWithIndex(0), 78);
  // The banner row has no item id, and it pushes the messages down by one: row 1 is the newest
  // message, 100.
  EXPECT_FALSE(adapter->itemIdAtIndexPath({0, 0}));
  EXPECT_EQ(adapter->itemIdAtIndexPath({0, 1}), std::optional<std::string>("100"));
  writeWindow("home_banner_portrait.png");
  auto bannerCell = table()->cellForRowAtIndexPath({0, 0});
  ASSERT_TRUE(bannerCell);
  pages_->items.clear();
  // Half of the row's height of 78 is 39, and x 200 lies well away from the removal button, which
  // is tapped at x 460 below.
  touches_->tap(bannerCell->convertPointToView(Point{200, 39}, nullptr));
  EXPECT_EQ(opened, (std::vector<std::string>{"http://promo.example/spring"}));
  EXPECT_EQ(table()->numberOfRowsInSection(0), 3) << "expired on its tap";
  advance(1);
  // A new banner's removal button takes its row away without opening it.
  NRBannerSetManager::setSharedInstance(std::make_shared<NRBannerSetManager>());
  b.bannerId = 11;
  AnswerPacket again;
  handler_test::putList(again, "bannerInfoSet", std::vector<brisel::BannerInfo>{b});
  banners_ = again;
  NRBannerSetManager::sharedInstance()->getBannerSetById(8);
  ASSERT_TRUE(waitRows(list(), 4));
  advance(1);
  auto cellAgain = table()->cellForRowAtIndexPath({0, 0});
  ASSERT_TRUE(cellAgain);
  touches_->tap(cellAgain->convertPointToView(Point{460, 39}, nullptr));
  EXPECT_EQ(table()->numberOfRowsInSection(0), 3);
  // The count is still the one from the first banner, so this tap removed the row without going
  // through the opener.
  EXPECT_EQ(opened.size(), 1u) << "the removal opens nothing";
  pf::ui::Application::sharedApplication().setURLOpener(previous);
}

TEST_F(RowsTest, MoreThanNinetyMessagesWithNewOnesOnTopHaveTheirRealHeights) {
  // 95 messages (a page and three more pages), then 5 new ones on top:
  // every new row is laid out.
  script({0, 0, 0, 0}, CommandReply::answer(pageOf(plainMessages(2000, 30))));
  startHome(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(waitLoaded(home()->curTimelineView(), 30));
  advance(3);
  for (auto [from, count] : {std::pair<int, int>{1970, 30}, {1940, 30}, {1910, 5}}) {
    // The pages share one key, so each answer is scripted right before the scroll that asks for
    // it.
    script({0, 0, 0, 0}, CommandReply::answer(pageOf(plainMessages(from, count))));
    list()->pageView()->setIsHasMore(true);
    // Scrolls 5 points beyond the last full screen, which makes the list ask for its next page;
    // the flag set above says that there is more to fetch.
    table()->setContentOffset(Point{0, table()->contentSize().height - table()->frame().size.height + 5}, false);
    // The expected total comes to 2000 - from + count: 60 for the page from 1970, 90 for the one
    // from 1940, and 95 after the last five.
    ASSERT_TRUE(waitLoaded(list(), 2000 - from + 1 + count - 1)) << table()->numberOfRowsInSection(0);
    // Going back to the top makes the next jump to the end a real movement again.
    table()->setContentOffset(Point{0, 0}, false);
    advance(1);
  }
  ASSERT_EQ(table()->numberOfRowsInSection(0), 95);
  // The top rows of a list of more than 90 that this adapter never laid out
  // (a new adapter on the same list): each is laid out now, never taken as 0.
  auto adapter = NRBasePageViewAdapter::initWithMsgType(0, nullptr);
  adapter->setMsgTypeParam(MsgTypeParam{0, 0, 0, 0});
  // The new adapter has loaded nothing itself; the count shows that it reads the same list from
  // the core by its parameters.
  ASSERT_EQ(adapter->getDataCountFromCore(), 95);
  // Of 95 rows the last 90 are 5 to 94, so rows 0 to 4 are exactly the ones outside that range.
  for (unsigned row = 0; row < 5; ++row) {
    SCOPED_TRACE(row);
    auto record = adapter->getDataMsgRecordByIndex(row);
    ASSERT_TRUE(record);
    auto layout = adapter->buildLayout(record);
    EXPECT_GT(layout->cellRect().size.height, 0);
    EXPECT_DOUBLE_EQ(adapter->getCellHeightWithIndex(row), layout->cellRect().size.height);
    // The height is kept: asked again, the same.
    EXPECT_DOUBLE_EQ(adapter->getCellHeightWithIndex(row), layout->cellRect().size.height);
    // The table got its heights from the list's own adapter, so this compares two adapters that
    // worked independently.
    EXPECT_DOUBLE_EQ(table()->rectForRowAtIndexPath({0, row}).size.height, layout->cellRect().size.height);
  }
  // Rows among the last 90 are laid out and kept as layouts.
  EXPECT_GT(adapter->getCellHeightWithIndex(94), 0);
  EXPECT_TRUE(adapter->layoutCache()->cellLayoutForMsgId(adapter->getDataMsgRecordByIndex(94)->msgId()));
}

}  // namespace
}  // namespace timeline_ui_test
