#pragma once
// The stand-in detail page of the right panel for a kind whose page is not
// plugged in yet (NRPageFactory): the page's class name and what it was
// opened for (message id, topic, nickname, group name).

#include "app_shell/YLView.h"
#include "app_shell_ui/NRDetailRequest.h"

namespace pf::ui {
class Label;
}

class NRPlaceholderDetailView : public YLView {
 public:
  NRPlaceholderDetailView(const pf::gfx::Rect& frame, NRDetailRequest request);  // use YLView::create
  ~NRPlaceholderDetailView() override;
  static std::shared_ptr<NRPlaceholderDetailView> make(const NRDetailRequest& request, const pf::gfx::Rect& frame);

  const NRDetailRequest& request() const { return request_; }
  // The text shown under the title ("message 42", "@nick", ...).
  std::string subject() const;

 private:
  void build();
  NRDetailRequest request_;
  std::shared_ptr<pf::ui::Label> title_;
  std::shared_ptr<pf::ui::Label> subject_;
};
