#pragma once
// Builds display records (NRDataMsgRecord, NRDataPrivateMsgRecord) from the
// messages of a server answer and the side lists that travel with them: the
// messages they quote, the accounts, walls and micro-groups they name.
//
// The tool keeps no state: each call builds its own indexes, so calls on
// several threads at once are independent. Every result is new and belongs
// to the caller. Message text is split into display elements through the
// registered NRMessageTextLexing service (see there for the behaviour when
// none is registered).

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "foundation/DataModel.h"
#include "foundation/NRMessageTextLexing.h"

class NRDataMessage;
class NRDataMsgRecord;
class NRDataPrivateMessage;
class NRDataPrivateMsgRecord;
class NRDataPrivateUser;
class NRDataSmpMsg;
class NRDataWQSmpInf;

// Referenced messages keyed by their id in decimal ("%lld").
using NRMessageDic = std::shared_ptr<std::map<std::string, std::shared_ptr<NRDataMessage>, std::less<>>>;
using NRSmpMsgDic = std::shared_ptr<std::map<std::string, std::shared_ptr<NRDataSmpMsg>, std::less<>>>;
// Micro-groups keyed by id.
using NRWQSmpInfDic = std::shared_ptr<std::map<std::int64_t, std::shared_ptr<NRDataWQSmpInf>>>;

class MessageRecordTool {
 public:
  MessageRecordTool() = delete;

  using MessageList = NRList<std::shared_ptr<NRDataMessage>>;
  using RecordList = NRList<std::shared_ptr<NRDataMsgRecord>>;

  // ---- Lists ---------------------------------------------------------------

  // The display records of `msgArray` in order, without removed messages
  // (status 1 or 3, or 2 unless written by the current account). Null when
  // `msgArray` is null or empty. Null entries of any list are ignored.
  static RecordList buildMessageRecordArrayWith(const MessageList& msgArray, const MessageList& refMsgArray,
                                                const NRList<std::shared_ptr<NRDataSimpleAccount>>& refSimpleArray,
                                                const NRList<std::shared_ptr<NRDataWall>>& refWallArray = nullptr,
                                                const NRList<std::shared_ptr<NRDataWQSmpInf>>& wqSmpInfArray = nullptr);

  // The same for short messages, their quoted short messages and short
  // accounts. Null when `smpMsgArray` is null or empty.
  static RecordList buildSimpleMessageRecordArrayWith(const NRList<std::shared_ptr<NRDataSmpMsg>>& smpMsgArray,
                                                      const NRList<std::shared_ptr<NRDataSmpMsg>>& refSmpMsgArray,
                                                      const NRList<std::shared_ptr<NRDataSmpAcc>>& refSmpAccountArray);

  // The display records of private messages (status 1 and 3 left out), each
  // with its conversation partner. Always a list, possibly empty.
  static NRList<std::shared_ptr<NRDataPrivateMsgRecord>> buildPrivateMessageRecordArrayWith(
      const NRList<std::shared_ptr<NRDataPrivateMessage>>& privateMsgArray,
      const NRList<std::shared_ptr<NRDataPrivateUser>>& privateUserArray,
      const NRList<std::shared_ptr<NRDataSimpleAccount>>& refSimpleAccountArray);

  // ---- One record ----------------------------------------------------------

  // The display record of one message. With `isRecursion` the quoted message
  // (root of a type 2 or 7 message, parent of a type 3 or 4) is looked up in
  // `refMsgDic` and attached, and the record is lexed with `lexerDelegate`;
  // without it (a quoted record) neither happens. The wall index is accepted
  // and not used.
  static std::shared_ptr<NRDataMsgRecord> buildMsgRecordWith(const std::shared_ptr<NRDataMessage>& message,
                                                             const NRMessageDic& refMsgDic,
                                                             const NRSimpleAccountDic& refSimpleDic,
                                                             const NRWallDic& refWallDic,
                                                             const NRWQSmpInfDic& wqSmpInfDic,
                                                             const std::shared_ptr<NRLexerProtocol>& lexerDelegate,
                                                             bool isRecursion);
  static std::shared_ptr<NRDataMsgRecord> buildMsgRecordWith(const std::shared_ptr<NRDataMessage>& message,
                                                             const NRMessageDic& refMsgDic,
                                                             const NRSimpleAccountDic& refSimpleDic,
                                                             const NRWallDic& refWallDic,
                                                             const std::shared_ptr<NRLexerProtocol>& lexerDelegate,
                                                             bool isRecursion);
  static std::shared_ptr<NRDataMsgRecord> buildMsgRecordWith(const std::shared_ptr<NRDataMessage>& message,
                                                             const NRMessageDic& refMsgDic,
                                                             const NRSimpleAccountDic& refSimpleDic,
                                                             const std::shared_ptr<NRLexerProtocol>& lexerDelegate,
                                                             bool isRecursion);

  static std::shared_ptr<NRDataMsgRecord> buildSmpMsgRecordWith(const std::shared_ptr<NRDataSmpMsg>& message,
                                                                const NRSmpMsgDic& refSmpMsgDic,
                                                                const NRSmpAccDic& refSmpAccDic,
                                                                const std::shared_ptr<NRLexerProtocol>& lexerDelegate,
                                                                bool isRecursion);

  // Null when the private message has no message.
  static std::shared_ptr<NRDataPrivateMsgRecord> buildPrivateMsgRecordWith(
      const std::shared_ptr<NRDataPrivateMessage>& privateMessage,
      const NRList<std::shared_ptr<NRDataPrivateUser>>& privateUserArray, const NRSimpleAccountDic& refSimpleDic,
      const std::shared_ptr<NRLexerProtocol>& lexerDelegate);

  // ---- Steps on a display record -------------------------------------------

  // False for no delegate. Otherwise sets the record's source text, splits
  // its content into its element list (absent when the lexer gives none) and
  // lexes its quoted record; true.
  static bool buildMsgRecord(NRDataMsgRecord& record, const std::shared_ptr<NRLexerProtocol>& lexerDelegate);

  // Sets the quoted record's source text and its element list: the author
  // line (author, VIP mark, ":") and its text when it may be shown, else the
  // localized "str_original_text_deleted" alone. Always true.
  static bool buildrefMsgRecord(const std::shared_ptr<NRDataMsgRecord>& refMsgRecord,
                                const std::shared_ptr<NRLexerProtocol>& lexerDelegate);

  // Sets `showSource`: the micro-group's name after "str_mgtimeline_origin",
  // or the posting client's name after "str_from_origion".
  static void buildSource(NRDataMsgRecord& record);

  // The record's elements as plain text for copying and sharing: accounts as
  // "@" and their id, pictures left out, every other text as it is.
  static std::string createContentShareText(const NRDataMsgRecord& record);

  // The author line and element types the builder writes.
  static constexpr std::int32_t kElementTypeText = 0;
  static constexpr std::int32_t kElementTypeAccount = 2;
  static constexpr std::int32_t kElementTypePicture = 5;
  static constexpr const char* kVipMarkImageName = "icon_authen_text.png";
};
