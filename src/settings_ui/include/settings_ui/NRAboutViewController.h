#pragma once
// The about page: the bundle's "about.html", shown as a string without a
// base address (so it reads nothing else from files). Tapped http, https and
// mailto links go to the system's opener; a tapped link of any other scheme
// is refused. Loads the page starts itself (not taps) stay in the view.

#include <memory>

#include "pf/ui/ViewController.h"
#include "pf/web/WebViewDelegate.h"

namespace pf::web {
class WebView;
}

class NRAboutViewController : public pf::ui::ViewController, public pf::web::WebViewDelegate {
 public:
  static constexpr const char* kPageResource = "about.html";

  NRAboutViewController();
  ~NRAboutViewController() override;

  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  bool shouldAutorotateToInterfaceOrientation(int) override { return true; }

  bool shouldStartLoadWithRequest(pf::web::WebView& webView, const pf::net::URLRequest& request,
                                  pf::web::WebViewNavigationType navigationType) override;

  const std::shared_ptr<pf::web::WebView>& aboutView() const { return aboutView_; }

 private:
  std::shared_ptr<pf::web::WebView> aboutView_;
};
