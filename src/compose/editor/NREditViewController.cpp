// The editor's kinds of post, class operations, set-up and presentation.
#include "compose/NREditViewController.h"
#include "compose/NRDraftOpenList.h"

#include <sys/utsname.h>

#include <algorithm>
#include <vector>

#include "ComposeSupport.h"
#include "app_shell_ui/NRBaseUIViewController.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRScreenRequest.h"
#include "compose/NRFaceKeyBoard.h"
#include "compose/NRLocationControlView.h"
#include "foundation/AccountRecords.h"
#include "foundation/DraftRecord.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/core/Format.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Application.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/Label.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/Window.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRImagesManagerV2.h"

using pf::gfx::Rect;

// ---- kinds of post -----------------------------------------------------------------

std::int32_t NREditViewController::getMsgType() const {
  // Types 1, 8 and 10 share post type 0, so the way back in toEditType needs more than the number.
  // An unknown type gives -1, which initEditviewText treats as a post without prefilled text.
  switch (type_) {
    case 1: case 8: case 10: return 0;
    case 2: return 4;
    case 3: return 1004;
    case 4: return 1;
    case 5: return 2;
    case 6: return 3;
    case 7: return 1005;
    case 9: return 5;
    default: return -1;
  }
}

// Post type 0 is told apart by what the editor holds: a group makes it 8, share data 9, neither 1.
// Type 10 can't be found this way, so shareShowEditViewController asks the draft's realType first.
// It also calls this before it sets the group; a group post then comes out as 1 and viewDidLoad
// makes it 8.
std::int32_t NREditViewController::toEditType(std::int32_t postType) const {
  switch (postType) {
    case 0: return microGroupInf_ ? 8 : shareInfo_ ? 9 : 1;
    case 1: return 4;
    case 2: return 5;
    case 3: return 6;
    case 4: return 2;
    case 5: return 9;
    case 1004: return 3;
    case 1005: return 7;
    default: return 1;
  }
}

// ---- class operations --------------------------------------------------------------

NREditViewController::NREditViewController() = default;

// Detaches whatever could still call back into the editor: notifications, the request for the head
// picture, the popover and the action sheet.
NREditViewController::~NREditViewController() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(this);
  if (faceIconRequest_) NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), faceIconRequest_);
  if (popover_) popover_->dismissPopoverAnimated(false);
  if (actionSheet_) {
    // The delegate goes first, so that dismissing the sheet doesn't report a button to an editor
    // that is being destroyed.
    actionSheet_->setDelegate({});
    actionSheet_->dismissWithClickedButtonIndex(actionSheet_->cancelButtonIndex(), false);
  }
}

std::shared_ptr<NREditViewController> NREditViewController::self() {
  return std::static_pointer_cast<NREditViewController>(shared_from_this());
}

// Uses self(), so it can run only once a shared_ptr owns the editor and not from the constructor.
// The handlers hold the editor weakly and do nothing after it is gone.
void NREditViewController::registerObservers() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  std::weak_ptr<NREditViewController> weak = self();
  center.addObserver(self(), pf::ui::kKeyboardWillShowNotification, [weak](const pf::core::Notification& n) {
    if (auto s = weak.lock()) s->keyboardWillShow(n);
  });
  for (const char* name : {kFaceDragedNotification, kFaceChoosedNotification}) {
    center.addObserver(self(), name, [weak](const pf::core::Notification& n) {
      if (auto s = weak.lock()) s->selectFaceInFaceBoard(n);
    });
  }
  center.addObserver(self(), pf::ui::kApplicationWillTerminateNotification, [weak](const pf::core::Notification&) {
    if (auto s = weak.lock()) s->keepAtProgramEnd();
  });
  // 2 means that there is no location setting to put back: restoreLocationSetting acts on 0 and 1
  // alone.
  backupOfUserLBS_ = 2;
}

std::shared_ptr<NREditViewController> NREditViewController::shareEditViewController() {
  return makeEditor<NREditViewController>();
}

// The common path of the shareShow methods. Type and data must be in place before show, because
// viewDidLoad builds the panel from them. The editor is returned even when show finds no page for
// it or drops it as a second one.
std::shared_ptr<NREditViewController> NREditViewController::showWith(
    std::int32_t type, const std::function<void(NREditViewController&)>& fill) {
  auto editor = shareEditViewController();
  editor->setType(type);
  if (fill) fill(*editor);
  editor->show();
  return editor;
}

std::shared_ptr<NREditViewController> NREditViewController::shareShowNewEditViewController() { return showWith(1, {}); }

std::shared_ptr<NREditViewController> NREditViewController::shareShowNewEditViewController(const std::string& text) {
  return showWith(1, [&](NREditViewController& e) { e.setPresetText(text); });
}

std::shared_ptr<NREditViewController> NREditViewController::shareShowTalkForPushBannerViewController(
    const std::optional<std::string>& text, bool openLBS, bool cancelable) {
  return showWith(1, [&](NREditViewController& e) {
    e.setPresetText(text);
    // Remembers the user's setting before changing it, 0 for on and 1 for off. With the setting on
    // and openLBS false, the backup is 0, the setting is turned off here, and close turns it on
    // again through restoreLocationSetting.
    const bool on = NRConfig::isLBSOpenedWhenBroadcast();
    e.setBackupOfUserLBS(on ? 0 : 1);
    if (openLBS) {
      // The lock is set even if the setting was already on; it depends only on whether the caller
      // lets the user cancel.
      if (!cancelable) e.setIsLockLBS(true);
      if (!on) NRConfig::setLBSOpenningStateWhenBroadcast(true);
    } else if (on) {
      NRConfig::setLBSOpenningStateWhenBroadcast(false);
    }
  });
}

std::shared_ptr<NREditViewController> NREditViewController::shareShowCommentEditViewController(
    std::shared_ptr<NRDataMsgRecord> msg) {
  return showWith(2, [&](NREditViewController& e) { e.setMsgData(msg); });
}

// The group set along with the message doesn't change the type: viewDidLoad turns only type 1 into
// 8.
std::shared_ptr<NREditViewController> NREditViewController::shareShowCommentEditViewControllerWithMicroGroupInf(
    std::shared_ptr<NRDataWQSmpInf> group, std::shared_ptr<NRDataMsgRecord> msg) {
  return showWith(2, [&](NREditViewController& e) {
    e.setMsgData(msg);
    e.setMicroGroupInf(group);
  });
}

std::shared_ptr<NREditViewController> NREditViewController::shareShowTalkForUserEditViewController(
    std::shared_ptr<NRDataSimpleAccount> account) {
  return showWith(3, [&](NREditViewController& e) { e.setToAccount(account); });
}

std::shared_ptr<NREditViewController> NREditViewController::shareShowTalkForContentEditViewController(
    std::shared_ptr<NRDataMsgRecord> msg) {
  return showWith(4, [&](NREditViewController& e) { e.setMsgData(msg); });
}

std::shared_ptr<NREditViewController> NREditViewController::shareShowTalkForContentEditViewController(
    std::shared_ptr<NRDataWQSmpInf> group, std::shared_ptr<NRDataMsgRecord> msg) {
  return showWith(4, [&](NREditViewController& e) {
    e.setMsgData(msg);
    e.setMicroGroupInf(group);
  });
}

std::shared_ptr<NREditViewController> NREditViewController::shareShowRebroadcastEditViewController(
    std::shared_ptr<NRDataMsgRecord> msg) {
  return showWith(5, [&](NREditViewController& e) { e.setMsgData(msg); });
}

std::shared_ptr<NREditViewController> NREditViewController::shareShowRebroadcaseEditViewControllerWithMicroGroupInf(
    std::shared_ptr<NRDataWQSmpInf> group, std::shared_ptr<NRDataMsgRecord> msg) {
  return showWith(5, [&](NREditViewController& e) {
    e.setMicroGroupInf(group);
    e.setMsgData(msg);
  });
}

std::shared_ptr<NREditViewController> NREditViewController::shareShowPrivateEditViewController(
    std::shared_ptr<NRDataSimpleAccount> account) {
  return showWith(6, [&](NREditViewController& e) { e.setToAccount(account); });
}

std::shared_ptr<NREditViewController> NREditViewController::shareShowFeedbackEditViewController() {
  return showWith(7, {});
}

std::shared_ptr<NREditViewController> NREditViewController::shareShowNewEditViewControllerWithMicroGroupInf(
    std::shared_ptr<NRDataWQSmpInf> group) {
  return showWith(8, [&](NREditViewController& e) { e.setMicroGroupInf(group); });
}

// The first argument is ignored; the words above the text come from the share data through
// shareLabelText.
std::shared_ptr<NREditViewController> NREditViewController::shareShowShareInfoViewController(
    const std::optional<std::string>&, std::shared_ptr<const pf::gfx::Image> image,
    std::shared_ptr<NRDataShareInfo> shareInfo) {
  return showWith(9, [&](NREditViewController& e) {
    e.setContentLableText(shareLabelText(shareInfo));
    e.setPicView(image);
    e.setShareInfo(shareInfo);
  });
}

std::shared_ptr<NREditViewController> NREditViewController::shareShowBgImageEditViewController(
    const std::optional<std::string>& text, std::shared_ptr<const pf::gfx::Image> image) {
  return showWith(10, [&](NREditViewController& e) {
    e.setPresetText(text);
    e.setPicView(image);
  });
}

// The format holds two placeholders with a plain "@" between them and a space at the end: the text
// "T" and the account "bob" give "T@bob ". Without share data or account id the name is just
// empty.
std::string NREditViewController::shareLabelText(const std::shared_ptr<NRDataShareInfo>& shareInfo) {
  const std::string account = shareInfo ? shareInfo->shareAccId().value_or("") : std::string();
  return pf::core::formatString(
      "%@@%@ ", {pf::core::Value(compose::localized("str_photoAlbum_shareText")), pf::core::Value(account)});
}

std::string NREditViewController::typedAfterShareLabel(std::string content, const std::string& label) {
  // A share's content is its label, then ":" and the words typed after it.
  if (content.compare(0, label.size(), label) == 0) {
    // With the label "T@bob ", the content "T@bob :hi" loses six bytes, then the ":", and leaves
    // "hi". Content that doesn't begin with the label is returned whole.
    content.erase(0, label.size());
    if (!content.empty() && content.front() == ':') content.erase(0, 1);
  }
  return content;
}

// Opens a kept draft again. The type is settled first, since the share label depends on it, and
// everything else is set before show. Without a draft the editor is shown as it was made.
std::shared_ptr<NREditViewController> NREditViewController::shareShowEditViewController(
    std::shared_ptr<NRDraftType> draft) {
  auto editor = shareEditViewController();
  if (draft) {
    editor->setType(draft->realType() == 10 ? 10 : editor->toEditType(draft->postType()));
    if (editor->type() == 9) {
      // A kept share: its label goes back above the words typed after it.
      // Without its share record (not kept past a restart) it goes out as
      // a post with the picture and the whole text.
      if (draft->shareInfo()) {
        editor->setShareInfo(draft->shareInfo());
        editor->setContentLableText(shareLabelText(draft->shareInfo()));
      } else {
        editor->setType(1);
      }
    }
    editor->setDraftType(draft);
    // Only a draft marked as open, as the draft list does on selection, is remembered here. close
    // and a refused show release it, which puts it back in the list.
    if (NRDraftOpenList::isOpen(draft->idx())) editor->openDraftIdx_ = draft->idx();
    auto record = editor->draftTypeToDataMsgRecord(draft);
    editor->setMsgData(record);
    editor->setToAccount(record ? record->account() : nullptr);
    // The draft keeps only the group's id, name and type, so a small group record is built from
    // them; an id of 0 or less means no group.
    if (draft->wqId() > 0) {
      auto group = std::make_shared<NRDataWQSmpInf>();
      group->setWqName(draft->wqName());
      group->setWqId(draft->wqId());
      group->setWqType(draft->wqType());
      editor->setMicroGroupInf(group);
    } else {
      editor->setMicroGroupInf(nullptr);
    }
  }
  editor->show();
  return editor;
}

void NREditViewController::registerWithPageFactory() {
  NRPreviewView::registerWithPicPreview();
  NRPageFactory::registerScreen(static_cast<int>(NRScreenKind::Editor), [](const NRScreenRequest& request) {
    std::shared_ptr<NREditViewController> editor;
    // A picture handed along (a skin photo shared from the chooser) opens the
    // background share, which posts the picture with the text.
    auto picture = std::dynamic_pointer_cast<pf::gfx::Image>(request.defaultImage);
    // The order decides when a request carries several things: openLbs wins and ignores the
    // picture, and a picture wins over plain text but takes the text along. The editor is already
    // shown when it is returned.
    if (request.openLbs)
      editor = shareShowTalkForPushBannerViewController(request.text, true, request.cancelable);
    else if (picture)
      editor = shareShowBgImageEditViewController(request.text, picture);
    else if (request.text)
      editor = shareShowNewEditViewController(*request.text);
    else
      editor = shareShowNewEditViewController();
    return std::static_pointer_cast<pf::ui::ViewController>(editor);
  });
}

// ---- presentation ------------------------------------------------------------------

namespace {

// The page on top of the application's root navigation controller. The
// main window, not the key one: an alert that is up is key, and the editor
// still opens on the page below it.
std::shared_ptr<NRBaseUIViewController> editorHostTopPage() {
  auto& app = pf::ui::Application::sharedApplication();
  std::vector<std::shared_ptr<pf::ui::Window>> windows;
  // The application's own window is tried before the key one. A window whose root isn't a
  // navigation controller is passed over.
  if (auto delegate = app.delegate())
    if (auto main = delegate->window()) windows.push_back(main);
  if (auto key = app.keyWindow()) windows.push_back(key);
  for (const auto& window : windows) {
    auto root =
        std::dynamic_pointer_cast<pf::ui::NavigationController>(pf::ui::ViewController::rootViewController(*window));
    // The first window with a navigation root settles the answer, even when its top page isn't an
    // NRBaseUIViewController and the result is null.
    if (root) return std::dynamic_pointer_cast<NRBaseUIViewController>(root->topViewController());
  }
  // No window of pages is key (an alert is): the top one that has a root.
  const auto all = app.windows();
  // Walks the windows from the end of the list, so the last one is tried first.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    auto root = std::dynamic_pointer_cast<pf::ui::NavigationController>(pf::ui::ViewController::rootViewController(**it));
    if (root) return std::dynamic_pointer_cast<NRBaseUIViewController>(root->topViewController());
  }
  return nullptr;
}

}  // namespace

void NREditViewController::show() {
  auto page = editorHostTopPage();
  if (!page) return;
  if (page->postViewController()) {  // one editor at a time: a second is dropped
    if (openDraftIdx_) NRDraftOpenList::release(*openDraftIdx_);
    openDraftIdx_.reset();
    return;
  }
  page->setPostViewController(self());
  // Checks that the page really took this editor before telling it that it will appear.
  if (page->postViewController().get() == this) viewWillAppear(true);
}

// Puts back what shareShowTalkForPushBannerViewController changed. The value 2 from
// registerObservers matches neither case, so the user's setting stays as it is.
void NREditViewController::restoreLocationSetting() {
  if (backupOfUserLBS_ == 0)
    NRConfig::setLBSOpenningStateWhenBroadcast(true);
  else if (backupOfUserLBS_ == 1)
    NRConfig::setLBSOpenningStateWhenBroadcast(false);
}

void NREditViewController::close() {
  // Closing may be asked for more than once; without this the draft would be released and the page
  // cleared a second time.
  if (closed_) return;
  closed_ = true;
  // Closed without sending or keeping (放弃, or nothing changed): the draft
  // this editor reopened stays in the store as it was and is listed again.
  if (openDraftIdx_) NRDraftOpenList::release(*openDraftIdx_);
  openDraftIdx_.reset();
  restoreLocationSetting();
  NRLogicService::shareService()->LBSCancel();
  hideFaceboardAndKeyboard();
  if (popover_) {
    popover_->dismissPopoverAnimated(false);
    popover_.reset();
  }
  // The page that hosts the editor's view lets it go, whatever window is key
  // or page is on top by now: the editor never stays behind with its dark
  // layer over a page it no longer serves.
  std::shared_ptr<NRBaseUIViewController> page;
  if (isViewLoaded())
    if (auto holder = view()->superview())
      page = std::dynamic_pointer_cast<NRBaseUIViewController>(holder->viewController());
  if (!page) page = editorHostTopPage();
  // The page may hold another editor by now, and that one must stay.
  if (page && page->postViewController().get() == this) page->setPostViewController(nullptr);
  if (isViewLoaded() && view()->superview()) view()->removeFromSuperview();
}

// ---- set-up ------------------------------------------------------------------------

int NREditViewController::orientation() const {
  return pf::ui::Application::sharedApplication().statusBarOrientation();
}

pf::gfx::Size NREditViewController::screenSize() const { return pf::ui::Application::screenBounds(1).size; }

// Depends on isAvailableForOriginal_, so viewDidLoad has to set that flag before it asks for the
// first panel frame.
double NREditViewController::panelHeight() const {
  return isAvailableForOriginal_ ? NREditView::kHeightWithOriginal : NREditView::kHeight;
}

// Orientations 3 and 4 put the panel at the top edge with the landscape x. In the others its y
// depends on whether a quoted message makes it taller.
Rect NREditViewController::panelFrameFor(int o) const {
  const double h = panelHeight();
  if (o == 3 || o == 4) return Rect(kPanelXLandscape, 0, NREditView::kWidth, h);
  return Rect(kPanelX, isAvailableForOriginal_ ? kPanelYPortraitOriginal : kPanelYPortrait, NREditView::kWidth, h);
}

// Picks the message to show below the editor. For type 4, or a message whose own type is 4, it is
// the message itself; otherwise the one it refers to, and if it refers to none, itself again. Null
// only without msgData_.
std::shared_ptr<NRDataMsgRecord> NREditViewController::quotedMessage() const {
  if (!msgData_) return nullptr;
  if (msgData_->type() == 4 || type_ == 4) return msgData_;
  if (msgData_->refMsgRecord()) return msgData_->refMsgRecord();
  return msgData_;
}

// Builds the panel from the fields set before show, then fills it. The order counts: the type is
// final before anything reads it, the text comes before the picture, and the delegate is set
// before the first text, so that later events reach the editor.
void NREditViewController::viewDidLoad() {
  // A new post that has a group is a group post; the title, the tool bar and the check box below
  // all go by this type.
  if (type_ == 1 && microGroupInf_) type_ = 8;
  // Only types 2, 4 and 5 quote a message, and only if they have one. This also sets the panel's
  // height, so it precedes panelFrameFor.
  isAvailableForOriginal_ = msgData_ && (type_ == 2 || type_ == 4 || type_ == 5);
  editView_ = NREditView::initWithFrame(panelFrameFor(orientation()), type_, isAvailableForOriginal_);
  const auto size = view()->bounds().size;
  bgView_ = std::make_shared<pf::ui::View>(Rect(0, 0, size.width, size.height));
  bgView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  isAvailableForDraft_ = !NRDraftOpenList::listedDrafts().empty();
  if (type_ == 6 && toAccount_) editView_->userList()->setUserLabelText(toAccount_->nickName().value_or(""));
  bgView_->setAlpha(0.5);
  bgView_->setBackgroundColor(pf::gfx::Color::black());
  view()->setBackgroundColor(pf::gfx::Color::clear());
  view()->addSubview(bgView_);
  // The half transparent black layer darkens the page; it must lie behind the panel, or it would
  // darken that too.
  view()->sendSubviewToBack(bgView_);
  editView_->setDelegate(std::static_pointer_cast<NREditViewDelegate>(self()));
  view()->addSubview(editView_);
  editView_->setTitleView(type_, msgData_, toAccount_);
  initEditviewText();
  editView_->showKeyboard();
  if (isAvailableForOriginal_) setUpQuotedMessage();

  auto location = editView_->toolBarView()->locationControlView();
  if (draftType_) {
    // A draft shows the place it was kept with or none at all. Locating isn't started for it, even
    // when the user's setting is on.
    forgetPlace();
    if (auto gps = draftType_->gpsInfo()) {
      location->setLocationButtonType(0);
      location->setLocationName(gps->mchtName().value_or(""));
      gpsInfo_ = gps;
    }
    // A group draft gets the group title unless it is of type 2, 4 or 5, which keep the title set
    // above.
    if (type_ != 2 && type_ != 4 && type_ != 5 && microGroupInf_) editView_->setTitleView(8, nullptr, nullptr);
  } else if (NRConfig::isLBSOpenedWhenBroadcast() && (type_ == 1 || type_ == 7 || type_ == 10)) {
    startLocating();
  }
  // The check box is offered only for a new post to a group of type 0, and starts ticked only if a
  // draft was kept that way. The panel's own flag is set as well, so that it agrees with the box.
  if (type_ == 8 && microGroupInf_ && microGroupInf_->wqType() == 0) {
    const bool checked = draftType_ && draftType_->isSyncToPelTo();
    editView_->toolBarView()->showCheckBox(true, checked);
    editView_->setChecked(checked);
  } else if (microGroupInf_ && microGroupInf_->wqType() == 1) {
    editView_->toolBarView()->showCheckBox(false, false);
  }
  // Comes after initEditviewText, which may have decoded the draft's picture into picImage_.
  if (picImage_) editView_->addPicView(picImage_);
  if (type_ == 9) editView_->setTextToShareContentLable(contentLabelText_.value_or(""));
}

// Shows the author and the words as one text, such as "Ann: hello", with a stand-by head picture
// that getUserHeadIcon replaces once the real one is there. A missing author leaves the name empty
// and the stand-by picture in place.
void NREditViewController::setUpQuotedMessage() {
  auto quoted = quotedMessage();
  if (!quoted) return;
  auto author = quoted->account();
  const std::string nick = author ? author->nickName().value_or("") : std::string();
  const std::string text = nick + pf::core::formatString(": %@", {pf::core::Value(quoted->content().value_or(""))});
  editView_->setOriginalText(text, compose::image("defultHead_original.png"));
  if (author) getUserHeadIcon(author->faceUrl(), author->accountId());
}

void NREditViewController::getUserHeadIcon(const std::optional<std::string>& faceUrl,
                                           const std::optional<std::string>& accountId) {
  auto manager = NRImagesManagerV2::sharedInstance();
  const void* key = this;
  // One request at a time: an older one is cancelled, so that its picture can't arrive late and
  // replace the newer one.
  if (faceIconRequest_) manager->cancelRequestTarget(key, faceIconRequest_);
  faceIconRequest_.reset();
  if (!faceUrl || faceUrl->empty()) return;
  std::weak_ptr<NREditViewController> weak = self();
  std::shared_ptr<pf::gfx::Image> image;
  faceIconRequest_ = manager->getImage(
      &image, faceUrl, 50, false, 0, self(),
      [weak](const pf::core::Notification& n) {
        auto s = weak.lock();
        if (!s) return;
        // The request is finished, whatever its result: it is taken off the manager and forgotten
        // before the response is looked at, so the destructor doesn't cancel it again.
        NRImagesManagerV2::sharedInstance()->cancelRequestTarget(s, s->faceIconRequest_);
        s->faceIconRequest_.reset();
        auto response = n.object.objectAs<NRGetImageResponse>();
        if (!response || response->ret() != 0) return;
        std::shared_ptr<const pf::gfx::Image> picture = response->image();
        // An animated picture is decoded from its file; if that fails, the picture from the
        // response is used.
        if (response->isGif() && response->gifPath())
          if (auto gif = NRImagesManagerV2::decodeGifFile(*response)) picture = gif;
        if (picture && s->editView_) s->editView_->setOriginalText(std::nullopt, picture);
      },
      {});
  // A picture that getImage hands over at once through its first argument is shown here, without
  // waiting for the notification.
  if (image) editView_->setOriginalText(std::nullopt, image);
}

// Fills the text from the draft, or else from the kind of post, and then places the cursor.
// tempSavedEditText_ gets a copy of the prefilled text, but not for a draft. The cursor is placed
// only for a new post.
void NREditViewController::initEditviewText() {
  auto text = editView_->getTextViewOfEditContent();
  // Read here because presetText_ is cleared at the end.
  bool presetGiven = presetText_.has_value();
  if (draftType_) {
    if (draftType_->image()) {
      // A picture that can't be decoded leaves picImage_ as it was, and the draft still opens with
      // its words.
      if (auto picture = pf::gfx::decodeImage(*draftType_->image())) picImage_ = picture;
    }
    if (type_ == 9) {
      // The label goes in before the words: setting the words runs the count, which for type 9
      // includes the label.
      if (contentLabelText_) editView_->setTextToShareContentLable(*contentLabelText_);
      editView_->setTextToEditContent(
          typedAfterShareLabel(draftType_->content().value_or(""), contentLabelText_.value_or("")));
    } else {
      editView_->setTextToEditContent(draftType_->content().value_or(""));
    }
  } else {
    const std::int32_t msgType = getMsgType();
    switch (msgType) {
      case 0:
      case 1:
      case 3:
        editView_->setTextToEditContent(presetText_.value_or(""));
        tempSavedEditText_ = presetText_.value_or("");
        break;
      case 2:
      case 4: {
        const std::uint8_t recordType = msgData_ ? msgData_->type() : 0;
        // A message of type 0, 1 or 4, or none at all, starts with an empty text. Any other type
        // brings its words along: "hi" from "bob" becomes " || @bob: hi".
        if (!msgData_ || recordType == 0 || recordType == 1 || recordType == 4) {
          tempSavedEditText_ = std::string();
        } else {
          const auto author = msgData_->account();
          const std::string prefill = pf::core::formatString(
              " || @%@: %@", {pf::core::Value(author ? author->accountId().value_or("") : std::string()),
                              pf::core::Value(msgData_->content().value_or(""))});
          editView_->setTextToEditContent(prefill);
          tempSavedEditText_ = prefill;
        }
        break;
      }
      case 5:
        if (contentLabelText_) editView_->setTextToShareContentLable(*contentLabelText_);
        editView_->setTextToEditContent(presetText_.value_or(""));
        tempSavedEditText_ = presetText_.value_or("");
        break;
      case 1004: {
        const std::string at = pf::core::formatString(
            "@%@ ", {pf::core::Value(toAccount_ ? toAccount_->accountId().value_or("") : std::string())});
        editView_->setTextToEditContent(at);
        tempSavedEditText_ = at;
        break;
      }
      case 1005: {
        struct utsname names {};
        uname(&names);
        std::string feedback = pf::core::formatString(
            compose::localized("str_iphone_client_opinion_feed_back"),
            {pf::core::Value(pf::core::Bundle::mainBundle()->shortVersionString()), pf::core::Value(std::string("642")),
             pf::core::Value(std::string(names.machine)), pf::core::Value(std::string(names.release))});
        // The commas are replaced in the whole finished text, so one in the machine name changes
        // too: "a4,1" becomes "a4-1".
        std::replace(feedback.begin(), feedback.end(), ',', '-');
        editView_->setTextToEditContent(feedback);
        tempSavedEditText_ = feedback;
        break;
      }
      default:
        tempSavedEditText_ = std::string();
        break;
    }
    const std::string& now = text->text();
    // The cursor goes behind "@bob ", the feedback text or a preset, where the user goes on
    // typing. Otherwise it stays at the start, so that new words come before a prefilled " ||
    // @bob: hi".
    if ((type_ == 3 || type_ == 7 || presetGiven) && !now.empty()) {
      std::size_t units = 0;
      for (unsigned char c : now)
        if ((c & 0xC0) != 0x80) units += (c & 0xF8) == 0xF0 ? 2 : 1;
      text->setSelectedRange({units, 0});
    } else {
      text->setSelectedRange({0, 0});
    }
  }
  // The preset serves once; it is dropped after the text view has taken it.
  presetText_.reset();
  updateDraftButtonDisplayStatus();
}
