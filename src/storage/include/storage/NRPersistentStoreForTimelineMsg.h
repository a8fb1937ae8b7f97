#pragma once
// NRPersistentStoreForTimelineMsg: the stored timeline pages of the current
// account (home 0, mentions 2, mentions by followed accounts 9, mentions by
// verified accounts 10, one timeline group 11), each as three sets of rows in
// its entity triple: the page's messages, the messages they quote and the
// authors of both, every row carrying the page parameter and its answer's
// batch number (`groupId`). Also the list of timeline groups.
//
// A page is always written whole: clearing the old rows and inserting the new
// ones happen in one transaction, so a failure or a crash keeps the previous
// page. Page types without a triple have nothing stored; operations on them
// do nothing.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "storage/NRPersistentStoreForMsg.h"

class NRDataSimpleAccount;
class NRDataGroupInfo;

using NRMessageList = NRList<std::shared_ptr<NRDataMessage>>;
using NRSimpleAccountList = NRList<std::shared_ptr<NRDataSimpleAccount>>;
using NRGroupInfoList = NRList<std::shared_ptr<NRDataGroupInfo>>;
// Batch number -> the quoted messages, or the accounts, of that batch.
using NRRefMsgDict = std::map<std::int32_t, NRMessageList>;
using NRRefAcctDict = std::map<std::int32_t, NRSimpleAccountList>;

class NRPersistentStoreForTimelineMsg : public NRPersistentStoreForMsg {
 public:
  NRPersistentStoreForTimelineMsg();
  ~NRPersistentStoreForTimelineMsg() override;

  // Whether pages of this type are stored (0, 2, 9, 10, 11).
  static bool isStoredPageType(std::uint8_t timeLineType);

  // Reads up to `msgCnt` messages of the page (all when not positive) with
  // time <= `refMsgTime`, newest first, leaving out the one whose id is
  // `refMsgId`; then, for each batch number among them, the batch's quoted
  // messages and accounts, which are appended to the two lists and put into
  // the dictionaries under the batch number (replacing an entry). The three
  // outs get new lists; they are not written for a page type without
  // entities, without a database, or when reading fails (the result says so).
  int getMessage(const MsgTypeParam& page, std::int32_t msgCnt, std::int64_t refMsgId, std::int32_t refMsgTime,
                 NRRefMsgDict* refMsgDict, NRRefAcctDict* refAcctDict, NRMessageList* retMsgList,
                 NRMessageList* retRefMsgList, NRSimpleAccountList* retRefAccountList);
  // Replaces the page's stored rows with these messages, quoted messages and
  // accounts (null elements skipped).
  int saveMessages(const std::vector<std::shared_ptr<NRDataMessage>>& msgList,
                   const std::vector<std::shared_ptr<NRDataMessage>>& refMsgList,
                   const std::vector<std::shared_ptr<NRDataSimpleAccount>>& refAccountList,
                   const MsgTypeParam& page);
  // Deletes the page's rows and side rows.
  int clearMsgDataForPage(const MsgTypeParam& page);
  // Replaces the stored group list.
  int saveTimelineMsgGroupInfo(const std::vector<std::shared_ptr<NRDataGroupInfo>>& groups);
  // The stored group list in saved order; null without a database or on failure.
  NRGroupInfoList loadAllTimelineMsgGroupInfo();
};
