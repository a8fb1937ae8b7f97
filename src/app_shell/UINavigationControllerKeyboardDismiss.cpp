#include "app_shell/UINavigationControllerKeyboardDismiss.h"

#include "pf/ui/NavigationController.h"

void UINavigationControllerKeyboardDismiss::install() {
  pf::ui::NavigationController::setKeyboardDismissalAnswer(false);
}
