/*
 * The search page: a text field with a tab bar over the subscriptions, which turns into a search
 * when the field gains focus. Editing puts the main controller and a second head with the type
 * buttons in place of the subscriptions, and cancel undoes this step by step. Typed text, a
 * submitted word or a touched history word all flow from the field into the main controller. While
 * a search is open, a button also keeps or releases the typed word through the service, and the
 * answer is accepted only if a request for the word is still pending. Views overlap, so the order
 * in which they are added or brought forward decides what is visible and can be touched.
 */
#include "discovery_ui/NRSearchViewController.h"

#include <utility>

#include "app_shell/NRTipsView.h"
#include "discovery_ui/NRSearchHistoryDetailView.h"
#include "discovery_ui/NRSearchMainController.h"
#include "discovery_ui/NRSubscribeViewController.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Label.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/UiTypes.h"

using pf::gfx::Color;
using pf::gfx::Rect;

namespace {
using nrfacade::facade;
using pf::core::localized;
// Takes channels from 0 to 255, while alpha is already between 0 and 1: 238 becomes about 0.93.
Color rgb(int r, int g, int b, double a = 1) { return Color::rgba(r / 255.0, g / 255.0, b / 255.0, a); }
Color stripColour() { return rgb(238, 238, 238, 0.5); }
Color selectedTitle() { return rgb(101, 154, 207, 0.42); }

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
// True for the empty string too. Only ASCII white space counts, so a full-width space is treated
// as text.
bool blank(const std::string& s) {
  for (unsigned char c : s)
    if (!isSpace(c)) return false;
  return true;
}

std::shared_ptr<const pf::gfx::Image> stretched(const char* name, int left, int top) {
  auto img = pf::gfx::imageNamed(name);
  // A missing image stays null and does not fail here.
  return img ? img->stretchableImage(left, top) : nullptr;
}

std::shared_ptr<pf::ui::ImageView> lineView(double y, double width) {
  auto line = std::make_shared<pf::ui::ImageView>(Rect(0, y, width, 1));
  line->setImage(stretched("search_top_bg_line.png", 5, 0));
  line->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  return line;
}

// Both tables are indexed by the result type, which is also the tag of the type button.
constexpr const char* kPlainTypeImages[3] = {"button_guangbo.png", "button_topic.png", "button_user.png"};
constexpr const char* kCheckedTypeImages[3] = {"button_guangbo_checked.png", "button_topic_checked.png",
                                               "button_user_checked.png"};
}  // namespace

std::shared_ptr<NRSearchViewController> NRSearchViewController::initWithFrame(
    const Rect& frame, std::int32_t type, const std::shared_ptr<NRContainerViewDelegate>& delegate) {
  auto page = std::make_shared<NRSearchViewController>(frame, type, delegate);
  page->build();
  return page;
}

NRSearchViewController::~NRSearchViewController() {
  // The three observers were added under this raw pointer, and this call removes them together.
  pf::core::NotificationCenter::defaultCenter().removeObserver(this);
}

// Gives the height from which rotation subtracts the head. Subscriptions get 1004 - 58 = 946 in
// portrait and 748 - 58 = 690 in landscape, results 911 and 655.
double NRSearchViewController::pageHeight(int orientation) const {
  return pf::ui::isPortrait(orientation) ? 1004 : 748;
}

void NRSearchViewController::build() {
  const double w = bounds().size.width;
  auto self = std::static_pointer_cast<NRSearchViewController>(shared_from_this());
  // Answers to keep and release requests arrive through this registration.
  facade()->keepSearchRecordManagerSetDelegate(self);
  setBackgroundColor(rgb(245, 245, 245));

  // The subscriptions page lies under the strip and the head.
  subcribeView_ = NRSubscribeViewController::initWithFrame(
      Rect(0, 58, w, pageHeight(pf::ui::Application::sharedApplication().statusBarOrientation()) - 58), delegate());
  subcribeView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  addSubview(subcribeView_);
  // The page drives the appearance calls of the subscriptions itself. This one is matched by
  // willDisAppear() when a search covers them.
  subcribeView_->willAppear();

  stripView_ = std::make_shared<pf::ui::View>(Rect(0, 0, w, 58));
  stripView_->setBackgroundColor(stripColour());
  stripView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  // The strip is 58 high, so a line of height 1 at 57 forms its lower edge.
  stripView_->addSubview(lineView(57, w));
  addSubview(stripView_);

  headView_ = std::make_shared<pf::ui::View>(Rect(9, 4, 462, 40));
  headView_->setBackgroundColor(Color::clear());
  fieldBgView_ = std::make_shared<pf::ui::ImageView>(Rect(0, 5, 291, 40));
  fieldBgView_->setImage(stretched("search_bkg.png", 25, 0));
  // The image view has to accept touches for the tap recogniser to work. A tap beside the narrower
  // text field then still starts editing.
  fieldBgView_->setUserInteractionEnabled(true);
  fieldTap_ = std::make_shared<pf::ui::TapGestureRecognizer>();
  fieldTap_->setNumberOfTapsRequired(1);
  fieldTap_->addTarget(self, &NRSearchViewController::makeSearchTextFieldBecomeFirstRespender);
  fieldBgView_->addGestureRecognizer(fieldTap_);
  // The background goes in before the field and the button so that it lies beneath them.
  headView_->addSubview(fieldBgView_);

  searchField_ = std::make_shared<pf::ui::TextField>(Rect(40, 15, 236, 20));
  searchField_->setTextColor(Color::black());
  searchField_->setPlaceholder("广播/话题/用户");
  searchField_->setReturnKeyType(pf::ui::ReturnKeyType::Search);
  searchField_->setClearButtonMode(pf::ui::TextFieldViewMode::WhileEditing);
  searchField_->setFont(pf::gfx::Font::systemFont(18));
  searchField_->setBackgroundColor(Color::clear());
  searchField_->setDelegate(self);
  headView_->addSubview(searchField_);

  scribeBtn_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  scribeBtn_->setFrame(Rect(0, 5, 50, 40));
  // Outside a search the button is disabled and shows this plain icon. Enabling it brings up the
  // keep or kept icon set by changeSubcribBtnByType().
  scribeBtn_->setBackgroundImage(pf::gfx::imageNamed("search_icon.png"), pf::ui::kControlStateDisabled);
  changeSubcribBtnByType(false);
  scribeBtn_->setEnabled(false);
  scribeBtn_->addTarget(self, &NRSearchViewController::scribeBtnPressed, pf::ui::kControlEventTouchUpInside);
  headView_->addSubview(scribeBtn_);

  // The bar starts where the field's background ends, and 291 + 171 fills the head's width of 462.
  tabBar_ = NRSearchTabBar::initWithFrame(Rect(291, 5, 171, 40));
  tabBar_->setTabBarDelegate(self);
  headView_->addSubview(tabBar_);
  addSubview(headView_);

  std::weak_ptr<NRSearchViewController> weak = self;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      this, pf::ui::kTextFieldTextDidChangeNotification, [weak](const pf::core::Notification& n) {
        auto page = weak.lock();
        // The notification can come from other text fields as well, so the sender is compared with
        // this page's own field.
        if (page && n.object.objectAs<pf::ui::TextField>() == page->searchField_) page->searchTextDidChanged();
      });
  pf::core::NotificationCenter::defaultCenter().addObserver(
      this, NRSearchHistoryDetailView::kDidSelectNotification, [weak](const pf::core::Notification& n) {
        auto page = weak.lock();
        // A history word matters only while a search is open, and the object must hold a string
        // before it is read.
        if (!page || !page->mainController_ || !n.object.string()) return;
        // The field is filled first because startRefresh() takes its word from there.
        page->searchField_->setText(*n.object.string());
        page->startRefresh();
      });
  pf::core::NotificationCenter::defaultCenter().addObserver(
      this, NRSearchHistoryDetailView::kDidScrollNotification, [weak](const pf::core::Notification&) {
        auto page = weak.lock();
        if (page && page->searchField_->isEditing()) page->hideKeyboard();
      });
}

std::shared_ptr<pf::ui::Button> NRSearchViewController::resultTypeButton(int type) const {
  // Gives null for a type outside 0 to 2, and also while no search is open, since cancel clears
  // the buttons.
  return type >= 0 && type < 3 ? typeBtns_[type] : nullptr;
}

void NRSearchViewController::changeSubcribBtnByType(bool kept) {
  // The normal and highlighted images change together, so a pressed button shows the same state as
  // a resting one.
  scribeBtn_->setBackgroundImage(pf::gfx::imageNamed(kept ? "t_pelto_search_icon_dingyue_deep_default.png"
                                                          : "t_pelto_search_icon_dingyue_unkeep_default.png"),
                                 pf::ui::kControlStateNormal);
  scribeBtn_->setBackgroundImage(pf::gfx::imageNamed(kept ? "t_pelto_search_icon_dingyue_deep_pressed.png"
                                                          : "t_pelto_search_icon_dingyue_unkeep_pressed.png"),
                                 pf::ui::kControlStateHighlighted);
}

void NRSearchViewController::makeSearchTextFieldBecomeFirstRespender(pf::ui::GestureRecognizer&) {
  if (!searchField_->isFirstResponder()) searchField_->becomeFirstResponder();
}

void NRSearchViewController::hideKeyboard() {
  if (searchField_->isFirstResponder()) searchField_->resignFirstResponder();
}

void NRSearchViewController::createDoSearchHeadView() {
  // An earlier head is taken out before its pointer is overwritten, otherwise it would stay on the
  // page.
  if (doSearchHeadView_) doSearchHeadView_->removeFromSuperview();
  const double w = frame().size.width;
  doSearchHeadView_ = std::make_shared<pf::ui::View>(Rect(0, 0, w, 93));
  doSearchHeadView_->setBackgroundColor(stripColour());
  doSearchHeadView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  doSearchHeadView_->addSubview(lineView(92, w));
  auto self = std::static_pointer_cast<NRSearchViewController>(shared_from_this());
  // The three widths add up to 161 + 160 + 159 = 480, each button starting where the one before
  // ends.
  const Rect frames[3] = {Rect(0, 56, 161, 37), Rect(161, 56, 160, 37), Rect(321, 56, 159, 37)};
  const char* keys[3] = {"search_tweet", "search_topic", "search_user"};
  for (int i = 0; i < 3; ++i) {
    auto b = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
    b->setFrame(frames[i]);
    // The tag carries the result type to resultTypePressed().
    b->setTag(i);
    b->setTitle(localized(keys[i]), pf::ui::kControlStateNormal);
    b->titleLabel()->setFont(pf::gfx::Font::boldSystemFont(17));
    // Type 0 starts out as the chosen one.
    b->setTitleColor(i == 0 ? selectedTitle() : Color::black(), pf::ui::kControlStateNormal);
    b->setBackgroundImage(pf::gfx::imageNamed(i == 0 ? kCheckedTypeImages[i] : kPlainTypeImages[i]),
                          pf::ui::kControlStateNormal);
    b->setBackgroundImage(pf::gfx::imageNamed(kCheckedTypeImages[i]), pf::ui::kControlStateHighlighted);
    // The types switch as soon as a finger goes down, unlike the other buttons, which act on
    // release.
    b->addTarget(self, &NRSearchViewController::resultTypePressed, pf::ui::kControlEventTouchDown);
    doSearchHeadView_->addSubview(b);
    typeBtns_[i] = b;
  }
  cancelBtn_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  cancelBtn_->setFrame(Rect(374, 10, 97, 36));
  cancelBtn_->setTitle(localized("search_cancel"), pf::ui::kControlStateNormal);
  cancelBtn_->titleLabel()->setFont(pf::gfx::Font::systemFont(16));
  cancelBtn_->setTitleColor(rgb(75, 75, 75), pf::ui::kControlStateNormal);
  cancelBtn_->setBackgroundImage(stretched("t_pelto_md_top_search_btn_cancel_default.png", 12, 0),
                                 pf::ui::kControlStateNormal);
  cancelBtn_->setBackgroundImage(stretched("t_pelto_md_top_search_btn_cancel_pressed.png", 12, 0),
                                 pf::ui::kControlStateHighlighted);
  cancelBtn_->addTarget(self, &NRSearchViewController::cancelBtnPressed, pf::ui::kControlEventTouchUpInside);
  doSearchHeadView_->addSubview(cancelBtn_);
  addSubview(doSearchHeadView_);
}

bool NRSearchViewController::textFieldShouldBeginEditing(pf::ui::TextField&) {
  // This is true for the first focus after the page opens or a search is cancelled. Later focus
  // changes within the same search keep the existing controller and head.
  if (!mainController_ || !mainController_->superview()) {
    if (!mainController_) {
      const Rect b = bounds();
      // Results begin at 93, right below the search head.
      mainController_ = NRSearchMainController::initWithFrame(Rect(0, 93, b.size.width, b.size.height - 93), delegate());
    }
    addSubview(mainController_);
    createDoSearchHeadView();
  }
  if (subcribeView_ && subcribeView_->superview()) {
    // The subscriptions are told before they leave the hierarchy, but the object is kept for the
    // return on cancel.
    subcribeView_->willDisAppear();
    subcribeView_->removeFromSuperview();
  }
  // The history is shown for whatever the field holds, so returning to a word lists the matching
  // rows again.
  mainController_->searchTextFieldBeginEditing(searchField_->text());
  scribeBtn_->setFrame(Rect(0, 5, 50, 40));
  scribeBtn_->setEnabled(true);
  searchField_->setFrame(Rect(54, 13, 291, 22));
  // The search head has the same half-transparent colour, so the strip is cleared to keep the two
  // from adding up.
  stripView_->setBackgroundColor(Color::clear());
  // The tab bar gives up its place, as the field's background grows from 291 to 357.
  tabBar_->removeFromSuperview();
  bringSubviewToFront(doSearchHeadView_);
  // The animation keeps its own pointers to the views it moves.
  auto head = headView_;
  auto fieldBg = fieldBgView_;
  pf::ui::View::animateWithDuration(0.3, [head, fieldBg] {
    // The widened head ends at 9 + 357 = 366, short of the cancel button at 374.
    head->setFrame(Rect(9, 4, 357, 40));
    fieldBg->setFrame(Rect(0, 5, 357, 40));
  });
  bringSubviewToFront(doSearchHeadView_);
  // The head with the text field comes last, because the search head spans the same area and would
  // cover it.
  bringSubviewToFront(headView_);
  return true;
}

void NRSearchViewController::searchTextDidChanged() {
  // Text that changes while the field has no focus was not typed, so it neither reopens the
  // history nor resets the button.
  if (!searchField_->isFirstResponder()) return;
  changeSubcribBtnByType(false);
  // The kept state belonged to the former word. Dropping the pending flag also makes a late answer
  // for that word go unnoticed.
  isSubscribeOrCancel_ = false;
  requestPending_ = false;
  if (mainController_) mainController_->searchTextFieldBeginEditing(searchField_->text());
}

bool NRSearchViewController::textFieldShouldReturn(pf::ui::TextField&) {
  const std::string text = searchField_->text();
  // An empty field leaves the keyboard up and starts nothing.
  if (text.empty() || !mainController_) return true;
  hideKeyboard();
  mainController_->searchTextFieldShouldReturn(text);
  // The heads are raised again in the same order as when editing began, with the text field's head
  // on top.
  bringSubviewToFront(doSearchHeadView_);
  bringSubviewToFront(headView_);
  return true;
}

void NRSearchViewController::startRefresh() {
  if (searchField_->isEditing()) hideKeyboard();
  const std::string text = searchField_->text();
  // An open search is refreshed if it has a word, otherwise the subscriptions are if they are on
  // the page. With a search open and the field empty neither holds, and nothing happens.
  if (mainController_ && mainController_->superview() && !text.empty()) {
    mainController_->setSearchText(text);
    mainController_->startRefresh();
  } else if (subcribeView_ && subcribeView_->superview()) {
    subcribeView_->refresh();
  }
}

void NRSearchViewController::viewWillLoad() {
  // exchange() returns the old value, so the first call marks the page as shown and leaves. Only
  // later calls ask for the subscriptions again.
  if (!std::exchange(shownBefore_, true)) return;
  if (!subcribeView_) return;
  // Covered by a search, they are asked when the search is left.
  if (subcribeView_->superview()) subcribeView_->reloadSubscriptions();
}

void NRSearchViewController::resultTypePressed(pf::ui::Control& sender) {
  const int type = static_cast<int>(sender.tag());
  if (type < 0 || type > 2 || !mainController_) return;
  for (int i = 0; i < 3; ++i) {
    // The buttons are used unchecked: they are made along with the search and cleared with it, so
    // they exist while mainController_ does.
    typeBtns_[i]->setBackgroundImage(pf::gfx::imageNamed(i == type ? kCheckedTypeImages[i] : kPlainTypeImages[i]),
                                     pf::ui::kControlStateNormal);
    typeBtns_[i]->setTitleColor(i == type ? selectedTitle() : Color::black(), pf::ui::kControlStateNormal);
  }
  // The current text goes along, so the new type searches for it at once or shows the history if
  // it is empty.
  mainController_->switchSearchViewByViewType(type, searchField_->text());
}

void NRSearchViewController::cancelBtnPressed(pf::ui::Control&) {
  if (mainController_) mainController_->removeFromSuperview();
  // Letting go of the controller means the next search starts with new pages and no old results.
  mainController_.reset();
  if (doSearchHeadView_) doSearchHeadView_->removeFromSuperview();
  doSearchHeadView_.reset();
  if (subcribeView_ && !subcribeView_->superview()) {
    // The subscriptions go back beneath the strip, where build() had them.
    insertSubviewBelow(subcribeView_, stripView_);
    subcribeView_->willAppear();
    // A keyword or topic may have been kept or let go elsewhere while the
    // search covered the subscriptions: they are asked again.
    subcribeView_->reloadSubscriptions();
  }
  for (auto& b : typeBtns_) b.reset();
  cancelBtn_.reset();
  auto head = headView_;
  auto fieldBg = fieldBgView_;
  pf::ui::View::animateWithDuration(0.3, [head, fieldBg] {
    // These are the sizes from build(), which makes room again for the tab bar at 291.
    head->setFrame(Rect(9, 4, 462, 40));
    fieldBg->setFrame(Rect(0, 5, 291, 40));
  });
  bringSubviewToFront(stripView_);
  bringSubviewToFront(headView_);
  // The main controller is already gone here, so a text change caused by this line cannot bring
  // the history back.
  searchField_->setText("");
  hideKeyboard();
  if (!tabBar_->superview()) headView_->addSubview(tabBar_);
  stripView_->setBackgroundColor(stripColour());
  scribeBtn_->setFrame(Rect(0, 5, 50, 40));
  // Disabling the button returns it to the plain search icon.
  scribeBtn_->setEnabled(false);
  searchField_->setFrame(Rect(40, 15, 236, 20));
  changeSubcribBtnByType(false);
  isSubscribeOrCancel_ = false;
  // An answer that arrives after the cancel finds nothing pending and is ignored.
  requestPending_ = false;
}

void NRSearchViewController::willRotateToInterfaceOrientation(int orientation) {
  if (subcribeView_) {
    const Rect f = subcribeView_->frame();
    // Just the height follows the orientation, the width is taken over from the present frame.
    subcribeView_->setFrame(Rect(0, 58, f.size.width, pageHeight(orientation) - 58));
  }
  if (mainController_) {
    const Rect f = mainController_->frame();
    mainController_->setFrame(Rect(0, 93, f.size.width, pageHeight(orientation) - 93));
    mainController_->willRotateToInterfaceOrientation(orientation);
  }
  // The subscriptions are told after their frame has been set, so they respond with the new size
  // in place.
  if (subcribeView_) subcribeView_->respondToUIInterfaceOrientation(orientation);
}

// Translates the bar's tags into the subscription page's tab numbers, 0 for keywords and 1 for
// topics. Other tags change nothing.
void NRSearchViewController::tabDidChanged(NRSearchTabBar&, long tag) {
  if (!subcribeView_) return;
  if (tag == NRSearchTabBar::kKeywordTag)
    subcribeView_->switchToTabWithType(0);
  else if (tag == NRSearchTabBar::kTopicTag)
    subcribeView_->switchToTabWithType(1);
}

// ---- Keeping the typed word -----------------------------------------------------------

void NRSearchViewController::scribeBtnPressed(pf::ui::Control&) {
  const std::string text = searchField_->text();
  // A word made of spaces alone is not worth keeping, so no request is sent.
  if (blank(text)) return;
  auto tips = NRTipsView::shareInstance();
  // The wanted state is set aside and applied on success, so the icon keeps showing what is known
  // to be true until then.
  pendingKept_ = !isSubscribeOrCancel_;
  // The flag is set before the request goes out, so that even an answer given during the call
  // would find it.
  requestPending_ = true;
  // The last argument is 1 to release a word that is kept and 0 to keep one that is not.
  facade()->keepSearchRecordManagerAddOrRemoveKeyword(text, isSubscribeOrCancel_ ? 1 : 0);
  tips->showTips(localized(isSubscribeOrCancel_ ? "str_now_cancel_subscribe" : "str_now_suscribing"), true);
}

void NRSearchViewController::keepSearchRecordManagerOperationSucceed() {
  // Answers of requests this page did not send (or sent for a word since
  // changed) leave it alone.
  if (!isSearching() || !requestPending_) return;
  // Clearing the flag means one request is answered once, and a second report has no effect.
  requestPending_ = false;
  isSubscribeOrCancel_ = pendingKept_;
  pf::core::Dictionary info;
  info[kKeywordKey] = pf::core::Value(searchField_->text());
  info[kKeptKey] = pf::core::Value(isSubscribeOrCancel_);
  // Listeners get the word and its new state in the notification's info, while its object stays
  // empty.
  pf::core::NotificationCenter::defaultCenter().post(kKeywordSubscribeResultNotification, pf::core::Value(),
                                                     pf::core::Value(std::move(info)));
  changeSubcribBtnByType(isSubscribeOrCancel_);
  auto tips = NRTipsView::shareInstance();
  // The progress tip from scribeBtnPressed() is taken down before the result is shown.
  tips->hide();
  tips->showFinishTips(localized(isSubscribeOrCancel_ ? "str_subscribe_successful" : "str_cancel_subscribe_success"),
                       1.0, false);
}

void NRSearchViewController::keepSearchRecordManagerOperationFailed(std::int32_t) {
  if (!isSearching() || !requestPending_) return;
  // The kept state and the icon stay as they were, so the next press sends the same request again.
  requestPending_ = false;
  auto tips = NRTipsView::shareInstance();
  tips->hide();
  tips->showFailedTips("操作失败", 1.0, true);
}
