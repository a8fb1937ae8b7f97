#pragma once
// The base of every content page of the root page's left side and of the
// inner pages they hold (timelines, tabs, lists): a page type fixed at
// creation, a delegate for taps and closing requests (the base page
// controller), and hooks that the left side view and parent pages call when
// a page becomes current, is refreshed, rotates or is handed a data source.
// The hooks do nothing here, so any hook may be sent to any page.
// Main thread only.

#include <cstdint>
#include <memory>

#include "pf/ui/View.h"

namespace pf::ui {
struct IndexPath;
class TableViewDataSource;
enum class TableViewScrollPosition : int;
}  // namespace pf::ui
class NRClickItem;

// Page types of the left side.
enum NRLeftPageType : std::int32_t {
  kNRPageTypeOwnProfile = 1,
  kNRPageTypeHome = 2,
  kNRPageTypeMentions = 3,
  kNRPageTypePrivateMessages = 4,
  kNRPageTypeSearch = 5,
  kNRPageTypeDiscoveryHall = 6,
};

class NRContainerViewDelegate {
 public:
  virtual ~NRContainerViewDelegate();
  // Whether taps on list items are taken now; a delegate that does not
  // answer takes them.
  virtual bool itemCanSelect() { return true; }
  // Close the right slide-in panel.
  virtual void CloseRight() {}
  // A tap payload from a cell.
  virtual void OnItemClick(const std::shared_ptr<NRClickItem>& item) {}
};

class NRContainerView : public pf::ui::View {
 public:
  NRContainerView(const pf::gfx::Rect& frame, std::int32_t pageType,
                  const std::shared_ptr<NRContainerViewDelegate>& delegate);
  // make_shared of the page with the frame, type and delegate.
  static std::shared_ptr<NRContainerView> initWithFrame(const pf::gfx::Rect& frame, std::int32_t pageType,
                                                        const std::shared_ptr<NRContainerViewDelegate>& delegate);
  ~NRContainerView() override;

  std::int32_t pageType() const { return pageType_; }
  // Not retained.
  std::shared_ptr<NRContainerViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<NRContainerViewDelegate>& delegate) { delegate_ = delegate; }

  // The timeline type of a page type: home 0, mentions 2, anything else 1.
  static std::uint8_t pageTypeToMsgType(std::int32_t pageType);
  // The delegate's answer; YES without a delegate.
  bool itemCanSelect() const;

  // Hooks (empty here).
  virtual void viewWillLoad() {}
  virtual void viewWillUnload() {}
  virtual void startRefresh() {}
  virtual void startRefresh(int tabIndex) {}
  virtual void switchPageToTabByIndex(int tabIndex) {}
  virtual void initLocalData() {}
  virtual void reloadData() {}
  virtual void setTableViewDataSource(const std::shared_ptr<pf::ui::TableViewDataSource>& dataSource) {}
  virtual void setHeadViewHeight(int height) {}
  virtual void updateFooterView() {}
  virtual void scrollToRowAtIndexPath(const pf::ui::IndexPath& indexPath, pf::ui::TableViewScrollPosition position,
                                      bool animated) {}
  virtual void setCaptureScrollFlag(bool flag) {}
  virtual void setCaptureAllScrollFlag(bool flag) {}
  virtual void willRotateToInterfaceOrientation(int orientation) {}
  virtual void didRotateFromInterfaceOrientation(int orientation) {}

 private:
  const std::int32_t pageType_;
  std::weak_ptr<NRContainerViewDelegate> delegate_;
};
