#include "app_shell_ui/NRStatusBarOverlay.h"

#include "pf/gfx/Font.h"
#include "pf/ui/Application.h"
#include "pf/ui/Label.h"
#include "pf/ui/Window.h"

namespace {
std::shared_ptr<NRStatusBarOverlay>& slot() {
  static std::shared_ptr<NRStatusBarOverlay> overlay;
  return overlay;
}
}  // namespace

std::shared_ptr<NRStatusBarOverlay> NRStatusBarOverlay::sharedInstance() {
  if (!slot()) slot() = std::make_shared<NRStatusBarOverlay>();
  return slot();
}

void NRStatusBarOverlay::releaseSharedInstance() {
  if (slot()) slot()->hide();
  slot().reset();
}

NRStatusBarOverlay::NRStatusBarOverlay() : pf::ui::View(pf::gfx::Rect(0, 0, 768, kHeight)) {
  setBackgroundColor(pf::gfx::Color::rgba(0, 0, 0, 0.85));
  setUserInteractionEnabled(false);
  // A lasting message (offline) follows the window's width when it turns.
  setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  label_ = std::make_shared<pf::ui::Label>(pf::gfx::Rect(8, 0, 768 - 16, kHeight));
  label_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  label_->setFont(pf::gfx::Font::boldSystemFont(kFontSize));
  label_->setTextColor(pf::gfx::Color::white());
  label_->setBackgroundColor(pf::gfx::Color::clear());
  label_->setTextAlignment(pf::gfx::TextAlignment::Center);
  // Added when first shown: a view takes subviews only once it is shared,
  // which it is not yet while it is being made.
}

void NRStatusBarOverlay::showWithMessage(const std::string& text) {
  label_->setText(text);
  // Over the pages' window, also while an alert's window is key.
  auto& app = pf::ui::Application::sharedApplication();
  auto window = app.delegate() ? app.delegate()->window() : nullptr;
  if (!window) window = app.keyWindow();
  if (!window) return;
  const double width = window->bounds().size.width;
  // On the status bar's strip at the window's top, which the pages leave
  // free (they are laid out below it): the message covers none of them.
  setFrame(pf::gfx::Rect(0, 0, width, kHeight));
  label_->setFrame(pf::gfx::Rect(8, 0, width - 16, kHeight));
  auto self = std::static_pointer_cast<pf::ui::View>(shared_from_this());
  if (label_->superview().get() != this) addSubview(label_);
  if (superview().get() != window.get()) {
    removeFromSuperview();
    window->addSubview(self);
  }
  window->bringSubviewToFront(self);
}

void NRStatusBarOverlay::hide() { removeFromSuperview(); }

std::string NRStatusBarOverlay::message() const { return label_->text(); }
