#pragma once
// The on-screen tap target over one glyph run of a link, topic or mention: a
// control that shows an element-button model (NRElementButton.h). Its frame
// is the model's (already grown to the minimum hit size); pressing it
// highlights the model, and with it every other button of the same GUID
// (the runs of one wrapped link light up together); the other buttons'
// controls follow the model's highlight notification. Main thread only.

#include <memory>

#include "pf/ui/Control.h"

class NRElementButton;

class NRElementButtonView : public pf::ui::Control {
 public:
  // A control over the model, at the model's frame, with the model's tag.
  static std::shared_ptr<NRElementButtonView> withModel(std::shared_ptr<NRElementButton> model);
  ~NRElementButtonView() override;

  const std::shared_ptr<NRElementButton>& model() const { return model_; }

  // Also sets the model's highlight (which tells the buttons of its GUID).
  void setHighlighted(bool highlighted) override;
  // The model's drawing: a grey rounded box over the run while highlighted.
  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;

  explicit NRElementButtonView(std::shared_ptr<NRElementButton> model);  // use withModel

 private:
  std::shared_ptr<NRElementButton> model_;
};
