#pragma once
// The one editor for every kind of post (edit types 1 to 10). Pages open it
// through its class operations; it shows itself on the top page of the root
// navigation (NRBaseUIViewController::setPostViewController) over a dark
// layer, places its writing panel above whichever keyboard is up, and hands
// every finished or kept post to the draft manager of the logic facade as an
// NRDraftType. It never talks to the servers. Main thread only.
//
// Seams for subclasses (the private-message writer): a subclass gives its
// own shareEditViewController and class operations (makeEditor<T>), and may
// override saveToDraftWithSend, privateMsgSelectedUser and close.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compose/NRDraftViewController.h"
#include "compose/NREditView.h"
#include "compose/NRPreviewView.h"
#include "compose/NRAtSelectedViewController.h"
#include "compose/NRTopicForEditViewController.h"
#include "compose/NRLocationListViewController.h"
#include "logic/NRLocationManagerProtocol.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/ImagePickerController.h"
#include "pf/ui/PopoverController.h"
#include "pf/ui/TextField.h"
#include "pf/ui/ViewController.h"

namespace pf::core {
struct Notification;
}
namespace pf::gfx {
class Image;
}
class NRDataGpsInfo;
class NRDataMsgRecord;
class NRDataPoiInfo;
class NRDataShareInfo;
class NRDataSimpleAccount;
class NRDataWQSmpInf;
class NRDraftType;
class NRFaceKeyBoard;

class NREditViewController : public pf::ui::ViewController,
                             public NREditViewDelegate,
                             public NRLocationManagerDelegate,
                             public NRLocationListSelectorDelegate,
                             public NRDraftSelectorDelegate,
                             public NRPreviewViewDelegate,
                             public NRTopicForEditViewControllerDelegate,
                             public AccountSelectorDelegate,
                             public pf::ui::ImagePickerControllerDelegate,
                             public pf::ui::ActionSheetDelegate,
                             public pf::ui::PopoverControllerDelegate {
 public:
  // Panel frames (x, y) by orientation, and sizes.
  static constexpr double kPanelX = 34;
  static constexpr double kPanelYPortrait = 381;
  static constexpr double kPanelYPortraitOriginal = 311;
  static constexpr double kPanelXLandscape = 162;
  static constexpr double kDropIn = 0.2;
  static constexpr double kLiftOut = 0.3;
  static constexpr double kFaceSlide = 0.3;
  static constexpr double kFacePortraitHeight = 264;
  static constexpr double kFaceLandscapeHeight = 351;
  // Question sheets.
  static constexpr long kSheetOverLimit = 50;
  static constexpr long kSheetClose = 51;
  static constexpr long kSheetClear = 52;

  // Makes an editor of class T (observers registered). Subclasses build
  // their own class operations on it.
  template <class T = NREditViewController>
  static std::shared_ptr<T> makeEditor() {
    auto editor = std::make_shared<T>();
    editor->registerObservers();
    return editor;
  }

  // Class operations: each makes an editor, sets its fields, shows it and returns it.
  static std::shared_ptr<NREditViewController> shareEditViewController();
  static std::shared_ptr<NREditViewController> shareShowNewEditViewController();
  static std::shared_ptr<NREditViewController> shareShowNewEditViewController(const std::string& text);
  static std::shared_ptr<NREditViewController> shareShowTalkForPushBannerViewController(
      const std::optional<std::string>& text, bool openLBS, bool cancelable);
  static std::shared_ptr<NREditViewController> shareShowCommentEditViewController(std::shared_ptr<NRDataMsgRecord> msg);
  static std::shared_ptr<NREditViewController> shareShowCommentEditViewControllerWithMicroGroupInf(
      std::shared_ptr<NRDataWQSmpInf> group, std::shared_ptr<NRDataMsgRecord> msg);
  static std::shared_ptr<NREditViewController> shareShowTalkForUserEditViewController(
      std::shared_ptr<NRDataSimpleAccount> account);
  static std::shared_ptr<NREditViewController> shareShowTalkForContentEditViewController(
      std::shared_ptr<NRDataMsgRecord> msg);
  static std::shared_ptr<NREditViewController> shareShowTalkForContentEditViewController(
      std::shared_ptr<NRDataWQSmpInf> group, std::shared_ptr<NRDataMsgRecord> msg);
  static std::shared_ptr<NREditViewController> shareShowRebroadcastEditViewController(
      std::shared_ptr<NRDataMsgRecord> msg);
  static std::shared_ptr<NREditViewController> shareShowRebroadcaseEditViewControllerWithMicroGroupInf(
      std::shared_ptr<NRDataWQSmpInf> group, std::shared_ptr<NRDataMsgRecord> msg);
  static std::shared_ptr<NREditViewController> shareShowPrivateEditViewController(
      std::shared_ptr<NRDataSimpleAccount> account);
  static std::shared_ptr<NREditViewController> shareShowFeedbackEditViewController();
  static std::shared_ptr<NREditViewController> shareShowNewEditViewControllerWithMicroGroupInf(
      std::shared_ptr<NRDataWQSmpInf> group);
  static std::shared_ptr<NREditViewController> shareShowShareInfoViewController(
      const std::optional<std::string>& text, std::shared_ptr<const pf::gfx::Image> image,
      std::shared_ptr<NRDataShareInfo> shareInfo);
  static std::shared_ptr<NREditViewController> shareShowBgImageEditViewController(
      const std::optional<std::string>& text, std::shared_ptr<const pf::gfx::Image> image);
  static std::shared_ptr<NREditViewController> shareShowEditViewController(std::shared_ptr<NRDraftType> draft);

  // The private-message receiver picker, registered by the private-message
  // screens: it makes the picker, which calls privateMsgSelectedUser on the
  // editor it is given. Without one the receiver row's button opens nothing.
  using ReceiverPickerMaker =
      std::function<std::shared_ptr<pf::ui::ViewController>(const std::shared_ptr<NREditViewController>& editor)>;
  static ReceiverPickerMaker setReceiverPickerMaker(ReceiverPickerMaker maker);

  // Makes the page factory's editor (a new post, or the push banner's) this class.
  static void registerWithPageFactory();

  NREditViewController();  // use makeEditor
  ~NREditViewController() override;

  // Fields (set before the view loads).
  std::int32_t type() const { return type_; }
  void setType(std::int32_t type) { type_ = type; }
  const std::shared_ptr<NRDataMsgRecord>& msgData() const { return msgData_; }
  void setMsgData(std::shared_ptr<NRDataMsgRecord> m) { msgData_ = std::move(m); }
  const std::shared_ptr<NRDataSimpleAccount>& toAccount() const { return toAccount_; }
  void setToAccount(std::shared_ptr<NRDataSimpleAccount> a) { toAccount_ = std::move(a); }
  const std::shared_ptr<NRDraftType>& draftType() const { return draftType_; }
  void setDraftType(std::shared_ptr<NRDraftType> d) { draftType_ = std::move(d); }
  const std::shared_ptr<NRDataWQSmpInf>& microGroupInf() const { return microGroupInf_; }
  void setMicroGroupInf(std::shared_ptr<NRDataWQSmpInf> g) { microGroupInf_ = std::move(g); }
  const std::shared_ptr<NRDataShareInfo>& shareInfo() const { return shareInfo_; }
  void setShareInfo(std::shared_ptr<NRDataShareInfo> s) { shareInfo_ = std::move(s); }
  void setPresetText(std::optional<std::string> text) { presetText_ = std::move(text); }
  void setPicView(std::shared_ptr<const pf::gfx::Image> image) { picImage_ = std::move(image); }
  void setContentLableText(std::optional<std::string> text) { contentLabelText_ = std::move(text); }
  // The label a share of an album picture starts with.
  static std::string shareLabelText(const std::shared_ptr<NRDataShareInfo>& shareInfo);
  static std::string typedAfterShareLabel(std::string content, const std::string& label);
  std::int32_t backupOfUserLBS() const { return backupOfUserLBS_; }
  void setBackupOfUserLBS(std::int32_t v) { backupOfUserLBS_ = v; }
  bool isLockLBS() const { return isLockLBS_; }
  void setIsLockLBS(bool v) { isLockLBS_ = v; }

  // State, for the page and tests.
  const std::shared_ptr<NREditView>& editView() const { return editView_; }
  const std::shared_ptr<pf::ui::View>& bgView() const { return bgView_; }
  const std::shared_ptr<NRFaceKeyBoard>& faceBorad() const { return faceBorad_; }
  const std::shared_ptr<pf::ui::PopoverController>& popover() const { return popover_; }
  const std::shared_ptr<pf::ui::ActionSheet>& actionSheet() const { return actionSheet_; }
  const std::shared_ptr<const pf::gfx::Image>& picImage() const { return picImage_; }
  const std::shared_ptr<NRDataGpsInfo>& gpsInfo() const { return gpsInfo_; }
  const std::shared_ptr<NRDataPoiInfo>& selectedPoiInfo() const { return selectedPoiInfo_; }
  pf::ui::TextRange16 textLocation() const { return textLocation_; }
  const std::optional<std::string>& tempSavedEditText() const { return tempSavedEditText_; }
  bool isAvailableForOriginal() const { return isAvailableForOriginal_; }
  bool isAvailableForDraft() const { return isAvailableForDraft_; }
  bool isLock() const { return isLock_; }

  // Kinds of post.
  std::int32_t getMsgType() const;
  std::int32_t toEditType(std::int32_t postType) const;

  // Presentation.
  void show();
  virtual void close();
  void doCloseAnimation();

  // Sending, closing and drafts.
  virtual void saveToDraftWithSend(bool send);
  // The program's end with the editor open: what it holds becomes a draft
  // (nothing is sent). Called on the application's will-terminate notification.
  void keepAtProgramEnd();
  void setEditEvent(bool enabled);
  bool isEditTextChanged() const;
  void updateDraftButtonDisplayStatus();
  void doSaveDraftAnmiation();
  void didSelectedDraft(const std::shared_ptr<NRDraftType>& draft) override;
  // The number of the draft this editor holds open (deleted from the store when it closes).
  std::optional<std::uint32_t> openDraftIdx() const { return openDraftIdx_; }
  std::shared_ptr<NRDataMsgRecord> draftTypeToDataMsgRecord(const std::shared_ptr<NRDraftType>& draft);

  // Toolbar answers, inserts and location.
  static std::shared_ptr<NRDataGpsInfo> poiInfoToGpsInfo(const std::shared_ptr<NRDataPoiInfo>& poi);
  void insertText(const std::string& text, bool fromChooser);
  // The choosers' inserts: "@id " for each account, "#topic#" for a topic.
  void userDidSelectedWithAccountArray(const std::vector<std::string>& accountIds) override;
  void userDidSelectedWithAccount(const std::string& accountId) override;
  void atSelectedViewControllerRelayut(pf::gfx::Size size) override;
  void userDidSelectedWithTopic(const std::string& topic) override;
  void selectFaceInFaceBoard(const pf::core::Notification& notification);
  virtual void privateMsgSelectedUser(const std::shared_ptr<NRDataSimpleAccount>& account);
  void startLocating();

  // Keyboards and motion.
  void keyboardWillShow(const pf::core::Notification& notification);
  void resetEditViewForKeyboard(double keyboardHeight, double duration);
  void showFaceboardWithAnimation();
  void hideFaceboard();
  void hideFaceboardAndKeyboard();
  // A chooser (a popover over the panel) takes the keyboard away: which one
  // was up (the system's or the emoticon keyboard) is noted as it opens, and
  // the same one comes back when it closes, whether something was chosen or
  // it was dismissed.
  void takeKeyboardForChooser();
  void giveKeyboardBackAfterChooser();
  bool faceBoradIsAvailable() const { return faceBorad_ != nullptr; }
  void updateEditViewSize();
  void relayoutPoppver();

  // View controller.
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  bool shouldAutorotateToInterfaceOrientation(int) override { return true; }
  void willRotateToInterfaceOrientation(int orientation, double duration) override;
  void didRotateFromInterfaceOrientation(int fromOrientation) override;

  // NREditViewDelegate.
  void textViewDidChangeForContent(pf::ui::TextView& textView) override;
  void editViewTitlebarButtonClicked(const std::shared_ptr<pf::ui::Button>& button) override;
  void editViewToolbarButtonClicked(const std::shared_ptr<pf::ui::Button>& button) override;
  void editViewUserListAddUserButtonClicked(const std::shared_ptr<pf::ui::Button>& button) override;
  void picViewImageButtonClicked() override;
  void picViewCancelButtonClicked() override;
  std::string getShareContent() override { return tempSavedEditText_.value_or(""); }

  // Location manager and chooser.
  void LBSGettingPoiSucceed() override;
  void LBSGettingFailed(std::int32_t code) override;
  void didSelectedLocation(const std::shared_ptr<NRDataPoiInfo>& poi) override;

  // Sheets and popovers.
  void clickedButtonAtIndex(pf::ui::ActionSheet& sheet, long index) override;
  void willDismissWithButtonIndex(pf::ui::ActionSheet& sheet, long index) override;
  bool popoverControllerShouldDismissPopover(pf::ui::PopoverController&) override { return true; }
  void popoverControllerDidDismissPopover(pf::ui::PopoverController& popover) override;

  // Pictures.
  static pf::gfx::Rect previewFrame(std::int32_t editType, int orientation);
  void showPreview(const std::shared_ptr<const pf::gfx::Image>& picture);
  void removePreview();
  const std::shared_ptr<NRPreviewView>& preview() const { return preview_; }
  void previewButtonOkClicked() override;
  void previewButtonCancelClicked() override;
  void imagePickerControllerDidFinishPickingMediaWithInfo(pf::ui::ImagePickerController& picker,
                                                          const pf::ui::ImagePickerInfo& info) override;
  void imagePickerControllerDidCancel(pf::ui::ImagePickerController& picker) override;
  void touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;

  void registerObservers();

 protected:
  std::shared_ptr<NREditViewController> self();

 private:
  static std::shared_ptr<NREditViewController> showWith(std::int32_t type,
                                                         const std::function<void(NREditViewController&)>& fill);
  void initEditviewText();
  void setUpQuotedMessage();
  std::shared_ptr<NRDataMsgRecord> quotedMessage() const;
  void getUserHeadIcon(const std::optional<std::string>& faceUrl, const std::optional<std::string>& accountId);
  void openSheet(long tag, bool animated);
  // The draft of what the editor holds (null when its kind makes no post).
  std::shared_ptr<NRDraftType> buildDraft(bool send);
  void handOver(const std::shared_ptr<NRDraftType>& draft, bool send);
  void closeClicked();
  void sendClicked();
  void locationSwitchClicked();
  void openPlaceChooser();
  void forgetPlace();
  void restoreLocationSetting();
  pf::gfx::Rect panelFrameFor(int orientation) const;
  double panelHeight() const;
  pf::gfx::Size screenSize() const;
  int orientation() const;
  void dismissPopover(bool animated);
  void openDraftList();
  void openImagePicker(bool camera);
  void presentChooser(const std::shared_ptr<pf::ui::ViewController>& chooser, pf::gfx::Size size,
                      const std::shared_ptr<pf::ui::View>& anchor, unsigned arrow);

  std::int32_t type_ = 1;
  std::shared_ptr<NREditView> editView_;
  std::shared_ptr<pf::ui::View> bgView_;
  std::shared_ptr<NRFaceKeyBoard> faceBorad_;
  std::shared_ptr<pf::ui::PopoverController> popover_;
  std::shared_ptr<const pf::gfx::Image> picImage_;
  std::shared_ptr<pf::ui::ActionSheet> actionSheet_;
  long actionSheetTag_ = 0;
  std::shared_ptr<NRDataMsgRecord> msgData_;
  std::shared_ptr<NRDataSimpleAccount> toAccount_;
  std::shared_ptr<NRDraftType> draftType_;
  std::shared_ptr<NRDataWQSmpInf> microGroupInf_;
  std::shared_ptr<NRDataShareInfo> shareInfo_;
  std::shared_ptr<NRDataGpsInfo> gpsInfo_;
  std::shared_ptr<NRDataPoiInfo> selectedPoiInfo_;
  pf::ui::TextRange16 textLocation_;
  enum class KeyboardBeforeChooser { kSystem, kFace };
  KeyboardBeforeChooser keyboardBeforeChooser_ = KeyboardBeforeChooser::kSystem;
  std::optional<std::string> tempSavedEditText_;
  std::optional<std::string> presetText_;
  std::optional<std::string> contentLabelText_;
  bool isAvailableForOriginal_ = false;
  bool isAvailableForDraft_ = false;
  bool isLock_ = false;
  bool isLockLBS_ = false;
  std::int32_t backupOfUserLBS_ = 2;
  std::optional<std::string> faceIconRequest_;
  bool closed_ = false;
  std::optional<std::uint32_t> openDraftIdx_;
  std::shared_ptr<NRPreviewView> preview_;
  std::weak_ptr<pf::ui::View> popoverAnchor_;
  unsigned popoverArrow_ = 0;
};
