/*
 * Stands between the text view and the writing panel. As a TextViewDelegate it hears of each
 * change, and its own delegate interface is the way on to NREditView, which runs the word counter.
 * The edit type is kept here because it decides whether the share label has a place above the
 * text.
 */
#pragma once
// The editor's text pane: the text view on a white background and, for the
// picture share (type 9), the share label above the text.

#include <cstdint>
#include <memory>

#include "pf/ui/TextView.h"
#include "pf/ui/View.h"

namespace pf::ui {
class ImageView;
class Label;
}  // namespace pf::ui

class NREditContentViewDelegate {
 public:
  virtual ~NREditContentViewDelegate() = default;
  // The text view comes by plain reference, so the receiver can read it during the call but gains
  // no ownership.
  virtual void textViewDidChangeForContent(pf::ui::TextView& textView) = 0;
};

class NREditContentView : public pf::ui::View, public pf::ui::TextViewDelegate {
 public:
  static std::shared_ptr<NREditContentView> initWithFrame(const pf::gfx::Rect& frame, std::int32_t editType);
  explicit NREditContentView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NREditContentView() override;

  const std::shared_ptr<pf::ui::TextView>& textView() const { return textView_; }
  const std::shared_ptr<pf::ui::Label>& shareContentLable() const { return shareContentLable_; }
  const std::shared_ptr<pf::ui::ImageView>& bgLableView() const { return bgLableView_; }
  std::int32_t editType() const { return editType_; }
  void setEditType(std::int32_t type);
  std::shared_ptr<NREditContentViewDelegate> delegate() const { return delegate_.lock(); }
  // Held weakly because the panel that implements this interface also owns the pane; two strong
  // pointers would keep both alive for good.
  void setDelegate(std::weak_ptr<NREditContentViewDelegate> d) { delegate_ = std::move(d); }

  bool textViewShouldBeginEditing(pf::ui::TextView&) override { return true; }
  void textViewDidChange(pf::ui::TextView& textView) override;
  void layoutSubviews() override;

 private:
  void build();
  std::shared_ptr<pf::ui::TextView> textView_;
  std::shared_ptr<pf::ui::Label> shareContentLable_;
  std::shared_ptr<pf::ui::ImageView> bgLableView_;
  std::shared_ptr<pf::ui::ImageView> background_;
  std::int32_t editType_ = 1;
  std::weak_ptr<NREditContentViewDelegate> delegate_;
};
