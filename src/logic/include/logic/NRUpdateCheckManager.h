#pragma once
// NRUpdateCheckManager: asks the server whether a newer client exists
// ("checkForUpDate"), keeps the answer for the settings screens, shows the
// upgrade alert and posts "NotificationCheckUpdate" (object: whether a newer
// version exists) after every accepted answer. Failed checks are silent and
// change nothing: the last accepted answer stays (also across an account
// change) until another is accepted.
//
// An ordinary newer version is announced once: the per-user reminder flag is
// set when its alert shows and cleared by a forced answer or an answer
// without a newer version. A forced upgrade shows its alert every time, and
// either of its buttons ends the program (after the application's
// will-terminate step, so caches and drafts are saved).
//
// The download address is opened only when it is an http or https address,
// through the application's opener (never a shell).
//
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pf/core/Object.h"
#include "pf/ui/AlertView.h"

namespace pf::core {
struct Notification;
}

inline constexpr const char* kNotificationOfCheckUpdate = "NotificationOfCheckUpdate";
inline constexpr const char* kNotificationCheckUpdate = "NotificationCheckUpdate";

class NRUpdateCheckManager : public pf::core::Object, public pf::ui::AlertViewDelegate {
 public:
  // This client's version as sent with the check.
  static constexpr const char* kClientVersion = "2.8.0";

  static std::shared_ptr<NRUpdateCheckManager> shareUpdateCheckManager();
  // Replaces the shared manager (tests) and returns the one it replaced.
  static std::shared_ptr<NRUpdateCheckManager> setSharedManager(std::shared_ptr<NRUpdateCheckManager> m);

  // How the program ends after a forced-upgrade alert; the default runs the
  // application's will-terminate step and exits with status 0. Returns the
  // one it replaced.
  using Terminator = std::function<void()>;
  static Terminator setTerminator(Terminator terminator);

  NRUpdateCheckManager();
  ~NRUpdateCheckManager() override;
  NRUpdateCheckManager(const NRUpdateCheckManager&) = delete;
  NRUpdateCheckManager& operator=(const NRUpdateCheckManager&) = delete;

  // Sends the check; the state is that of the last accepted answer.
  void checkForUpdate();

  bool hasLatestVersion() const { return hasLatestVersion_; }
  bool updateForce() const { return updateForce_; }
  const std::string& version() const { return version_; }
  const std::string& name() const { return name_; }
  const std::string& descr() const { return descr_; }
  const std::string& updateUrl() const { return updateUrl_; }

  void clickedButtonAtIndex(pf::ui::AlertView& alert, long index) override;

 private:
  void processCheckUpdateNotification(const pf::core::Notification& notification);
  void reset();
  void showAlert(const char* title, const char* message, const char* cancel, const char* other, bool forced);

  bool hasLatestVersion_ = false;
  bool updateForce_ = false;
  std::string version_, name_, descr_, updateUrl_;
  // The alerts on screen or waiting, and which of them is forced.
  std::vector<std::pair<std::shared_ptr<pf::ui::AlertView>, bool>> alerts_;
};
