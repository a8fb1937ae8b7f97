#pragma once
// A box with a title beside it; a tap on the box or the title flips it and
// tells the checkbox delegate. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "pf/ui/View.h"

namespace pf::ui {
class Button;
class Label;
}  // namespace pf::ui

class NRCheckboxDelegate {
 public:
  virtual ~NRCheckboxDelegate() = default;
  virtual void checkboxChecked(bool checked) = 0;
};

class NRCheckboxView : public pf::ui::View {
 public:
  static constexpr std::uint32_t kTitleColour = 0x738599;

  static std::shared_ptr<NRCheckboxView> initWithFrame(const pf::gfx::Rect& frame, bool hasChecked);
  explicit NRCheckboxView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRCheckboxView() override;

  bool hasChecked() const { return hasChecked_; }
  void setHasChecked(bool checked);
  void setTitle(const std::optional<std::string>& title);
  void checkboxAction();

  const std::shared_ptr<pf::ui::Button>& checkboxButton() const { return checkboxButton_; }
  const std::shared_ptr<pf::ui::Label>& titleLabel() const { return titleLabel_; }
  std::shared_ptr<NRCheckboxDelegate> checkboxDelegate() const { return delegate_.lock(); }
  void setCheckboxDelegate(std::weak_ptr<NRCheckboxDelegate> d) { delegate_ = std::move(d); }

  void touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;

 private:
  void build();
  void updateImage();
  bool hasChecked_ = false;
  std::shared_ptr<pf::ui::Button> checkboxButton_;
  std::shared_ptr<pf::ui::Label> titleLabel_;
  std::weak_ptr<NRCheckboxDelegate> delegate_;
};
