/*
 * Gathers the page factory registration of three page classes in one call; each class does its own
 * registering.
 */
#include "profiles_accounts/NRProfilesUi.h"

#include "profiles_accounts/NRAccountManageViewController.h"
#include "profiles_accounts/NRGuestProfileRootView.h"
#include "profiles_accounts/NRPersonalProfileRootController.h"

void registerProfilesUi() {
  NRPersonalProfileRootController::registerWithPageFactory();
  NRGuestProfileRootView::registerWithPageFactory();
  NRAccountManageViewController::registerWithPageFactory();
}
