#pragma once
// The mentioned list as a page of the micro-group screen: a white page
// holding the list's controller, with the screen's top shadow over it. Taps
// in the list become tap payloads for the screen's click dispatch (its
// OnItemClick); a tapped quoted message opens without its author prefix.
// Main thread only.

#include <memory>

#include "app_shell/NRContainerView.h"
#include "richtext/NRMsgItemViewProtocol.h"

class NRMicroGroupMentionedViewController;
class NRClickItem;

class NRMicroGroupMentionedContainerView : public NRContainerView, public NRMsgItemViewProtocol {
 public:
  static constexpr const char* kTopImage = "pelto_weiqun_mid_top.png";

  static std::shared_ptr<NRMicroGroupMentionedContainerView> initWithFrame(
      const pf::gfx::Rect& frame, const std::shared_ptr<NRContainerViewDelegate>& delegate);
  NRMicroGroupMentionedContainerView(const pf::gfx::Rect& frame,
                                     const std::shared_ptr<NRContainerViewDelegate>& delegate);  // use initWithFrame
  ~NRMicroGroupMentionedContainerView() override;

  const std::shared_ptr<NRMicroGroupMentionedViewController>& mentionedViewController() const {
    return mentionedViewController_;
  }

  void startRefresh() override;
  void viewWillLoad() override;
  void viewWillUnload() override;
  void willRotateToInterfaceOrientation(int orientation) override;
  void didRotateFromInterfaceOrientation(int orientation) override;

  // ---- Taps ----
  std::uint64_t answeredOperations() const override;
  void itemSelected(const Record& record) override;
  bool itemCanSelect() override;
  void CloseRight() override;
  void nickClicked(const Record& record, const OptText& pelToId, const OptText& nickName) override;
  void imageClicked(const Record& record, const OptText& imageUrl,
                    const std::shared_ptr<const pf::gfx::Image>& defaultImage) override;
  void imageClicked(const Record& record, const OptText& imageUrl,
                    const std::shared_ptr<const pf::gfx::Image>& defaultImage, const pf::gfx::Rect& frame) override;
  void videoImageClicked(const Record& record, const OptText& urlString) override;
  void shareAlbumClicked(const std::shared_ptr<NRDataAccount>& account, const OptText& accountId) override;
  void refItemSelected(const Record& record, const std::shared_ptr<pf::ui::TableViewCell>& cell) override;
  void refItemDeSelected(const Record& record, const std::shared_ptr<pf::ui::TableViewCell>& cell) override;

 private:
  void setSubViews();
  void send(const std::shared_ptr<NRClickItem>& item);

  std::shared_ptr<NRMicroGroupMentionedViewController> mentionedViewController_;
};
