#pragma once
// The text of the pager banner's message, over its laid-out body: exactly
// the body's size at the origin. Built from a laid-out cell layout with
// initWithLayout (set the item delegate first).

#include <memory>

#include "timeline_ui/NRMsgDetailContentView.h"

class NRRawReBroadcastContentView : public NRMsgDetailContentView {
 public:
  NRRawReBroadcastContentView();
  ~NRRawReBroadcastContentView() override;

  void setViewFrame() override;
  void drawRect(pf::gfx::BitmapContext&, const pf::gfx::Rect&) override {}

  std::shared_ptr<NRMsgItemViewProtocol> itemDelegate() const { return itemDelegate_.lock(); }
  void setItemDelegate(const std::shared_ptr<NRMsgItemViewProtocol>& d) { itemDelegate_ = d; }
  const pf::gfx::Rect& msgContentTextRc() const { return msgContentTextRc_; }
  const std::shared_ptr<MsgBodyView>& contentTextBodyView() const { return contentTextBodyView_; }

 protected:
  // The body's rectangle starts at this point.
  virtual pf::gfx::Point bodyOrigin() const { return {0, 0}; }
  // After the body is placed: the view's own size and extra parts.
  virtual void finishUI();
  void setContentView();

  std::weak_ptr<NRMsgItemViewProtocol> itemDelegate_;
  pf::gfx::Rect msgContentTextRc_;
  std::shared_ptr<MsgBodyView> contentTextBodyView_;
};
