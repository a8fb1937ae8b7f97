#pragma once
// Every navigation controller of the application lets the keyboard go when a
// text input inside it gives up the focus, also when it is shown as a form
// sheet (where the platform would keep the keyboard up).

class UINavigationControllerKeyboardDismiss {
 public:
  // Called once at start-up.
  static void install();
};
