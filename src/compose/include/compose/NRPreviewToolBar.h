#pragma once
// The picture preview's bar: turn left, OK, turn right, side by side, each
// as large as its background picture. The share editor's bar (edit type 9)
// holds no buttons. Main thread only.

#include <cstdint>
#include <memory>

#include "pf/ui/View.h"

namespace pf::ui {
class Button;
}

class NRPreviewToolBarDelegate {
 public:
  virtual ~NRPreviewToolBarDelegate() = default;
  virtual void okButtonClicked() = 0;
  virtual void rightRotationButtonClicked() = 0;
  virtual void leftRotationButtonClicked() = 0;
};

class NRPreviewToolBar : public pf::ui::View {
 public:
  static std::shared_ptr<NRPreviewToolBar> initWithFrame(const pf::gfx::Rect& frame);
  static std::shared_ptr<NRPreviewToolBar> initWithFrame(const pf::gfx::Rect& frame, std::int32_t editType);
  explicit NRPreviewToolBar(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRPreviewToolBar() override;

  std::shared_ptr<NRPreviewToolBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NRPreviewToolBarDelegate> d) { delegate_ = std::move(d); }
  std::int32_t editType() const { return editType_; }
  const std::shared_ptr<pf::ui::Button>& leftRotation() const { return leftRotation_; }
  const std::shared_ptr<pf::ui::Button>& ok() const { return ok_; }
  const std::shared_ptr<pf::ui::Button>& rightRotation() const { return rightRotation_; }

  // The buttons' actions; a null sender or no delegate does nothing.
  void leftButtonClicked(const pf::ui::Button* sender);
  void okButtonClicked(const pf::ui::Button* sender);
  void rightButtonClicked(const pf::ui::Button* sender);

 private:
  void build(bool addButtons);

  std::int32_t editType_ = 0;
  std::shared_ptr<pf::ui::Button> leftRotation_;
  std::shared_ptr<pf::ui::Button> ok_;
  std::shared_ptr<pf::ui::Button> rightRotation_;
  std::weak_ptr<NRPreviewToolBarDelegate> delegate_;
};
