/*
 * Keeps at most one operation container for the whole process and turns repeated show requests
 * into a toggle.
 */
#include "discovery_ui/NROperationContainerHost.h"

#include "app_shell_ui/NRMajorViewController.h"

std::shared_ptr<NROperationContainerHost> NROperationContainerHost::shared() {
  static const auto host = std::make_shared<NROperationContainerHost>();
  return host;
}

void NROperationContainerHost::showOperationContainerView(const std::shared_ptr<NRMajorViewController>& root,
                                                          int contentType, const std::string& url) {
  // Asking again for the type on screen slides it out instead, whatever the new address is. The
  // container is released later, when its slide ends and it calls closeOperationContainerView.
  if (container_ && container_->superview() && container_->currentContentType() == contentType) {
    container_->olympicViewWillDisappear(nullptr);
    return;
  }
  reset();
  if (!root || !root->view()) return;
  container_ = NROperationContainerView::initWithFrame(pf::gfx::Rect(), url, contentType);
  container_->setDelegate(shared());
  container_->showInSuperView(root->view(), root->operationAreaView());
}

void NROperationContainerHost::closeOperationContainerView() {
  // The container calls this from its own method; its animation block holds a strong pointer
  // meanwhile, so the reset does not destroy it mid-call.
  if (container_) container_->removeFromSuperview();
  container_.reset();
}

void NROperationContainerHost::reset() {
  if (!container_) return;
  // Without this, an old container finishing its slide-out could close the one that replaced it.
  container_->setDelegate(nullptr);
  container_->removeFromSuperview();
  container_.reset();
}
