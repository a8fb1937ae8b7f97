#pragma once
// The brief of a group's profile page (the list's table header): the
// announcement (server HTML made safe, loaded with no base address) in a web
// view that shows 71 points and folds out to its full height when it is
// taller than 82, the introduction with its caption, and the two tab
// buttons with the member and message counts. Only tapped http and https
// links leave it, to the in-app web panel. Main thread only.

#include <cstdint>
#include <memory>

#include "pf/ui/View.h"
#include "pf/web/WebViewDelegate.h"

namespace pf::ui {
class Button;
class ImageView;
class Label;
}  // namespace pf::ui
namespace pf::web {
class WebView;
}
class NRDataWQDtl;

class NRMgProfileBriefProtocol {
 public:
  virtual ~NRMgProfileBriefProtocol();
  virtual void onSizeChanged() = 0;
  virtual void onBroadcastClicked() = 0;
  virtual void onMemberClicked() = 0;
};

class NRMgProfileBriefView : public pf::ui::View, public pf::web::WebViewDelegate {
 public:
  static constexpr double kFoldedHeight = 71;
  static constexpr double kFoldLimit = 82;
  static constexpr long kMemberCountTag = 100;
  static constexpr long kBroadcastCountTag = 101;

  static std::shared_ptr<NRMgProfileBriefView> initWithFrame(const pf::gfx::Rect& frame);
  explicit NRMgProfileBriefView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRMgProfileBriefView() override;

  std::shared_ptr<NRMgProfileBriefProtocol> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<NRMgProfileBriefProtocol>& delegate) { delegate_ = delegate; }

  void setGroupProfile(const std::shared_ptr<NRDataWQDtl>& info);
  void setMemberCount(std::int32_t count);
  void setBroadcastCount(std::int32_t count);
  void arrangeLayout();
  void publicToggleButtonClicked();
  void memberClicked();
  void broadcastClicked();

  // ---- Web view ----
  bool shouldStartLoadWithRequest(pf::web::WebView& webView, const pf::net::URLRequest& request,
                                  pf::web::WebViewNavigationType navigationType) override;
  void webViewDidFinishLoad(pf::web::WebView& webView) override;

  // Parts (tests).
  const std::shared_ptr<pf::web::WebView>& publicWebview() const { return publicWebview_; }
  const std::shared_ptr<pf::ui::Label>& summaryLabel() const { return summaryLabel_; }
  const std::shared_ptr<pf::ui::Button>& publicToggleButton() const { return publicToggleButton_; }
  const std::shared_ptr<pf::ui::ImageView>& toggleImageView() const { return toggleImageView_; }
  const std::shared_ptr<pf::ui::Button>& memberButton() const { return memberButton_; }
  const std::shared_ptr<pf::ui::Button>& broadcastButton() const { return broadcastButton_; }
  std::shared_ptr<pf::ui::Label> memberCountLabel() const;
  std::shared_ptr<pf::ui::Label> broadcastCountLabel() const;
  bool hidePublicInfo() const { return hidePublicInfo_; }
  pf::gfx::Size webViewActualSize() const { return webViewActualSize_; }

 private:
  void build();
  std::shared_ptr<pf::ui::Button> tabButton(const char* titleKey, long countTag, void (NRMgProfileBriefView::*action)());

  std::weak_ptr<NRMgProfileBriefProtocol> delegate_;
  std::shared_ptr<pf::web::WebView> publicWebview_;
  std::shared_ptr<pf::ui::Label> summaryLabel_;
  std::shared_ptr<pf::ui::Button> publicToggleButton_;
  std::shared_ptr<pf::ui::ImageView> toggleImageView_;
  std::shared_ptr<pf::ui::Button> memberButton_;
  std::shared_ptr<pf::ui::Button> broadcastButton_;
  bool hidePublicInfo_ = true;
  pf::gfx::Size webViewActualSize_{0, 0};
};
