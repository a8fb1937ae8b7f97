/*
 * Lists the kept drafts and reports what the user does with them. listData_ is the list the rows
 * stand for: initListData deals with its contents and updateViewWithListData with what the page
 * shows for them, so a change to the drafts needs both, data first. Choosing or deleting a row
 * ends in a call to the selector delegate.
 */
#pragma once
// The drafts page of the settings: a grouped list of the kept drafts, or the
// empty-list placeholder when there are none. The host switches the table's
// editing mode; a chosen draft goes to the selector delegate, which reopens
// it in an editor. Main thread only.

#include <memory>
#include <vector>

#include "pf/ui/TableView.h"
#include "pf/ui/ViewController.h"

class NRDraftType;
class NRNullContentView;

// Drafts are passed by reference to a shared_ptr; a receiver that needs one after the call returns
// must copy the pointer.
class NRDraftManageSelectorDelegate {
 public:
  virtual ~NRDraftManageSelectorDelegate() = default;
  virtual void didSelectedDraft(const std::shared_ptr<NRDraftType>& draft) = 0;
  virtual void didDeletedDraft(const std::shared_ptr<NRDraftType>& draft) = 0;
};

class NRDraftManageViewController : public pf::ui::ViewController,
                                    public pf::ui::TableViewDataSource,
                                    public pf::ui::TableViewDelegate {
 public:
  static std::shared_ptr<NRDraftManageViewController> draftManageViewController();
  NRDraftManageViewController();  // use draftManageViewController
  ~NRDraftManageViewController() override;

  std::shared_ptr<NRDraftManageSelectorDelegate> selectorDelegate() const { return selectorDelegate_.lock(); }
  void setSelectorDelegate(std::weak_ptr<NRDraftManageSelectorDelegate> d) { selectorDelegate_ = std::move(d); }
  const std::shared_ptr<pf::ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<NRNullContentView>& nullContentView() const { return nullContentView_; }
  const std::vector<std::shared_ptr<NRDraftType>>& listData() const { return listData_; }
  void initListData();
  void updateViewWithListData();

  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  bool shouldAutorotateToInterfaceOrientation(int) override { return true; }

  long numberOfRowsInSection(pf::ui::TableView& table, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& table,
                                                               const pf::ui::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) override;
  // Tells the table that commitEditingStyle is implemented, so keep the two together.
  bool supportsCommitEditing() const override { return true; }
  // The draft has to leave listData_ before the table drops its row, so that the row count agrees
  // with what is on screen: deleting one of three must leave a count of two. Take the draft's
  // pointer before erasing it, as the delegate still needs it.
  void commitEditingStyle(pf::ui::TableView& table, pf::ui::TableViewCellEditingStyle style,
                          const pf::ui::IndexPath& indexPath) override;

 private:
  void build();
  void placeSubviews();

  std::shared_ptr<pf::ui::TableView> tableView_;
  std::shared_ptr<NRNullContentView> nullContentView_;
  std::vector<std::shared_ptr<NRDraftType>> listData_;
  // Weak, so this page does not keep its host alive; a tap after the host has gone finds a null
  // delegate.
  std::weak_ptr<NRDraftManageSelectorDelegate> selectorDelegate_;
};
