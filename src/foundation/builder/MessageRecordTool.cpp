/*
 * Turns fetched messages into display records, joining each one with the accounts, quoted message
 * and micro group it refers to. The list builders first index the reference lists by key, drop
 * messages that may not be listed, and then build records one by one. A record builder copies
 * fields, looks up references in those dictionaries and builds the quoted message with isRecursion
 * false, which keeps the nesting one level deep. Its last step is buildMsgRecord with the lexer
 * delegate, so content and references are in place by then. A null dictionary stands for "no
 * references" throughout.
 */
#include "foundation/MessageRecordTool.h"

#include <string_view>

#include "MessageTextTrim.h"
#include "foundation/AccountRecords.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "foundation/PlaceTopicListRecords.h"
#include "foundation/PrivateMessageRecords.h"

namespace {

// Gives a default-constructed T for a null or empty list, which is a null pointer when T is a
// shared_ptr. Callers can therefore pass the result straight to a setter.
template <class T>
T firstOf(const NRList<T>& list) {
  return list && !list->empty() ? list->front() : T{};
}

bool hasText(const NROptString& s) { return s && !s->empty(); }

// The key of a referenced message: its id as "%lld" writes it.
std::string messageKey(std::int64_t id) { return std::to_string(id); }

// Null means a null dictionary, an empty key, an absent key or a stored null, and callers cannot
// tell these apart. The mapped type must be constructible from nullptr, and the key must be
// written exactly as the index function wrote it.
template <class Dic>
typename Dic::element_type::mapped_type find(const Dic& dic, std::string_view key) {
  if (!dic || key.empty()) return nullptr;
  auto it = dic->find(key);
  return it == dic->end() ? nullptr : it->second;
}

// Goes through NRAccountIdKey, as indexAccounts does when it fills the dictionary; changing the
// key on one side only would make lookups miss.
std::shared_ptr<NRDataSimpleAccount> accountFor(const NRSimpleAccountDic& dic, const NROptString& id) {
  return id ? find(dic, NRAccountIdKey(*id)) : nullptr;
}

// Whether a message of this status and author may be listed: removed (1)
// and hidden (3) never, one under review (2) only for its own author.
bool isListed(int status, const NROptString& author, const std::optional<std::string>& currentUser) {
  if (status == 1 || status == 3) return false;
  // With no author or no current user the ids cannot be compared, so the message stays hidden.
  if (status == 2) return author && currentUser && NRAccountIdEquals(*author, *currentUser);
  return true;
}

// The id of the message a message of this type quotes; 0 for none.
std::int64_t quotedIdFor(int type, std::int64_t rootId, std::int64_t parentId) {
  // With root 10 and parent 12, type 2 or 7 quotes message 10, while type 3 or 4 quotes message
  // 12.
  if (type == 2 || type == 7) return rootId;
  if (type == 3 || type == 4) return parentId;
  return 0;
}

// Absent content becomes an empty string, so the record's content is set either way.
std::string trimmedContent(const NROptString& content) {
  return content ? foundation_builder::trimWhiteSpaceAndNewlines(*content) : std::string();
}

// Keys messages by decimal id for the lookup of quoted messages. Null entries are skipped, and
// when two messages share an id the later one replaces the earlier.
NRMessageDic indexMessages(const MessageRecordTool::MessageList& list) {
  if (!list || list->empty()) return nullptr;
  auto dic = std::make_shared<NRMessageDic::element_type>();
  for (const auto& m : *list) {
    if (m) (*dic)[messageKey(m->messageId())] = m;
  }
  return dic;
}

NRSmpMsgDic indexSmpMessages(const NRList<std::shared_ptr<NRDataSmpMsg>>& list) {
  if (!list || list->empty()) return nullptr;
  auto dic = std::make_shared<NRSmpMsgDic::element_type>();
  for (const auto& m : *list) {
    if (m) (*dic)[messageKey(m->msgId())] = m;
  }
  return dic;
}

NRSimpleAccountDic indexAccounts(const NRList<std::shared_ptr<NRDataSimpleAccount>>& list) {
  if (!list || list->empty()) return nullptr;
  auto dic = std::make_shared<NRSimpleAccountDic::element_type>();
  for (const auto& a : *list) {
    // An account without an id could never be looked up, since find rejects an empty key, so it is
    // left out.
    if (a && hasText(a->accountId())) (*dic)[NRAccountIdKey(*a->accountId())] = a;
  }
  return dic;
}

NRSmpAccDic indexSmpAccounts(const NRList<std::shared_ptr<NRDataSmpAcc>>& list) {
  if (!list || list->empty()) return nullptr;
  auto dic = std::make_shared<NRSmpAccDic::element_type>();
  for (const auto& a : *list) {
    if (a && hasText(a->accId())) (*dic)[NRAccountIdKey(*a->accId())] = a;
  }
  return dic;
}

NRWallDic indexWalls(const NRList<std::shared_ptr<NRDataWall>>& list) {
  if (!list || list->empty()) return nullptr;
  auto dic = std::make_shared<NRWallDic::element_type>();
  for (const auto& w : *list) {
    // Topics are keyed by their text exactly as it stands, with no normalising of the kind account
    // ids get from NRAccountIdKey.
    if (w && hasText(w->topicText())) (*dic)[*w->topicText()] = w;
  }
  return dic;
}

NRWQSmpInfDic indexMicroGroups(const NRList<std::shared_ptr<NRDataWQSmpInf>>& list) {
  if (!list || list->empty()) return nullptr;
  auto dic = std::make_shared<NRWQSmpInfDic::element_type>();
  for (const auto& g : *list) {
    // Id 0 means "no group" here, and buildMsgRecordWith likewise skips the lookup when a
    // message's wqId is 0.
    if (g && g->wqId() != 0) (*dic)[g->wqId()] = g;
  }
  return dic;
}

}  // namespace

// ---- Lists ------------------------------------------------------------------

MessageRecordTool::RecordList MessageRecordTool::buildMessageRecordArrayWith(
    const MessageList& msgArray, const MessageList& refMsgArray,
    const NRList<std::shared_ptr<NRDataSimpleAccount>>& refSimpleArray,
    const NRList<std::shared_ptr<NRDataWall>>& refWallArray,
    const NRList<std::shared_ptr<NRDataWQSmpInf>>& wqSmpInfArray) {
  // No input gives a null list, but input whose messages are all filtered out gives an empty one.
  // Callers must be ready for both.
  if (!msgArray || msgArray->empty()) return nullptr;
  const NRMessageDic refMsgDic = indexMessages(refMsgArray);
  const NRSimpleAccountDic accountDic = indexAccounts(refSimpleArray);
  const NRWallDic wallDic = indexWalls(refWallArray);
  const NRWQSmpInfDic wqDic = indexMicroGroups(wqSmpInfArray);
  const auto service = NRMessageTextLexing::shared();
  // The delegate is created once and shared by all records of the list. Without a lexing service
  // it is null, and records are still built.
  const auto delegate = service ? service->delegateWithSimpleAccountDic(accountDic, wallDic) : nullptr;
  const auto currentUser = NRConfig::unOfCurrentUser();

  auto records = NRMakeList<std::shared_ptr<NRDataMsgRecord>>();
  records->reserve(msgArray->size());
  for (const auto& m : *msgArray) {
    // Filtering applies to the listed messages only; a quoted message is taken from the reference
    // dictionary without an isListed check.
    if (!m || !isListed(m->status(), m->author(), currentUser)) continue;
    if (auto r = buildMsgRecordWith(m, refMsgDic, accountDic, wallDic, wqDic, delegate, true)) {
      records->push_back(std::move(r));
    }
  }
  return records;
}

// The same flow as buildMessageRecordArrayWith for the compact message and account types. It takes
// no topics or micro groups, so the delegate is made from the accounts alone.
MessageRecordTool::RecordList MessageRecordTool::buildSimpleMessageRecordArrayWith(
    const NRList<std::shared_ptr<NRDataSmpMsg>>& smpMsgArray,
    const NRList<std::shared_ptr<NRDataSmpMsg>>& refSmpMsgArray,
    const NRList<std::shared_ptr<NRDataSmpAcc>>& refSmpAccountArray) {
  if (!smpMsgArray || smpMsgArray->empty()) return nullptr;
  const NRSmpMsgDic refDic = indexSmpMessages(refSmpMsgArray);
  const NRSmpAccDic accountDic = indexSmpAccounts(refSmpAccountArray);
  const auto service = NRMessageTextLexing::shared();
  const auto delegate = service ? service->delegateWithSmpAccDic(accountDic) : nullptr;
  const auto currentUser = NRConfig::unOfCurrentUser();

  auto records = NRMakeList<std::shared_ptr<NRDataMsgRecord>>();
  records->reserve(smpMsgArray->size());
  for (const auto& m : *smpMsgArray) {
    if (!m || !isListed(m->status(), m->author(), currentUser)) continue;
    if (auto r = buildSmpMsgRecordWith(m, refDic, accountDic, delegate, true)) records->push_back(std::move(r));
  }
  return records;
}

// Merges two account sources into one dictionary before building. Unlike the other list builders
// it returns an empty list, not null, when there are no messages.
NRList<std::shared_ptr<NRDataPrivateMsgRecord>> MessageRecordTool::buildPrivateMessageRecordArrayWith(
    const NRList<std::shared_ptr<NRDataPrivateMessage>>& privateMsgArray,
    const NRList<std::shared_ptr<NRDataPrivateUser>>& privateUserArray,
    const NRList<std::shared_ptr<NRDataSimpleAccount>>& refSimpleAccountArray) {
  auto dic = std::make_shared<NRSimpleAccountDic::element_type>();
  auto add = [&dic](const std::shared_ptr<NRDataSimpleAccount>& a) {
    // An account without a nickname is not added, so it cannot replace an entry for the same id
    // that has one.
    if (a && hasText(a->accountId()) && a->nickName()) (*dic)[NRAccountIdKey(*a->accountId())] = a;
  };
  if (refSimpleAccountArray) {
    for (const auto& a : *refSimpleAccountArray) add(a);
  }
  // Private users are added after the reference accounts, so on the same id the private user's
  // account wins.
  if (privateUserArray) {
    for (const auto& u : *privateUserArray) {
      if (u) add(u->simpleAccount());
    }
  }
  // An empty dictionary is turned into null, the form that indexAccounts also uses for "no
  // accounts" and that makes the record builder skip its account lookups.
  const NRSimpleAccountDic accountDic = dic->empty() ? nullptr : dic;
  const auto service = NRMessageTextLexing::shared();
  const auto delegate = service ? service->delegateWithSimpleAccountDic(accountDic, nullptr) : nullptr;

  auto records = NRMakeList<std::shared_ptr<NRDataPrivateMsgRecord>>();
  if (!privateMsgArray) return records;
  records->reserve(privateMsgArray->size());
  for (const auto& pm : *privateMsgArray) {
    if (!pm || !pm->message()) continue;
    const int status = pm->message()->status();
    // Only statuses 1 and 3 are dropped. Status 2 is kept whoever the author is, which differs
    // from isListed.
    if (status == 1 || status == 3) continue;
    if (auto r = buildPrivateMsgRecordWith(pm, privateUserArray, accountDic, delegate)) {
      records->push_back(std::move(r));
    }
  }
  return records;
}

// ---- One record -------------------------------------------------------------

std::shared_ptr<NRDataMsgRecord> MessageRecordTool::buildMsgRecordWith(
    const std::shared_ptr<NRDataMessage>& message, const NRMessageDic& refMsgDic,
    const NRSimpleAccountDic& refSimpleDic, const NRWallDic& /*refWallDic*/, const NRWQSmpInfDic& wqSmpInfDic,
    const std::shared_ptr<NRLexerProtocol>& lexerDelegate, bool isRecursion) {
  if (!message) return nullptr;
  const NRDataMessage& m = *message;
  auto r = std::make_shared<NRDataMsgRecord>();
  r->setMsgId(m.messageId());
  r->setTime(m.time());
  // The casts keep only the low eight bits, so 258 would be stored as 2. The type test for quoting
  // further down reads m.type() itself, not the narrowed copy.
  r->setStatus(static_cast<std::uint8_t>(m.status()));
  r->setType(static_cast<std::uint8_t>(m.type()));
  r->setMsgType(static_cast<std::uint8_t>(m.msgType()));
  r->setContentType(static_cast<std::uint8_t>(m.contentType()));
  r->setSource(static_cast<std::uint8_t>(m.source()));
  r->setExtSource(m.extSource());
  r->setAccessLevel(static_cast<std::uint8_t>(m.accessLevel()));
  r->setForwardTimes(m.forwardTimes());
  r->setGpsInfo(m.gpsInfo());
  r->setShareInfo(m.shareInfo());
  r->setSubCntType(m.subCntType());
  r->setWqId(m.wqId());
  r->setContent(trimmedContent(m.content()));

  // The guard leaves the record's field at its default when there is no picture, whereas firstOf
  // would hand the setter a default-constructed value. The video and local image addresses are
  // treated the same way.
  if (m.imageUrls() && !m.imageUrls()->empty()) r->setImageUrl(m.imageUrls()->front());
  if (m.videoUrls() && !m.videoUrls()->empty()) r->setVideoUrl(m.videoUrls()->front());
  r->setVideo(firstOf(m.videoArray()));
  r->setAudio(firstOf(m.audioArray()));
  if (m.localImageUrls() && !m.localImageUrls()->empty()) r->setLocalImageUrl(m.localImageUrls()->front());
  r->setLocalVideo(firstOf(m.localVideoArray()));
  r->setLocalAudio(firstOf(m.localAudioArray()));
  r->setPicInf(firstOf(m.picInfList()));

  // An id that the dictionary lacks sets a null account. Without a dictionary the three account
  // fields are not touched at all.
  if (refSimpleDic) {
    r->setAccount(accountFor(refSimpleDic, m.author()));
    r->setParentAccount(accountFor(refSimpleDic, m.parentAuthor()));
    r->setRootAccount(accountFor(refSimpleDic, m.rootAuthor()));
  }

  // A quoted message is built with isRecursion false and never follows its own quote. If A quotes
  // B and B quotes A, the chain ends at B instead of running forever.
  if (refMsgDic && isRecursion) {
    const std::int64_t quotedId = quotedIdFor(m.type(), m.rootId(), m.parentId());
    if (quotedId != 0) {
      if (auto quoted = find(refMsgDic, messageKey(quotedId))) {
        r->setRefMsgRecord(
            buildMsgRecordWith(quoted, refMsgDic, refSimpleDic, nullptr, wqSmpInfDic, lexerDelegate, false));
      }
    }
  }

  if (wqSmpInfDic && m.wqId() != 0) {
    auto it = wqSmpInfDic->find(m.wqId());
    // The group may be missing from the reference data; the record then keeps its wqId but gets no
    // name or type.
    if (it != wqSmpInfDic->end() && it->second) {
      r->setWqName(it->second->wqName());
      r->setWqType(it->second->wqType());
    }
  }

  // Runs for the outer record only, after its quoted record is attached. The nested call skips it,
  // so a quoted record is not passed here on its own.
  if (isRecursion) buildMsgRecord(*r, lexerDelegate);
  return r;
}

// Forwards with no micro groups, so the record gets its wqId but neither group name nor type. The
// topic dictionary is passed along although the full overload does not read it; topics take effect
// through the delegate.
std::shared_ptr<NRDataMsgRecord> MessageRecordTool::buildMsgRecordWith(
    const std::shared_ptr<NRDataMessage>& message, const NRMessageDic& refMsgDic,
    const NRSimpleAccountDic& refSimpleDic, const NRWallDic& refWallDic,
    const std::shared_ptr<NRLexerProtocol>& lexerDelegate, bool isRecursion) {
  return buildMsgRecordWith(message, refMsgDic, refSimpleDic, refWallDic, nullptr, lexerDelegate, isRecursion);
}

// For callers with neither topics nor micro groups; both go on as null.
std::shared_ptr<NRDataMsgRecord> MessageRecordTool::buildMsgRecordWith(
    const std::shared_ptr<NRDataMessage>& message, const NRMessageDic& refMsgDic,
    const NRSimpleAccountDic& refSimpleDic, const std::shared_ptr<NRLexerProtocol>& lexerDelegate,
    bool isRecursion) {
  return buildMsgRecordWith(message, refMsgDic, refSimpleDic, nullptr, nullptr, lexerDelegate, isRecursion);
}

// Fills the same record type from a compact message, so both kinds can be shown alike. Parent and
// root accounts, local media and audio are not set here.
std::shared_ptr<NRDataMsgRecord> MessageRecordTool::buildSmpMsgRecordWith(
    const std::shared_ptr<NRDataSmpMsg>& message, const NRSmpMsgDic& refSmpMsgDic, const NRSmpAccDic& refSmpAccDic,
    const std::shared_ptr<NRLexerProtocol>& lexerDelegate, bool isRecursion) {
  if (!message) return nullptr;
  const NRDataSmpMsg& m = *message;
  auto r = std::make_shared<NRDataMsgRecord>();
  r->setMsgId(m.msgId());
  r->setTime(m.time());
  r->setStatus(m.status());
  r->setType(m.type());
  r->setContentType(m.contentType());
  r->setExtSource(m.extSource());
  r->setForwardTimes(m.forwards());
  r->setGpsInfo(m.gpsinfs());
  r->setSubCntType(m.subCntType());
  r->setContent(trimmedContent(m.content()));
  // Address and picture details come from the same first entry and so belong together.
  if (auto picture = firstOf(m.picUrls())) {
    r->setImageUrl(picture->picUrl());
    r->setPicInf(picture);
  }
  r->setVideo(firstOf(m.videos()));

  if (refSmpAccDic && m.author()) {
    if (auto author = find(refSmpAccDic, NRAccountIdKey(*m.author()))) {
      // The record holds a full account object, so the compact account is converted into a new one
      // with just id, nickname, VIP mark and face address. An unknown author leaves the record's
      // account unset.
      auto account = std::make_shared<NRDataSimpleAccount>();
      account->setAccountId(author->accId());
      account->setNickName(author->nickName());
      account->setIsVIP(static_cast<std::int8_t>(author->isVip()));
      account->setFaceUrl(author->faceUrl());
      r->setAccount(std::move(account));
    }
  }

  if (refSmpMsgDic && isRecursion) {
    const std::int64_t quotedId = quotedIdFor(m.type(), m.rootId(), m.parentId());
    if (quotedId != 0) {
      if (auto quoted = find(refSmpMsgDic, messageKey(quotedId))) {
        r->setRefMsgRecord(buildSmpMsgRecordWith(quoted, refSmpMsgDic, refSmpAccDic, lexerDelegate, false));
      }
    }
  }

  if (isRecursion) buildMsgRecord(*r, lexerDelegate);
  return r;
}

// Wraps an ordinary message record and adds the private-message fields and the conversation
// partner. Null is returned when the wrapper or its inner message is missing.
std::shared_ptr<NRDataPrivateMsgRecord> MessageRecordTool::buildPrivateMsgRecordWith(
    const std::shared_ptr<NRDataPrivateMessage>& privateMessage,
    const NRList<std::shared_ptr<NRDataPrivateUser>>& privateUserArray, const NRSimpleAccountDic& refSimpleDic,
    const std::shared_ptr<NRLexerProtocol>& lexerDelegate) {
  if (!privateMessage || !privateMessage->message()) return nullptr;
  const NRDataPrivateMessage& pm = *privateMessage;
  const NRDataMessage& m = *pm.message();
  auto r = std::make_shared<NRDataPrivateMsgRecord>();
  // The null message dictionary means no quoted message is attached, while isRecursion true is
  // still needed to have buildMsgRecord run.
  r->setMessageRecord(buildMsgRecordWith(pm.message(), nullptr, refSimpleDic, nullptr, nullptr, lexerDelegate, true));
  r->setMsgBox(pm.msgBox());
  r->setReadFlag(pm.readFlag());
  r->setMsgState(pm.msgState());
  r->setTitle(pm.title());
  r->setType(pm.type());
  r->setSubType(pm.subType());
  r->setUuid(pm.uuid());
  r->setAction(pm.action());
  // The serial id is the inner message's id, not the uuid copied above.
  r->setSerialId(m.messageId());

  NROptString partnerId;
  // In box 1 the partner is the message's author, in box 2 its parentAuthor. Any other box leaves
  // the partner id empty, and no private user is set.
  if (pm.msgBox() == 1) partnerId = m.author();
  if (pm.msgBox() == 2) partnerId = m.parentAuthor();
  if (hasText(partnerId) && privateUserArray) {
    for (const auto& u : *privateUserArray) {
      // Ids are compared with NRAccountIdEquals rather than as plain strings, and the first
      // matching user is taken.
      if (u && u->simpleAccount() && u->simpleAccount()->accountId() &&
          NRAccountIdEquals(*u->simpleAccount()->accountId(), *partnerId)) {
        r->setPrivateUser(u);
        break;
      }
    }
  }
  return r;
}
