/*
 * Offers earlier search words that match what is being typed. Setting a word reads the stored
 * history afresh, sorts it and rebuilds the list the data source getter returns. Adding and
 * deleting go straight to NRUnityCacheManager, so the built list shows such a change only once a
 * word is set again.
 */
#include "logic/NRSearchHistoryManager.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "foundation/PlaceTopicListRecords.h"
#include "pf/core/Clock.h"
#include "storage/NRUnityCacheManager.h"

namespace {

std::mutex sharedSearchHistoryManagerMutex;
std::shared_ptr<NRSearchHistoryManager>& sharedSearchHistoryManagerSlot() {
  static std::shared_ptr<NRSearchHistoryManager> s;
  return s;
}

// ASCII case folding: the words are compared as the user typed them.
std::string folded(std::string text) {
  // Taking unsigned char matters: std::tolower is undefined for the negative values that bytes
  // above 127 can have as plain char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::shared_ptr<NRSearchHistoryManager> NRSearchHistoryManager::shareManager() {
  std::lock_guard<std::mutex> g(sharedSearchHistoryManagerMutex);
  if (!sharedSearchHistoryManagerSlot()) sharedSearchHistoryManagerSlot() = std::make_shared<NRSearchHistoryManager>();
  return sharedSearchHistoryManagerSlot();
}

std::shared_ptr<NRSearchHistoryManager> NRSearchHistoryManager::setSharedManager(
    std::shared_ptr<NRSearchHistoryManager> m) {
  std::lock_guard<std::mutex> g(sharedSearchHistoryManagerMutex);
  return std::exchange(sharedSearchHistoryManagerSlot(), std::move(m));
}

// A missing or empty word lists the whole history. Otherwise a stored word stays if it contains
// the typed one in any case, except an exact copy of it: for "cat", the words "Cat" and "concat"
// are listed and "cat" is not.
void NRSearchHistoryManager::searchHistoryManagerSetWord(const std::optional<std::string>& word) {
  auto stored = NRUnityCacheManager::shareInstance()->loadSearchHistory();
  std::vector<std::shared_ptr<NRSearchHistoryInfo>> records;
  // Null records and records without a word are left out here, which lets the code below
  // dereference both unchecked.
  if (stored)
    for (const auto& r : *stored)
      if (r && r->word()) records.push_back(r);
  // Records that compare as equal keep their stored order.
  std::stable_sort(records.begin(), records.end(),
                   [](const auto& a, const auto& b) { return a->compare(*b) < 0; });
  dataSource_.clear();
  word_ = word;
  const bool all = !word || word->empty();
  const std::string needle = all ? std::string() : folded(*word);
  for (const auto& r : records) {
    const std::string& w = *r->word();
    if (all || (w != *word && folded(w).find(needle) != std::string::npos)) dataSource_.push_back(w);
  }
}

std::optional<std::string> NRSearchHistoryManager::searchHistoryManagerGetWord() { return word_; }

NRSearchWordList NRSearchHistoryManager::searchHistoryManagerGetDataSource() { return dataSource_; }

// Stamps the caller's own record with the current time before storing it; a null record or one
// without a word is ignored.
void NRSearchHistoryManager::searchHistoryManagerAddRecent(const std::shared_ptr<NRSearchHistoryInfo>& info) {
  if (!info || !info->word()) return;
  info->setAccessTime(pf::core::now().secondsSince1970);
  NRUnityCacheManager::shareInstance()->updateSearchHistory(*info);
}

void NRSearchHistoryManager::deleteSearchHistoryWithWord(const std::string& word) {
  NRUnityCacheManager::shareInstance()->deleteSearchHistoryWithWord(word);
}

void NRSearchHistoryManager::deleteAllSearchHistory() { NRUnityCacheManager::shareInstance()->deleteAllSearchHistory(); }
