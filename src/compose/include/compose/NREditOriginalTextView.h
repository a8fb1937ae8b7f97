#pragma once
// The quoted message under the toolbar: its author's face and two lines of
// "author: text".

#include <memory>

#include "pf/ui/View.h"

namespace pf::ui {
class ImageView;
class Label;
}  // namespace pf::ui

class NREditOriginalTextView : public pf::ui::View {
 public:
  static std::shared_ptr<NREditOriginalTextView> initWithFrame(const pf::gfx::Rect& frame);
  explicit NREditOriginalTextView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NREditOriginalTextView() override;

  const std::shared_ptr<pf::ui::Label>& originalText() const { return originalText_; }
  const std::shared_ptr<pf::ui::ImageView>& head() const { return head_; }

 private:
  void build();
  std::shared_ptr<pf::ui::Label> originalText_;
  std::shared_ptr<pf::ui::ImageView> head_;
  std::shared_ptr<pf::ui::ImageView> background_;
};
