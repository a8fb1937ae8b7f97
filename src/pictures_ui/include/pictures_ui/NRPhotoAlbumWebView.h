#pragma once
// The album owner's profile summary: gender, age and province, the
// self-introduction and, for verified owners, the verification text, laid
// out as HTML in a web view with the bundle folder as base (so that the
// verification mark is a bundle picture). Every text of the account is
// escaped, so it shows as text and never becomes markup. Collapsed to 102
// points with a button that expands it (up to 390) when it is taller.

#include <memory>
#include <string>

#include "pf/ui/View.h"
#include "pf/web/WebViewDelegate.h"

class NRDataAccount;
namespace pf::ui {
class Button;
class Control;
}  // namespace pf::ui
namespace pf::web {
class WebView;
}

class NRPhotoAlbumWebViewDelegate {
 public:
  virtual ~NRPhotoAlbumWebViewDelegate() = default;
  virtual void photoAlbumWebView(class NRPhotoAlbumWebView& view, pf::gfx::Size size) = 0;
  virtual void photoAlbumWebViewSizeWillChange(pf::gfx::Size size, bool animated) = 0;
};

class NRPhotoAlbumWebView : public pf::ui::View, public pf::web::WebViewDelegate {
 public:
  static constexpr double kWidth = 236;
  static constexpr double kCollapsedHeight = 102;
  static constexpr double kMaxHeight = 390;
  static constexpr const char* kShowButtonImage = "pelto_vphoto_ziliao_icon_more.png";

  static std::shared_ptr<NRPhotoAlbumWebView> create();
  NRPhotoAlbumWebView();  // use create()
  ~NRPhotoAlbumWebView() override;

  // The summary page of the account (its texts HTML-escaped).
  static std::string summaryHTML(const NRDataAccount& account);
  static std::string escapeHTML(const std::string& text);

  void layoutSummaryWebViewWithSimpleAccount(const NRDataAccount& account);
  void webViewDidFinishLoad(pf::web::WebView& webView) override;
  void webViewSizeWillChange(bool expand);
  void showButtonClicked(pf::ui::Control& sender);
  void touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;

  const std::shared_ptr<pf::web::WebView>& webView() const { return webView_; }
  const std::shared_ptr<pf::ui::Button>& showButton() const { return showButton_; }
  bool isShow() const { return isShow_; }
  bool isHasShow() const { return isHasShow_; }
  std::shared_ptr<NRPhotoAlbumWebViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NRPhotoAlbumWebViewDelegate> d) { delegate_ = std::move(d); }

 private:
  void setUp();

  std::shared_ptr<pf::web::WebView> webView_;
  std::shared_ptr<pf::ui::Button> showButton_;
  bool isShow_ = false;
  bool isHasShow_ = true;
  std::weak_ptr<NRPhotoAlbumWebViewDelegate> delegate_;
};
