/*
 * Shows an account's self-introduction in a label and, for a VIP account, a verification page in a
 * web view beneath it, and keeps its own height fitted to both. setAccount lays the label out at
 * once and starts a page load when the VIP summary has changed; webViewDidFinishLoad adds the
 * page's height later. The view's frame height is the state these paths share, and the delegate
 * hears onSizeChanged(false) when they change it. Create the view through initWithFrame, since
 * setAccount uses subviews that build() makes.
 */
#include "profiles_accounts/NRProfileHeadView.h"

#include <cmath>

#include "../common/NRSummaryHtml.h"
#include "../common/ProfileUiSupport.h"
#include "foundation/AccountRecords.h"
#include "pf/core/Format.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Text.h"
#include "pf/ui/Label.h"
#include "pf/ui/ScrollView.h"
#include "pf/web/WebView.h"
#include "profiles_accounts/NRProfileHeadViewProtocol.h"
#include "richtext/PageTextCleaner.h"

using pf::gfx::Color;
using pf::gfx::Rect;

namespace {

// Used both to measure the text and to size the label; if the two widths differed, the measured
// height would not match the wrapped lines.
constexpr double kLabelWidth = 452;
// Leaves html, body and table open; verificationPage adds the rows and the closing tags.
constexpr const char* kPageHead =
    "<html><head><meta name='viewport' content='width=480.000000, user-scalable=no' /><style>td{vertical-align:top;"
    "font-size:17px; font-family:Heiti SC; COLOR:#000000;} A:link {color: #337498; text-decoration: none}A:visited "
    "{color:  #337498; text-decoration: none}A:hover {color:  #337498; text-decoration: none}</style></head><body>"
    "<table>";

// Rounds down, so heights of 48.2 and 48.9 both count as 48 and do not trigger a size notice.
double whole(double v) { return std::floor(v); }

}  // namespace

std::shared_ptr<NRProfileHeadView> NRProfileHeadView::initWithFrame(
    const Rect& frame, const std::shared_ptr<NRProfileHeadViewProtocol>& delegate) {
  auto view = std::make_shared<NRProfileHeadView>(frame, delegate);
  // build() calls shared_from_this(), which works only once a shared_ptr owns the view, so it
  // cannot run in the constructor.
  view->build();
  return view;
}

NRProfileHeadView::NRProfileHeadView(const Rect& frame, const std::shared_ptr<NRProfileHeadViewProtocol>& delegate)
    : pf::ui::View(frame), delegate_(delegate) {}

NRProfileHeadView::~NRProfileHeadView() {
  if (summaryWebview_) {
    // The delegate goes first, so that stopping the load cannot call back into a view being
    // destroyed.
    summaryWebview_->setDelegate({});
    summaryWebview_->stopLoading();
  }
}

void NRProfileHeadView::build() {
  setBackgroundColor(Color::clear());
  isSummaryToggleOn_ = true;
  summaryContainer_ = std::make_shared<pf::ui::View>(Rect(0, 4, kWidth, 20));
  summaryContainer_->setBackgroundColor(Color::clear());
  summaryLabel_ = std::make_shared<pf::ui::Label>(Rect(14, 0, kLabelWidth, 20));
  summaryLabel_->setTextColor(Color::black());
  summaryLabel_->setBackgroundColor(Color::clear());
  summaryLabel_->setFont(pf::gfx::Font::systemFont(17));
  addSubview(summaryContainer_);
  addSubview(summaryLabel_);
  bringSubviewToFront(summaryLabel_);

  summaryWebview_ = std::make_shared<pf::web::WebView>(Rect(0, 22, kWidth, 10));
  summaryWebview_->setDelegate(std::static_pointer_cast<NRProfileHeadView>(shared_from_this()));
  summaryWebview_->setDataDetectorTypes(pf::web::kDataDetectorTypeNone);
  summaryWebview_->setBackgroundColor(Color::clear());
  summaryWebview_->setOpaque(false);
  // The web view is stretched to its page's full height after loading, so it has no need to scroll
  // by itself.
  summaryWebview_->scrollView()->setScrollEnabled(false);
  summaryWebview_->scrollView()->setBounces(false);

  const Rect f = frame();
  // Starts at the 4 point top margin alone; the web view is not a subview yet and joins in
  // setAccount.
  setFrame(Rect(0, 0, f.size.width, 4));
}

std::string NRProfileHeadView::summaryText(const NRDataAccount& account) {
  std::string text = nrprofile::localized("self_introduce") + "\n";
  const auto& summary = account.summary();
  // Only a missing summary gets the fallback text; a present one goes through oneLine even when it
  // is empty.
  text += summary ? nrprofile::oneLine(*summary) : nrprofile::localized("no_introduce");
  return text;
}

// The img source is relative and resolves against the base URL that setAccount hands to
// loadHTMLString. A missing VIP summary gives an empty cell.
std::string NRProfileHeadView::verificationPage(const NRDataAccount& account) {
  std::string page = kPageHead;
  page += "<tr><td width=4><td align=left><img src='icon_authen_user@2x.png' width=18 height=18><font color=#337498>";
  page += nrprofile::localized("authen_info");
  page += "<font></td><td></td></tr><tr><td width=4><td align=left>";
  page += richtext::cleanPageText(account.vipSummary().value_or(""));
  page += "</td><td width=4></td></tr>";
  page += "</table></body></html>";
  return page;
}

void NRProfileHeadView::setHeightTo(double height) {
  const Rect f = frame();
  setFrame(Rect(f.origin.x, f.origin.y, f.size.width, height));
}

void NRProfileHeadView::setAccount(const std::shared_ptr<NRDataAccount>& account) {
  if (!account) return;
  const double a = summaryLabel_->frame().size.height;
  // Read before accountData_ is replaced, because it decides below whether the page must be loaded
  // again.
  const auto previousVipSummary = accountData_ ? accountData_->vipSummary() : std::nullopt;
  accountData_ = account;
  const bool vip = account->isVIP() != 0;

  const std::string text = summaryText(*account);
  // A non-VIP label gets 4 extra points: text measured at 40 gives b = 40 for a VIP and 44
  // otherwise.
  const double b = pf::gfx::sizeWithFont(text, *summaryLabel_->font(), {kLabelWidth, 400},
                                         pf::gfx::LineBreakMode::CharacterWrap)
                       .height +
                   (vip ? 0 : 4);
  summaryLabel_->setText(text);
  summaryLabel_->setFrame(Rect(14, 4, kLabelWidth, b));
  summaryLabel_->setLineBreakMode(pf::gfx::LineBreakMode::CharacterWrap);
  summaryLabel_->setNumberOfLines(0);
  summaryContainer_->setFrame(Rect(0, 4, kWidth, b));
  summaryLabel_->setHidden(!isSummaryToggleOn_);
  summaryContainer_->setHidden(!isSummaryToggleOn_);

  auto delegate = delegate_.lock();
  // Moving by the difference keeps the height of a loaded page in the total. On a first non-VIP
  // call with a = 20 and b = 44, the view goes from 4 to 28, and fitLabelOnly then corrects it to
  // 48.
  if (b != a) {
    if (vip) {
      Rect w = summaryWebview_->frame();
      w.origin.y += b - a;
      summaryWebview_->setFrame(w);
    }
    setHeightTo(frame().size.height + (b - a));
    if (delegate) delegate->onSizeChanged(false);
  }
  if (vip) {
    // An unchanged summary keeps the page already loaded and avoids a reload.
    const bool newPage = account->vipSummary() != previousVipSummary;
    if (newPage) {
      if (summaryWebview_->superview()) summaryWebview_->removeFromSuperview();
      addSubview(summaryWebview_);
      // The height of 10 is provisional until webViewDidFinishLoad measures the page.
      summaryWebview_->setFrame(Rect(0, b + 4, kWidth, 10));
      summaryWebview_->loadHTMLString(verificationPage(*account), nrprofile::bundleImagesBaseUrl());
    }
    // Until a verification page has loaded (or when there is none to load)
    // the block holds the label alone: grown by the label's change from the
    // first height of 4, it would end above the label's last line, and the
    // photo strip below would cover the introduction.
    if (newPage || !summaryWebview_->superview()) fitLabelOnly(b);
    return;
  }
  // Without verification the web view collapses to no height and the label alone sets the size.
  summaryWebview_->setFrame(Rect(0, b + 4, kWidth, 0));
  fitLabelOnly(b);
}

void NRProfileHeadView::fitLabelOnly(double labelHeight) {
  const double before = whole(frame().size.height);
  setHeightTo(whole(labelHeight + 4));
  if (whole(frame().size.height) != before) {
    if (auto delegate = delegate_.lock()) delegate->onSizeChanged(false);
  }
}

// Refusing a clicked link keeps the verification page in place while the link opens in the web
// panel. Other navigation must be allowed, or the loadHTMLString load itself would be blocked.
bool NRProfileHeadView::shouldStartLoadWithRequest(pf::web::WebView&, const pf::net::URLRequest& request,
                                                   pf::web::WebViewNavigationType navigationType) {
  if (navigationType != pf::web::WebViewNavigationType::LinkClicked) return true;
  nrprofile::openLinkInWebPanel(request.url());
  return false;
}

// Stacks the page under the label: a label of 44 and a page of 60 put the web view at 48 and make
// the view 108 high.
void NRProfileHeadView::webViewDidFinishLoad(pf::web::WebView& webView) {
  const double fitting = webView.sizeThatFits({0, 0}).height;
  const double labelHeight = whole(summaryLabel_->frame().size.height);
  webView.setFrame(Rect(0, labelHeight + 4, kWidth, fitting));
  const double before = whole(frame().size.height);
  setHeightTo(whole(labelHeight + 4 + fitting));
  if (whole(frame().size.height) != before) {
    if (auto delegate = delegate_.lock()) delegate->onSizeChanged(false);
  }
}
