/*
 * Shows another account's gender, age, area and introduction, an optional verification text in a
 * web view, and a small album below them. setAccount() decides between two paths: without
 * verification the layout is finished at once, otherwise it is finished when the web page has
 * loaded and its height can be measured. Both paths end by resizing this view and telling the
 * delegate, which has to lay out whatever stands below. A timer loads the verification page a
 * second time, so the measuring is repeated.
 */
#include "profiles_accounts/NRGuestBriefView.h"

#include <cmath>

#include "../common/NRSummaryHtml.h"
#include "../common/ProfileUiSupport.h"
#include "foundation/AccountRecords.h"
#include "pf/core/Timer.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Text.h"
#include "pf/ui/Label.h"
#include "pf/ui/ScrollView.h"
#include "pf/web/WebView.h"
#include "profiles_accounts/NRPageHeadProtocol.h"
#include "profiles_accounts/NRProfileMicroAlbum.h"
#include "richtext/PageTextCleaner.h"

using nrprofile::localized;
using pf::gfx::Color;
using pf::gfx::Rect;

namespace {

// Leaves the table, body and html tags open; verificationPage() adds the row and closes them.
constexpr const char* kBriefPageHead =
    "<html><head><meta name='viewport' content='width=480.000000, user-scalable=no' /><style>body{background-color: "
    "transparent}td{vertical-align:top;font-size:17px; font-family:Heiti SC; COLOR:#333333;} A:link {color: "
    "#337498; text-decoration: none}A:visited {color:  #337498; text-decoration: none}A:hover {color:  #337498; "
    "text-decoration: none}</style></head><body><table>";

}  // namespace

std::shared_ptr<NRGuestBriefView> NRGuestBriefView::initWithFrame(
    const Rect& frame, const std::shared_ptr<NRGuestBriefProtocol>& delegate,
    const std::shared_ptr<NRMicroAlbumDelegate>& albumDelegate, bool) {
  auto brief = std::make_shared<NRGuestBriefView>(frame, delegate);
  // The web view takes this object as its delegate through shared_from_this(), so initMain()
  // cannot move into the constructor. The last argument of this factory is ignored.
  brief->initMain(albumDelegate);
  return brief;
}

NRGuestBriefView::NRGuestBriefView(const Rect& frame, const std::shared_ptr<NRGuestBriefProtocol>& delegate)
    : pf::ui::View(frame), delegate_(delegate) {}

NRGuestBriefView::~NRGuestBriefView() {
  // The late re-layout must not reach a brief that is gone.
  if (relayoutTimer_) relayoutTimer_->invalidate();
  if (summaryWebview_) {
    // The delegate is detached before the load is stopped, so that stopping cannot call back into
    // a half-destroyed view.
    summaryWebview_->setDelegate({});
    summaryWebview_->stopLoading();
  }
}

void NRGuestBriefView::initMain(const std::shared_ptr<NRMicroAlbumDelegate>& albumDelegate) {
  const double w = frame().size.width;
  setBackgroundColor(Color::rgba(221 / 255.0, 221 / 255.0, 221 / 255.0, 0.7));
  genderAndArea_ = std::make_shared<pf::ui::Label>(Rect(15, 4, w - 30, 20));
  genderAndArea_->setFont(pf::gfx::Font::systemFont(17));
  genderAndArea_->setTextColor(Color::black());
  genderAndArea_->setNumberOfLines(0);
  genderAndArea_->setBackgroundColor(Color::clear());
  addSubview(genderAndArea_);

  // One point high for now, since the real height is known only after a page has loaded.
  summaryWebview_ = std::make_shared<pf::web::WebView>(Rect(0, 10, w, 1));
  summaryWebview_->setBackgroundColor(Color::clear());
  summaryWebview_->setOpaque(false);
  summaryWebview_->setDelegate(std::static_pointer_cast<NRGuestBriefView>(shared_from_this()));
  summaryWebview_->setDataDetectorTypes(pf::web::kDataDetectorTypeNone);
  summaryWebview_->scrollView()->setScrollEnabled(false);
  summaryWebview_->scrollView()->setBounces(false);
  addSubview(summaryWebview_);

  albumView_ = NRProfileMicroAlbum::initWithFrame(Rect(0, summaryWebview_->frame().origin.y + 1, w, 101), std::nullopt,
                                                  albumDelegate);
  addSubview(albumView_);
  // First guess before any account is set: 20 + 4 + 1 + 99 + 2 gives 126.
  setHeight(genderAndArea_->frame().size.height + 4 + 1 + 99 + 2);
}

void NRGuestBriefView::setHeight(double height) {
  // The fraction is cut off, so 150.8 becomes 150, and the frame takes the cut value as well.
  viewHeight_ = static_cast<int>(height);
  const Rect f = frame();
  setFrame(Rect(f.origin.x, f.origin.y, f.size.width, viewHeight_));
}

// Joins only the parts that are known: gender 1, age 30 and a province give the word for male, "
// 30" with the word for years, then a space and the province. A line break follows only if
// something was written, so an account without these details starts directly with the
// introduction.
std::string NRGuestBriefView::briefText(const NRDataAccount& account) {
  std::string text;
  if (account.gender() == 1) text += localized("male");
  if (account.gender() == 2) text += localized("female");
  if (account.age() > 0) text.append(" ").append(std::to_string(account.age())).append(localized("years"));
  if (account.province()) text += " " + *account.province();
  if (!text.empty()) text += "\r\n";
  text += localized("self_introduce");
  text += account.summary() ? nrprofile::oneLine(*account.summary()) : localized("no_introduce");
  return text;
}

bool NRGuestBriefView::showsVerification(const NRDataAccount& account) {
  if (account.isVIP() == 0) return false;
  // The text is cleaned just as verificationPage() cleans it, so a text that cleaning reduces to
  // blanks does not bring up an empty block.
  const std::string text = richtext::cleanPageText(account.vipSummary().value_or(""));
  return text.find_first_not_of(" \t\r\n") != std::string::npos;
}

std::string NRGuestBriefView::verificationPage(const NRDataAccount& account) {
  std::string page = kBriefPageHead;
  page += "<tr><td width=1></td><td align=left><div style=\"width: 440px; word-wrap: break-word\"><img "
          "src='icon_authen_user@2x.png' width=18 height=18><font color=#337498>";
  page += localized("authen_info");
  page += "</font><br>";
  page += richtext::cleanPageText(account.vipSummary().value_or(""));
  page += "</div></td><td width=1></td></tr>";
  page += "</table></body></html>";
  return page;
}

void NRGuestBriefView::setAccount(const std::shared_ptr<NRDataAccount>& account) {
  if (!account) return;
  account_ = account;
  // The album takes its account id once, from the first record that supplies one. Later records
  // leave it alone, and reloading is then up to startRefresh().
  if (!albumView_->accountId()) {
    albumView_->setAccountId(account->accountId());
    albumView_->refreshAlbum();
  }
  const double w = frame().size.width;
  const std::string text = briefText(*account);
  // A verified account without verification text shows no verification
  // block at all (not its heading alone).
  const bool vip = showsVerification(*account);
  // Measured with the same font, width and wrapping the label uses, and limited to a height of
  // 400, so a longer introduction does not push the album further down.
  const double labelHeight = pf::gfx::sizeWithFont(text, *genderAndArea_->font(), {w - 30, 400},
                                                   pf::gfx::LineBreakMode::CharacterWrap)
                                 .height +
                             (vip ? 0 : 4);
  genderAndArea_->setText(text);
  genderAndArea_->setLineBreakMode(pf::gfx::LineBreakMode::CharacterWrap);
  genderAndArea_->setFrame(Rect(15, 4, w - 30, labelHeight));
  if (!vip) {
    summaryWebview_->setHidden(true);
    // With a text 40 high the label is 44, this value 48, the album starts at 49 and the whole
    // view becomes 150, which is just where the album ends.
    viewHeight_ = static_cast<int>(labelHeight + 4);
    albumView_->setFrame(Rect(0, viewHeight_ + 1, w, 101));
    setHeight(viewHeight_ + 102);
    if (auto d = delegate_.lock()) d->onSummaryUpdateCompleted();
    return;
  }
  // Adding the web view again puts it above its sibling views.
  if (summaryWebview_->superview()) summaryWebview_->removeFromSuperview();
  addSubview(summaryWebview_);
  summaryWebview_->setHidden(false);
  summaryWebview_->loadHTMLString(verificationPage(*account), nrprofile::bundleImagesBaseUrl());
  // A second record within the delay replaces the waiting timer, so one delayed load is pending at
  // most.
  if (relayoutTimer_) relayoutTimer_->invalidate();
  // The timer gets a weak reference, so it does not prolong the life of the view.
  std::weak_ptr<NRGuestBriefView> weak = std::static_pointer_cast<NRGuestBriefView>(shared_from_this());
  relayoutTimer_ = pf::core::Timer::scheduled(kRelayoutDelay, false, [weak](pf::core::Timer&) {
    if (auto brief = weak.lock()) brief->relayoutWebview();
  });
}

void NRGuestBriefView::relayoutWebview() {
  relayoutTimer_.reset();
  // The account may have been replaced during the delay, so the need for the block is checked
  // again.
  if (!account_ || !showsVerification(*account_)) return;
  summaryWebview_->loadHTMLString(verificationPage(*account_), nrprofile::bundleImagesBaseUrl());
}

void NRGuestBriefView::startRefresh() { albumView_->refreshAlbum(); }

bool NRGuestBriefView::shouldStartLoadWithRequest(pf::web::WebView&, const pf::net::URLRequest& request,
                                                  pf::web::WebViewNavigationType navigationType) {
  // Anything but a tapped link must be let through, as the page set by loadHTMLString() passes
  // here too.
  if (navigationType != pf::web::WebViewNavigationType::LinkClicked) return true;
  nrprofile::openLinkInWebPanel(request.url());
  return false;
}

void NRGuestBriefView::webViewDidFinishLoad(pf::web::WebView& webView) {
  ++loadsFinished_;
  const double w = frame().size.width;
  // The page's own height decides the layout: a label 43.6 high puts the web view at 47, a page of
  // 60 ends at 107, the album starts at 108 and the view becomes 209 high. Because the page is
  // loaded twice, the delegate can hear of this twice for one record.
  const double fitting = webView.sizeThatFits({0, 0}).height;
  const double top = std::floor(genderAndArea_->frame().size.height) + 4;
  webView.setFrame(Rect(0, top, w, fitting));
  viewHeight_ = static_cast<int>(top + fitting);
  albumView_->setFrame(Rect(0, viewHeight_ + 1, w, 101));
  setHeight(viewHeight_ + 102);
  if (auto d = delegate_.lock()) d->onSummaryUpdateCompleted();
}
