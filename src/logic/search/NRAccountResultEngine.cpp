/*
 * Runs the account search for one request type by configuring a generic result pager. The engine
 * supplies the pager with a request builder, two readers for the reply and a set of reports that
 * pass each event to the delegate. Paging state and the accounts found live in the pager, while
 * the engine keeps the search word, which must be set before a page is requested. A saved account
 * face is also applied to the accounts found.
 */
#include "logic/NRAccountResultEngine.h"

#include <type_traits>
#include <utility>

#include "SearchResultPager.h"
#include "foundation/AccountFace.h"
#include "foundation/AccountRecords.h"
#include "pf/core/NotificationCenter.h"
#include "logic/NRAccountResultManager.h"

NRAccountResultEngine::NRAccountResultEngine(std::string requestType) : requestType_(std::move(requestType)) {
  // The weak delegate is locked anew for each event, so a later setDelegate() takes effect at once
  // and a delegate that is gone is skipped.
  auto delegate = [this] { return delegate_.lock(); };
  nr_search::PagerReports reports;
  reports.willBeginLoading = [delegate] { if (auto d = delegate()) d->accountResultManagerWillBeginLoading(); };
  reports.didLoadNextPage = [delegate] { if (auto d = delegate()) d->accountResultManagerDidLoadNextPage(); };
  reports.didFailRefresh = [delegate](std::int32_t ret) {
    if (auto d = delegate()) d->accountResultManagerDidFailRefreshData(ret);
  };
  reports.didFailLoad = [delegate](std::int32_t ret) { if (auto d = delegate()) d->accountResultManagerDidFailLoadData(ret); };
  reports.didRefresh = [delegate](bool more) { if (auto d = delegate()) d->accountResultManagerDidRefreshData(more); };
  reports.didLoad = [delegate](bool more) { if (auto d = delegate()) d->accountResultManagerDidLoadData(more); };
  reports.noResponse = [delegate](std::int32_t code) {
    if (auto d = delegate()) d->accountResultManagerDidLoadDataNoResponse(code);
  };
  pager_ = std::make_unique<nr_search::SearchResultPager<NRDataSimpleAccount>>(
      kNotificationOfGetUserListForSearch,
      [this](std::int32_t pageNo) {
        // Built for each page from the current word_, so the word need not be passed through the
        // pager.
        auto request = std::make_shared<NRSearchAccountRequest>();
        request->setKeyword(word_);
        request->setPNo(pageNo);
        request->setPSize(kPageSize);
        request->setType(requestType_);
        return std::static_pointer_cast<NRBaseRequest>(request);
      },
      [](const NRBaseResponse& r) {
        const auto* page = dynamic_cast<const NRSearchAccountResponse*>(&r);
        // The reference is stripped from the type so that a reply of another kind can yield an
        // empty list by value.
        return page ? page->accList() : std::remove_cvref_t<decltype(page->accList())>{};
      },
      [](const NRBaseResponse& r) {
        const auto* page = dynamic_cast<const NRSearchAccountResponse*>(&r);
        return page && page->hasNext() != 0;
      },
      std::move(reports));
  // The user's new face: the user's row among the accounts found takes it.
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), kNotificationForAccountFaceSaved, [this](const pf::core::Notification& n) {
        // Only the rows change here; the delegate is not told.
        if (const auto face = NRAccountFaceOf(n)) NRTakeFaceOfAccount(pager_->dataSource, *face);
      });
}

NRAccountResultEngine::~NRAccountResultEngine() {
  // The observer holds a plain pointer to this engine and uses pager_, so it has to go before the
  // members are destroyed.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

std::int32_t NRAccountResultEngine::pageNo() const { return pager_->pageNo; }
bool NRAccountResultEngine::hasMore() const { return pager_->hasMore; }
NRAccountResultList NRAccountResultEngine::dataSource() const { return pager_->dataSource; }

// Clearing the delegate stops the search and resets hasMore, but leaves the accounts found in
// place.
void NRAccountResultEngine::setDelegate(const NRAccountResultDelegateRef& delegate) {
  delegate_ = delegate;
  if (delegate) return;
  pager_->hasMore = true;
  pager_->cancel();
}

// The same word again reloads page 1 without clearing the rows here; going from "cat" to "dog"
// empties them first. The pending request is cancelled in both cases.
void NRAccountResultEngine::refreshData(const std::string& keyword) {
  const bool newSearch = keyword != word_;
  word_ = keyword;
  pager_->cancel();
  if (newSearch) {
    // The accounts of the last word answer another question: the list of a
    // new word starts empty while its first page is awaited.
    pager_->dataSource.clear();
    pager_->requestFirstPageOfNewSearch();
  } else {
    pager_->request(1);
  }
}

// Asks for the page after the current one: at page 2 it requests page 3. hasMore is not checked
// here, so that is up to the caller.
void NRAccountResultEngine::getMoreData() { pager_->request(pager_->pageNo + 1); }
