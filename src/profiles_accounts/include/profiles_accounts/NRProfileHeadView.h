#pragma once
// The introduction block at the top of the own profile page's list header:
// the heading and the account's self-introduction (line ends shown as
// blanks) and, for a verified account, the verification text as a cleaned
// HTML page in a web view below it. The block tells its delegate (not
// retained) whenever its height changes. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "pf/ui/View.h"
#include "pf/web/WebViewDelegate.h"

namespace pf::ui {
class Label;
}
namespace pf::web {
class WebView;
}
class NRDataAccount;
class NRProfileHeadViewProtocol;

class NRProfileHeadView : public pf::ui::View, public pf::web::WebViewDelegate {
 public:
  static constexpr double kWidth = 480;

  static std::shared_ptr<NRProfileHeadView> initWithFrame(const pf::gfx::Rect& frame,
                                                          const std::shared_ptr<NRProfileHeadViewProtocol>& delegate);
  NRProfileHeadView(const pf::gfx::Rect& frame, const std::shared_ptr<NRProfileHeadViewProtocol>& delegate);
  ~NRProfileHeadView() override;

  void setAccount(const std::shared_ptr<NRDataAccount>& account);
  const std::shared_ptr<NRDataAccount>& accountData() const { return accountData_; }

  // The text the label shows for a record, and the verification page.
  static std::string summaryText(const NRDataAccount& account);
  static std::string verificationPage(const NRDataAccount& account);

  const std::shared_ptr<pf::ui::Label>& summaryLabel() const { return summaryLabel_; }
  const std::shared_ptr<pf::ui::View>& summaryContainer() const { return summaryContainer_; }
  const std::shared_ptr<pf::web::WebView>& summaryWebview() const { return summaryWebview_; }

  // ---- Web view ----
  bool shouldStartLoadWithRequest(pf::web::WebView& webView, const pf::net::URLRequest& request,
                                  pf::web::WebViewNavigationType navigationType) override;
  void webViewDidFinishLoad(pf::web::WebView& webView) override;

 private:
  void build();
  void setHeightTo(double height);
  // The block's height for the label alone (the label's height given).
  void fitLabelOnly(double labelHeight);

  std::weak_ptr<NRProfileHeadViewProtocol> delegate_;
  std::shared_ptr<NRDataAccount> accountData_;
  std::shared_ptr<pf::ui::Label> summaryLabel_;
  std::shared_ptr<pf::ui::View> summaryContainer_;
  std::shared_ptr<pf::web::WebView> summaryWebview_;
  bool isSummaryToggleOn_ = true;
};
