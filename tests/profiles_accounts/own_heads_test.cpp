// The own page's heads on their own: the introduction block's text and
// heights, a verified account's cleaned verification text laid out (scripts,
// frames, event attributes and other schemes dropped, nothing fetched for
// them) and its links; the top head's third line and the face change; the
// photo strip after 4, 2 and 0 picture posts.
#include "ProfileTestHelpers.h"
#include "ProfileUiTestSupport.h"
#include "../support/no_room.h"

#include <cmath>

#include "app_shell/NRCombineButton.h"
#include "app_shell/NRTipsView.h"
#include "app_shell_ui/NRBaseUIViewController.h"
#include "app_shell_ui/NRMajorViewController.h"
#include "foundation/AccountRecords.h"
#include "foundation/NRConfig.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/Text.h"
#include "pf/ui/ImagePickerSource.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/web/WebView.h"
#include "profiles_accounts/NRProfileHeadView.h"
#include "profiles_accounts/NRProfileHeadViewProtocol.h"
#include "profiles_accounts/NRProfileMicroAlbum.h"
#include "profiles_accounts/NRProfileTopHeadView.h"

namespace {

using pf::gfx::Rect;
using profiles_test::CommandReply;

using profiles_helpers::text;

// Drives the profile's head views one at a time, handing them records built by record() and
// reading back their texts, frames, images and lock state. RecordingHead is the delegate that
// counts how often the introduction block reports a new size, and labelHeight() measures the
// expected text apart from the block. OwnHeadsTest opens a portrait window before each test. Page
// loads and pictures finish while the run loop is pumped, so the tests wait for the visible
// result, and pump for a fixed while where nothing may happen.
class RecordingHead : public NRProfileHeadViewProtocol {
 public:
  void onSizeChanged(bool animated) override { ++sizeChanges; }
  int sizeChanges = 0;
};

// Builds a new object on each call, always for alice, with no face address set. Tests rely on
// both: equal contents in different objects show that a repeated record is recognised by more than
// its pointer, and the missing face address serves the face change test.
std::shared_ptr<NRDataAccount> record(const std::optional<std::string>& summary, bool vip = false,
                                      const std::optional<std::string>& vipSummary = std::nullopt) {
  auto a = std::make_shared<NRDataAccount>();
  a->setAccountId(std::string("alice"));
  a->setNickName(std::string("爱丽丝"));
  a->setSummary(summary);
  a->setIsVIP(vip ? 1 : 0);
  a->setVipSummary(vipSummary);
  return a;
}

// The width of 452 is the 480 of the block less the label's 14 points on either side. Font and
// wrap mode have to match the block's label, or the exact height checks fail.
double labelHeight(const std::string& s) {
  return pf::gfx::sizeWithFont(s, *pf::gfx::Font::systemFont(17), {452, 400}, pf::gfx::LineBreakMode::CharacterWrap)
      .height;
}

class OwnHeadsTest : public profiles_test::ProfileFixture {
 protected:
  void SetUp() override {
    ProfileFixture::SetUp();
    start(pf::ui::kOrientationPortrait);
  }
};

TEST_F(OwnHeadsTest, IntroductionTextAndHeights) {
  struct Case {
    std::optional<std::string> summary;
    std::string shown;
  };
  // Each line break becomes one space, with a carriage return and line feed pair counting as one
  // break: two pairs between a and b give two spaces. The 200 letters have no word boundary, so
  // they wrap only by character.
  const Case cases[] = {
      {std::nullopt, text("self_introduce") + "\n" + text("no_introduce")},
      {std::string("一\r\n二\r三\n四"), text("self_introduce") + "\n一 二 三 四"},
      {std::string("a\r\n\r\nb"), text("self_introduce") + "\na  b"},
      {std::string(std::string(200, 'x')), text("self_introduce") + "\n" + std::string(200, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    auto delegate = std::make_shared<RecordingHead>();
    auto block = NRProfileHeadView::initWithFrame(Rect(0, 0, 480, 0), delegate);
    // Before a record the block holds nothing but the 4 points above its label, whatever height
    // the frame asked for.
    EXPECT_DOUBLE_EQ(block->frame().size.height, 4);
    block->setAccount(record(c.summary));
    EXPECT_EQ(block->summaryLabel()->text(), c.shown);
    // For example, text measuring 41.5 gives a label of 45.5, which starts at 4 and ends at 49.5,
    // so the block is 49 high.
    const double b = labelHeight(c.shown) + 4;  // 4 more for an account that is not verified
    EXPECT_DOUBLE_EQ(block->summaryLabel()->frame().size.height, b);
    EXPECT_EQ(block->summaryLabel()->frame().origin, (pf::gfx::Point{14, 4}));
    EXPECT_DOUBLE_EQ(block->frame().size.height, std::floor(b + 4));
    EXPECT_GE(delegate->sizeChanges, 1);
    // The same record again changes nothing.
    const int changes = delegate->sizeChanges;
    block->setAccount(record(c.summary));
    EXPECT_EQ(delegate->sizeChanges, changes);
    // A null record is ignored and does not clear the text already shown.
    block->setAccount(nullptr);
    EXPECT_EQ(block->summaryLabel()->text(), c.shown);
  }
}

// A verified account without a verification text loads no page: the block
// holds its whole label (the photo strip below starts under the last line).
TEST_F(OwnHeadsTest, AVerifiedAccountWithoutVerificationTextHoldsItsLabel) {
  for (const std::optional<std::string>& summary :
       {std::optional<std::string>(), std::optional<std::string>("读书，写字，偶尔跑步"),
        std::optional<std::string>(std::string(160, 'y'))}) {
    SCOPED_TRACE(summary.value_or("(none)"));
    auto delegate = std::make_shared<RecordingHead>();
    auto block = NRProfileHeadView::initWithFrame(Rect(0, 0, 480, 0), delegate);
    window_->addSubview(block);
    block->setAccount(record(summary, true));
    // Copied before the wait, so the second height check compares against the layout as it was at
    // first and notices a late change.
    const auto label = block->summaryLabel()->frame();
    EXPECT_DOUBLE_EQ(block->frame().size.height, std::floor(label.maxY()));
    EXPECT_GE(delegate->sizeChanges, 1);
    pumpFor(50);
    EXPECT_DOUBLE_EQ(block->frame().size.height, std::floor(label.maxY()));
    EXPECT_FALSE(block->summaryWebview()->superview());
    block->removeFromSuperview();
  }
}

TEST_F(OwnHeadsTest, VerificationTextIsCleanedBeforeLayout) {
  struct Case {
    std::string summary;
    std::vector<std::string> kept;
    std::vector<std::string> dropped;
  };
  const std::string http = pictureUrl("/thumb/ok");
  // Tags on the kept list survive with the attributes that are allowed, rewritten in double
  // quotes: an unquoted red comes out quoted. A tag that loses its attributes stays bare, as the
  // bold and link cases show. In the case that closes the table early, the text must be followed
  // directly by the page's own closing tags, so it stays inside its cell.
  const Case cases[] = {
      {"官方认证<script>alert(1)</script>账号", {"官方认证", "账号"}, {"script", "alert"}},
      {"<iframe src='" + pictureUrl("/frame") + "'>x</iframe>认证", {"认证"}, {"iframe", "/frame"}},
      {"<b onclick=\"steal()\">粗体</b>", {"<b>粗体</b>"}, {"onclick", "steal"}},
      {"<a href='javascript:alert(1)'>链接</a>", {"<a>链接</a>"}, {"javascript"}},
      {"<img src='file:///etc/passwd'><img src='icon_authen_user@2x.png'>", {}, {"passwd", "<img src='icon"}},
      {"<a href=\"" + http + "\">主页</a>", {"<a href=\"" + http + "\">主页</a>"}, {}},
      {"<style>td{}</style><link rel=stylesheet href='" + pictureUrl("/css") + "'><font color=red size=3>红</font>",
       {"<font color=\"red\" size=\"3\">红</font>"}, {"<style", "/css"}},
      {"</td></tr></table><table><tr><td>逃出", {"逃出</td></tr></table>"}, {}},
      {"<div style=\"background:url(" + pictureUrl("/bg") + ")\">文字</div>", {"<div>文字</div>"}, {"/bg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    const std::string page = NRProfileHeadView::verificationPage(*record(std::nullopt, true, c.summary));
    // Searches only from the cell that holds the account's text, so that what the page puts before
    // it cannot satisfy or spoil a check. If that cell's markup changes, rfind finds nothing and
    // substr throws, which fails the test.
    const std::string body = page.substr(page.rfind("<td width=4><td align=left>"));
    for (const auto& k : c.kept) EXPECT_NE(body.find(k), std::string::npos) << k << "\n" << body;
    for (const auto& d : c.dropped) EXPECT_EQ(body.find(d), std::string::npos) << d << "\n" << body;
  }
  // Laid out, the verified block reports its new height and fetches none of
  // the dropped addresses.
  std::string all;
  // Joins the texts so that a single layout puts every case through the web view.
  for (const Case& c : cases) all += c.summary;
  auto delegate = std::make_shared<RecordingHead>();
  auto block = NRProfileHeadView::initWithFrame(Rect(0, 0, 480, 0), delegate);
  window_->addSubview(block);
  block->setAccount(record(std::string("认证用户"), true, all));
  // A verified account's label lacks the 4 extra points, and the web view starts at a whole
  // number: a label of 42.7 puts it at 46. With a page 100.5 high the block then ends at 146.
  const double labelOnly = std::floor(block->summaryLabel()->frame().size.height) + 4;
  EXPECT_DOUBLE_EQ(block->summaryLabel()->frame().size.height, labelHeight(text("self_introduce") + "\n认证用户"));
  // The page's height is known only after it has loaded, so the block grows later than setAccount.
  // The margin of 10 keeps a small rounding difference from passing as the page.
  ASSERT_TRUE(pumpUntil([&] { return block->frame().size.height > labelOnly + 10; }));
  EXPECT_EQ(block->summaryWebview()->frame().origin.y, labelOnly);
  EXPECT_DOUBLE_EQ(block->frame().size.height,
                   std::floor(labelOnly + block->summaryWebview()->frame().size.height));
  // Gives a stray request time to reach the server; without the wait the zero counts below would
  // prove little.
  pumpFor(100);
  EXPECT_EQ(pictureRequestCount("/frame"), 0u);
  EXPECT_EQ(pictureRequestCount("/css"), 0u);
  EXPECT_EQ(pictureRequestCount("/bg"), 0u);
  // The same verification text again is not reloaded.
  const int changes = delegate->sizeChanges;
  block->setAccount(record(std::string("认证用户"), true, all));
  pumpFor(50);
  EXPECT_EQ(delegate->sizeChanges, changes);
  block->removeFromSuperview();
}

TEST_F(OwnHeadsTest, VerificationLinksOpenTheWebPanelForWebAddressesOnly) {
  // SetUp opened a plain window; links need the root with its major controller, whose web panel is
  // checked below.
  window_.reset();
  startRoot(pf::ui::kOrientationPortrait);
  auto block = NRProfileHeadView::initWithFrame(Rect(0, 0, 480, 0), nullptr);
  struct Case {
    const char* url;
    bool opens;
  };
  // The web address has to come last: the panel it opens stays, and a refused address after it
  // would find the panel there.
  const Case cases[] = {{"javascript:alert(1)", false}, {"file:///etc/passwd", false}, {"mailto:a@b.c", false},
                        {"http://example.com/about", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // A clicked link is refused in the block itself even when it opens, because the panel loads it
    // instead.
    EXPECT_FALSE(block->shouldStartLoadWithRequest(*block->summaryWebview(), pf::net::URLRequest(c.url),
                                                   pf::web::WebViewNavigationType::LinkClicked));
    settle();
    EXPECT_EQ(major_->webView() != nullptr, c.opens);
  }
  // The page's own load goes ahead.
  EXPECT_TRUE(block->shouldStartLoadWithRequest(*block->summaryWebview(), pf::net::URLRequest("about:blank"),
                                                pf::web::WebViewNavigationType::Other));
}

TEST_F(OwnHeadsTest, TopHeadThirdLine) {
  struct Case {
    int gender;
    int age;
    std::optional<std::string> province;
    std::string shown;
  };
  // The line is the gender word, or one space when there is none, then a space and the age unless
  // it is 0, then two spaces and the province if set. Gender 3 with age 40 therefore begins with
  // two spaces.
  const Case cases[] = {{0, 0, std::nullopt, " "},
                        {2, 25, std::string("浙江"), text("female") + " 25" + text("years") + "  浙江"},
                        {1, 0, std::nullopt, text("male")},
                        {3, 40, std::nullopt, "  40" + text("years")}};
  // One head takes the records in turn, so a province or age left over from the case before would
  // show.
  auto head = NRProfileTopHeadView::initWithFrame(Rect(0, 0, 480, 119));
  for (const Case& c : cases) {
    auto a = record(std::nullopt);
    a->setGender(c.gender);
    a->setAge(static_cast<std::int16_t>(c.age));
    a->setProvince(c.province);
    head->setAccount(a);
    EXPECT_EQ(head->genderAgeLabel()->text(), c.shown) << c.gender << " " << c.age;
  }
  EXPECT_EQ(head->accountIdLabel()->text(), "@alice");
  EXPECT_EQ(head->editButton()->frame(), Rect(400, 54, 72, 66));
}

TEST_F(OwnHeadsTest, FaceChangeLocksTheHeadUntilTheAnswer) {
  auto head = NRProfileTopHeadView::initWithFrame(Rect(68, 20, 480, 119));
  window_->addSubview(head);
  // Nothing before a record.
  head->onEditFace();
  EXPECT_FALSE(head->actionSheet());
  EXPECT_FALSE(head->imagePopover());
  auto a = record(std::nullopt);
  a->setFaceUrl(std::string("http://old.example/face"));
  head->setAccount(a);
  // Without a camera the library opens at once; with one, the choice first.
  pf::ui::ImagePickerSource::setCameraAvailable(false);
  head->onEditFace();
  EXPECT_FALSE(head->actionSheet());
  ASSERT_TRUE(head->imagePopover());
  pf::ui::ImagePickerSource::setCameraAvailable(true);
  head->onEditFace();
  EXPECT_TRUE(head->actionSheet());
  pf::ui::ImagePickerSource::setCameraAvailable(false);

  auto picture = pf::gfx::BitmapContext::create(60, 60);
  picture->setFillColor(pf::gfx::Color::rgba(0.2, 0.6, 0.3, 1));
  picture->fillRect({0, 0, 60, 60});
  // Taking a picture starts the upload and locks the head; the edit button stays disabled until
  // success or failure is reported.
  head->didTakePicture(picture->snapshot(), 1);
  EXPECT_TRUE(head->isUpdating());
  EXPECT_FALSE(head->editButton()->isEnabled());
  // The test answers in place of the upload.
  NRLogicService::shareService()->updateUserInfoSetDelegate(nullptr);
  auto popover = head->imagePopover();
  head->onEditFace();
  EXPECT_EQ(head->imagePopover(), popover);  // a second change is ignored while one runs

  head->updateUserInfoFailed(20);
  EXPECT_FALSE(head->isUpdating());
  EXPECT_TRUE(head->editButton()->isEnabled());

  int changes = 0;
  // The observer holds the local counter by reference, so it must be removed before the test's
  // scope ends.
  pf::core::NotificationCenter::defaultCenter().addObserver(
      this, "kNotificationPersonalProfileDidChange", [&changes](const pf::core::Notification&) { ++changes; });
  // A success without a face address unlocks silently.
  head->didTakePicture(picture->snapshot(), 0);
  NRLogicService::shareService()->updateUserInfoSetDelegate(nullptr);
  head->updateUserInfoSucceed(record(std::nullopt));
  EXPECT_FALSE(head->isUpdating());
  EXPECT_EQ(changes, 0);
  // A new face is kept for the account and announced.
  head->didTakePicture(picture->snapshot(), 0);
  NRLogicService::shareService()->updateUserInfoSetDelegate(nullptr);
  auto changed = record(std::nullopt);
  changed->setFaceUrl(std::string("http://new.example/face"));
  head->updateUserInfoSucceed(changed);
  EXPECT_EQ(changes, 1);
  // The head takes over the answered record object itself, not just its face address.
  EXPECT_EQ(head->accountInfo(), changed);
  // A newer face that the full disk cannot record for the account is said at
  // once in place of the success.
  head->didTakePicture(picture->snapshot(), 0);
  NRLogicService::shareService()->updateUserInfoSetDelegate(nullptr);
  auto newer = record(std::nullopt);
  newer->setFaceUrl(std::string("http://newer.example/face"));
  {
    // The disk is full only while the answer is handled; the braces give the room back before the
    // tip is awaited.
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    head->updateUserInfoSucceed(newer);
  }
  // The change is still announced when the face cannot be recorded, so the count rises from 1 to
  // 2.
  EXPECT_EQ(changes, 2);
  settle();
  auto tips = NRTipsView::shareInstance();
  EXPECT_TRUE(tips->isShown());
  EXPECT_EQ(tips->labelInfo()->text(), pf::core::localized("str_edit_profile_face_not_kept_disk_full"));
  pf::core::NotificationCenter::defaultCenter().removeObserver(this);
  // A picker kind beyond the two sources is ignored.
  head->didTakePicture(picture->snapshot(), 2);
  EXPECT_FALSE(head->isUpdating());
  head->removeFromSuperview();
}

TEST_F(OwnHeadsTest, PhotoStripAfterFourTwoAndNoPicturePosts) {
  // The three answers share one key and are used up in order, one for each refreshAlbum below.
  script({6, 4, 0, 0}, CommandReply::answer(pageOf(picturePosts(900, 4), {}, 0)));
  script({6, 4, 0, 0}, CommandReply::answer(pageOf(picturePosts(800, 2), {}, 0)));
  script({6, 4, 0, 0}, CommandReply::answer(pageOf({}, {}, 0)));
  auto album = NRProfileMicroAlbum::initWithFrame(Rect(0, 0, 480, 101), std::string("alice"), nullptr);
  window_->addSubview(album);
  auto filled = [&](int n) {
    for (int i = 0; i < n; ++i)
      if (!album->thumbnail(i)->image()) return false;
    return true;
  };
  album->refreshAlbum();
  ASSERT_TRUE(pumpUntil([&] { return filled(4); }));
  EXPECT_EQ(album->emptyLabel()->text(), "");
  EXPECT_EQ(album->serviceName(), NRLogicService::shareService()->broadcastManagerSreviceName("alice", 2));
  // Holding the old images keeps them alive, so a new image cannot reuse an old address and look
  // unchanged.
  std::vector<std::shared_ptr<const pf::gfx::Image>> before;
  for (int i = 0; i < 4; ++i) before.push_back(album->thumbnail(i)->image());

  album->refreshAlbum();
  ASSERT_TRUE(pumpUntil([&] { return pictureRequestCount("/thumb/799") >= 1 && album->thumbnail(1)->image() != before[1]; }));
  ASSERT_TRUE(pumpUntil([&] { return album->thumbnail(0)->image() != before[0]; }));
  // Two posts replace only the first two thumbnails; the others keep their earlier pictures. Only
  // an answer with no posts clears the strip, as the next refresh shows.
  EXPECT_EQ(album->thumbnail(2)->image(), before[2]);
  EXPECT_EQ(album->thumbnail(3)->image(), before[3]);

  album->refreshAlbum();
  ASSERT_TRUE(pumpUntil([&] { return album->emptyLabel()->text() == text("no_album_yet"); }));
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(album->thumbnail(i)->image()) << i;
  album->removeFromSuperview();

  // Without an account nothing is asked.
  const std::size_t lists = listRequests().size();
  auto none = NRProfileMicroAlbum::initWithFrame(Rect(0, 0, 480, 101), std::nullopt, nullptr);
  none->refreshAlbum();
  pumpFor(50);
  EXPECT_EQ(listRequests().size(), lists);
  // The empty text stays unset too, since it appears only after an answer without posts.
  EXPECT_EQ(none->emptyLabel()->text(), "");
}

}  // namespace
