#pragma once
// NRSearchHistoryManager: the words the user searched for, kept in the
// account's store (one record per word, newest first) and offered while the
// user types: every stored word that contains the input, ignoring case, and
// is not the input itself. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "logic/NRSearchManagerProtocols.h"
#include "pf/core/Object.h"

class NRSearchHistoryManager : public pf::core::Object, public NRSearchHistoryManagerProtocol {
 public:
  static std::shared_ptr<NRSearchHistoryManager> shareManager();
  static std::shared_ptr<NRSearchHistoryManager> setSharedManager(std::shared_ptr<NRSearchHistoryManager> manager);

  NR_SEARCH_HISTORY_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

 private:
  NRSearchWordList dataSource_;
  std::optional<std::string> word_;
};
