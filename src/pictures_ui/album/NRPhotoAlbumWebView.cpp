/*
 * Renders an account's details as an HTML page in a web view that starts collapsed when the text
 * is long. layoutSummaryWebViewWithSimpleAccount loads the page, and webViewDidFinishLoad, once
 * the page can be measured, sets the heights, places the show button and reports the size to the
 * delegate. After that the button, or a touch while isHasShow_ is set, flips isShow_, and
 * webViewSizeWillChange animates between the two heights.
 */
#include "pictures_ui/NRPhotoAlbumWebView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/AccountRecords.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Button.h"
#include "pf/ui/ScrollView.h"
#include "pf/web/WebView.h"

using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

namespace {

using pf::core::localized;

std::string fileURL(const std::string& folder) {
  std::string url = "file://" + folder;
  // The closing slash makes relative names resolve inside the folder rather than beside it. url is
  // never empty here, as it starts with the scheme.
  if (url.back() != '/') url += '/';
  return url;
}

}  // namespace

std::shared_ptr<NRPhotoAlbumWebView> NRPhotoAlbumWebView::create() {
  auto view = std::make_shared<NRPhotoAlbumWebView>();
  // setUp calls shared_from_this, which works only once a shared_ptr owns the view, so it can't
  // run in the constructor.
  view->setUp();
  return view;
}

NRPhotoAlbumWebView::NRPhotoAlbumWebView() : pf::ui::View(Rect()) {}

NRPhotoAlbumWebView::~NRPhotoAlbumWebView() {
  if (webView_) webView_->setDelegate({});
}

void NRPhotoAlbumWebView::setUp() {
  auto self = std::static_pointer_cast<NRPhotoAlbumWebView>(shared_from_this());
  webView_ = std::make_shared<pf::web::WebView>(Rect(0, 0, kWidth, 10));
  webView_->setOpaque(false);
  webView_->setDelegate(std::static_pointer_cast<pf::web::WebViewDelegate>(self));
  webView_->setBackgroundColor(std::nullopt);
  webView_->setUserInteractionEnabled(false);
  auto scroll = webView_->scrollView();
  scroll->setBounces(false);
  scroll->setShowsHorizontalScrollIndicator(false);
  addSubview(webView_);
  auto image = pf::gfx::imageNamed(kShowButtonImage);
  showButton_ = std::make_shared<pf::ui::Button>(Rect(Point{0, 0}, image ? image->size() : Size{}));
  showButton_->setImage(image, pf::ui::kControlStateNormal);
  showButton_->setBackgroundColor(std::nullopt);
  showButton_->addTarget(self, &NRPhotoAlbumWebView::showButtonClicked, pf::ui::kControlEventTouchUpInside);
}

std::string NRPhotoAlbumWebView::escapeHTML(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the source characters, so the ampersands this adds are not escaped again. Bytes
  // of multi-byte UTF-8 characters match no case and pass through.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Text from the account and the string table goes through escapeHTML; just the fixed markup and
// the age number are added raw.
std::string NRPhotoAlbumWebView::summaryHTML(const NRDataAccount& account) {
  char head[1024];
  std::snprintf(head, sizeof head,
                "<html><head><meta name='viewport' content='width=%f, user-scalable=no' /><style>body{background-color: "
                "transparent}td{vertical-align:top;font-size:16px; font-family:Heiti SC;COLOR:#7f7f7f;} A:link {color: "
                "#7f7f7f; text-decoration: none}A:visited {color:  #337498; text-decoration: none}A:hover {color:  "
                "#337498; text-decoration: none}</style></head><body><table><tr><td align=left><div style=\"width: %f; "
                "word-wrap: break-word\">",
                kWidth, 221.0);
  std::string html = head;
  if (account.gender() == 1)
    html += escapeHTML(localized("male"));
  else if (account.gender() == 2)
    html += escapeHTML(localized("female"));
  if (account.age() >= 1) html.append(" ").append(std::to_string(account.age())).append(escapeHTML(localized("years")));
  if (account.province()) html.append(" ").append(escapeHTML(*account.province()));
  html += "<br>";
  html += escapeHTML(localized("self_introduce"));
  // A missing summary gets the placeholder text, while an empty one stays empty.
  html += escapeHTML(account.summary() ? *account.summary() : localized("no_introduce"));
  if (account.isVIP() && account.vipSummary())
    html += "<br><img src='icon_authen_user@2x.png' width=18 height=18><font color=#337498>" +
            escapeHTML(localized(" 认证资料")) + "</font><br>" + escapeHTML(*account.vipSummary());
  html += "</div></td></tr>";
  html += "</table></body></html>";
  return html;
}

void NRPhotoAlbumWebView::layoutSummaryWebViewWithSimpleAccount(const NRDataAccount& account) {
  // The bundle's pictures live in its images folder.
  webView_->loadHTMLString(summaryHTML(account), fileURL(pf::core::Bundle::mainBundle()->bundlePath() + "/images"));
}

void NRPhotoAlbumWebView::webViewDidFinishLoad(pf::web::WebView& webView) {
  const Size fitting = webView.sizeThatFits(Size{0, 0});
  isShow_ = false;
  Rect web = webView_->frame();
  Rect mine = frame();
  if (fitting.height > kCollapsedHeight) {
    webView_->setFrame(Rect(0, web.origin.y, web.size.width, kCollapsedHeight));
    const Size b = showButton_->frame().size;
    // The button may still be turned by an earlier expansion, and setting the frame of a rotated
    // view gives wrong geometry, so the transform is cleared first.
    showButton_->setTransform(pf::gfx::AffineTransform::identity());
    showButton_->setFrame(Rect(mine.size.width - b.width - 10, 106, b.width, b.height));
    addSubview(showButton_);
    // The view ends at the button's lower edge: 106 plus a 20 tall button makes 126.
    mine.size.height = showButton_->frame().maxY();
  } else {
    showButton_->removeFromSuperview();
    webView_->setFrame(Rect(0, web.origin.y, web.size.width, fitting.height));
    mine.size.height = fitting.height;
    isHasShow_ = false;
  }
  setFrame(mine);
  if (auto d = delegate()) d->photoAlbumWebView(*this, mine.size);
}

void NRPhotoAlbumWebView::showButtonClicked(pf::ui::Control&) {
  isShow_ = !isShow_;
  webViewSizeWillChange(isShow_);
}

void NRPhotoAlbumWebView::touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  pf::ui::View::touchesEnded(touches, event);
  if (!isHasShow_) return;
  isShow_ = !isShow_;
  webViewSizeWillChange(isShow_);
}

// d is the height gained by expanding, and the button and the whole view shift by it: if full were
// 300 and kCollapsedHeight 100, d would be 200. It is measured on each call, so collapsing undoes
// expanding exactly only while the page measures the same.
void NRPhotoAlbumWebView::webViewSizeWillChange(bool expand) {
  const double full = std::min(webView_->sizeThatFits(Size{0, 0}).height, kMaxHeight);
  const double d = full - kCollapsedHeight;
  auto self = std::static_pointer_cast<NRPhotoAlbumWebView>(shared_from_this());
  pf::ui::View::animateWithDuration(0.3, [self, expand, full, d] {
    Rect web = self->webView_->frame();
    web.size.height = expand ? full : kCollapsedHeight;
    self->webView_->setFrame(web);
    self->showButton_->setTransform(expand ? pf::gfx::AffineTransform::rotation(M_PI)
                                           : pf::gfx::AffineTransform::identity());
    // The centre is moved rather than the frame, because the frame of a rotated view is just its
    // bounding box.
    Point c = self->showButton_->center();
    c.y += expand ? d : -d;
    self->showButton_->setCenter(c);
    Rect mine = self->frame();
    mine.size.height += expand ? d : -d;
    self->setFrame(mine);
    // Called inside the animation block, so that frames the delegate changes here can move along
    // with this view.
    if (auto del = self->delegate()) del->photoAlbumWebViewSizeWillChange(mine.size, true);
  });
}
