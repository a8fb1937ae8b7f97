/*
 * Shows a full-page guide picture with a button over it that leads on to the map. The controller
 * holds the map controller it was given until the button is tapped. It then dismisses itself and
 * pushes the map onto the navigation controller found through its presenter.
 */
#include "map_ui/NRMapUserGuideController.h"

#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/NavigationController.h"

std::shared_ptr<NRMapUserGuideController> NRMapUserGuideController::initWithMapVC(
    std::shared_ptr<pf::ui::ViewController> map) {
  return std::make_shared<NRMapUserGuideController>(std::move(map));
}

NRMapUserGuideController::NRMapUserGuideController(std::shared_ptr<pf::ui::ViewController> map)
    : mapVC_(std::move(map)) {}

NRMapUserGuideController::~NRMapUserGuideController() = default;

void NRMapUserGuideController::viewDidLoad() {
  // The landscape page below the status bar.
  const auto screen = pf::ui::Application::screenBounds(pf::ui::kOrientationPortrait);
  // Width and height are swapped because the bounds are asked for in portrait: a screen of 320 x
  // 480 gives a page of 480 x 300.
  view()->setFrame({0, 0, screen.size.height, screen.size.width - 20});
  auto picture = pf::gfx::imageNamed("pelto_map_user_guide.png");
  guideView_ = std::make_shared<pf::ui::ImageView>(picture);
  // A missing picture gives a zero-sized view, and the button still works.
  guideView_->setFrame({0, 0, picture ? picture->size().width : 0, picture ? picture->size().height : 0});
  view()->addSubview(guideView_);
  tryButton_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  tryButton_->setFrame(tryItFrame());
  tryButton_->setShowsTouchWhenHighlighted(true);
  // The handler is stored in a button this controller owns, so a weak pointer avoids a cycle.
  std::weak_ptr<NRMapUserGuideController> weak = std::static_pointer_cast<NRMapUserGuideController>(shared_from_this());
  tryButton_->addTarget(
      weak,
      [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto self = weak.lock()) self->tryItNow();
      },
      pf::ui::kControlEventTouchUpInside);
  view()->addSubview(tryButton_);
}

void NRMapUserGuideController::tryItNow() {
  // Keeps this controller and its map while the presenter changes.
  auto self = shared_from_this();
  // Looked up before the dismissal, which may break the link to the presenter. The parent serves
  // when the controller was embedded and not presented.
  auto presenter = presentingViewController();
  if (!presenter) presenter = parentViewController();
  dismissViewControllerAnimated(true);
  // The guide is already being dismissed at this point, even if there is nowhere to push the map.
  if (!presenter || !mapVC_) return;
  auto nav = presenter->navigationController();
  // The presenter may itself be the navigation controller instead of a member of one.
  if (!nav) nav = std::dynamic_pointer_cast<pf::ui::NavigationController>(presenter);
  if (nav) nav->pushViewController(mapVC_, false);
}
