#include "SettingNotKept.h"

#include <deque>
#include <memory>
#include <utility>

#include "app_shell/NRTipsView.h"
#include "foundation/NRConfig.h"
#include "pf/core/Bundle.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Timer.h"

namespace settings_ui {

namespace {

// How long each "now kept" tip stays.
constexpr double kKeptTipSeconds = 2.0;

// The "now kept" tips that wait for the one shown to end (a write that keeps
// both a login and a setting says each), and the end of the one shown.
// Main thread only.
struct KeptTips {
  std::deque<std::string> waiting;
  std::shared_ptr<pf::core::Timer> shownUntil;
};

KeptTips& keptTips() {
  static KeptTips tips;
  return tips;
}

void showNextKeptTip() {
  auto& kept = keptTips();
  kept.shownUntil.reset();
  if (kept.waiting.empty()) return;
  const std::string text = kept.waiting.front();
  kept.waiting.pop_front();
  auto tips = NRTipsView::shareInstance();
  tips->hide();
  tips->showFinishTips(text, kKeptTipSeconds, false);
  kept.shownUntil = pf::core::Timer::scheduled(kKeptTipSeconds, false, [](pf::core::Timer&) { showNextKeptTip(); });
}

void tellKept(const std::string& text) {
  auto& kept = keptTips();
  for (const auto& waiting : kept.waiting)
    if (waiting == text) return;
  kept.waiting.push_back(text);
  if (!kept.shownUntil) showNextKeptTip();
}

}  // namespace

void tellSettingNotKept(const std::string& key, int saveError) {
  auto tips = NRTipsView::shareInstance();
  tips->hide();
  tips->showFailedTips(pf::core::localized(NRConfig::notKeptKey(key, saveError)), 2.0, false);
  NRConfig::noteToldNotKept(key);
}

void observeSettingsKeptAgain() {
  static const int owner = 0;
  auto& center = pf::core::NotificationCenter::defaultCenter();
  center.removeObserver(&owner, kNRConfigSettingsKeptNotification);
  // A new start of the screens: nothing told earlier waits any more.
  if (auto shown = std::exchange(keptTips().shownUntil, nullptr)) shown->invalidate();
  keptTips().waiting.clear();
  center.addObserver(&owner, kNRConfigSettingsKeptNotification, [](const pf::core::Notification& n) {
    const auto* keys = n.object.array();
    if (!keys || keys->empty()) return;
    const std::string* only = keys->size() == 1 ? (*keys)[0].string() : nullptr;
    const std::string text = pf::core::localized(only ? *only + "_now_kept" : std::string("setting_now_kept"));
    // Posted on the thread that wrote the settings.
    if (pf::core::isMainThread())
      tellKept(text);
    else
      pf::core::performOnMainThread([text] { tellKept(text); });
  });
}

}  // namespace settings_ui
