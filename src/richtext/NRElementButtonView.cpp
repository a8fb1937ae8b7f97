/*
 * Shows a button model as a control that takes its frame and tag from the model and hands drawing
 * to it. A highlight change made on the control goes to the model, which posts it, while a post
 * from another button with the same guid changes the control's own state alone.
 */
#include "richtext/NRElementButtonView.h"

#include "pf/core/NotificationCenter.h"
#include "richtext/NRElementButton.h"

// The base is initialised first and reads the frame before model is moved away; the body must use
// model_.
NRElementButtonView::NRElementButtonView(std::shared_ptr<NRElementButton> model)
    : pf::ui::Control(model->frame()), model_(std::move(model)) {
  setOpaque(false);
  setTag(static_cast<long>(model_->tag()));
}

NRElementButtonView::~NRElementButtonView() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

std::shared_ptr<NRElementButtonView> NRElementButtonView::withModel(std::shared_ptr<NRElementButton> model) {
  if (!model) return nullptr;
  auto view = std::make_shared<NRElementButtonView>(std::move(model));
  std::weak_ptr<NRElementButtonView> weak = view;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      view, NRElementButton::kDidHighlightNotification, [weak](const pf::core::Notification& n) {
        auto self = weak.lock();
        if (!self) return;
        // The model's own change came through setHighlighted already.
        const pf::core::ObjectRef* sender = n.object.object();
        if (sender && sender->get() == self->model_.get()) return;
        const std::string* guid = n.userInfo[NRElementButton::kGUIDKey].string();
        if (!guid || !self->model_->guid() || *guid != *self->model_->guid()) return;
        // The override would pass the change on to the model, which would post it again.
        self->Control::setHighlighted(n.userInfo[NRElementButton::kHighlightedKey].toBool());
      });
  return view;
}

void NRElementButtonView::setHighlighted(bool highlighted) {
  // Compared before the base call, which overwrites the old state.
  const bool changed = highlighted != isHighlighted();
  Control::setHighlighted(highlighted);
  if (changed) model_->setHighlighted(highlighted);
}

void NRElementButtonView::drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect&) { model_->drawRect(context); }
