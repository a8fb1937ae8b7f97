#pragma once
// What the error centre needs of the layers above it: the tip view, alerts,
// the status-bar overlay, the application's way back to the login screen and
// the unread-count poll. The app shell implements this interface and hands it
// to NRErrorCenter::setUI(); texts arrive already looked up in the bundle.
//
// Threads: showAlert() is called on the main thread; the tip calls of the
// error reaction are made on the main thread too. Status-bar messages
// (tips and overlay) are handled on the thread that posted them, so an
// implementation moves that work to the main thread itself.

#include <functional>
#include <string>

class NRErrorCenterUI {
 public:
  virtual ~NRErrorCenterUI() = default;

  // Tip view: hide the current tip; show a failure or success tip for
  // `seconds`, modal or not.
  virtual void hideTip() = 0;
  virtual void showFailedTip(const std::string& text, double seconds, bool modal) = 0;
  virtual void showFinishTip(const std::string& text, double seconds, bool modal) = 0;
  // Whether a failure or success tip is up (or about to be) that a page put
  // up to tell how an action ended. Main thread.
  virtual bool showsResultTip() const { return false; }

  // An alert with one button. `onButton` must be called once when the
  // button is tapped (it dismisses the alert).
  virtual void showAlert(const std::string& title, const std::string& message, const std::string& buttonTitle,
                         int tag, std::function<void()> onButton) = 0;

  // Status-bar overlay: show `text` as its current message; hide it.
  virtual void showOverlayMessage(const std::string& text) = 0;
  virtual void hideOverlay() = 0;

  // A lasting notice that the server cannot be reached (the pages show what
  // is stored), shown until a command gets through again. Main thread.
  virtual void showOfflineNotice(const std::string& text) {}
  virtual void hideOfflineNotice() {}
  // While the offline notice is up, called every few seconds on the main
  // thread: sends a cheap command (or nothing, when none may be sent now)
  // whose good answer takes the notice down.
  virtual void probeServer() {}

  // Logs the current account out and shows the login screen.
  virtual void verifyFailureAndReLogin() = 0;
  // Stops the unread-count poll until it is started again.
  virtual void stopUnreadPoll() = 0;
};
