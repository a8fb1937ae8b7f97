#pragma once
// The page of one conversation in the right panel: a title area with the
// partner's face, nickname and id, an edit button and a close button; the
// message list (bubbles) under an earlier-messages bar; the input bar; and
// the delete bar of the multi-select delete mode. It refreshes the
// conversation every 10 seconds while it is on its stack and the panel is
// open, keeps the list and the input bar visible above the keyboard or the
// emoticon board, and opens the @, topic and picture pickers in popovers.
// The page holds no messages: it asks the partner's conversation manager.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app_shell/YLView.h"
#include "compose/NRAtSelectedViewController.h"
#include "compose/NRPreviewView.h"
#include "compose/NRTopicForEditViewController.h"
#include "pf/ui/GestureRecognizer.h"
#include "pf/ui/ImagePickerController.h"
#include "pf/ui/PopoverController.h"
#include "private_messages/NRPrivateMsgEngineDelegate.h"
#include "private_messages_ui/NRPrivateMessageDetailViewAdapter.h"
#include "private_messages_ui/YLPrivateMessageInputView.h"
#include "richtext/NRMsgItemViewProtocol.h"

namespace pf::core {
struct Notification;
class Timer;
}  // namespace pf::core
namespace pf::ui {
class Button;
class ImageView;
class Label;
}  // namespace pf::ui
class NRBasePageView;
class NRDataPrivateMsgRecord;
class NRPrivateMessageDeleteBtnView;
class NRPrivateMessageDetailHeadView;
class NRPrivateMessageSessionManage;
class NRRightSideActionDelegate;

class NRPrivateMessageDetailView : public YLView,
                                   public NRPrivateMsgEngineDelegate,
                                   public NRMsgItemViewProtocol,
                                   public NRDeleteBtnRecordNum,
                                   public YLPrivateMessageInputViewDelegate,
                                   public AccountSelectorDelegate,
                                   public NRTopicForEditViewControllerDelegate,
                                   public NRPreviewViewDelegate,
                                   public pf::ui::PopoverControllerDelegate,
                                   public pf::ui::ImagePickerControllerDelegate,
                                   public pf::ui::GestureRecognizerDelegate {
 public:
  static constexpr double kTitleHeight = 80;
  static constexpr double kRefreshInterval = 10.0;
  static constexpr double kRaiseDuration = 0.3;
  static constexpr double kHeaderBarHeight = 38;
  static constexpr long kFaceTag = 12;

  static std::shared_ptr<NRPrivateMessageDetailView> msgViewWithMsgRecord(
      const std::shared_ptr<NRDataPrivateMsgRecord>& record);
  NRPrivateMessageDetailView(const pf::gfx::Rect& frame, std::shared_ptr<NRDataPrivateMsgRecord> record);
  ~NRPrivateMessageDetailView() override;

  // Makes the right panel's conversation page this class.
  static void registerWithPageFactory();

  // ---- Page ----
  void viewShouldLoad() override;
  void layoutToInterfaceOrientation(int orientation) override;
  void layoutFromInterfaceOrientation(int fromOrientation) override;
  bool isNeedNavigationBar() const override { return false; }

  const std::shared_ptr<NRDataPrivateMsgRecord>& msgRecord() const { return msgRecord_; }
  const std::shared_ptr<NRBasePageView>& tableView() const { return tableView_; }
  const std::shared_ptr<NRPrivateMessageDetailViewAdapter>& adapter() const { return adapter_; }
  const std::shared_ptr<YLPrivateMessageInputView>& inputView() const { return inputView_; }
  const std::shared_ptr<NRPrivateMessageDeleteBtnView>& deleteBtnView() const { return deleteBtnView_; }
  const std::shared_ptr<NRPrivateMessageDetailHeadView>& headBar() const { return privateMessageDetailView_; }
  const std::shared_ptr<pf::ui::Button>& switchModeButton() const { return switchModeButton_; }
  const std::shared_ptr<pf::ui::Button>& closeButton() const { return closeButton_; }
  const std::shared_ptr<pf::ui::View>& titleArea() const { return tableViewHeadView_; }
  const std::shared_ptr<pf::core::Timer>& refreshTimer() const { return refTimer_; }
  const std::shared_ptr<pf::ui::PopoverController>& popover() const { return popover_; }
  const pf::gfx::Rect& fullInputRect() const { return fullInputRect_; }
  double keyboardHeight() const { return keyboardHeight_; }
  bool isEditingNewMsg() const { return isEditingNewMsg_; }
  bool isFaceKeyBoardShowing() const { return isFaceKeyBoardShowing_; }

  // ---- Conversation manager ----
  void refreshDataFinish(std::int8_t hasMore, std::int32_t errCode, std::int32_t retCount, std::uint8_t isShield,
                         const pf::core::ObjectRef& context) override;
  void getMoreDataFinish(std::int8_t hasMore, std::int32_t errCode, std::int32_t retCount, std::uint8_t isShield,
                         const pf::core::ObjectRef& context) override;
  void dataSourceNeedReload(std::int32_t offset) override;
  void sendMessageFinished(std::int32_t code) override;
  void deleteMessageFinish(std::int32_t code) override;
  void systemError(std::int32_t code) override;
  void messageNotStored(std::int32_t storeResult) override;
  // Shows the text of a refused send or of a picture that cannot be sent again.
  void sendErrorText(const pf::core::Notification& notification);

  // ---- Bubbles ----
  std::uint64_t answeredOperations() const override;
  void userClicked(const Record& record, const OptText& pelToId, const OptText& nickName) override;
  void topicClicked(const Record& record, const OptText& topicString) override;
  void urlClicked(const Record& record, const OptText& urlString) override;
  void imageClicked(const Record& record, const OptText& imageUrl,
                    const std::shared_ptr<const pf::gfx::Image>& defaultImage) override;
  void videoImageClicked(const Record& record, const OptText& urlString) override;
  void shareAlbumClicked(const std::shared_ptr<NRDataAccount>& account, const OptText& accountId) override;
  void reSendPrivateMessage(const std::shared_ptr<NRDataPrivateMsgRecord>& message) override;
  void setDeleteBtnRecordNum(int count) override;

  // ---- Title area, edit mode, deletion, timer ----
  void onHeadIconClick();
  void onCloseButtonCallBack();
  void onPrivateMessageSwitchModeCallBack();
  void onPrivateMessageDeleteCallBack();
  void getMoreData();
  void handleTimer();
  void rightViewRemoved();
  // The page leaving the screen in any other way (another page put in its
  // place in the right panel) closes it too: words still refused are said.
  void willMoveToWindow(const std::shared_ptr<pf::ui::Window>& newWindow) override;
  void synchronousDetailViewAfterDelete();
  void resetMsgRecordCheckState();
  void scrollViewToButtom();

  // ---- Keyboard, emoticon board, pickers ----
  void offsetTableView(double x);
  void restoreTableView();
  void keyBoardWillShow(const pf::core::Notification& n);
  void keyBoardDidShow(const pf::core::Notification& n);
  void keyBoardWillHide(const pf::core::Notification& n);
  void keyBoardDidHide(const pf::core::Notification& n);
  void faceKeyBoardWillShow(const pf::core::Notification& n);
  void faceKeyBoardWillHide(const pf::core::Notification& n);
  void faceSelectedInKeyBoard(const pf::core::Notification& n);
  void OnReceiveNotificationCloseKeyboard();

  bool inputViewShouldBeginEditing(YLPrivateMessageInputView& bar) override;
  void inputViewDidEndEditing(YLPrivateMessageInputView& bar) override;
  void sendButtonAction(const std::string& text) override;
  void inputTextDidChange(YLPrivateMessageInputView& bar) override;
  void faceSelectButtonAction() override;
  void referButtonAction() override;
  void topicButtonAction() override;
  void picButtonAction() override;
  void cameraButtonAction() override;
  void viewRectChange(float d) override;

  void atSelectedViewControllerRelayut(pf::gfx::Size size) override;
  void userDidSelectedWithAccountArray(const std::vector<std::string>& accountIds) override;
  void userDidSelectedWithAccount(const std::string& accountId) override {}
  void userSearchBarTextWillEndEditing() override;
  void userSearchBarTextDidEndEditing(pf::ui::SearchBar& bar) override;
  void userDidSelectedWithTopic(const std::string& topic) override;
  void topicSearchBarTextWillEndEditing() override;
  void topicSearchBarTextDidEndEditing(pf::ui::SearchBar& bar) override;
  void previewButtonOkClicked() override;
  void previewButtonCancelClicked() override;
  bool popoverControllerShouldDismissPopover(pf::ui::PopoverController&) override { return true; }
  void popoverControllerDidDismissPopover(pf::ui::PopoverController& popover) override;
  void imagePickerControllerDidFinishPickingMediaWithInfo(pf::ui::ImagePickerController& picker,
                                                          const pf::ui::ImagePickerInfo& info) override;
  bool shouldReceiveTouch(pf::ui::GestureRecognizer& recognizer, const pf::ui::Touch& touch) override;
  bool shouldRecognizeSimultaneously(pf::ui::GestureRecognizer&, pf::ui::GestureRecognizer&) override { return true; }
  void showPreview(const std::shared_ptr<const pf::gfx::Image>& picture);
  void reLayoutPopover();
  // The partner's face picture (step 9 of building the page).
  void requestFaceIcon();
  // With no message to show: the empty text, 加载失败 after a failure, or
  // 正在加载 while the first page is asked.
  enum class EmptyListText { Empty, Failed, Loading };
  void showEmptyListText(EmptyListText text);
  void faceIconLoadFinish(const pf::core::Notification& n);
  const std::shared_ptr<pf::ui::ImageView>& faceView() const { return faceView_; }

 private:
  std::shared_ptr<NRPrivateMessageSessionManage> session() const;
  std::shared_ptr<NRRightSideActionDelegate> actionDelegate() const;
  std::optional<std::string> partnerId() const;
  void buildTitleArea();
  void buildList();
  void buildInputBar();
  void buildDeleteBar();
  void initLocalData();
  void enableEditButton();
  void restoreDelBtn();
  void restoreListFrame();
  bool newestMessageInSight() const;
  void scrollToNewestNow();
  void leaveEditMode();
  void closeFaceBoard();
  void closeKeyboardAndBoard();
  void raiseInputBar(double h);
  void openPicker(std::shared_ptr<pf::ui::ViewController> content, pf::gfx::Size size,
                  const std::shared_ptr<pf::ui::Button>& anchor);
  void dismissPopover(bool animated);
  void stopTimer();

  std::shared_ptr<NRDataPrivateMsgRecord> msgRecord_;
  std::shared_ptr<pf::ui::View> tableViewHeadView_;
  std::shared_ptr<pf::ui::ImageView> faceView_;
  std::optional<std::string> faceIconRequest_;
  std::shared_ptr<pf::ui::Button> switchModeButton_;
  std::shared_ptr<pf::ui::Button> closeButton_;
  std::shared_ptr<NRBasePageView> tableView_;
  std::shared_ptr<NRPrivateMessageDetailViewAdapter> adapter_;
  std::shared_ptr<NRPrivateMessageDetailHeadView> privateMessageDetailView_;
  std::shared_ptr<YLPrivateMessageInputView> inputView_;
  std::shared_ptr<NRPrivateMessageDeleteBtnView> deleteBtnView_;
  pf::gfx::Rect fullInputRect_;
  double keyboardHeight_ = 0;
  std::shared_ptr<pf::core::Timer> refTimer_;
  std::shared_ptr<pf::ui::PopoverController> popover_;
  std::shared_ptr<pf::ui::Button> popoverAnchor_;
  std::shared_ptr<const pf::gfx::Image> previewImage_;
  bool loaded_ = false;
  void tellInputNotKept(int storeResult);
  void retryHeldInput(bool closing);
  // The input's words as the store keeps them (nullopt until read).
  std::optional<std::string> keptInputText_;
  // A write of the input's words failed and was said; cleared by one that succeeds.
  bool inputNotKeptTold_ = false;
  // The close under way was looked after (×, the right panel closing): the
  // page's leaving the window says nothing more.
  bool closeHandled_ = false;
  bool isFirshRefresh_ = false;
  // Opened with nothing held: no page loaded yet, earlier messages not offered.
  bool awaitingFirstPage_ = false;
  bool isSystemError_ = false;
  // Earlier messages asked for and not answered yet: the reload of their
  // answer keeps the reader's place (it never jumps to the newest message).
  bool loadingEarlier_ = false;
  bool isEditingNewMsg_ = false;
  bool isFaceKeyBoardShowing_ = false;
  bool isToShowKeyboard_ = false;
  bool faceBoardBeforePicker_ = false;  // the emoticon board was up when a chooser opened
  bool isToShowFaceboard_ = false;
  bool isSearchBarEndEditing_ = false;
};
