#pragma once
// What the page controllers ask of a screen made by NRPageFactory: its kind
// (so the map can be found on the navigation stack) and the few operations
// the shell sends to a screen it did not make itself. Defaults do nothing.

#include "app_shell_ui/NRScreenRequest.h"

class NRScreenPage {
 public:
  virtual ~NRScreenPage();
  virtual NRScreenKind screenKind() const = 0;
  // Map screens: add a point to the map shown.
  virtual void addPoiObjectWithLaitude(double latitude, double longitude) {}
  // Emoticon keyboard: start hiding; YES once hiding has begun.
  virtual void hideFaceKeyBoardAnimation() {}
  virtual bool isHidingKeyBoard() const { return true; }
};
