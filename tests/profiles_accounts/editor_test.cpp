// The profile editor: the weighted counter (ASCII, Chinese, emoji, over the
// limit) with its colours and the cut, the cleaning of the text, saving the
// summary and then the face through the loopback server (pictures uploaded
// to it as well), and failures that keep the new picture for the next save.
#include "ProfileTestHelpers.h"
#include "ProfileUiTestSupport.h"
#include "../support/no_room.h"

#include "app_shell/NRTipsView.h"
#include "app_shell_ui/NRMajorViewController.h"
#include "foundation/AccountRecords.h"
#include "logic/NRUpdateUserInfoManager.h"
#include "foundation/NRConfig.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/UserDefaults.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/ImagePickerSource.h"
#include "pf/ui/PopoverController.h"
#include "pf/ui/Label.h"
#include "profiles_accounts/NREditProfileBriefView.h"
#include "profiles_accounts/NREditProfileController.h"
#include "profiles_accounts/NREditProfileTitleView.h"
#include "profiles_accounts/NREditProfileWrapView.h"
#include "storage/NRUnityCacheManager.h"
#include "foundation/AccountFace.h"
#include "foundation/MessageRecords.h"
#include "foundation/MsgTypeParam.h"
#include "microgroups/NRWQGroupMsgManager.h"

namespace {

using pf::gfx::Rect;
using profiles_test::AnswerPacket;
using profiles_test::CommandRecord;
using profiles_test::CommandReply;

using profiles_helpers::text;

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class EditorTest : public profiles_test::ProfileFixture {
 protected:
  void SetUp() override {
    ProfileFixture::SetUp();
    previousUpdate_ = NRUpdateUserInfoManager::setSharedManager(nullptr);
    // Picture uploads go to the loopback server too.
    const auto port = server_.port();
    const auto hi = static_cast<std::uint8_t>(port >> 8), lo = static_cast<std::uint8_t>(port & 0xff);
    config_->setIpList(pf::core::Bytes{2, 0, 1, 1, 127, 0, 0, 1, 0, 0, hi, lo, 0, 4, 1, 127, 0, 0, 1, 0, 0, hi, lo});
    server_.setHandler([this](const CommandRecord& c) { return edits(c); });
  }
  void TearDown() override {
    editor_.reset();
    ProfileFixture::TearDown();
    NRUpdateUserInfoManager::setSharedManager(previousUpdate_);
  }
  CommandReply edits(const CommandRecord& c) {
    if (c.functionName == "getAccount") {
      std::lock_guard<std::mutex> lock(scriptMutex_);
      if (holdRecord_) return CommandReply::stalled();
    }
    if (c.functionName != "uploadPic" && c.functionName != "updateUserInfo") return profileAnswer(c);
    std::lock_guard<std::mutex> lock(scriptMutex_);
    names_.push_back(c.functionName);
    if (c.functionName == "uploadPic") {
      AnswerPacket answer;
      if (failUpload_) {
        answer.ret(20);
      } else {
        answer.body().set("picURL", pictureUrl("/face/new"));
      }
      return CommandReply::answer(answer);
    }
    if (c.functionName == "updateUserInfo") {
      brisel::Account a = me_;
      if (c.body && c.body->string("summary")) a.summary = *c.body->string("summary");
      if (c.body && c.body->int8("opType").value_or(0) == 1) a.faceUrl = pictureUrl("/face/new");
      summaries_.push_back(c.body ? c.body->string("summary").value_or("") : "");
      AnswerPacket answer;
      profiles_test::putStructure(answer, "account", a);
      return CommandReply::answer(answer);
    }
    return CommandReply::answer(AnswerPacket());
  }
  std::vector<std::string> names() {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    return names_;
  }
  void setFailUpload(bool fail) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    failUpload_ = fail;
  }
  // The summaries the service was sent (written on the server's thread).
  std::vector<std::string> summaries() {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    return summaries_;
  }
  std::shared_ptr<NRDataAccount> account() {
    auto a = std::make_shared<NRDataAccount>();
    a->setAccountId(std::string("alice"));
    a->setSummary(std::string("旧的介绍"));
    a->setFaceUrl(pictureUrl("/face/alice"));
    return a;
  }
  // The editor over the root page; by default once the service's record
  // has filled it.
  std::shared_ptr<NREditProfileController> openEditor(const std::shared_ptr<NRDataAccount>& a,
                                                      bool untilRecord = true) {
    startRoot(pf::ui::kOrientationPortrait);
    editor_ = NREditProfileController::shareShowEditProfileController(a, nullptr);
    settle();
    if (a && untilRecord) EXPECT_TRUE(pumpUntil([&] { return editor_->isRecordLoaded(); }));
    return editor_;
  }
  std::string tipText() {
    pumpFor(30);
    auto tips = NRTipsView::shareInstance();
    return tips->isShown() ? tips->labelInfo()->text() : "<none>";
  }
  void picture(int orientation, const char* name) {
    startRoot(orientation);
    auto a = account();
    a->setSummary(std::string("喜欢摄影和旅行。\n周末常去西湖边拍照，欢迎交流！"));
    editor_ = NREditProfileController::shareShowEditProfileController(a, nullptr);
    settle();
    auto face = editor_->editView()->briefView()->headImageView();
    ASSERT_TRUE(pumpUntil([&] {
      settle();
      return face->image() && face->image() != pf::gfx::imageNamed("defaultface.png");
    }));
    advance(1);
    writeWindow(name);
  }
  std::shared_ptr<NREditProfileController> editor_;
  std::shared_ptr<NRUpdateUserInfoManager> previousUpdate_;
  std::vector<std::string> names_;
  std::vector<std::string> summaries_;
  bool failUpload_ = false;
  bool holdRecord_ = false;
};

TEST_F(EditorTest, CounterWeighsAndColoursTheText) {
  struct Case {
    std::string text;
    int weight;
    std::string shown;
    bool red;
  };
  const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600
  const Case cases[] = {
      {"", 0, "140", false},
      {std::string(279, 'a'), 279, "0", false},
      {std::string(280, 'a'), 280, "0", false},
      {std::string(281, 'a'), 281, "-1", true},
      {repeat("中", 140), 280, "0", false},
      {repeat("中", 141), 282, "-1", true},
      {repeat(emoji, 2) + "ab", 10, "135", false},
      {std::string("a\x80\xE4\xB8"), 4, "138", false},  // stray and cut-off bytes weigh 1 each
  };
  auto area = NREditProfileBriefView::initWithFrame(Rect(0, 51, 582, 225), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(NREditProfileBriefView::countText(c.text).weight, c.weight);
    area->setSummary(c.text);
    EXPECT_EQ(area->textCountButton()->titleForState(pf::ui::kControlStateNormal).value_or(""), c.shown);
    const auto colour = *area->textCountButton()->titleColorForState(pf::ui::kControlStateNormal);
    EXPECT_EQ(colour.r > 0.7 && colour.b < 0.1, c.red);
  }
}

TEST_F(EditorTest, OverLengthMenuCutsWholeCharactersOrClears) {
  start(pf::ui::kOrientationPortrait);
  auto area = NREditProfileBriefView::initWithFrame(Rect(78, 131, 582, 225), nullptr);
  window_->addSubview(area);
  const std::string long_text = std::string(20, 'a') + repeat("中", 140);  // weight 300
  area->setSummary(long_text);
  EXPECT_FALSE(area->isSummaryLengthNormal());
  auto sheet = area->actionSheet();
  ASSERT_TRUE(sheet);
  area->clickedButtonAtIndex(*sheet, sheet->destructiveButtonIndex());
  EXPECT_EQ(area->summary(), std::string(20, 'a') + repeat("中", 130));
  EXPECT_EQ(NREditProfileBriefView::countText(area->summary()).weight, 280);
  EXPECT_TRUE(area->isSummaryLengthNormal());
  area->setSummary(long_text);
  EXPECT_FALSE(area->isSummaryLengthNormal());
  area->clickedButtonAtIndex(*area->actionSheet(), 1 + (area->actionSheet()->destructiveButtonIndex() == 1 ? 1 : 0));
  sheet->dismissWithClickedButtonIndex(-1, false);
  area->removeFromSuperview();
}

TEST_F(EditorTest, OpenMenusAndThePickerAreShownAgainAfterARotation) {
  pf::ui::ImagePickerSource::setCameraAvailable(true);
  auto editor = openEditor(account());
  auto head = editor->editView()->briefView()->headButton();
  auto anchorOf = [&] { return head->convertRectToView(head->bounds(), nullptr); };

  // The menu of picture sources: replaced by a new one at the face button.
  editor->onHeadClicked();
  auto first = editor->actionSheet();
  ASSERT_TRUE(first && first->isVisible());
  pf::ui::Application::sharedApplication().setStatusBarOrientation(pf::ui::kOrientationLandscapeLeft);
  editor->willRotateToInterfaceOrientation(pf::ui::kOrientationLandscapeLeft, 0);
  editor->didRotateFromInterfaceOrientation(pf::ui::kOrientationPortrait);
  settle();
  EXPECT_DOUBLE_EQ(editor->editView()->frame().origin.x, 221);
  EXPECT_FALSE(first->isVisible());
  ASSERT_TRUE(editor->actionSheet());
  EXPECT_NE(editor->actionSheet(), first);
  EXPECT_TRUE(editor->actionSheet()->isVisible());
  EXPECT_FALSE(editor->imagePopover());

  // The picker: presented again from the face button where it now is.
  editor->actionSheet()->pressButtonAtIndex(1);
  settle();
  auto popover = editor->imagePopover();
  ASSERT_TRUE(popover && popover->isPopoverVisible());
  const Rect before = popover->popoverFrame();
  pf::ui::Application::sharedApplication().setStatusBarOrientation(pf::ui::kOrientationPortrait);
  editor->willRotateToInterfaceOrientation(pf::ui::kOrientationPortrait, 0);
  editor->didRotateFromInterfaceOrientation(pf::ui::kOrientationLandscapeLeft);
  settle();
  EXPECT_DOUBLE_EQ(editor->editView()->frame().origin.x, 93);
  EXPECT_EQ(editor->imagePopover(), popover);
  EXPECT_TRUE(popover->isPopoverVisible());
  EXPECT_NE(popover->popoverFrame(), before);
  EXPECT_EQ(popover->popoverArrowDirection(), pf::ui::kPopoverArrowDirectionLeft);
  EXPECT_GE(popover->popoverFrame().origin.x, anchorOf().maxX());
  popover->dismissPopoverAnimated(false);

  // The over-length menu: shown again, the text untouched.
  auto area = editor->editView()->briefView();
  const std::string long_text = repeat("中", 141);
  area->setSummary(long_text);
  EXPECT_FALSE(area->isSummaryLengthNormal());
  ASSERT_TRUE(area->actionSheet() && area->actionSheet()->isVisible());
  editor->didRotateFromInterfaceOrientation(pf::ui::kOrientationPortrait);
  settle();
  ASSERT_TRUE(area->actionSheet());
  EXPECT_TRUE(area->actionSheet()->isVisible());
  EXPECT_EQ(area->summary(), long_text);
  area->actionSheet()->dismissWithClickedButtonIndex(-1, false);
  pf::ui::ImagePickerSource::setCameraAvailable(false);
}

// The editor over the root page, its face from the picture server, as a picture.
TEST_F(EditorTest, PicturePortrait) { picture(pf::ui::kOrientationPortrait, "profile_editor_portrait.png"); }

TEST_F(EditorTest, PictureLandscape) { picture(pf::ui::kOrientationLandscapeLeft, "profile_editor_landscape.png"); }

TEST_F(EditorTest, CleaningTable) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {{"a  b", "a b"},       {"a   b", "a b"},         {"a\n\n\nb", "a\nb"},
                        {"a\r\nb", "a\r\nb"}, {"a\n\r\nb", "a\nb"},     {" x ", " x "},
                        {"中  文\n\n", "中 文\n"}};
  for (const Case& c : cases) EXPECT_EQ(NREditProfileController::cleanSummary(c.in), c.out) << c.in;
}

TEST_F(EditorTest, SavesTheSummaryThenTheFace) {
  auto editor = openEditor(account());
  ASSERT_TRUE(editor->editView());
  auto picture = pf::gfx::BitmapContext::create(64, 64);
  picture->setFillColor(pf::gfx::Color::rgba(0.3, 0.7, 0.2, 1));
  picture->fillRect({0, 0, 64, 64});
  editor->didTakePicture(picture->snapshot(), 1);
  EXPECT_TRUE(editor->faceImageChanged());
  editor->editView()->briefView()->setSummary("新的  介绍\n\n\n第二行");
  // An own post made in this run, held in the home list's cache.
  auto posted = std::make_shared<NRDataMsgRecord>();
  posted->setMsgId(9100);
  posted->setType(1);
  posted->setIsForged(1);
  auto own = std::make_shared<NRDataSimpleAccount>();
  own->setAccountId(std::string("alice"));
  own->setNickName(std::string("爱丽丝"));
  own->setFaceUrl(pictureUrl("/face/alice"));
  posted->setAccount(own);
  NRUnityCacheManager::shareInstance()->insertForgedMsgRecordV2(MsgTypeParam{}, posted, 0);
  // And one posted into a micro-group, held by the group's list.
  auto groups = std::make_shared<NRWQGroupMsgManager>();
  auto previousGroups = NRWQGroupMsgManager::setSharedManager(groups);
  auto inGroup = std::make_shared<NRDataMsgRecord>();
  inGroup->setMsgId(9200);
  inGroup->setWqId(5);
  inGroup->setType(1);
  inGroup->setAccount(std::make_shared<NRDataSimpleAccount>(*own));
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForAddForgedWQMsgName, pf::core::Value(inGroup));
  _STWQReqParam groupKey;
  groupKey.wqId = 5;
  ASSERT_EQ(groups->numbersOfMsgRecordForDataSource(groupKey), 1);
  int changes = 0;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      this, NREditProfileController::kProfileDidChange, [&changes](const pf::core::Notification&) { ++changes; });
  // The lists that keep records of their own hear the new face.
  std::vector<std::optional<NRAccountFace>> faces;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      this, kNotificationForAccountFaceSaved,
      [&faces](const pf::core::Notification& n) { faces.push_back(NRAccountFaceOf(n)); });
  // The screens hear one notice for the whole save, once every list (the
  // caches, the group lists, the lists of their own) took the face.
  const std::string newFace = pictureUrl("/face/new");
  std::vector<std::string> told;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      this, kNotificationForCachedAccountFaceChanged, [&](const pf::core::Notification& n) {
        const auto cached = NRUnityCacheManager::shareInstance()->listOfMsgRecordForDataSource(MsgTypeParam{});
        const auto grouped = groups->msgRecordForCurIndex(groupKey, 0);
        const bool allTookIt = cached && !cached->empty() && cached->front()->account()->faceUrl() == newFace &&
                               grouped && grouped->account()->faceUrl() == newFace && faces.size() == 1;
        told.push_back((n.object.string() ? *n.object.string() : std::string("<none>")) +
                       (allTookIt ? "" : " (before every list took the face)"));
      });
  editor->onSave();
  EXPECT_FALSE(editor->editView()->titleView()->saveButton()->isEnabled());
  // Saving hides the face change.
  editor->onHeadClicked();
  EXPECT_FALSE(editor->imagePopover());
  ASSERT_TRUE(pumpUntil([&] { return changes == 1; })) << ::testing::PrintToString(names()) << " " << tipText();
  // A notice a list would leave for a later turn has its chance to come.
  pumpFor(30);
  pf::core::NotificationCenter::defaultCenter().removeObserver(this);
  ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
  EXPECT_TRUE(NRAccountIdEquals(told[0], "alice")) << told[0];
  EXPECT_EQ(names(), (std::vector<std::string>{"updateUserInfo", "uploadPic", "updateUserInfo"}));
  EXPECT_EQ(summaries().front(), "新的 介绍\n第二行");
  EXPECT_EQ(tipText(), text("str_edit_profile_save_success"));
  EXPECT_FALSE(major_->view()->subviews().back() == editor->view());
  // The own post shows the new face at once.
  const auto held = NRUnityCacheManager::shareInstance()->listOfMsgRecordForDataSource(MsgTypeParam{});
  ASSERT_TRUE(held && !held->empty());
  EXPECT_EQ(held->front()->msgId(), 9100);
  EXPECT_EQ(held->front()->account()->faceUrl(), pictureUrl("/face/new"));
  EXPECT_EQ(held->front()->account()->nickName(), std::string("爱丽丝"));
  const auto groupPost = groups->msgRecordForCurIndex(groupKey, 0);
  ASSERT_TRUE(groupPost && groupPost->account());
  EXPECT_EQ(groupPost->msgId(), 9200);
  EXPECT_EQ(groupPost->account()->faceUrl(), pictureUrl("/face/new"));
  EXPECT_EQ(groupPost->account()->nickName(), std::string("爱丽丝"));
  ASSERT_EQ(faces.size(), 1u);
  ASSERT_TRUE(faces[0]);
  EXPECT_TRUE(NRAccountIdEquals(faces[0]->accountId, "alice"));
  EXPECT_EQ(faces[0]->faceUrl, pictureUrl("/face/new"));
  NRWQGroupMsgManager::setSharedManager(previousGroups);
}

// A new face saved while the disk has no room: the service has it, but the
// account record that gives the left bar its face in later runs was not
// written, and the editor says so at once in place of its success. Once there
// is room the record goes out with the next write of the settings.
TEST_F(EditorTest, ANewFaceTheFullDiskCannotRecordIsSaidAtOnce) {
  auto editor = openEditor(account());
  auto picture = pf::gfx::BitmapContext::create(64, 64);
  picture->setFillColor(pf::gfx::Color::rgba(0.3, 0.7, 0.2, 1));
  picture->fillRect({0, 0, 64, 64});
  editor->didTakePicture(picture->snapshot(), 1);
  int changes = 0;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      this, NREditProfileController::kProfileDidChange, [&changes](const pf::core::Notification&) { ++changes; });
  {
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    editor->onSave();
    ASSERT_TRUE(pumpUntil([&] { return changes == 1; })) << ::testing::PrintToString(names()) << " " << tipText();
  }
  pf::core::NotificationCenter::defaultCenter().removeObserver(this);
  EXPECT_EQ(tipText(), text("str_edit_profile_face_not_kept_disk_full"));
  EXPECT_FALSE(editor->faceImageChanged());
  auto faceOfAlice = [](const pf::core::UserDefaults& d) -> std::optional<std::string> {
    auto info = d.dictionaryForKey("alice_userInfo");
    if (!info || !info->count("faceurl") || !info->at("faceurl").string()) return std::nullopt;
    return *info->at("faceurl").string();
  };
  const auto& store = NRConfig::sharedInstance()->defaults();
  EXPECT_EQ(faceOfAlice(*store), pictureUrl("/face/new"));
  EXPECT_NE(faceOfAlice(pf::core::UserDefaults(store->path())), pictureUrl("/face/new"));
  ASSERT_TRUE(store->synchronize());
  EXPECT_EQ(faceOfAlice(pf::core::UserDefaults(store->path())), pictureUrl("/face/new"));
}

TEST_F(EditorTest, AFailedUploadKeepsThePictureForTheNextSave) {
  setFailUpload(true);
  auto editor = openEditor(account());
  auto picture = pf::gfx::BitmapContext::create(64, 64);
  picture->setFillColor(pf::gfx::Color::rgba(0.3, 0.7, 0.2, 1));
  picture->fillRect({0, 0, 64, 64});
  editor->didTakePicture(picture->snapshot(), 0);
  editor->onSave();
  ASSERT_TRUE(pumpUntil([&] { return !editor->isSaving(); }));
  EXPECT_EQ(tipText(), text("str_edit_profile_save_fail"));
  EXPECT_TRUE(editor->faceImageChanged());
  EXPECT_TRUE(editor->editView()->titleView()->saveButton()->isEnabled());
  setFailUpload(false);
  editor->onSave();
  ASSERT_TRUE(pumpUntil([&] { return !editor->faceImageChanged(); }));
  const auto sent = names();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "uploadPic"), 2);
}

// The panel sits centred across the screen in both orientations, through a
// turn as well.
TEST_F(EditorTest, ThePanelIsCentredInBothOrientations) {
  auto editor = openEditor(account());
  auto centred = [&](int orientation) {
    const Rect screen = pf::ui::Application::screenBounds(orientation);
    const Rect panel = editor->editView()->convertRectToView(editor->editView()->bounds(), nullptr);
    EXPECT_DOUBLE_EQ(panel.origin.x, screen.size.width - panel.maxX()) << orientation;
    EXPECT_EQ(panel.size, (pf::gfx::Size{582, 276}));
  };
  centred(pf::ui::kOrientationPortrait);
  for (int orientation : {pf::ui::kOrientationLandscapeLeft, pf::ui::kOrientationPortrait}) {
    pf::ui::Application::sharedApplication().setStatusBarOrientation(orientation);
    editor->willRotateToInterfaceOrientation(orientation, 0);
    editor->didRotateFromInterfaceOrientation(orientation);
    settle();
    centred(orientation);
  }
  // Opened in landscape.
  editor_.reset();
  startRoot(pf::ui::kOrientationLandscapeLeft);
  editor = editor_ = NREditProfileController::shareShowEditProfileController(account(), nullptr);
  settle();
  centred(pf::ui::kOrientationLandscapeLeft);
}

// The record handed over is older than the one the service keeps (saved in
// another client of the account): the editor shows the service's, nothing
// can be typed before it, and 保存 tapped before it waits for it and then,
// nothing having changed, writes nothing (neither the old text nor the
// service's own back) and closes.
TEST_F(EditorTest, TheEditorStartsFromTheServicesRecord) {
  {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    me_.summary = "在另一台设备上保存的介绍";
    holdRecord_ = true;
  }
  auto editor = openEditor(account(), false);
  auto brief = editor->editView()->briefView();
  auto save = editor->editView()->titleView()->saveButton();
  ASSERT_TRUE(pumpUntil([&] { return server_.commandCount() >= 1; }));
  pumpFor(50);
  EXPECT_FALSE(editor->isRecordLoaded());
  EXPECT_EQ(brief->summary(), "");
  EXPECT_FALSE(brief->textView()->isEditable());
  ASSERT_TRUE(save->isEnabled());
  editor->onSave();
  pumpFor(30);
  EXPECT_TRUE(names().empty());
  EXPECT_FALSE(save->isEnabled());
  {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    holdRecord_ = false;
  }
  server_.release();
  ASSERT_TRUE(pumpUntil([&] { return !major_->editProfileController(); }));
  EXPECT_TRUE(editor->isRecordLoaded());
  pumpFor(30);
  EXPECT_TRUE(names().empty()) << ::testing::PrintToString(summaries());

  // Opened again: the fields show the service's record, typing is on.
  editor->close();
  editor_.reset();
  editor = openEditor(account());
  brief = editor->editView()->briefView();
  EXPECT_EQ(brief->summary(), "在另一台设备上保存的介绍");
  EXPECT_TRUE(brief->textView()->isEditable());
  EXPECT_TRUE(editor->editView()->titleView()->saveButton()->isEnabled());
}

// The record cannot be had: the editor says so, and the copy it was handed
// is neither shown nor saved; 保存 asks again and, refused again, says the
// save failed and can be tapped once more; with the service answering, the
// record is in and nothing changed: nothing is written and the editor closes.
TEST_F(EditorTest, AFailedAskForTheRecordIsAskedAgainBySave) {
  failAccount_ = true;
  auto editor = openEditor(account(), false);
  ASSERT_TRUE(pumpUntil([&] { return tipText() == text("str_edit_profile_load_fail"); })) << tipText();
  auto brief = editor->editView()->briefView();
  auto save = editor->editView()->titleView()->saveButton();
  EXPECT_FALSE(editor->isRecordLoaded());
  EXPECT_EQ(brief->summary(), "");
  EXPECT_FALSE(brief->textView()->isEditable());
  const int asked = accountRequests();
  editor->onSave();
  ASSERT_TRUE(pumpUntil([&] { return tipText() == text("str_edit_profile_save_fail"); })) << tipText();
  EXPECT_EQ(accountRequests(), asked + 1);
  EXPECT_TRUE(names().empty());
  EXPECT_TRUE(save->isEnabled());
  EXPECT_FALSE(editor->isSaving());
  {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    failAccount_ = false;
  }
  editor->onSave();
  ASSERT_TRUE(pumpUntil([&] { return !major_->editProfileController(); }));
  EXPECT_TRUE(editor->isRecordLoaded());
  EXPECT_TRUE(names().empty());
}

// Another program of the account saved a newer introduction after this
// editor read the record. 保存 with nothing changed here writes nothing (the
// newer one stays) and closes; a changed introduction reads the record again
// and, when it moved on, asks: 用新的 writes nothing and shows the newer
// text, 保留我的 writes the typed one; with the record as read it is written.
TEST_F(EditorTest, ASaveSendsOnlyWhatChangedAndAsksBeforeWritingOverANewerRecord) {
  const std::string newer = "另一个程序刚保存的介绍";
  {
    auto editor = openEditor(account());
    {
      std::lock_guard<std::mutex> lock(scriptMutex_);
      me_.summary = newer;
    }
    editor->onSave();
    pumpFor(50);
    EXPECT_TRUE(names().empty()) << ::testing::PrintToString(summaries());
    EXPECT_FALSE(editor->newerAlert());
    EXPECT_FALSE(major_->editProfileController());
  }
  struct Case {
    const char* name;
    bool movedOn;
    long answer;  // to the question, when it comes
    std::vector<std::string> sent;
    std::string boxAfter;
  };
  const std::string typed = "我在这里改的介绍";
  const std::vector<Case> cases = {
      {"the record as read: written", false, -1, {typed}, typed},
      {"moved on, 用新的: nothing written", true, 0, {}, newer},
      {"moved on, 保留我的: written over it", true, 1, {typed}, typed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard<std::mutex> lock(scriptMutex_);
      me_.summary = "读到的介绍";
      names_.clear();
      summaries_.clear();
    }
    editor_.reset();
    auto editor = openEditor(account());
    ASSERT_EQ(editor->editView()->briefView()->summary(), "读到的介绍");
    editor->editView()->briefView()->setSummary(typed);
    if (c.movedOn) {
      std::lock_guard<std::mutex> lock(scriptMutex_);
      me_.summary = newer;
    }
    editor->onSave();
    if (c.movedOn) {
      ASSERT_TRUE(pumpUntil([&] { return editor->newerAlert() != nullptr; }));
      pumpFor(30);
      EXPECT_TRUE(names().empty());
      EXPECT_EQ(editor->newerAlert()->title(), text("str_edit_profile_newer_title"));
      ASSERT_TRUE(editor->newerAlert()->pressButtonAtIndex(c.answer));
    }
    if (c.sent.empty()) {
      pumpFor(50);
      EXPECT_TRUE(names().empty());
      EXPECT_TRUE(major_->editProfileController());
      EXPECT_TRUE(editor->editView()->titleView()->saveButton()->isEnabled());
      EXPECT_FALSE(editor->isSaving());
    } else {
      ASSERT_TRUE(pumpUntil([&] { return !summaries().empty(); }));
      EXPECT_EQ(summaries(), c.sent);
    }
    EXPECT_EQ(editor->editView()->briefView()->summary(), c.boxAfter);
  }
}

// A changed introduction whose record cannot be read again is not written.
TEST_F(EditorTest, AChangedIntroductionIsNotWrittenWhenTheRecordCannotBeReadAgain) {
  auto editor = openEditor(account());
  editor->editView()->briefView()->setSummary("改过的介绍");
  {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    failAccount_ = true;
  }
  editor->onSave();
  ASSERT_TRUE(pumpUntil([&] { return tipText() == text("str_edit_profile_save_fail"); })) << tipText();
  EXPECT_TRUE(names().empty());
  EXPECT_FALSE(editor->isSaving());
  EXPECT_TRUE(editor->editView()->titleView()->saveButton()->isEnabled());
}

// The program ends (the window's ×) with words typed and not saved: they are
// kept for the account and back in the box when the editor opens next, the
// service's record still what a save compares with; a save or 取消 lets them
// go. Words equal to the record are not kept.
TEST_F(EditorTest, WordsNotSavedAtTheProgramsEndComeBackWhenTheEditorOpens) {
  const std::string unsaved = "没来得及保存的介绍";
  auto editor = openEditor(account());
  const std::string record = editor->editView()->briefView()->summary();
  editor->editView()->briefView()->setSummary(unsaved);
  pf::core::NotificationCenter::defaultCenter().post(pf::ui::kApplicationWillTerminateNotification);
  editor->close();
  editor_.reset();
  editor = openEditor(account());
  EXPECT_EQ(editor->editView()->briefView()->summary(), unsaved);
  editor->onSave();
  ASSERT_TRUE(pumpUntil([&] { return !summaries().empty(); }));
  EXPECT_EQ(summaries(), std::vector<std::string>{unsaved});
  ASSERT_TRUE(pumpUntil([&] { return !major_->editProfileController(); }));
  editor_.reset();
  editor = openEditor(account());
  EXPECT_EQ(editor->editView()->briefView()->summary(), record);

  // Kept again, then 取消: gone.
  editor->editView()->briefView()->setSummary(unsaved);
  pf::core::NotificationCenter::defaultCenter().post(pf::ui::kApplicationWillTerminateNotification);
  editor->onCancel();
  editor_.reset();
  editor = openEditor(account());
  EXPECT_EQ(editor->editView()->briefView()->summary(), record);

  // Nothing typed: nothing kept.
  pf::core::NotificationCenter::defaultCenter().post(pf::ui::kApplicationWillTerminateNotification);
  const auto kept = NRConfig::valueForSettingKey("EditProfileUnsavedSummary", true);
  EXPECT_TRUE(!kept.string() || kept.string()->empty());
}

// Words kept at the program's end, then another program saves a newer
// introduction before the next start: the words come back, and 保存 asks
// 已在别处修改 before writing over the newer one, as within one run; with the
// record unmoved they are written without a question.
TEST_F(EditorTest, WordsKeptAcrossRunsAreCheckedAgainstTheRecordTheyWereEditedFrom) {
  const std::string unsaved = "上次没保存的介绍";
  const std::string newer = "另一个程序后来保存的介绍";
  struct Case {
    const char* name;
    bool movedOn;
    long answer;
    std::vector<std::string> sent;
    std::string boxAfter;
  };
  const std::vector<Case> cases = {
      {"moved on, 用新的: nothing written", true, 0, {}, newer},
      {"moved on, 保留我的: written over it", true, 1, {unsaved}, unsaved},
      {"the record unmoved: written", false, -1, {unsaved}, unsaved},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard<std::mutex> lock(scriptMutex_);
      me_.summary = "读到的介绍";
      names_.clear();
      summaries_.clear();
    }
    editor_.reset();
    auto editor = openEditor(account());
    ASSERT_EQ(editor->editView()->briefView()->summary(), "读到的介绍");
    editor->editView()->briefView()->setSummary(unsaved);
    pf::core::NotificationCenter::defaultCenter().post(pf::ui::kApplicationWillTerminateNotification);
    editor->close();
    editor_.reset();
    if (c.movedOn) {
      std::lock_guard<std::mutex> lock(scriptMutex_);
      me_.summary = newer;
    }
    // The next run.
    editor = openEditor(account());
    ASSERT_EQ(editor->editView()->briefView()->summary(), unsaved);
    editor->onSave();
    if (c.movedOn) {
      ASSERT_TRUE(pumpUntil([&] { return editor->newerAlert() != nullptr; }));
      pumpFor(30);
      EXPECT_TRUE(names().empty());
      ASSERT_TRUE(editor->newerAlert()->pressButtonAtIndex(c.answer));
    }
    if (c.sent.empty()) {
      pumpFor(50);
      EXPECT_TRUE(names().empty());
      EXPECT_TRUE(major_->editProfileController());
    } else {
      ASSERT_TRUE(pumpUntil([&] { return !summaries().empty(); }));
      EXPECT_EQ(summaries(), c.sent);
    }
    EXPECT_EQ(editor->editView()->briefView()->summary(), c.boxAfter);
    editor->onCancel();
  }
}

// The face changed in another program, then a save of the introduction
// alone here: the record the service answers names the newer face, which
// the account keeps (the left bar's face is read from it) and every list is
// told, as for a face saved here.
TEST_F(EditorTest, AnIntroductionSaveTakesTheFaceSavedInAnotherProgram) {
  auto faceOfAlice = []() -> std::optional<std::string> {
    for (const auto& user : NRConfig::createAllLoginUsers())
      if (user && user->accountId() == std::string("alice")) return user->faceUrl();
    return std::nullopt;
  };
  std::vector<std::optional<NRAccountFace>> faces;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      this, kNotificationForAccountFaceSaved,
      [&faces](const pf::core::Notification& n) { faces.push_back(NRAccountFaceOf(n)); });
  auto editor = openEditor(account());
  // The record read at the opening is the service's: its face is kept.
  EXPECT_EQ(faceOfAlice(), pictureUrl("/face/alice"));
  faces.clear();
  const std::string elsewhere = pictureUrl("/face/elsewhere");
  {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    me_.faceUrl = elsewhere;
  }
  editor->editView()->briefView()->setSummary("只改了介绍");
  editor->onSave();
  ASSERT_TRUE(pumpUntil([&] { return !summaries().empty() && !major_->editProfileController(); }));
  EXPECT_EQ(names(), std::vector<std::string>{"updateUserInfo"});
  EXPECT_EQ(faceOfAlice(), elsewhere);
  ASSERT_EQ(faces.size(), 1u);
  ASSERT_TRUE(faces[0]);
  EXPECT_EQ(faces[0]->faceUrl, elsewhere);
  pf::core::NotificationCenter::defaultCenter().removeObserver(this, kNotificationForAccountFaceSaved);
}

TEST_F(EditorTest, WithoutARecordSaveIsOffAndOnlyCloses) {
  auto editor = openEditor(nullptr);
  EXPECT_FALSE(editor->editView()->titleView()->saveButton()->isEnabled());
  editor->onSave();
  pumpFor(30);
  EXPECT_TRUE(names().empty());
}

}  // namespace
