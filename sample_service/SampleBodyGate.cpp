// What the service answers from a command's envelope and the first bytes of
// its body, before the body is deciphered: the costly part of a large
// request is deciphering it, so everything its envelope, its length or the
// attributes ahead of its bytes already decide is answered without it.

#include <string>

#include "SampleAccountCommands.h"
#include "SampleCommands.h"
#include "SampleReplies.h"
#include "SampleStore.h"
#include "SampleTextBounds.h"
#include "protocol/NRCommandSchema.h"

namespace sample {

namespace {

// Bytes of the envelope's attributes besides the body.
std::size_t envelopeBytes(const nrloop::CommandAttrs& envelope) {
  std::size_t bytes = 0;
  for (const auto& [name, values] : envelope.map()) {
    if (name == "brisel") continue;
    bytes += name.size();
    for (const auto& [type, value] : values) bytes += type.size() + value.size();
  }
  return bytes;
}

}  // namespace

SampleStore::UploadBound SampleCommands::pictureBound() const {
  const SampleKeptBounds& k = settings_.kept;
  return {k.maxPicturesPerAccount, k.maxPictureBytesPerAccount, k.pictureWindow, k.pictureWindowCount,
          k.pictureWindowBytes};
}

std::optional<nrloop::CommandReply> SampleCommands::pictureRefusal(SampleStore::UploadKept kept,
                                                                   const SampleStore::UploadBound& bound) {
  switch (kept) {
    case SampleStore::UploadKept::Kept: return std::nullopt;
    case SampleStore::UploadKept::TooMany:
      return CommandReply::answer(
          failure(kTooLong, "图片过多：每个帐号最多保存 " + std::to_string(bound.maxCount) + " 张图片"));
    case SampleStore::UploadKept::TooLarge:
      return CommandReply::answer(
          failure(kTooLong, "图片总量过大：每个帐号最多保存 " + std::to_string(bound.maxBytes) + " 字节的图片"));
    case SampleStore::UploadKept::StoreFull: return CommandReply::answer(failure(kTooLong, kStoreFull));
    case SampleStore::UploadKept::ShareFull: return CommandReply::answer(failure(kTooLong, kShareFull));
    case SampleStore::UploadKept::TooFast: break;
  }
  return CommandReply::answer(failure(kTooLong, "上传过于频繁：每个帐号 " + std::to_string(bound.window) + " 秒内最多上传 " +
                                                    std::to_string(bound.windowCount) + " 张、共 " +
                                                    std::to_string(bound.windowBytes) + " 字节的图片，请稍后再试"));
}

std::optional<nrloop::CommandReply> SampleCommands::answerBeforeBody(const nrloop::CommandRecord& command) {
  try {
    // What the envelope alone decides comes first: a command the service
    // does not have, and one that needs a session without one the service
    // knows (refused as not signed in whatever its body holds, one that
    // would not decipher included). A client naming made-up sessions, or
    // none, costs the service no deciphering, however large its bodies.
    const NRCommandEntry* entry = NRCommandSchema::shared().find(command.functionName);
    if (!entry) return gateReply(CommandReply::answer(envelopeError(kUnknownCommand)));
    // An envelope holds a few short attributes besides the body; megabytes
    // there are no request of the client's.
    if (envelopeBytes(command.envelope) > kMaxEnvelopeBytes)
      return gateReply(CommandReply::answer(
          failure(kTooLong, "请求过大：正文以外最多 " + std::to_string(kMaxEnvelopeBytes) + " 字节")));
    std::optional<AccountRow> user;
    if (const auto sid = namedSession(command.envelope))
      if (const auto id = store_.sessionAccount(*sid)) user = store_.account(*id);
    if (!user && !isOpen(command.functionName)) return gateReply(CommandReply::answer(envelopeError(kNotSignedIn)));
    // Then bytes sent past their bounds (a picture, a voice clip, a reported
    // text), answered without the body deciphered: see uploadedLength.
    if (user)
      if (auto reply = uploadBeforeBody(command, *entry, *user)) return gateReply(std::move(*reply));
    // Then a text its account has no room left for.
    if (user)
      if (auto reply = textRoomBeforeBody(command, *user)) return gateReply(std::move(*reply));
    // Then a body longer than every parameter of its command together can
    // be (a text of megabytes, a parameter the command does not take, bytes
    // after the attribute map): whatever it holds, it would be refused, or
    // its excess never read.
    const OwnBounds own{settings_.maxContentBytes, settings_.uploads.maxBytes, settings_.kept.maxAudioBytes,
                        settings_.kept.maxInformBytes, settings_.kept.maxReportBytes};
    if (const auto length = nrloop::CommandServer::bodyLength(command))
      if (const auto bound = bodyBound(*entry, own); bound && *length > *bound)
        return gateReply(CommandReply::answer(failure(
            kTooLong, "请求过大：" + command.functionName + " 的内容最多 " + std::to_string(*bound) + " 字节")));
    return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;  // answered the whole way
  }
}

std::optional<nrloop::CommandReply> SampleCommands::answerFromLength(const nrloop::CommandRecord& head,
                                                                     std::size_t announced) const {
  // No body takes room before its first bytes show a command the service
  // has whose body may be that long. Besides its body's cipher (a few bytes
  // longer than the body), a command's HTTP body holds the packet's own
  // fields (a few dozen bytes) and the envelope's attributes
  // (kMaxEnvelopeBytes at most, else refused).
  constexpr std::size_t kPacketRoom = 4096;
  // Bytes that are no packet, or a packet whose fields ahead of its
  // envelope do not end within those first bytes (a client's take some
  // dozens): no command.
  if (!head.decoded) return CommandReply::httpError(400, "not a command packet");
  try {
    const NRCommandEntry* entry = NRCommandSchema::shared().find(head.functionName);
    if (!entry) return gateReply(CommandReply::answer(envelopeError(kUnknownCommand)));
    const OwnBounds own{settings_.maxContentBytes, settings_.uploads.maxBytes, settings_.kept.maxAudioBytes,
                        settings_.kept.maxInformBytes, settings_.kept.maxReportBytes};
    const auto bound = bodyBound(*entry, own);
    if (!bound || announced <= *bound + kMaxEnvelopeBytes + kPacketRoom) return std::nullopt;
    return gateReply(CommandReply::answer(
        failure(kTooLong, "请求过大：" + head.functionName + " 的内容最多 " + std::to_string(*bound) + " 字节")));
  } catch (const std::exception&) {
    return std::nullopt;  // read and answered the whole way
  }
}

std::optional<nrloop::CommandReply> SampleCommands::textRoomBeforeBody(const nrloop::CommandRecord& command,
                                                                       const AccountRow& user) {
  // The commands that keep a text of their account's (posts, comments and
  // reposts, private and chat messages, reported texts): each is kept only
  // while its body's length fits in the store's bound and the account's
  // share. Checked before the body is read: texts of one account sent at
  // once may pass together, by a few of their bounds at most.
  const std::string& name = command.functionName;
  if (name != "postMsg" && name != "postMsg2" && name != "comment" && name != "postChatMsg" && name != "informSomething")
    return std::nullopt;
  // Charged at what keeping it costs (its index included), as it will be.
  const std::size_t length = nrloop::CommandServer::bodyLength(command).value_or(0);
  switch (store_.roomFor(user.id, SampleStore::textCost(length), now())) {
    case SampleStore::Room::Enough: return std::nullopt;
    case SampleStore::Room::StoreFull: return CommandReply::answer(failure(kTooLong, kStoreFull));
    case SampleStore::Room::ShareFull: break;
  }
  return CommandReply::answer(failure(kTooLong, kShareFull));
}

std::optional<nrloop::CommandReply> SampleCommands::uploadBeforeBody(const nrloop::CommandRecord& command,
                                                                     const NRCommandEntry& entry,
                                                                     const AccountRow& user) {
  const std::string& name = command.functionName;
  std::optional<FieldRefusal> first;
  if (name == "uploadPic" || name == "postMsg2") {
    // A post's text comes ahead of its picture (the client writes the
    // attributes in the order of their names): a post whose picture has no
    // text ahead of it is refused for that first.
    const auto length = uploadedLength(command, entry, "picData", name == "uploadPic",
                                       [&name](const nrloop::CommandAttrs& before) -> std::optional<FieldRefusal> {
                                         if (name == "postMsg2" && !before.string("content"))
                                           return FieldRefusal{kMissingParameter, "缺少参数 content"};
                                         return std::nullopt;
                                       },
                                       first);
    if (first) return CommandReply::answer(failure(first->ret, first->text));
    if (!length) return std::nullopt;
    const SampleStore::UploadBound bound = pictureBound();
    const SampleStore::UploadKept kept = store_.uploadRoom(user.id, "up/", *length, bound, now());
    std::optional<CommandReply> reply = pictureRefusal(kept, bound);
    if (!reply && *length > settings_.uploads.maxBytes)
      reply = CommandReply::answer(failure(kMissingParameter, kPictureTooLarge));
    return reply;
  }
  if (name == "uploadAudio" || name == "informSomething") {
    const auto length =
        uploadedLength(command, entry, name == "uploadAudio" ? "audioData" : "informText", false, nullptr, first);
    if (first) return CommandReply::answer(failure(first->ret, first->text));
    if (!length) return std::nullopt;
    return accounts_->refusedBeforeBody(name, *length, user);
  }
  return std::nullopt;
}

std::optional<std::size_t> SampleCommands::uploadedLength(
    const nrloop::CommandRecord& command, const NRCommandEntry& entry, const std::string& name, bool closing,
    const std::function<std::optional<FieldRefusal>(const nrloop::CommandAttrs&)>& answeredFirst,
    std::optional<FieldRefusal>& first) const {
  // Laid out as the container writes it, the bytes' length is read from the
  // head of the body, with the attributes ahead of them: the length serves
  // only when nothing else of the command would be answered first (the
  // bytes not empty, the attributes ahead within their bounds), just as once
  // the body is read; what the attributes ahead decide (a text past its
  // bound, a post without its text) is answered from them. The bytes close
  // the body of an upload of a picture; a command with parameters after its
  // bytes has them in at most kAttributesAfterBytes. Laid out in any other
  // way (attributes after the bytes where none come, bytes after the
  // attribute map, a body cut short, much ahead of the bytes), the bytes are
  // taken as long as the body, which they cannot pass: a command past a
  // bound by that length is refused, unread (an upload of a picture without
  // one among them). A body whose head shows it without the bytes where they
  // may be missing (a post without a picture) is read whole.
  constexpr std::size_t kAttributesAfterBytes = 64 * 1024;
  const auto around =
      closing ? nrloop::CommandServer::bodyAhead(command, name) : nrloop::CommandServer::bodyAround(command, name);
  const std::size_t allowedAfter = around && around->present && !closing ? kAttributesAfterBytes : 0;
  if (around && around->after <= allowedAfter) {
    if (!around->present || around->length == 0) return std::nullopt;
    if (auto refused = refusedField(entry, around->before, settings_.maxContentBytes)) {
      first = std::move(refused);
      return std::nullopt;
    }
    if (answeredFirst)
      if (auto refused = answeredFirst(around->before)) {
        first = std::move(refused);
        return std::nullopt;
      }
    return around->length;
  }
  return nrloop::CommandServer::bodyLength(command);  // nothing: no body a decipher takes, answered the whole way
}

nrloop::CommandReply SampleCommands::gateReply(nrloop::CommandReply reply) {
  withSwitch(reply);
  return reply;
}

}  // namespace sample
