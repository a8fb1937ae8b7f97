#pragma once
// Private messages: as the server sends them, their display form on the
// conversation pages, the conversation partner, and a conversation's mode.

#include "foundation/DataModel.h"

class NRDataMessage;
class NRDataMsgRecord;
class NRDataSimpleAccount;
class NRDataPrivateUser;

class NRDataPrivateMessage : public NRDataModel {
  NR_PROPERTY(std::int8_t, msgBox, MsgBox)
  NR_PROPERTY(std::int8_t, readFlag, ReadFlag)
  NR_PROPERTY(std::shared_ptr<NRDataMessage>, message, Message)
  NR_PROPERTY(std::uint8_t, msgState, MsgState)
  NR_PROPERTY(std::uint32_t, groupId, GroupId)
  NR_PROPERTY(NROptString, title, Title)
  NR_PROPERTY(std::int8_t, type, Type)
  NR_PROPERTY(std::int8_t, subType, SubType)
  NR_PROPERTY(std::int32_t, uuid, Uuid)
  NR_PROPERTY(NROptString, action, Action)
};

class NRDataPrivateMsgRecord : public pf::core::Object {
 public:
  // Orders by messageRecord.time; a record without a messageRecord counts as
  // time 0. Equal times compare as 0.
  // Newest first: 1 when this record is older, -1 when newer.
  int timeLesserCompare(const NRDataPrivateMsgRecord& other) const;
  // Oldest first: -1 when this record is older, 1 when newer.
  int timeUpperCompare(const NRDataPrivateMsgRecord& other) const;

  NR_PROPERTY(std::int32_t, msgBox, MsgBox)
  NR_PROPERTY(std::int32_t, readFlag, ReadFlag)
  NR_PROPERTY(NROptString, title, Title)
  NR_PROPERTY(std::int8_t, type, Type)
  NR_PROPERTY(std::int8_t, subType, SubType)
  NR_PROPERTY(std::int32_t, uuid, Uuid)
  NR_PROPERTY(NROptString, action, Action)
  NR_PROPERTY(std::shared_ptr<NRDataMsgRecord>, messageRecord, MessageRecord)
  NR_PROPERTY(std::shared_ptr<NRDataPrivateUser>, privateUser, PrivateUser)
  NR_PROPERTY(std::int32_t, msgState, MsgState)
  NR_PROPERTY_INIT(std::int64_t, serialId, SerialId, -1)
  NR_PROPERTY(NRFlag, isChecked, IsChecked)
  NR_PROPERTY(std::int64_t, recvDataLen, RecvDataLen)
  NR_PROPERTY(std::int64_t, totalDataLen, TotalDataLen)
  NR_PROPERTY(std::int32_t, mediaType, MediaType)
  NR_PROPERTY(NRFlag, msgIsReaded, MsgIsReaded)
};

class NRDataPrivateUser : public NRDataModel {
  NR_PROPERTY(std::shared_ptr<NRDataSimpleAccount>, simpleAccount, SimpleAccount)
  NR_PROPERTY(std::int32_t, targetCount, TargetCount)
  NR_PROPERTY(std::int32_t, targetUnreadCount, TargetUnreadCount)
  NR_PROPERTY(std::int8_t, type, Type)
};

class NRDataPrivateMsgSessionMode : public pf::core::Object {
  NR_PROPERTY(NROptString, textContent, TextContent)
  NR_PROPERTY(std::uint8_t, sessionMode, SessionMode)
};
