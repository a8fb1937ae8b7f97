#pragma once
// The result area of the search page: the search history (while a word is
// typed) or one of three paged result lists (0 messages, 1 topics, 2
// accounts), one adapter each, built on first use. It turns the search
// managers' reports into the lists' finish calls and taps into tap payloads
// for the container delegate. Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "discovery_ui/NRHallListTab.h"
#include "logic/NRSearchManagerProtocols.h"

class NRBasePageViewAdapter;
class NRSearchHistoryDetailView;
class NRSearchTopicAdapter;
class NRSearchTweetAdapter;
class NRSearchUserAdapter;

class NRSearchMainController : public NRHallListTab,
                               public NRMsgResultManagerDelegate,
                               public NRTopicResultManagerDelegate,
                               public NRAccountResultManagerDelegate {
 public:
  static constexpr std::uint8_t kMsgType = 5;

  static std::shared_ptr<NRSearchMainController> initWithFrame(const pf::gfx::Rect& frame,
                                                               const std::shared_ptr<NRContainerViewDelegate>& delegate);
  NRSearchMainController(const pf::gfx::Rect& frame, const std::shared_ptr<NRContainerViewDelegate>& delegate);
  ~NRSearchMainController() override;

  // The field began editing or its text changed: the history, filtered by
  // the text, in front.
  void searchTextFieldBeginEditing(const std::string& text);
  // The return key: the word goes into the history and is searched.
  void searchTextFieldShouldReturn(const std::string& text);
  // Another result type; a non-empty text is searched in it (not stored).
  void switchSearchViewByViewType(std::int32_t type, const std::string& searchFieldText);
  void setSearchText(const std::string& text) { searchText_ = text; }
  // Searches the current text with the current type (nothing for none).
  void startRefresh() override;

  std::int32_t currentSearchType() const { return currentSearchType_; }
  const std::string& searchText() const { return searchText_; }
  // The list of a type (null until built) and the list on screen.
  std::shared_ptr<NRBasePageView> list(std::int32_t type) const;
  std::shared_ptr<NRBasePageView> shownList() const { return pageView(); }
  const std::shared_ptr<NRSearchHistoryDetailView>& historyView() const { return historyView_; }
  // A history word deleted (or all of them): the history table shows the
  // words as they are now.
  void reloadAfterHistoryClean();

  // ---- Messages ----
  void msgResultManagerDidFailRefreshData(std::int32_t ret) override;
  void msgResultManagerDidFailLoadData(std::int32_t ret) override;
  void msgResultManagerDidRefreshData(bool hasMore) override;
  void msgResultManagerDidLoadData(bool hasMore) override;
  void msgResultManagerDidLoadDataNoResponse(std::int32_t code) override;
  void msgResultManagerDidLoadDataResponseError(std::int32_t code) override;
  // ---- Topics ----
  void topicResultManagerDidFailRefreshData(std::int32_t ret) override;
  void topicResultManagerDidRefreshData(bool hasMore) override;
  void topicResultManagerDidLoadData(bool hasMore) override;
  void topicResultManagerDidLoadDataNoResponse(std::int32_t code) override;
  // ---- Accounts ----
  void accountResultManagerDidFailRefreshData(std::int32_t ret) override;
  void accountResultManagerDidFailLoadData(std::int32_t ret) override;
  void accountResultManagerDidRefreshData(bool hasMore) override;
  void accountResultManagerDidLoadData(bool hasMore) override;
  void accountResultManagerDidLoadDataNoResponse(std::int32_t code) override;

  // ---- Taps ----
  void itemSelected(const Record& record) override;
  void topicSelected(const std::shared_ptr<NRDataTopic>& topic) override;
  void userSelected(const std::shared_ptr<NRDataSimpleAccount>& account) override;
  void refItemSelected(const Record& record, const std::shared_ptr<pf::ui::TableViewCell>& cell) override;
  void refItemDeSelected(const Record& record, const std::shared_ptr<pf::ui::TableViewCell>& cell) override;
  std::uint64_t answeredOperations() const override;

  void layoutSubviews() override;

 protected:
  bool takesMessageTaps() const override { return true; }

 private:
  void build();
  std::shared_ptr<NRBasePageView> buildSearchViewByViewType(std::int32_t type);
  void showHistory();
  // A failed result request: the list on screen ends its refresh, the
  // modal tip shows, and the list reloads when asked.
  // A failed search of the list of `type`, shown or not.
  void searchFailed(std::int32_t type, bool reload);
  void finishRefresh(std::int32_t type, bool hasMore);
  void finishLoad(std::int32_t type, bool hasMore);

  std::array<std::shared_ptr<NRBasePageView>, 3> lists_;
  std::shared_ptr<NRSearchTweetAdapter> tweetAdapter_;
  std::shared_ptr<NRSearchTopicAdapter> topicAdapter_;
  std::shared_ptr<NRSearchUserAdapter> userAdapter_;
  std::shared_ptr<NRSearchHistoryDetailView> historyView_;
  std::int32_t currentSearchType_ = 0;
  std::string searchText_;
};
