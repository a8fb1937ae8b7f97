// The account's object store opened over a damaged file: the input is the
// whole store file. Every load must give a list or fail cleanly, whatever
// the tables, rows and column values hold; and a write that reports success
// must be there when read back.
//
// The seed corpus holds store files written by the store itself, with
// records in every table.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FuzzSupport.h"
#include "foundation/AccountRecords.h"
#include "foundation/DraftRecord.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "storage/NRPersistentStore.h"
#include "storage/StoreResult.h"

namespace {

constexpr const char* kAccount = "10001";

using nrfuzz::fail;

std::filesystem::path documents() {
  static const std::filesystem::path dir = [] {
    const auto& home = nrfuzz::scratchFolder();
    setenv("NR_HOME", home.c_str(), 1);
    auto docs = NRPersistentStore::applicationDocumentsDirectory();
    if (!docs) fail("no documents folder");
    return std::filesystem::path(*docs);
  }();
  return dir;
}

void readEverything(NRPersistentStore& store) {
  (void)store.loadAllDrafts();
  (void)store.loadAllTimelineMsgGroupInfo();
  for (std::uint8_t type : {0, 2, 11}) {
    MsgTypeParam page;
    page.timeLineType = type;
    page.msgGroupId = type == 11 ? 1 : 0;
    NRRefMsgDict refMsgs;
    NRRefAcctDict refAccounts;
    NRMessageList messages, quoted;
    NRSimpleAccountList accounts;
    store.getMessage(page, 50, 0, 0, &refMsgs, &refAccounts, &messages, &quoted, &accounts);
  }
  (void)store.loadSearchHistory();
  for (std::uint8_t type : {0, 1, 2}) (void)store.loadChannelListWithType(type);
  (void)store.loadWQSmpInfArrayFromLocal();
  (void)store.loadPushBannerDataFromLocal();
  (void)store.loadAllKeptRecordInfo();
  (void)store.loadUserInputTopics();
  NRPrivateMessageList privateMessages;
  NRPrivateUserList privateUsers;
  store.loadPrivateMsgForMainPage(&privateMessages, &privateUsers);
  NRPrivateSimpleAcctDict sessionAccounts;
  NRSimpleAccountList simpleAccounts;
  store.loadPrivateMsgForSessionPage("10002", 50, 0, 0, &sessionAccounts, &privateMessages, &privateUsers,
                                     &simpleAccounts);
  (void)store.loadAllFollowers();
  (void)store.loadAllFans();
  (void)store.loadRecentFollowers();
  (void)store.loadRecentFans();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto dir = documents();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove_all(entry.path(), ec);
  const auto name = NRPersistentStore::storeFileNameForAccount(kAccount);
  if (!name) fail("no file name for the account");
  {
    std::ofstream out(dir / *name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  NRPersistentStore store;
  store.setFailureHandler([](const NRError&) {});
  store.setCurAccount(std::string(kAccount));
  readEverything(store);

  // What the store says it wrote, it gives back.
  NRSearchHistoryInfo info;
  info.setWord(std::string("read back"));
  info.setAccessTime(1.5);
  if (store.updateSearchHistory(info) == kNRStoreOk) {
    auto history = store.loadSearchHistory();
    if (!history) fail("the search history is gone after a write");
    bool found = false;
    for (const auto& h : *history) found = found || (h && h->word() && *h->word() == "read back");
    if (!found) fail("a search word written is not read back");
  }
  store.cleanup();
  return 0;
}
