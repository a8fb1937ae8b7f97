#pragma once
// What the list tabs of the discovery hall share: one list page and one
// adapter owned by the tab, the page's capture flags, refresh and rotation
// hooks, the failure tips, and the tap payloads handed to the container
// delegate (a message, a topic, an account, a picture, a video, a nickname,
// an album). Each tab registers with its list manager through the logic
// facade and turns the manager's reports into the page's finish calls.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "app_shell/NRContainerView.h"
#include "richtext/NRMsgItemViewProtocol.h"

class NRBasePageView;
class NRBasePageViewAdapter;
class NRClickItem;
class NRDataSimpleAccount;
class NRDataTopic;

class NRHallListTab : public NRContainerView, public NRMsgItemViewProtocol {
 public:
  static constexpr int kTipType = 8;
  static constexpr int kPageSize = 30;
  static constexpr double kTipDuration = 1.0;

  NRHallListTab(const pf::gfx::Rect& frame, std::int32_t pageType,
                const std::shared_ptr<NRContainerViewDelegate>& delegate);
  ~NRHallListTab() override;

  const std::shared_ptr<NRBasePageView>& pageView() const { return page_; }
  const std::shared_ptr<NRBasePageViewAdapter>& pageAdapter() const { return adapter_; }

  // ---- Container hooks ----
  void startRefresh() override;
  void viewWillLoad() override;
  void setCaptureScrollFlag(bool flag) override;
  void setCaptureAllScrollFlag(bool flag) override;
  void willRotateToInterfaceOrientation(int orientation) override;
  void layoutSubviews() override;

  // ---- Taps ----
  std::uint64_t answeredOperations() const override;
  bool itemCanSelect() override { return NRContainerView::itemCanSelect(); }
  void itemSelected(const Record& record) override;
  void CloseRight() override;
  void imageClicked(const Record& record, const OptText& imageUrl,
                    const std::shared_ptr<const pf::gfx::Image>& defaultImage) override;
  void imageClicked(const Record& record, const OptText& imageUrl,
                    const std::shared_ptr<const pf::gfx::Image>& defaultImage, const pf::gfx::Rect& rectInWindow) override;
  void videoImageClicked(const Record& record, const OptText& urlString) override;
  void nickClicked(const Record& record, const OptText& pelToId, const OptText& nickName) override;
  void shareAlbumClicked(const std::shared_ptr<NRDataAccount>& account, const OptText& accountId) override;
  // A topic row or an account row was selected.
  virtual void topicSelected(const std::shared_ptr<NRDataTopic>& topic);
  virtual void userSelected(const std::shared_ptr<NRDataSimpleAccount>& account);

  // The failure tip: the shared tip panel hidden, then the text for one
  // second, not modal.
  static void showFailedTip(const std::string& text);
  static std::string localized(const char* key);

 protected:
  // Makes the page over the tab below `top` points (group and message type
  // = page type, tip type 8) with the adapter as its delegate and data source.
  void buildPage(const std::shared_ptr<NRBasePageViewAdapter>& adapter, double top = 0);
  // Loads the page (a refresh when the list is empty) and shows it.
  void loadPage();
  // Releases the page's delegate (teardown).
  void dropPage();
  // Ends the refresh in the error state and shows the tip.
  void failWith(const std::string& text);
  // A failure text of the manager, or "str_data_load_error" when empty.
  void failWithServerText(const std::string& text);
  void send(const std::shared_ptr<NRClickItem>& item);
  // Whether the message taps (pictures, videos, nicknames) are taken.
  virtual bool takesMessageTaps() const { return false; }

  std::shared_ptr<NRBasePageView> page_;
  std::shared_ptr<NRBasePageViewAdapter> adapter_;
  double pageTop_ = 0;
};
