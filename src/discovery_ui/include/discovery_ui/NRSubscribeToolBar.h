/*
 * Shows one kept item and turns touches on its buttons into delegate calls. The bar type is given
 * at construction and the item is set afterwards. The bar has no request code of its own in its
 * interface: the delegate is told what is wanted, and the outcome comes back through
 * OnSubscribeSuccess or OnSubscribeFail.
 */
#pragma once
// The bar under the kept-record area of the subscriptions page: the current
// kept keyword (bar type 1) or subscribed topic (bar type 0) with its
// subscribe / cancel button (a spinner while a request runs) and, for
// topics, the opinion button. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "pf/ui/View.h"

namespace pf::ui {
class ActivityIndicatorView;
class Button;
class Control;
class Label;
}  // namespace pf::ui
class NRDataKeptRecordInf;
class NRDataTopic;

class NRSubscribeToolBarDelegate {
 public:
  virtual ~NRSubscribeToolBarDelegate();
  // The empty defaults let a delegate override just the operations it handles; the others pass
  // without effect.
  virtual void subscribeThisCurrentKeyword() {}
  virtual void unSubscribeThisCurrentKeyword() {}
  virtual void subscribeThisCurrentTopic() {}
  virtual void unSubscribeThisCurrentTopic() {}
  virtual void publicOpinionOnTopic() {}
};

class NRSubscribeToolBar : public pf::ui::View {
 public:
  // These numbers run opposite to the tab numbers of NRSubscribeMainView, where keywords are 0 and
  // topics 1. Passing tab 0 straight through as a bar type would build a topic bar, so convert
  // between them.
  static constexpr int kKeywordBar = 1;
  static constexpr int kTopicBar = 0;
  static constexpr double kHeight = 50;

  static std::shared_ptr<NRSubscribeToolBar> initWithFrame(const pf::gfx::Rect& frame, int type);
  NRSubscribeToolBar(const pf::gfx::Rect& frame, int type);  // use initWithFrame
  ~NRSubscribeToolBar() override;

  // Held weakly, because NRSubscribeMainView both owns its bars and is their delegate type; a
  // strong pointer back would keep the two alive forever.
  void setDelegate(const std::shared_ptr<NRSubscribeToolBarDelegate>& d) { delegate_ = d; }
  void setWord(const std::shared_ptr<NRDataKeptRecordInf>& word);
  void setTopic(const std::shared_ptr<NRDataTopic>& topic);
  // Returns a reference to the field itself, so copy the pointer if the item must outlive a later
  // change of the bar.
  const std::shared_ptr<NRDataKeptRecordInf>& currentWord() const { return currentWord_; }
  const std::shared_ptr<NRDataTopic>& currentTopic() const { return currentTopic_; }
  bool isContentSubscribe() const { return isContentSubscribe_; }
  bool isProcessSubscribeRequest() const { return isProcessSubscribeRequest_; }
  void clearLabelContent();
  void OnSubscribeSuccess();
  void OnSubscribeFail();
  // A subscribe change of a topic made elsewhere (topic bar only).
  void updateTopicSubscribeButton(const std::string& name, std::int64_t topicId, bool subscribed);

  void OnSubscribeTouch(pf::ui::Control& sender);
  void OnOpinionTouch(pf::ui::Control& sender);

  const std::shared_ptr<pf::ui::Label>& textLabel() const { return textLabel_; }
  const std::shared_ptr<pf::ui::Label>& contentLabel() const { return contentLabel_; }
  const std::shared_ptr<pf::ui::Button>& subscribeButton() const { return subscribeButton_; }
  const std::shared_ptr<pf::ui::Button>& opinionButton() const { return opinionButton_; }
  const std::shared_ptr<pf::ui::ActivityIndicatorView>& waitingView() const { return waitingView_; }

 private:
  void initUIWithType();
  void setSubscribed(bool subscribed);
  void stopWaiting();

  // Has no default value, so the constructor must set it before anything reads it.
  int subscribeBarType_;
  std::weak_ptr<NRSubscribeToolBarDelegate> delegate_;
  std::shared_ptr<NRDataKeptRecordInf> currentWord_;
  std::shared_ptr<NRDataTopic> currentTopic_;
  bool isContentSubscribe_ = true;
  bool isProcessSubscribeRequest_ = false;
  std::shared_ptr<pf::ui::Label> textLabel_;
  std::shared_ptr<pf::ui::Label> contentLabel_;
  std::shared_ptr<pf::ui::Button> subscribeButton_;
  std::shared_ptr<pf::ui::ActivityIndicatorView> waitingView_;
  std::shared_ptr<pf::ui::Button> opinionButton_;
};
