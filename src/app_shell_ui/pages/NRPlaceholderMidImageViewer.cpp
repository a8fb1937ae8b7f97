/*
 * Lays a dark translucent view over the screen with an optional picture and the address as a
 * caption. A tap is passed to the delegate as a close; the tap handler itself neither fades nor
 * removes the view. The fade is a separate step, ShowImageEndedAnimation, which changes the alpha
 * and leaves the view in its parent.
 */
#include "app_shell_ui/NRPlaceholderMidImageViewer.h"

#include "app_shell_ui/NRMidImageDelegate.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"

using pf::gfx::Rect;

NRMidImageViewer::~NRMidImageViewer() = default;

NRPlaceholderMidImageViewer::NRPlaceholderMidImageViewer(std::optional<std::string> url,
                                                         pf::core::ObjectRef defaultImage)
    : pf::ui::View(Rect(0, 0, 1024, 748)), url_(std::move(url)), defaultImage_(std::move(defaultImage)) {}

NRPlaceholderMidImageViewer::~NRPlaceholderMidImageViewer() = default;

std::shared_ptr<NRPlaceholderMidImageViewer> NRPlaceholderMidImageViewer::create(
    const std::optional<std::string>& url, const pf::core::ObjectRef& defaultImage) {
  auto viewer = std::make_shared<NRPlaceholderMidImageViewer>(url, defaultImage);
  // build() calls shared_from_this(), which needs an existing shared owner, so it cannot move into
  // the constructor.
  viewer->build();
  return viewer;
}

std::shared_ptr<pf::ui::View> NRPlaceholderMidImageViewer::viewerView() {
  return std::static_pointer_cast<pf::ui::View>(shared_from_this());
}

void NRPlaceholderMidImageViewer::build() {
  setBackgroundColor(pf::gfx::Color::rgba(0, 0, 0, 0.6));
  setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  // A null reference or an object of another type makes the cast yield null, and the viewer then
  // shows the caption alone.
  if (auto image = std::dynamic_pointer_cast<pf::gfx::Image>(defaultImage_)) {
    // Centred in the 1024 by 748 view: (1024 - 400) / 2 = 312 and (748 - 400) / 2 = 174.
    auto picture = std::make_shared<pf::ui::ImageView>(Rect(312, 174, 400, 400));
    picture->setImage(image);
    picture->setContentMode(pf::ui::ContentMode::ScaleAspectFit);
    addSubview(picture);
  }
  auto caption = std::make_shared<pf::ui::Label>(Rect(112, 600, 800, 24));
  caption->setTextColor(pf::gfx::Color::white());
  caption->setFont(pf::gfx::Font::systemFont(15));
  caption->setTextAlignment(pf::gfx::TextAlignment::Center);
  caption->setText(url_.value_or(""));
  addSubview(caption);
  auto tap = std::make_shared<pf::ui::TapGestureRecognizer>();
  // The view holds the recognizer and the recognizer holds the closure, so a strong pointer in it
  // would form a cycle and keep the viewer alive.
  std::weak_ptr<NRPlaceholderMidImageViewer> weak =
      std::static_pointer_cast<NRPlaceholderMidImageViewer>(shared_from_this());
  tap->addTarget(weak, [weak](pf::ui::GestureRecognizer&) {
    auto viewer = weak.lock();
    if (!viewer) return;
    if (auto d = viewer->delegate_.lock()) d->midImageDidClose();
  });
  addGestureRecognizer(tap);
}

void NRPlaceholderMidImageViewer::ShowImageEndedAnimation(bool animated) {
  ending_ = true;
  if (!animated) {
    setAlpha(0);
    return;
  }
  // The strong pointer in the animation block keeps the viewer alive for as long as the block is
  // held.
  auto self = std::static_pointer_cast<NRPlaceholderMidImageViewer>(shared_from_this());
  pf::ui::View::animateWithDuration(0.3, [self] { self->setAlpha(0); });
}
