#pragma once
// The private-message page of the root page's left side (page type 4): the
// user's conversations, newest first, with pull-to-refresh, automatic
// load-more, swipe delete, and the write bar at the bottom that opens the
// receiver picker in a popover. A tapped row or a chosen receiver opens the
// conversation in the right panel through the page delegate.
// Main thread only.

#include <memory>

#include "app_shell/NRContainerView.h"
#include "logic/NRMessageEngineDelegate.h"
#include "pf/ui/PopoverController.h"
#include "private_messages_ui/NRPrivateMsgSelectedViewController.h"
#include "richtext/NRMsgItemViewProtocol.h"

namespace pf::ui {
class Button;
class ImageView;
}  // namespace pf::ui
class NRBasePageView;
class NRPrivateMessageAdapter;

class NRPrivateMessageViewController : public NRContainerView,
                                       public NRMessageEngineDelegate,
                                       public NRMsgItemViewProtocol,
                                       public NRPrivateMsgSelectedViewControllerDelegate,
                                       public pf::ui::PopoverControllerDelegate {
 public:
  static constexpr double kWriteBarHeight = 68;
  static constexpr const char* kDeleteFinishNotification = "kNotificationPrivateMsgDeleteFinish";
  static constexpr const char* kWriteBarBackground = "t_pelto_letter_content_write_bg.png";
  static constexpr const char* kWriteButtonDefault = "t_pelto_letter_write_bt_default.png";
  static constexpr const char* kWriteButtonPressed = "t_pelto_letter_write_bt_pressed.png";

  static std::shared_ptr<NRPrivateMessageViewController> initWithFrame(
      const pf::gfx::Rect& frame, std::int32_t pageType, const std::shared_ptr<NRContainerViewDelegate>& delegate);
  NRPrivateMessageViewController(const pf::gfx::Rect& frame, std::int32_t pageType,
                                 const std::shared_ptr<NRContainerViewDelegate>& delegate);  // use initWithFrame
  ~NRPrivateMessageViewController() override;

  // Makes page type 4 of the left side this page.
  static void registerWithPageFactory();

  const std::shared_ptr<NRBasePageView>& tableView() const { return privateMessageTableView_; }
  const std::shared_ptr<NRPrivateMessageAdapter>& adapter() const { return privateMessageAdapter_; }
  const std::shared_ptr<pf::ui::View>& writeBar() const { return privateMessageHeadView_; }
  const std::shared_ptr<pf::ui::Button>& writeButton() const { return sendBtn_; }
  const std::shared_ptr<pf::ui::PopoverController>& popover() const { return popover_; }

  // ---- Container hooks ----
  void layoutSubviews() override;
  void startRefresh() override;
  void startRefresh(int tabIndex) override;
  void viewWillLoad() override;
  void willRotateToInterfaceOrientation(int orientation) override;
  void CloseRight() override;

  // ---- List manager ----
  void refreshDataFinish(bool hasMore, std::int32_t errCode, std::int32_t retCount,
                         const pf::core::ObjectRef& context) override;
  void getMoreDataFinish(bool hasMore, std::int32_t errCode, std::int32_t retCount,
                         const pf::core::ObjectRef& context) override;
  void dataSourceNeedReload(std::int32_t offset) override;
  bool respondsToDataSourceNeedReload() const override { return true; }
  void systemError(std::int32_t errCode) override;
  void deleteMessageFinish(std::int32_t result) override;
  void conversationStoreResult(std::int32_t storeResult, bool deleted) override;

  // ---- Row taps ----
  std::uint64_t answeredOperations() const override;
  using NRMsgItemViewProtocol::itemSelected;
  void itemSelected(const std::shared_ptr<NRDataPrivateMsgRecord>& record);
  bool itemCanSelect() override;
  void accountClicked(const Record& record, const OptText& pelToId, const OptText& nickName) override;
  void imageClicked(const Record& record, const OptText& imageUrl,
                    const std::shared_ptr<const pf::gfx::Image>& defaultImage) override;
  void videoImageClicked(const Record& record, const OptText& urlString) override;
  void shareAlbumClicked(const std::shared_ptr<NRDataAccount>& account, const OptText& accountId) override;
  void editingStatusSwitchedTo(bool editing) override;

  // ---- Receiver picker ----
  void writeBtnPressed();
  void privateMsgSelectedUser(const std::shared_ptr<NRDataSimpleAccount>& account) override;
  bool popoverControllerShouldDismissPopover(pf::ui::PopoverController&) override { return true; }
  void popoverControllerDidDismissPopover(pf::ui::PopoverController& popover) override;

 private:
  void build();
  void creatPrivateMessageTitleView();
  void send(const std::shared_ptr<NRClickItem>& item);

  std::shared_ptr<NRBasePageView> privateMessageTableView_;
  std::shared_ptr<NRPrivateMessageAdapter> privateMessageAdapter_;
  std::shared_ptr<pf::ui::View> privateMessageHeadView_;
  std::shared_ptr<pf::ui::ImageView> imgbkgView_;
  std::shared_ptr<pf::ui::Button> sendBtn_;
  std::shared_ptr<pf::ui::PopoverController> popover_;
  // A reload asked for while a row offers its 删除 (a reload would take the
  // button away under the finger): it runs once the row leaves delete mode.
  bool reloadWaiting_ = false;
};
