#pragma once
// NRPersistentStoreForPrivateMsg: the current account's private messages:
// the conversation list (page type 14, "PrivateMsgMainPage"), the messages of
// each conversation (page type 15, "PrivateMsgSessionPage"), the partners of
// the conversation list with their counts ("PrivateUser") and the short
// accounts that stored conversation messages reference
// ("PrivateMsgSimpleAcct"). Media side rows go through the base.
//
// A conversation is keyed by its partner's account id in upper case: its
// message rows, short-account rows and side rows all carry that key, so
// saving or removing one conversation touches its rows only. Whole-list
// saves and conversation saves replace the old rows in the same transaction
// that writes the new ones, so a failure keeps what was stored.
//
// Loads leave their out-parameters untouched without a database or on
// failure; writes return an NRStoreResult. Each public operation holds the
// sub-store's lock (after the store's).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "storage/NRPersistentStoreForTimelineMsg.h"

class NRDataPrivateMessage;
class NRDataPrivateUser;
class NRDataPrivateMsgSessionMode;

using NRPrivateMessageList = NRList<std::shared_ptr<NRDataPrivateMessage>>;
using NRPrivateUserList = NRList<std::shared_ptr<NRDataPrivateUser>>;
// Group id of a page -> the short accounts that page referenced.
using NRPrivateSimpleAcctDict = std::map<std::uint32_t, NRSimpleAccountList>;

class NRPersistentStoreForPrivateMsg : public NRPersistentStoreForMsg {
 public:
  static constexpr std::uint8_t kMainPageType = 14;
  static constexpr std::uint8_t kSessionPageType = 15;

  NRPersistentStoreForPrivateMsg();
  ~NRPersistentStoreForPrivateMsg() override;

  // The conversation list, newest first, and every stored partner. Each out
  // gets a new list (empty when nothing is stored).
  int loadPrivateMsgForMainPage(NRPrivateMessageList* retMsgList, NRPrivateUserList* retPrivateUserList);
  // Replaces the conversation list, its side rows and the partners. Null
  // elements are skipped.
  int savePrivateMsgForMainPage(const std::vector<std::shared_ptr<NRDataPrivateMessage>>& msgList,
                                const std::vector<std::shared_ptr<NRDataPrivateUser>>& userList);
  // Up to `msgCnt` messages of the conversation (all when not positive) with
  // time <= `refMsgTime`, newest first, leaving out the one whose id is
  // `refMsgId`; its partner; and, for each group id among the messages, the
  // short accounts of that group, appended to `retSimpleAcctList` and put
  // into `simpleAcctDict` under the group id (replacing an entry).
  int loadPrivateMsgForSessionPage(const std::string& sessionId, std::int32_t msgCnt, std::int64_t refMsgId,
                                   std::int32_t refMsgTime, NRPrivateSimpleAcctDict* simpleAcctDict,
                                   NRPrivateMessageList* retMsgList, NRPrivateUserList* retPrivateUserList,
                                   NRSimpleAccountList* retSimpleAcctList);
  // Replaces the conversation's messages, their side rows and its short
  // accounts. Partners are not written here (the conversation list save
  // keeps them).
  int savePrivateMsgForSessionPage(const std::string& sessionId,
                                   const std::vector<std::shared_ptr<NRDataPrivateMessage>>& msgList,
                                   const std::vector<std::shared_ptr<NRDataPrivateUser>>& userList,
                                   const std::vector<std::shared_ptr<NRDataSimpleAccount>>& simpleAcctList);
  // Removes the conversation-list entry and the partner whose stored id is
  // exactly `accountId` (stored ids are upper case). Its side rows go at the
  // next conversation list save.
  int removeRecordForMainPage(const std::string& accountId);
  // Removes the conversation's messages, side rows and short accounts; its
  // partner stays.
  int removeAllRecordsForSessionPage(const std::string& sessionId);

  // Keeps the input text and mode of one conversation under its key,
  // replacing what was kept; an empty text with mode 0 removes the row.
  int savePrivateMsgSessionMode(const std::string& sessionId, const NRDataPrivateMsgSessionMode& mode);
  // What is kept for the conversation, or nil.
  int loadPrivateMsgSessionMode(const std::string& sessionId, std::shared_ptr<NRDataPrivateMsgSessionMode>* retMode);

  // The key of a conversation: the id with ASCII letters in upper case.
  static std::string sessionKey(const std::string& accountId);
};
