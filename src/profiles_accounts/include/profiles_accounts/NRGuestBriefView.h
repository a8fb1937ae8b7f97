#pragma once
// The self-introduction block of another user's profile page: gender, age,
// province and the self-introduction as text, a verified account's cleaned
// verification text as HTML in a web view (none without such a text), and
// the photo strip. It tells its
// delegate (the page, not retained) when it has its final height. A verified
// brief is laid out again 1.3 seconds after it was set (the re-layout is
// cancelled when the brief goes away). Main thread only.

#include <memory>
#include <string>

#include "pf/ui/View.h"
#include "pf/web/WebViewDelegate.h"

namespace pf::core {
class Timer;
}
namespace pf::ui {
class Label;
}
namespace pf::web {
class WebView;
}
class NRDataAccount;
class NRGuestBriefProtocol;
class NRMicroAlbumDelegate;
class NRProfileMicroAlbum;


class NRGuestBriefView : public pf::ui::View, public pf::web::WebViewDelegate {
 public:
  static constexpr double kRelayoutDelay = 1.3;

  static std::shared_ptr<NRGuestBriefView> initWithFrame(const pf::gfx::Rect& frame,
                                                         const std::shared_ptr<NRGuestBriefProtocol>& delegate,
                                                         const std::shared_ptr<NRMicroAlbumDelegate>& albumDelegate,
                                                         bool isHostAccount);
  NRGuestBriefView(const pf::gfx::Rect& frame, const std::shared_ptr<NRGuestBriefProtocol>& delegate);  // use initWithFrame
  ~NRGuestBriefView() override;

  void setDelegate(const std::shared_ptr<NRGuestBriefProtocol>& delegate) { delegate_ = delegate; }
  void setAccount(const std::shared_ptr<NRDataAccount>& account);
  // Reloads the photo strip.
  void startRefresh();
  int height() const { return viewHeight_; }

  // The label's text for a record, and the verification page.
  static std::string briefText(const NRDataAccount& account);
  static std::string verificationPage(const NRDataAccount& account);
  // Whether the brief shows the verification block: a verified account with
  // verification text that is not blank once cleaned.
  static bool showsVerification(const NRDataAccount& account);

  const std::shared_ptr<pf::ui::Label>& genderAndArea() const { return genderAndArea_; }
  const std::shared_ptr<pf::web::WebView>& summaryWebview() const { return summaryWebview_; }
  const std::shared_ptr<NRProfileMicroAlbum>& albumView() const { return albumView_; }
  int loadsFinished() const { return loadsFinished_; }

  bool shouldStartLoadWithRequest(pf::web::WebView& webView, const pf::net::URLRequest& request,
                                  pf::web::WebViewNavigationType navigationType) override;
  void webViewDidFinishLoad(pf::web::WebView& webView) override;
  void relayoutWebview();

 private:
  void initMain(const std::shared_ptr<NRMicroAlbumDelegate>& albumDelegate);
  void setHeight(double height);

  std::weak_ptr<NRGuestBriefProtocol> delegate_;
  int viewHeight_ = 0;
  std::shared_ptr<pf::ui::Label> genderAndArea_;
  std::shared_ptr<pf::web::WebView> summaryWebview_;
  std::shared_ptr<NRProfileMicroAlbum> albumView_;
  std::shared_ptr<NRDataAccount> account_;
  std::shared_ptr<pf::core::Timer> relayoutTimer_;
  int loadsFinished_ = 0;
};
