/*
 * Lays out the panel above a group's lists: an announcement in a web view that can be folded, a
 * summary label, and two tab buttons with counts. setGroupProfile brings the data in and sets the
 * texts, but the announcement's height is known only once the web view has finished loading. Each
 * change of height ends in arrangeLayout, which stacks the pieces, resizes the panel and tells the
 * delegate. Taps on the tabs go to the delegate, while tapped web links go to the controller that
 * hosts the panel.
 */
#include "microgroups_ui/NRMgProfileBriefView.h"

#include <algorithm>
#include <cmath>

#include "app_shell_ui/NRBaseUIViewController.h"
#include "foundation/GroupRecords.h"
#include "microgroups_ui/NRMgProfileBriefText.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/Text.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/ScrollView.h"
#include "pf/web/WebView.h"

using pf::gfx::Rect;

namespace {

using pf::core::localized;

bool isHttpAddress(const std::string& url) {
  auto starts = [&](const std::string& scheme) {
    if (url.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
      // The cast matters because std::tolower is undefined for negative char values, which
      // non-ASCII bytes can be.
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    }
    return true;
  };
  return starts("http://") || starts("https://");
}

// Walks the whole subtree, since the scroll views may lie at any depth inside the web view.
void noBounce(pf::ui::View& view) {
  for (const auto& sub : view.subviews()) {
    if (auto scroll = std::dynamic_pointer_cast<pf::ui::ScrollView>(sub)) scroll->setBounces(false);
    noBounce(*sub);
  }
}

}  // namespace

NRMgProfileBriefProtocol::~NRMgProfileBriefProtocol() = default;

std::shared_ptr<NRMgProfileBriefView> NRMgProfileBriefView::initWithFrame(const Rect& frame) {
  auto brief = std::make_shared<NRMgProfileBriefView>(frame);
  // build needs shared_from_this, which works only once a shared_ptr owns the view, so it can't
  // run in the constructor.
  brief->build();
  return brief;
}

NRMgProfileBriefView::NRMgProfileBriefView(const Rect& frame) : pf::ui::View(frame) {}

NRMgProfileBriefView::~NRMgProfileBriefView() {
  if (publicWebview_) {
    // The delegate is cleared before the load is stopped, so nothing that stopping sets off is
    // reported to a view being destroyed.
    publicWebview_->setDelegate(std::weak_ptr<pf::web::WebViewDelegate>());
    publicWebview_->stopLoading();
  }
}

void NRMgProfileBriefView::build() {
  const double width = frame().size.width;
  std::weak_ptr<NRMgProfileBriefView> weak = std::static_pointer_cast<NRMgProfileBriefView>(shared_from_this());

  // The height of 1 is a placeholder until webViewDidFinishLoad measures the content.
  publicWebview_ = std::make_shared<pf::web::WebView>(Rect(0, 10, width, 1));
  publicWebview_->setBackgroundColor(pf::gfx::Color::clear());
  publicWebview_->setOpaque(false);
  publicWebview_->setDelegate(std::static_pointer_cast<pf::web::WebViewDelegate>(
      std::static_pointer_cast<NRMgProfileBriefView>(shared_from_this())));
  publicWebview_->setDataDetectorTypes(pf::web::kDataDetectorTypeNone);
  // The web view is sized to its content or folded, and the table around the panel does the
  // scrolling.
  publicWebview_->scrollView()->setScrollEnabled(false);
  noBounce(*publicWebview_);
  addSubview(publicWebview_);

  publicToggleButton_ = std::make_shared<pf::ui::Button>(Rect());
  publicToggleButton_->setBackgroundColor(pf::gfx::Color::clear());
  // The view owns the button, so the handler holds the view weakly; a strong capture would keep
  // both alive for good.
  publicToggleButton_->addTarget(
      weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto b = weak.lock()) b->publicToggleButtonClicked();
      },
      pf::ui::kControlEventTouchUpInside);
  toggleImageView_ = std::make_shared<pf::ui::ImageView>(Rect());
  publicToggleButton_->addSubview(toggleImageView_);
  // The toggle lives inside the web view, so its frames are in the web view's coordinates.
  publicWebview_->addSubview(publicToggleButton_);
  // Stays hidden until a finished load proves the announcement too tall. arrangeLayout reads this
  // state to decide on the extra gap.
  publicToggleButton_->setHidden(true);
  hidePublicInfo_ = true;

  summaryLabel_ = std::make_shared<pf::ui::Label>(Rect());
  summaryLabel_->setNumberOfLines(0);
  summaryLabel_->setLineBreakMode(pf::gfx::LineBreakMode::CharacterWrap);
  summaryLabel_->setFont(pf::gfx::Font::systemFont(18));
  summaryLabel_->setBackgroundColor(pf::gfx::Color::clear());
  auto caption = std::make_shared<pf::ui::Label>(Rect(0, 0, 52, 22));
  caption->setText(localized("str_mgprofile_summary"));
  caption->setFont(pf::gfx::Font::systemFont(18));
  caption->setTextColor(pf::gfx::Color::rgba(0.2902, 0.5843, 0.8, 1));
  // The white background hides the black copy of the word beneath, which setGroupProfile puts at
  // the start of the summary text.
  caption->setBackgroundColor(pf::gfx::Color::white());
  // The caption covers the same word of the text below it, whole: at least
  // 52 points, wider when the font needs it.
  const double captionWidth = std::ceil(pf::gfx::sizeWithFont(caption->text(), *caption->font()).width);
  caption->setFrame(Rect(0, 0, std::max(52.0, captionWidth), 22));
  summaryLabel_->addSubview(caption);
  addSubview(summaryLabel_);

  memberButton_ = tabButton("str_mgprofile_member", kMemberCountTag, &NRMgProfileBriefView::memberClicked);
  // The normal state also gets the pressed picture, so the member tab looks selected from the
  // start.
  memberButton_->setBackgroundImage(pf::gfx::imageNamed("mgprofile_member_pressed.png"), pf::ui::kControlStateNormal);
  memberButton_->setBackgroundImage(pf::gfx::imageNamed("mgprofile_member_pressed.png"),
                                    pf::ui::kControlStateHighlighted);
  addSubview(memberButton_);
  broadcastButton_ =
      tabButton("str_mgprofile_broadcast", kBroadcastCountTag, &NRMgProfileBriefView::broadcastClicked);
  broadcastButton_->setBackgroundImage(pf::gfx::imageNamed("mgprofile_broadcast_default.png"),
                                       pf::ui::kControlStateNormal);
  broadcastButton_->setBackgroundImage(pf::gfx::imageNamed("mgprofile_broadcast_pressed.png"),
                                       pf::ui::kControlStateHighlighted);
  addSubview(broadcastButton_);
  // The page sets its delegate after initWithFrame returns, so this first layout reports its size
  // to nobody.
  arrangeLayout();
}

// Builds one tab with a title above a count. The action is a member function pointer called
// through a weak reference, so a tap after the view is gone does nothing.
std::shared_ptr<pf::ui::Button> NRMgProfileBriefView::tabButton(const char* titleKey, long countTag,
                                                                void (NRMgProfileBriefView::*action)()) {
  std::weak_ptr<NRMgProfileBriefView> weak = std::static_pointer_cast<NRMgProfileBriefView>(shared_from_this());
  auto button = std::make_shared<pf::ui::Button>(Rect());
  button->addTarget(
      weak, [weak, action](pf::ui::Control&, const pf::ui::Event*) {
        if (auto b = weak.lock()) ((*b).*action)();
      },
      pf::ui::kControlEventTouchUpInside);
  auto title = std::make_shared<pf::ui::Label>(Rect(0, 4, 225, 28));
  title->setText(localized(titleKey));
  title->setTextColor(pf::gfx::Color::black());
  title->setTextAlignment(pf::gfx::TextAlignment::Center);
  title->setFont(pf::gfx::Font::systemFont(16));
  title->setBackgroundColor(pf::gfx::Color::clear());
  button->addSubview(title);
  auto count = std::make_shared<pf::ui::Label>(Rect(0, 32, 225, 20));
  // Shown until setGroupProfile or a count setter brings a number.
  count->setText("-");
  count->setTextColor(pf::gfx::Color::rgba(0.2, 0.4549, 0.5961, 1));
  count->setTextAlignment(pf::gfx::TextAlignment::Center);
  count->setFont(pf::gfx::Font::systemFont(18));
  count->setBackgroundColor(pf::gfx::Color::clear());
  // The count label is not kept in a field; the count setters find it again by this tag.
  count->setTag(countTag);
  button->addSubview(count);
  return button;
}

std::shared_ptr<pf::ui::Label> NRMgProfileBriefView::memberCountLabel() const {
  return std::dynamic_pointer_cast<pf::ui::Label>(memberButton_->viewWithTag(kMemberCountTag));
}

std::shared_ptr<pf::ui::Label> NRMgProfileBriefView::broadcastCountLabel() const {
  return std::dynamic_pointer_cast<pf::ui::Label>(broadcastButton_->viewWithTag(kBroadcastCountTag));
}

void NRMgProfileBriefView::setMemberCount(std::int32_t count) {
  if (auto label = memberCountLabel()) label->setText(std::to_string(count));
}

void NRMgProfileBriefView::setBroadcastCount(std::int32_t count) {
  if (auto label = broadcastCountLabel()) label->setText(std::to_string(count));
}

// Takes in new details, and null is ignored. Without an announcement the web view is left as it
// is. The layout at the end still uses the web view's old height, and webViewDidFinishLoad lays
// out again when the new page is ready.
void NRMgProfileBriefView::setGroupProfile(const std::shared_ptr<NRDataWQDtl>& info) {
  if (!info) return;
  setMemberCount(info->wqNumber());
  setBroadcastCount(info->wqMsgTotal());
  if (info->wqPublic()) {
    // Server HTML: only the allowed markup, and no base address, so nothing
    // in it resolves to a local file.
    publicWebview_->loadHTMLString(NRMgProfileBriefText::announcementPage(*info->wqPublic()), std::nullopt);
  }
  // Leaves 15 points on either side and drops any fraction: a width of 480 gives 450.
  const double w = std::trunc(frame().size.width - 30);
  double h = 0;
  if (info->wqIntro()) {
    // The caption word is put before the text so that the first line starts to the right of the
    // coloured caption label.
    const std::string summary =
        NRMgProfileBriefText::cleanedSummary(localized("str_mgprofile_summary") + *info->wqIntro());
    summaryLabel_->setText(summary);
    if (!summary.empty()) {
      // Measured with the label's own font and wrap mode, so that the height fits what the label
      // draws; 400 is the height offered.
      h = pf::gfx::sizeWithFont(summary, *summaryLabel_->font(), pf::gfx::Size{w, 400},
                                pf::gfx::LineBreakMode::CharacterWrap)
              .height;
    }
  }
  // Only the width and height matter here, because arrangeLayout sets the position again. A height
  // of 0, for a group without a summary, is raised there to the caption's height.
  summaryLabel_->setFrame(Rect(15, publicWebview_->frame().size.height + 10, w, h));
  arrangeLayout();
}

void NRMgProfileBriefView::webViewDidFinishLoad(pf::web::WebView& webView) {
  // The full height is kept because the toggle needs it later to unfold the text without another
  // load.
  webViewActualSize_ = webView.sizeThatFits(pf::gfx::Size{0, 0});
  const double full = webViewActualSize_.height;
  // The limit for folding and the folded height are separate constants: up to the limit the text
  // shows whole, above it the view drops to the folded height.
  const double v = full > kFoldLimit ? kFoldedHeight : full;
  const double width = frame().size.width;
  publicWebview_->setFrame(Rect(0, 10, width, v));
  if (full > kFoldLimit && hidePublicInfo_) {
    // The button is 22 high and starts 16 above the lower edge, so it hangs 6 below the folded
    // text.
    publicToggleButton_->setFrame(Rect(width - 30, v - 16, 30, 22));
    toggleImageView_->setImage(pf::gfx::imageNamed("mgprofile_bbs_down.png"));
    toggleImageView_->setFrame(Rect(5, 4, 18, 18));
    publicToggleButton_->setHidden(false);
  } else {
    publicToggleButton_->setHidden(true);
  }
  // Must follow the change of the toggle's visibility, which the layout reads.
  arrangeLayout();
}

// Stacks announcement, summary and tabs, then fits the panel around them. With an announcement of
// 60, a summary of 22 and no toggle, the summary starts at 70, the tabs at 60 + 10 + 22 + 10 =
// 102, and the panel is 102 + 61 + 10 = 173 high. A folded announcement with its toggle moves
// everything below it down by 10, giving 183.
void NRMgProfileBriefView::arrangeLayout() {
  const double g = hidePublicInfo_ && !publicToggleButton_->isHidden() ? 10 : 0;
  // The web view itself starts at 10, so its height plus 10 is its lower edge.
  const double web = publicWebview_->frame().size.height;
  // The 简介 caption shows whole even before the details came (no text yet):
  // the tabs go below it.
  double captionBottom = 0;
  for (const auto& caption : summaryLabel_->subviews()) captionBottom = std::max(captionBottom, caption->frame().maxY());
  const double summary = std::max(summaryLabel_->frame().size.height, captionBottom);
  const Rect s = summaryLabel_->frame();
  summaryLabel_->setFrame(Rect(16, web + 10 + g, s.size.width, summary));
  const double y = web + 10 + summary + 10 + g;
  memberButton_->setFrame(Rect(15, y, 225, 61));
  broadcastButton_->setFrame(Rect(240, y, 226, 61));
  const Rect f = frame();
  setFrame(Rect(f.origin.x, f.origin.y, f.size.width, web + 10 + summary + 10 + 61 + 10 + g));
  // Comes last because the page reads the panel's new frame in this call.
  if (auto d = delegate_.lock()) d->onSizeChanged();
}

void NRMgProfileBriefView::publicToggleButtonClicked() {
  // Flipped first, since the heights, the picture and the layout below all depend on the new
  // state.
  hidePublicInfo_ = !hidePublicInfo_;
  const double v = hidePublicInfo_ ? kFoldedHeight : webViewActualSize_.height;
  const Rect w = publicWebview_->frame();
  publicWebview_->setFrame(Rect(0, 10, w.size.width, v));
  // Unfolded, the button moves up by 12 and ends 6 above the lower edge instead of 6 below it. It
  // then needs no extra gap, and arrangeLayout adds none.
  const double e = hidePublicInfo_ ? 0 : 12;
  publicToggleButton_->setFrame(Rect(w.size.width - 30, v - 16 - e, 30, 22));
  toggleImageView_->setImage(pf::gfx::imageNamed(hidePublicInfo_ ? "mgprofile_bbs_down.png" : "mgprofile_bbs_up.png"));
  toggleImageView_->setFrame(Rect(5, 4, 18, 18));
  arrangeLayout();
}

// The chosen tab keeps the pressed picture as its normal one and the other tab gets its default
// back. The pictures change before the delegate is told, whatever it then does.
void NRMgProfileBriefView::memberClicked() {
  memberButton_->setBackgroundImage(pf::gfx::imageNamed("mgprofile_member_pressed.png"), pf::ui::kControlStateNormal);
  broadcastButton_->setBackgroundImage(pf::gfx::imageNamed("mgprofile_broadcast_default.png"),
                                       pf::ui::kControlStateNormal);
  if (auto d = delegate_.lock()) d->onMemberClicked();
}

void NRMgProfileBriefView::broadcastClicked() {
  memberButton_->setBackgroundImage(pf::gfx::imageNamed("mgprofile_member_default.png"), pf::ui::kControlStateNormal);
  broadcastButton_->setBackgroundImage(pf::gfx::imageNamed("mgprofile_broadcast_pressed.png"),
                                       pf::ui::kControlStateNormal);
  if (auto d = delegate_.lock()) d->onBroadcastClicked();
}

bool NRMgProfileBriefView::shouldStartLoadWithRequest(pf::web::WebView&, const pf::net::URLRequest& request,
                                                      pf::web::WebViewNavigationType navigationType) {
  // Loads that are not link taps must pass, among them the announcement page that setGroupProfile
  // loads.
  if (navigationType != pf::web::WebViewNavigationType::LinkClicked) return true;
  // A tapped link never loads in place; web addresses open in the web panel
  // of the page under the panel.
  const std::string url = request.url();
  if (!isHttpAddress(url)) return false;
  // Climbs until a view belongs to a suitable controller. If none is found the tap has no effect,
  // as the link is refused either way.
  for (auto v = superview(); v; v = v->superview()) {
    if (auto host = std::dynamic_pointer_cast<NRBaseUIViewController>(v->viewController())) {
      host->showWebViewController(url);
      break;
    }
  }
  return false;
}
