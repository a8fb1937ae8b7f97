/*
 * Acts as data source and delegate for its table, so the table's questions about rows, its taps
 * and its edit commits all arrive at this one object. The drafts are kept in listData_ as shared
 * pointers. A chosen draft leaves through NRDraftSelectorDelegate, which is held weakly: set it
 * before a row can be tapped, and keep it alive elsewhere.
 */
#pragma once
// The draft list inside the editor (a navigation controller in a 480 x 320
// popover from the drafts button). Choosing a draft takes it off the list
// and hands it to the selector delegate, the editor. Main thread only.

#include <memory>
#include <vector>

#include "pf/ui/TableView.h"
#include "pf/ui/ViewController.h"

class NRDraftType;

class NRDraftSelectorDelegate {
 public:
  virtual ~NRDraftSelectorDelegate() = default;
  // The reference is good only while the caller's pointer lives; an implementer that keeps the
  // draft must copy the shared_ptr.
  virtual void didSelectedDraft(const std::shared_ptr<NRDraftType>& draft) = 0;
};

class NRDraftViewController : public pf::ui::ViewController,
                              public pf::ui::TableViewDataSource,
                              public pf::ui::TableViewDelegate {
 public:
  static std::shared_ptr<NRDraftViewController> draftViewController();
  NRDraftViewController();  // use draftViewController
  ~NRDraftViewController() override;

  // Null when no delegate was set or it has been destroyed, so test the result before calling
  // through it.
  std::shared_ptr<NRDraftSelectorDelegate> selectorDelegate() const { return selectorDelegate_.lock(); }
  void setSelectorDelegate(std::weak_ptr<NRDraftSelectorDelegate> d) { selectorDelegate_ = std::move(d); }
  const std::shared_ptr<pf::ui::TableView>& tableView() const { return tableView_; }
  // This is the member itself, not a copy; choosing a draft takes it off the list, so copy before
  // looping over code that may do that.
  const std::vector<std::shared_ptr<NRDraftType>>& listData() const { return listData_; }
  void initListData();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  bool shouldAutorotateToInterfaceOrientation(int) override { return true; }

  long numberOfRowsInSection(pf::ui::TableView& table, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& table,
                                                               const pf::ui::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) override;
  // Holds for the whole table, with no test per row; the edits it allows arrive in
  // commitEditingStyle.
  bool supportsCommitEditing() const override { return true; }
  void commitEditingStyle(pf::ui::TableView& table, pf::ui::TableViewCellEditingStyle style,
                          const pf::ui::IndexPath& indexPath) override;

 private:
  std::shared_ptr<pf::ui::TableView> tableView_;
  std::vector<std::shared_ptr<NRDraftType>> listData_;
  std::weak_ptr<NRDraftSelectorDelegate> selectorDelegate_;
};
