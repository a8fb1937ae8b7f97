/*
 * Answers the panel's questions about its page and moves the shared panel between the page's own
 * view and the first controller of its navigation stack. The page is held weakly, so each method
 * locks it and does nothing, or answers false, once it is gone.
 */
#include "music_ui/NRMusicPageHost.h"

#include "app_shell/YLNavigationCtrView.h"
#include "app_shell_ui/NRBaseUIViewController.h"
#include "app_shell_ui/NRRightSideView.h"
#include "music_ui/NRMiniMusic.h"
#include "pf/ui/NavigationController.h"

namespace {
// The first controller of the page's navigation stack (the page itself when it has none).
std::shared_ptr<pf::ui::ViewController> firstController(const std::shared_ptr<NRBaseUIViewController>& page) {
  auto nav = page->navigationController();
  if (!nav) return nullptr;
  const auto& stack = nav->viewControllers();
  return stack.empty() ? nullptr : stack.front();
}
}  // namespace

bool NRMusicPageHost::isSubView() {
  auto p = page();
  if (!p) return false;
  if (p->midImageController()) return true;
  const auto& right = p->existingRightSide();
  // An existing right panel counts only while its navigation view has a top page.
  return right && right->navigationView() && right->navigationView()->topView();
}

void NRMusicPageHost::showSubView(const std::shared_ptr<NRDataMsgRecord>& msgRecord) {
  auto p = page();
  if (!p) return;
  p->hideMidImageView();
  p->rightSideProtocol()->rightSideViewPushMsgDetailView(msgRecord, true, false);
}

void NRMusicPageHost::bringMusicPlayerToFront() {
  auto p = page();
  auto panel = NRMiniMusic::sharedInstance()->getMusicPanel();
  if (!p || !panel) return;
  panel->removeFromSuperview();
  p->view()->addSubview(panel);
  p->view()->bringSubviewToFront(panel);
}

void NRMusicPageHost::sendMusicPlayerToBackWithAnimation(bool animated) {
  auto panel = NRMiniMusic::sharedInstance()->getMusicPanel();
  auto p = page();
  if (!panel || !p) return;
  auto first = firstController(p);
  if (!animated) {
    // The check precedes the removal, so without a first controller the panel stays where it is.
    if (!first) return;
    panel->removeFromSuperview();
    first->view()->insertSubviewAt(panel, 1);
    return;
  }
  std::weak_ptr<pf::ui::ViewController> weakFirst = first;
  pf::ui::View::animateWithDuration(
      kSendBackDuration, [panel] { panel->setAlpha(0); },
      [panel, weakFirst](bool) {
        // The same panel is reused, so its alpha is restored after the fade. If the first
        // controller has gone meanwhile, the panel is left with no superview.
        panel->setAlpha(1);
        panel->removeFromSuperview();
        if (auto f = weakFirst.lock()) f->view()->insertSubviewAt(panel, 1);
      });
}
