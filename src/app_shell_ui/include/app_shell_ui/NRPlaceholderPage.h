#pragma once
// The stand-in content page of the left side for a page type whose screen is
// not plugged in yet (NRPageFactory): a white page with its title and the
// hooks it was sent, so the root page and its navigation work end to end.

#include <string>
#include <vector>

#include "app_shell/NRContainerView.h"

namespace pf::ui {
class Label;
}

class NRPlaceholderPage : public NRContainerView {
 public:
  NRPlaceholderPage(const pf::gfx::Rect& frame, std::int32_t pageType,
                    const std::shared_ptr<NRContainerViewDelegate>& delegate, int tabIndex);
  static std::shared_ptr<NRPlaceholderPage> create(const pf::gfx::Rect& frame, std::int32_t pageType,
                                                   const std::shared_ptr<NRContainerViewDelegate>& delegate,
                                                   int tabIndex);
  ~NRPlaceholderPage() override;

  // The class name of the page the placeholder stands for.
  static const char* pageClassName(std::int32_t pageType);

  void viewWillLoad() override { ++loads; }
  void viewWillUnload() override { ++unloads; }
  void startRefresh() override { refreshes.push_back(-1); }
  void startRefresh(int tabIndex) override { refreshes.push_back(tabIndex); }
  void switchPageToTabByIndex(int tabIndex) override;
  void willRotateToInterfaceOrientation(int orientation) override { rotations.push_back(orientation); }

  // The tab shown (the hall ignores indices above 7 as unsigned; others have one tab).
  int tabIndex() const { return tabIndex_; }
  const std::shared_ptr<pf::ui::Label>& titleLabel() const { return title_; }

  int loads = 0;
  int unloads = 0;
  std::vector<int> refreshes;  // -1: startRefresh, else startRefresh(index)
  std::vector<int> rotations;

 private:
  void build();
  int tabIndex_ = 0;
  std::shared_ptr<pf::ui::Label> title_;
  std::shared_ptr<pf::ui::Label> tabLabel_;
};
