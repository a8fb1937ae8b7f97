#pragma once
// Keeps the root page's one operation web container: the link router asks
// for a container of a content type with an address; the same type again
// closes the one shown, another type replaces it at once. The container is
// shown in the root page's view above its operation area and dropped when
// it reports that it has closed. registerDiscoveryUi() installs it as the
// router's container opener. Main thread only.

#include <memory>
#include <string>

#include "discovery_ui/NROperationContainerView.h"

class NRMajorViewController;

class NROperationContainerHost : public NROperationContainerViewDelegate {
 public:
  static std::shared_ptr<NROperationContainerHost> shared();

  void showOperationContainerView(const std::shared_ptr<NRMajorViewController>& root, int contentType,
                                  const std::string& url);
  // The root page that shows the operation area (not retained): used when
  // the router knows no root page.
  void setRootPage(const std::shared_ptr<NRMajorViewController>& root) { rootPage_ = root; }
  std::shared_ptr<NRMajorViewController> rootPage() const { return rootPage_.lock(); }
  void closeOperationContainerView() override;
  const std::shared_ptr<NROperationContainerView>& container() const { return container_; }
  // Drops the container at once (the root page went away).
  void reset();

 private:
  std::shared_ptr<NROperationContainerView> container_;
  std::weak_ptr<NRMajorViewController> rootPage_;
};
