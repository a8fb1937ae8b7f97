#pragma once
// What the right slide-in panel is asked to show: one detail page and the
// values its maker needs. The page itself belongs to the subsystem that owns
// it (message detail, topic, another user's profile, a conversation, a
// micro-group profile); it is made through NRPageFactory.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class NRDataMsgRecord;
class NRDataTopic;
class NRDataSimpleAccount;
class NRDataPrivateMsgRecord;

enum class NRDetailKind : int {
  MsgDetail = 1,          // by record or by message id
  Topic = 2,
  GuestProfile = 3,       // by short account record, or by account id and nickname
  PrivateMessage = 4,
  MicroGroupProfile = 5,
};

struct NRDetailRequest {
  NRDetailKind kind = NRDetailKind::MsgDetail;
  // Message detail.
  std::shared_ptr<NRDataMsgRecord> msgRecord;
  std::optional<std::int64_t> msgId;  // set when opened by id
  bool isKept = false;
  bool invokedByMicrogroup = false;
  bool isFromAtMe = false;
  // Topic.
  std::shared_ptr<NRDataTopic> topic;
  // Guest profile.
  std::shared_ptr<NRDataSimpleAccount> account;
  std::optional<std::string> accountId;
  std::optional<std::string> nickName;
  // Private conversation.
  std::shared_ptr<NRDataPrivateMsgRecord> privateMsg;
  bool replyFlag = false;
  // Micro-group profile.
  std::int64_t groupId = 0;
  std::optional<std::string> groupName;

  // The class name of the page that shows the kind ("NRMsgDetailView", ...).
  static const char* pageClassName(NRDetailKind kind);
};
