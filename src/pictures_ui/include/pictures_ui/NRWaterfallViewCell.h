#pragma once
// The base of every waterfall cell: its reuse identifier, the index path the
// list gives it when placing it, and a tap detector (one finger down and up,
// moved or not) that reports to its event delegate.

#include <memory>
#include <string>

#include "pf/ui/View.h"

class NRIndexPath;
class NRWaterfallViewCell;

class NRWaterfallViewCellDelegate {
 public:
  virtual ~NRWaterfallViewCellDelegate() = default;
  virtual void waterfallCellSelected(NRWaterfallViewCell& cell) = 0;
};

class NRWaterfallViewCell : public pf::ui::View {
 public:
  explicit NRWaterfallViewCell(std::string reuseIdentifier);
  ~NRWaterfallViewCell() override;

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(std::string id) { reuseIdentifier_ = std::move(id); }
  const std::shared_ptr<NRIndexPath>& indexPath() const { return indexPath_; }
  void setIndexPath(std::shared_ptr<NRIndexPath> path) { indexPath_ = std::move(path); }
  std::shared_ptr<NRWaterfallViewCellDelegate> eventDelegate() const { return eventDelegate_.lock(); }
  void setEventDelegate(std::weak_ptr<NRWaterfallViewCellDelegate> d) { eventDelegate_ = std::move(d); }
  bool isSelected() const { return isSelected_; }

  // Called every time the cell enters the reuse pool.
  virtual void willUnloadInScreen() {}

  void touchesBegan(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesMoved(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesCancelled(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;

 private:
  std::string reuseIdentifier_;
  std::shared_ptr<NRIndexPath> indexPath_;
  bool isSelected_ = false;
  std::weak_ptr<NRWaterfallViewCellDelegate> eventDelegate_;
};
