/*
 * Runs one account search and lists its results for choosing. refreshResult and loadMoreResult are
 * the two requests, and the outcome arrives later through the accountResultManager callbacks, a
 * success and a failure for each kind. The rows live in dataArray_ and the paging state in state_,
 * while the choice itself stays with the delegate, which is asked whether an account is chosen.
 */
#pragma once
// The network account search of the @-account chooser: 50 accounts a page,
// the next page asked for when the last row comes into view, repeats of an
// account id shown once, and a last row that shows the paging state.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logic/NRSearchManagerProtocols.h"
#include "pf/ui/TableView.h"
#include "pf/ui/ViewController.h"

class NRDataSimpleAccount;

// These three methods have the same signatures as those in NRAtListViewControllerDelegate, so the
// chooser, which inherits both, answers both pages with one override of each. Changing a signature
// in only one interface breaks that.
class NRAtlistSearchResultViewDelegate {
 public:
  virtual ~NRAtlistSearchResultViewDelegate() = default;
  virtual bool userIsSelectedAccout(const std::shared_ptr<NRDataSimpleAccount>& account) = 0;
  virtual void userSelectedWithAccount(const std::shared_ptr<NRDataSimpleAccount>& account) = 0;
  virtual void userCancelSelectedWithAccout(const std::shared_ptr<NRDataSimpleAccount>& account) = 0;
};

class NRAtlistSearchResultViewController : public pf::ui::ViewController,
                                           public pf::ui::TableViewDataSource,
                                           public pf::ui::TableViewDelegate,
                                           public NRAccountResultManagerDelegate {
 public:
  static constexpr const char* kTypeKey = "NRAtlistSearchResultViewController";

  static std::shared_ptr<NRAtlistSearchResultViewController> initWithFrame(const pf::gfx::Rect& frame,
                                                                           const std::string& searchText);
  NRAtlistSearchResultViewController();  // use initWithFrame
  ~NRAtlistSearchResultViewController() override;

  // Works only on its argument and returns a new vector, leaving the records as they were. Records
  // with ids 1, 2, 1 give two entries, so the result can be shorter than the page received and its
  // size does not tell whether more pages exist.
  static std::vector<std::shared_ptr<NRDataSimpleAccount>> setDataWithRemoveRepeat(
      const std::vector<std::shared_ptr<NRDataSimpleAccount>>& records);

  std::shared_ptr<NRAtlistSearchResultViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NRAtlistSearchResultViewDelegate> d) { delegate_ = std::move(d); }
  const std::string& searchWord() const { return searchWord_; }
  const std::vector<std::shared_ptr<NRDataSimpleAccount>>& dataArray() const { return dataArray_; }
  int state() const { return state_; }
  const std::shared_ptr<pf::ui::TableView>& tableView() const { return tableView_; }

  void refreshResult();
  void loadMoreResult();
  void reloadData();

  void viewDidLayoutSubviews() override;
  bool shouldAutorotateToInterfaceOrientation(int) override { return true; }

  // The paging row follows the accounts, so a row index can equal dataArray_.size(): 50 accounts
  // fill rows 0 to 49, and row 50 has no account behind it. Check the index before reading
  // dataArray_.
  long numberOfRowsInSection(pf::ui::TableView& table, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& table,
                                                               const pf::ui::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(pf::ui::TableView&, const pf::ui::IndexPath&) override { return 60; }
  void willDisplayCell(pf::ui::TableView& table, pf::ui::TableViewCell& cell, const pf::ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) override;
  // Choosing and unchoosing arrive as two separate table callbacks here, unlike the
  // followed-account list, which has only the select callback and toggles.
  void didDeselectRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) override;

  void accountResultManagerDidRefreshData(bool hasMore) override;
  // A failed refresh is reported apart from a failed load of a further page, because in the second
  // case there are already rows on show.
  void accountResultManagerDidFailRefreshData(std::int32_t ret) override;
  void accountResultManagerDidLoadData(bool hasMore) override;
  void accountResultManagerDidLoadDataNoResponse(std::int32_t code) override;

 private:
  void build(const pf::gfx::Rect& frame);

  std::shared_ptr<pf::ui::TableView> tableView_;
  // There is no setter, so a page belongs to one search word; another word needs another page from
  // initWithFrame.
  std::string searchWord_;
  std::vector<std::shared_ptr<NRDataSimpleAccount>> dataArray_;
  int state_ = 2;
  // Weak, since the chooser that implements this interface also holds the navigation stack its
  // pages are pushed on.
  std::weak_ptr<NRAtlistSearchResultViewDelegate> delegate_;
};
