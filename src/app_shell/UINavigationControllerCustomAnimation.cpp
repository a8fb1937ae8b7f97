#include "app_shell/UINavigationControllerCustomAnimation.h"

#include "pf/ui/Application.h"
#include "pf/ui/Layer.h"
#include "pf/ui/LayerAnimation.h"
#include "pf/ui/MediaTimingFunction.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/UiTypes.h"
#include "pf/ui/View.h"

namespace {

std::shared_ptr<pf::ui::Transition> makeTransition(const char* type, const char* subtype) {
  auto t = pf::ui::Transition::animation();
  t->setType(type);
  if (subtype) t->setSubtype(subtype);
  t->setDuration(UINavigationControllerCustomAnimation::kDuration);
  t->setTimingFunction(pf::ui::MediaTimingFunction::functionWithName(pf::ui::kTimingFunctionEaseInEaseOut));
  t->setFillMode(pf::ui::kFillModeBoth);
  return t;
}

}  // namespace

std::shared_ptr<pf::ui::Transition> UINavigationControllerCustomAnimation::pushTransition(int orientation) {
  const char* side = nullptr;
  switch (orientation) {
    case pf::ui::kOrientationPortrait: side = pf::ui::kTransitionFromRight; break;
    case pf::ui::kOrientationPortraitUpsideDown: side = pf::ui::kTransitionFromLeft; break;
    case pf::ui::kOrientationLandscapeRight: side = pf::ui::kTransitionFromTop; break;
    case pf::ui::kOrientationLandscapeLeft: side = pf::ui::kTransitionFromBottom; break;
    default: break;
  }
  return makeTransition(pf::ui::kTransitionMoveIn, side);
}

std::shared_ptr<pf::ui::Transition> UINavigationControllerCustomAnimation::popTransition(int orientation) {
  const char* side = nullptr;
  switch (orientation) {
    case pf::ui::kOrientationPortrait: side = pf::ui::kTransitionFromLeft; break;
    case pf::ui::kOrientationPortraitUpsideDown: side = pf::ui::kTransitionFromRight; break;
    case pf::ui::kOrientationLandscapeRight: side = pf::ui::kTransitionFromBottom; break;
    case pf::ui::kOrientationLandscapeLeft: side = pf::ui::kTransitionFromTop; break;
    default: break;
  }
  return makeTransition(pf::ui::kTransitionReveal, side);
}

void UINavigationControllerCustomAnimation::pushViewControllerCustomAnimated(
    pf::ui::NavigationController& navigation, const std::shared_ptr<pf::ui::ViewController>& controller) {
  const int orientation = pf::ui::Application::sharedApplication().statusBarOrientation();
  navigation.view()->layer()->addAnimation(pushTransition(orientation));
  navigation.pushViewController(controller, false);
}

std::shared_ptr<pf::ui::ViewController> UINavigationControllerCustomAnimation::popViewControllerCustomAnimated(
    pf::ui::NavigationController& navigation) {
  const int orientation = pf::ui::Application::sharedApplication().statusBarOrientation();
  navigation.view()->layer()->addAnimation(popTransition(orientation));
  return navigation.popViewControllerAnimated(false);
}
