/*
 * Shows a strip of subscribed keywords or topics with a tool bar under it for the current item,
 * and turns picks and button touches into facade requests. Lists come from a weakly held data
 * source; an announced change of the current item reaches the delegate before the bar. One tab's
 * strip is in the view at a time. The kind of a request is remembered until its answer arrives,
 * because the answers do not say what was asked. Instances must come from initWithFrame, since
 * setup needs shared_from_this.
 */
#include "discovery_ui/NRSubscribeMainView.h"

#include <algorithm>

#include "app_shell_ui/NRBaseUIViewController.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRScreenRequest.h"
#include "discovery_ui/NRSearchViewController.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Color.h"
#include "pf/ui/Label.h"
#include "pf/ui/UiTypes.h"
#include "timeline_ui/NRTopicView.h"

using pf::gfx::Rect;
using pf::gfx::Size;

namespace {
using nrfacade::facade;

// Copies either list type into base object references, so one strip class serves both;
// didSelectedRecord recovers the concrete type by casting.
std::vector<pf::core::ObjectRef> objects(const auto& list) {
  std::vector<pf::core::ObjectRef> out;
  out.reserve(list.size());
  for (const auto& r : list) out.emplace_back(r);
  return out;
}
}  // namespace

NRSubscribeMainViewDataSource::~NRSubscribeMainViewDataSource() = default;
NRSubscribeMainViewDelegate::~NRSubscribeMainViewDelegate() = default;

// build() uses shared_from_this, which works only once a shared_ptr owns the object, so it cannot
// run in the constructor.
std::shared_ptr<NRSubscribeMainView> NRSubscribeMainView::initWithFrame(const Rect& frame) {
  auto view = std::make_shared<NRSubscribeMainView>(frame);
  view->build();
  return view;
}

NRSubscribeMainView::NRSubscribeMainView(const Rect& frame) : pf::ui::View(frame) {}

NRSubscribeMainView::~NRSubscribeMainView() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  // The managers hold their delegates weakly; this view's entries have
  // expired by now and removing prunes them.
  facade()->keepSearchRecordManagerRemoveDelegate(nullptr);
  facade()->keepTopicManagerRemoveDelegate(nullptr);
}

void NRSubscribeMainView::build() {
  subscribeType_ = kKeywordTab;
  isSubcribeAreaZoomIn_ = false;
  isFirstIn_ = true;
  initMainUI();
  auto self = std::static_pointer_cast<NRSubscribeMainView>(shared_from_this());
  facade()->keepSearchRecordManagerSetDelegate(self);
  facade()->keepTopicManagerSetDelegate(self);
  // A weak capture keeps the notification center from holding the view alive, so the destructor
  // can run and unregister.
  std::weak_ptr<NRSubscribeMainView> weak = self;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), NRTopicView::kTopicDidSubscribeNotification,
      [weak](const pf::core::Notification& n) {
        if (auto v = weak.lock()) v->refreshSubscribeTopicAfterChanged(n);
      });
}

// Builds both strips and both bars but adds only the keyword strip. The topic strip and the bars
// join the view in reLayoutThisViewWithSize, when their tab is shown and, for a bar, has an item.
void NRSubscribeMainView::initMainUI() {
  const double w = bounds().size.width;
  switchAndAreaBgView_ = std::make_shared<pf::ui::View>(Rect());
  switchAndAreaBgView_->setBackgroundColor(pf::gfx::Color::rgba(201 / 255.0, 201 / 255.0, 201 / 255.0, 0.5));
  addSubview(switchAndAreaBgView_);
  createSubscribeToolBar();
  setClipsToBounds(true);
  setBackgroundColor(pf::gfx::Color::clear());
  auto self = std::static_pointer_cast<NRSubscribeMainView>(shared_from_this());
  subscribeAreaForTopic_ = NRKeptRecordView::initWithRecordType(1, Rect(0, 0, w, 50));
  subscribeAreaForTopic_->presentGauge();
  subscribeAreaForTopic_->setSelectorDelegate(self);
  subscribeAreaForWord_ = NRKeptRecordView::initWithRecordType(0, Rect(0, 0, w, 50));
  subscribeAreaForWord_->presentGauge();
  subscribeAreaForWord_->setSelectorDelegate(self);
  addSubview(subscribeAreaForWord_);
}

void NRSubscribeMainView::createSubscribeToolBar() {
  const double w = bounds().size.width;
  auto self = std::static_pointer_cast<NRSubscribeMainView>(shared_from_this());
  if (!subscribeWordToolBar_) {
    subscribeWordToolBar_ = NRSubscribeToolBar::initWithFrame(Rect(0, 0, w, NRSubscribeToolBar::kHeight),
                                                              NRSubscribeToolBar::kKeywordBar);
    subscribeWordToolBar_->setDelegate(self);
  }
  if (!subscribeTopicToolBar_) {
    subscribeTopicToolBar_ = NRSubscribeToolBar::initWithFrame(Rect(0, 0, w, NRSubscribeToolBar::kHeight),
                                                               NRSubscribeToolBar::kTopicBar);
    subscribeTopicToolBar_->setDelegate(self);
  }
}

// ---- Data source ----------------------------------------------------------------------

std::shared_ptr<NRDataKeptRecordInf> NRSubscribeMainView::currentSubscribeKeyword() {
  // Once the data source is gone, the getters here give null or zero and the view acts as if its
  // lists were empty.
  auto d = nrDataSource_.lock();
  return d ? d->currentKeyword(*this) : nullptr;
}

std::shared_ptr<NRDataTopic> NRSubscribeMainView::currentSubscribeTopic() {
  auto d = nrDataSource_.lock();
  return d ? d->currentTopic(*this) : nullptr;
}

std::size_t NRSubscribeMainView::countOfSubscribeKeywords() {
  auto d = nrDataSource_.lock();
  return d ? d->wordList(*this).size() : 0;
}

std::size_t NRSubscribeMainView::countOfSubscribeTopics() {
  auto d = nrDataSource_.lock();
  return d ? d->topicList(*this).size() : 0;
}

std::string NRSubscribeMainView::barText(const NRSubscribeToolBar& bar, int type) {
  if (type == kTopicTab) return bar.currentTopic() ? bar.currentTopic()->text().value_or("") : std::string();
  return bar.currentWord() ? bar.currentWord()->keyword().value_or("") : std::string();
}

// Besides a non-empty list, text still in the bar counts as an item. After the last keyword is
// unsubscribed the count is 0, yet the bar must stay so that the word can be subscribed again.
bool NRSubscribeMainView::tabHasItem(int type) {
  const std::size_t count = type == kTopicTab ? countOfSubscribeTopics() : countOfSubscribeKeywords();
  return count > 0 || !barText(*toolBar(type), type).empty();
}

// ---- Size and layout ------------------------------------------------------------------

Size NRSubscribeMainView::reCalculateThisViewSize() {
  // The height is the strip plus 5, and the bar on top of that when the tab has an item. A strip
  // 50 high gives a background of 55 and a view of 55, or 55 + kHeight with the bar.
  // zoomInScribeArea later reads the background's height set here.
  const double w = bounds().size.width;
  const double a = area(subscribeType_)->frame().size.height;
  switchAndAreaBgView_->setFrame(Rect(0, 0, w, a + 5));
  double h = a + 5;
  if (tabHasItem(subscribeType_)) h += NRSubscribeToolBar::kHeight;
  return {w, h};
}

void NRSubscribeMainView::reLayoutThisViewWithSize(Size size) {
  const auto& shown = area(subscribeType_);
  // Tab types must be 0 and 1, since 1 - type names the other tab.
  const auto& other = area(1 - subscribeType_);
  if (shown->superview().get() != this) addSubview(shown);
  bringSubviewToFront(shown);
  other->removeFromSuperview();
  if (!tabHasItem(subscribeType_)) return;
  const auto& bar = toolBar(subscribeType_);
  Rect f = bar->frame();
  // The bar sits on the bottom edge: in a view of 55 + kHeight its y is 55, directly under the
  // strip's background.
  f.origin.y = size.height - f.size.height;
  bar->setFrame(f);
  if (bar->superview().get() != this) addSubview(bar);
  bringSubviewToFront(bar);
  toolBar(1 - subscribeType_)->removeFromSuperview();
}

void NRSubscribeMainView::switchToTabWithType(int type) {
  if (type != kKeywordTab && type != kTopicTab) return;
  subscribeType_ = type;
  const Size size = reCalculateThisViewSize();
  reLayoutThisViewWithSize(size);
  // Keeping the origin leaves a collapsed view collapsed. The delegate is told last, so that it
  // reads the final frame when it places the list below.
  setFrame(Rect(frame().origin, size));
  if (auto d = delegate()) d->subscribeTabSwitchTo(type);
}

// Changes only the vertical origin. The frame is read when the block runs rather than captured, so
// a size set before then is kept.
void NRSubscribeMainView::moveTo(double y, bool animated) {
  std::weak_ptr<pf::ui::View> weak = std::static_pointer_cast<pf::ui::View>(shared_from_this());
  auto move = [weak, y] {
    auto v = weak.lock();
    if (!v) return;
    Rect f = v->frame();
    f.origin.y = y;
    v->setFrame(f);
  };
  if (!animated) {
    move();
    return;
  }
  pf::ui::View::animateWithDuration(
      kAnimationSeconds, 0, pf::ui::kAnimationOptionCurveEaseInOut | pf::ui::kAnimationOptionBeginFromCurrentState,
      move);
}

// Moves the view up by exactly the height of the strip's background, which leaves the bar at the
// top. With a background of 55 the view goes to y = -55, and a bar laid out at y = 55 appears at
// 0.
void NRSubscribeMainView::zoomInScribeArea(bool animated) {
  isSubcribeAreaZoomIn_ = true;
  moveTo(-switchAndAreaBgView_->frame().size.height, animated);
}

void NRSubscribeMainView::zoomOutScribeArea(bool animated) {
  isSubcribeAreaZoomIn_ = false;
  moveTo(0, animated);
}

// Shows the loading state until the next list arrives. Only the bar's label is cleared; its word
// or topic stays set, so updateAfterGetSubscribeItemList can announce the same item again and
// restore the text.
void NRSubscribeMainView::refresh() {
  area(subscribeType_)->presentGauge();
  const auto& bar = toolBar(subscribeType_);
  bar->clearLabelContent();
  bar->removeFromSuperview();
}

// ---- Lists ----------------------------------------------------------------------------

void NRSubscribeMainView::updateAfterGetSubscribeItemList(int type, bool isUpdateMsgList) {
  // Puts a loaded list into the strip and settles which item is current. With isUpdateMsgList the
  // current item is announced again so that its messages reload. Without it the messages are left
  // alone, except when a lone item fills an empty bar or the shown topic was let go elsewhere.
  if (type != kKeywordTab && type != kTopicTab) return;
  auto source = nrDataSource_.lock();
  const auto& shownArea = area(type);
  std::vector<pf::core::ObjectRef> records;
  if (source) records = type == kTopicTab ? objects(source->topicList(*this)) : objects(source->wordList(*this));
  shownArea->setRecordList(records);
  shownArea->dismissGauge();
  const auto& bar = toolBar(type);
  // Must run before the layout, because it may empty the bar and so change tabHasItem and the
  // height.
  const bool letGo = followLetGoElsewhere(type, isUpdateMsgList);
  if (type == subscribeType_) {
    const Size size = reCalculateThisViewSize();
    reLayoutThisViewWithSize(size);
    setFrame(Rect(frame().origin, size));
  }
  // The strip's height may have changed, so the collapsed or open position is applied again to
  // match it. The first list leaves the position as built.
  if (!isFirstIn_) {
    if (isSubcribeAreaZoomIn_)
      zoomInScribeArea(false);
    else
      zoomOutScribeArea(true);
  }
  isFirstIn_ = false;

  if (letGo) return;
  const std::string shownText = barText(*bar, type);
  if (isUpdateMsgList) {
    // An item already in the bar wins over the data source's current one, which the controller
    // resets to the front of the list when a load finishes.
    if (type == kTopicTab ? bar->currentTopic() != nullptr : bar->currentWord() != nullptr) {
      // A list arriving while a bar request is still open is taken as that request's success: the
      // spinner ends and the button flips.
      if (bar->isProcessSubscribeRequest()) bar->OnSubscribeSuccess();
      shownArea->setSelectedRecord(shownText);
      if (type == kTopicTab)
        currentTopicDidChanged(bar->currentTopic());
      else
        currentKeywordDidChanged(bar->currentWord());
    } else if (type == kTopicTab) {
      auto current = currentSubscribeTopic();
      currentTopicDidChanged(current);
      shownArea->setSelectedRecord(current ? current->text().value_or("") : std::string());
    } else {
      auto current = currentSubscribeKeyword();
      currentKeywordDidChanged(current);
      shownArea->setSelectedRecord(current ? current->keyword().value_or("") : std::string());
    }
    return;
  }
  if (!shownText.empty()) {
    if (bar->isProcessSubscribeRequest()) bar->OnSubscribeSuccess();
    shownArea->setSelectedRecord(shownText);
  } else if (!records.empty()) {
    // The bar is empty but the list is not, so the first item is shown. records is filled only
    // from a live source, so source is set here.
    if (type == kTopicTab) {
      const auto first = source->topicList(*this).front();
      bar->setTopic(first);
      shownArea->setSelectedRecord(first->text().value_or(""));
      // Only a lone item is announced, which loads its messages; with two or more, just the bar
      // and the strip's selection change.
      if (records.size() == 1) currentTopicDidChanged(first);
    } else {
      const auto first = source->wordList(*this).front();
      bar->setWord(first);
      shownArea->setSelectedRecord(first->keyword().value_or(""));
      if (records.size() == 1) currentKeywordDidChanged(first);
    }
  } else {
    if (bar->isProcessSubscribeRequest()) bar->OnSubscribeSuccess();
    shownArea->setSelectedRecord(shownText);
  }
}

bool NRSubscribeMainView::followLetGoElsewhere(int type, bool isUpdateMsgList) {
  // An item the bar shows as subscribed that the new list lacks was let go
  // elsewhere (another program of the account). On the page's refresh, and
  // for a topic always, the bar and its messages move to the list's first
  // item, or to none; a keyword's list reloaded after a pull on its messages
  // leaves the word in the bar, offering 订阅.
  const auto& bar = toolBar(type);
  // A bar already showing the item as unsubscribed has nothing to follow, and while a request is
  // open the change may be the user's own.
  if (!bar->isContentSubscribe() || bar->isProcessSubscribeRequest()) return false;
  const std::string shown = barText(*bar, type);
  if (shown.empty()) return false;
  auto source = nrDataSource_.lock();
  const auto& shownArea = area(type);
  if (type == kTopicTab) {
    // The conditional yields a temporary list that the reference keeps alive. With no data source
    // it is empty, and the shown topic then counts as let go.
    const auto& topics = source ? source->topicList(*this) : NRKeptTopicList{};
    if (std::any_of(topics.begin(), topics.end(), [&](const auto& t) { return t && t->text() == shown; })) return false;
    const auto first = topics.empty() ? nullptr : topics.front();
    currentTopicDidChanged(first);
    shownArea->setSelectedRecord(first ? first->text().value_or("") : std::string());
    return true;
  }
  const auto& words = source ? source->wordList(*this) : NRKeptRecordList{};
  if (std::any_of(words.begin(), words.end(), [&](const auto& w) { return w && w->keyword() == shown; })) return false;
  // With the list b, c and the word a shown as subscribed, this branch keeps a in the bar, turns
  // its button to subscribing and selects nothing in the strip. The branch below would move the
  // bar to b instead.
  if (!isUpdateMsgList) {
    // Told as any change of a word's subscription: the bar showing it follows.
    pf::core::Dictionary info;
    info[NRSearchViewController::kKeywordKey] = pf::core::Value(shown);
    info[NRSearchViewController::kKeptKey] = pf::core::Value(false);
    pf::core::NotificationCenter::defaultCenter().post(NRSearchViewController::kKeywordSubscribeResultNotification,
                                                       pf::core::Value(), pf::core::Value(std::move(info)));
    shownArea->setSelectedRecord(std::string());
    return true;
  }
  const auto first = words.empty() ? nullptr : words.front();
  currentKeywordDidChanged(first);
  shownArea->setSelectedRecord(first ? first->keyword().value_or("") : std::string());
  return true;
}

void NRSubscribeMainView::currentKeywordDidChanged(const std::shared_ptr<NRDataKeptRecordInf>& keyword) {
  if (auto d = delegate()) d->currentKeywordChangeTo(keyword);
  subscribeWordToolBar_->setWord(keyword);
}

void NRSubscribeMainView::currentTopicDidChanged(const std::shared_ptr<NRDataTopic>& topic) {
  if (auto d = delegate()) d->currentTopicChangeTo(topic);
  subscribeTopicToolBar_->setTopic(topic);
}

// ---- Picking an item in the area ------------------------------------------------------

void NRSubscribeMainView::didSelectedRecord(const pf::core::ObjectRef& record, int recordSource) {
  // The record's concrete type decides which bar changes, not the shown tab. A request goes out
  // only for recordSource 1, and it is marked as a pick so that its answer neither flips the
  // button nor reaches the delegate.
  if (auto topic = std::dynamic_pointer_cast<NRDataTopic>(record)) {
    if (auto d = delegate()) d->currentTopicChangeTo(topic);
    subscribeTopicToolBar_->setTopic(topic);
    if (recordSource == 1) sendTopic(Request::Pick, 2, topic);
  } else if (auto keyword = std::dynamic_pointer_cast<NRDataKeptRecordInf>(record)) {
    if (auto d = delegate()) d->currentKeywordChangeTo(keyword);
    subscribeWordToolBar_->setWord(keyword);
    if (recordSource == 1 && keyword->keyword()) {
      keywordRequest_ = Request::Pick;
      facade()->keepSearchRecordManagerAddOrRemoveKeyword(*keyword->keyword(), 0);
    }
  }
}

// ---- Subscribing from the bar ---------------------------------------------------------

void NRSubscribeMainView::sendKeyword(Request kind, std::uint8_t oprType) {
  isInProcessKeyword_ = true;
  const auto& word = subscribeWordToolBar_->currentWord();
  if (!word || !word->keyword()) return;
  // Stored before the call, so the kind is in place even if the answer comes during it.
  keywordRequest_ = kind;
  facade()->keepSearchRecordManagerAddOrRemoveKeyword(*word->keyword(), oprType);
}

void NRSubscribeMainView::sendTopic(Request kind, std::uint8_t oprType, const std::shared_ptr<NRDataTopic>& topic) {
  // The bar's callers set isInProcessTopic_ themselves, because a pick also comes through here and
  // must not mark the bar as waiting.
  if (!topic) return;
  topicRequest_ = kind;
  facade()->keepTopicManagerAddOrRemoveWithTopicId(static_cast<std::uint64_t>(topic->topicId()),
                                                   topic->text().value_or(""), oprType,
                                                   NRContextNumber::make(requestContextValue()));
}

void NRSubscribeMainView::subscribeThisCurrentKeyword() { sendKeyword(Request::BarKeep, 0); }
void NRSubscribeMainView::unSubscribeThisCurrentKeyword() { sendKeyword(Request::BarDrop, 1); }

void NRSubscribeMainView::subscribeThisCurrentTopic() {
  isInProcessTopic_ = true;
  sendTopic(Request::BarKeep, 0, subscribeTopicToolBar_->currentTopic());
}

void NRSubscribeMainView::unSubscribeThisCurrentTopic() {
  isInProcessTopic_ = true;
  sendTopic(Request::BarDrop, 1, subscribeTopicToolBar_->currentTopic());
}

void NRSubscribeMainView::publicOpinionOnTopic() {
  // The topic's name goes between two # signs, so a topic named abc opens the editor with #abc#.
  // Without a topic nothing opens.
  if (subscribeType_ != kTopicTab || nrDataSource_.expired()) return;
  const auto& topic = subscribeTopicToolBar_->currentTopic();
  if (!topic) return;
  NRScreenRequest request;
  request.kind = NRScreenKind::Editor;
  request.text = std::string("#").append(topic->text().value_or("")).append("#");
  auto editor = NRPageFactory::makeScreen(request);
  if (!editor) return;
  // The page controller under the search page hosts the editor.
  for (auto v = superview(); v; v = v->superview()) {
    if (auto host = std::dynamic_pointer_cast<NRBaseUIViewController>(v->viewController())) {
      host->setPostViewController(editor);
      return;
    }
  }
}

// ---- Answers --------------------------------------------------------------------------

void NRSubscribeMainView::keepSearchRecordManagerOperationSucceed() {
  // The slot is cleared before the delegate is called, so a request started from there keeps its
  // own kind.
  const Request kind = std::exchange(keywordRequest_, Request::None);
  // The answer to a pick only kept the word at the front.
  if (kind == Request::Pick) return;
  if (auto d = delegate()) {
    // A request of another screen: the bar's state tells what happened.
    const bool dropped = kind == Request::None ? subscribeWordToolBar_->isContentSubscribe() : kind == Request::BarDrop;
    if (dropped)
      d->unSubscribeKeywordSuccess();
    else
      d->subscribeKeywordSuccess();
  }
  // Only the answer to a bar request ends the bar's wait; an answer to another screen's request
  // leaves the button as it is.
  if (isInProcessKeyword_ && kind != Request::None) {
    isInProcessKeyword_ = false;
    subscribeWordToolBar_->OnSubscribeSuccess();
  }
}

void NRSubscribeMainView::keepSearchRecordManagerOperationFailed(std::int32_t) {
  const Request kind = std::exchange(keywordRequest_, Request::None);
  if (kind == Request::Pick) return;
  if (auto d = delegate()) {
    const bool dropped = kind == Request::None ? subscribeWordToolBar_->isContentSubscribe() : kind == Request::BarDrop;
    if (dropped)
      d->unSubscribeKeywordFail();
    else
      d->subscribeKeywordFail();
  }
  if (isInProcessKeyword_ && kind != Request::None) {
    isInProcessKeyword_ = false;
    subscribeWordToolBar_->OnSubscribeFail();
  }
}

// The view passes itself as the object, so that its own observer can recognise the post. Without a
// topic the name is empty and the id is 0.
void NRSubscribeMainView::postTopicChange(bool subscribed) {
  const auto& topic = subscribeTopicToolBar_->currentTopic();
  pf::core::Dictionary info;
  info[NRTopicView::kTopicNameKey] = pf::core::Value(topic ? topic->text().value_or("") : std::string());
  info[NRTopicView::kTopicIdKey] = pf::core::Value(static_cast<std::int64_t>(topic ? topic->topicId() : 0));
  info[NRTopicView::kSubscribedKey] = pf::core::Value(subscribed);
  pf::core::NotificationCenter::defaultCenter().post(NRTopicView::kTopicDidSubscribeNotification,
                                                     pf::core::Value(shared_from_this()),
                                                     pf::core::Value(std::move(info)));
}

void NRSubscribeMainView::keepTopicManagerOperationSucceed(const std::string&, std::uint64_t) {
  const Request kind = std::exchange(topicRequest_, Request::None);
  // Unlike for keywords, an answer with no request of this view behind it is dropped; topic
  // changes made on other screens come in through refreshSubscribeTopicAfterChanged.
  if (kind == Request::Pick || kind == Request::None) return;
  if (auto d = delegate()) {
    if (kind == Request::BarDrop) {
      d->unSubscribeTopicSuccess();
      postTopicChange(false);
    } else {
      d->subscribeTopicSuccess();
      postTopicChange(true);
    }
  }
  if (isInProcessTopic_) {
    isInProcessTopic_ = false;
    subscribeTopicToolBar_->OnSubscribeSuccess();
  }
}

void NRSubscribeMainView::keepTopicManagerOperationFailed(std::int32_t) {
  // A failure posts no notification, and OnSubscribeFail ends the wait without flipping the
  // button.
  const Request kind = std::exchange(topicRequest_, Request::None);
  if (kind == Request::Pick || kind == Request::None) return;
  if (auto d = delegate()) {
    if (kind == Request::BarDrop)
      d->unSubscribeTopicFail();
    else
      d->subscribeTopicFail();
  }
  if (isInProcessTopic_) {
    isInProcessTopic_ = false;
    subscribeTopicToolBar_->OnSubscribeFail();
  }
}

void NRSubscribeMainView::refreshSubscribeTopicAfterChanged(const pf::core::Notification& n) {
  if (auto d = delegate()) d->refreshSubscribeTopicList();
  // An own post must not touch the button. After a drop it would be set to unsubscribed here, and
  // OnSubscribeSuccess, called after the post, would flip it back to subscribed.
  if (n.object.objectAs<NRSubscribeMainView>().get() == this) return;
  const auto* name = n.userInfo[NRTopicView::kTopicNameKey].string();
  if (!name) return;
  const auto id = n.userInfo[NRTopicView::kTopicIdKey].toInt64();
  subscribeTopicToolBar_->updateTopicSubscribeButton(*name, id, n.userInfo[NRTopicView::kSubscribedKey].toBool());
}
