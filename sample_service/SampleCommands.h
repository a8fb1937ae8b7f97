#pragma once
// The command side of the sample service: answers every decoded command
// packet. Every command of the table has its own answer: what users change is
// kept in the store and answered from it, seeded data is listed, filtered and
// counted. An unknown command (or one no handler answers), a packet that does
// not decode, a body that does not decipher, a command without a valid
// session where one is needed and a command missing a parameter get the
// protocol's error answers.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sample_service/SampleKeptBounds.h"
#include "sample_service/SamplePostBounds.h"
#include "LoginThrottle.h"
#include "SampleStore.h"
#include "SampleTextBounds.h"
#include "SampleUploads.h"
#include "loopback/command_server.h"

struct NRCommandEntry;

namespace sample {

class SampleStore;
class SampleAccountCommands;
class DeclaredParams;

// Envelope results of the error answers.
inline constexpr std::int32_t kBadPacket = -3;        // the packet does not decode
inline constexpr std::int32_t kUnknownCommand = -2;   // no such command
inline constexpr std::int32_t kBadBody = -4;          // no body, or it does not decipher or decode
inline constexpr std::int32_t kNotSignedIn = 1;       // no valid session (an authentication failure)
inline constexpr std::int32_t kServiceFailure = -5;   // the service itself failed (its store)
// Command results ("ret") of the failures a command reports itself.
inline constexpr std::int32_t kMissingParameter = -1;
inline constexpr std::int32_t kWrongPassword = -101;
inline constexpr std::int32_t kTooManyAttempts = -102;  // failed logins of this account: wait
inline constexpr std::int32_t kTooLong = -413;          // a text longer than the service keeps
// Texts sent faster than one account may write them: the code the client
// shows as sending too fast (a failed send, the words kept as a draft).
inline constexpr std::int32_t kSendTooFast = 10;
inline constexpr std::int32_t kNotFound = -404;
inline constexpr std::int32_t kNotAllowed = -403;  // a change the service does not allow (following oneself)
// A comment, repost or reply whose message is gone (deleted by its author),
// or the comments of such a message: the code clients read as "the original
// message was deleted".
inline constexpr std::int32_t kRelatedMessageGone = 11;
// A comment or repost whose message stands but whose words quote a message of
// its thread deleted since (a comment answered, a repost passed on): clients
// tell it as the original message deleted, and leave the related one listed.
inline constexpr std::int32_t kQuotedMessageGone = 6;

struct SampleCommandSettings {
  LoginThrottleSettings logins;
  UploadLimits uploads;
  // The longest text of a post, comment or private message kept (bytes):
  // far above what the client lets a user write, low enough that a page of
  // a hundred messages stays small.
  std::size_t maxContentBytes = 8 * 1024;
  // Reports and voice clips kept.
  SampleKeptBounds kept;
  // Texts one account writes.
  SamplePostBounds posts;
  // The service's data folder (kept reports) and where its log lines go
  // (nothing: standard error).
  std::string dataFolder;
  std::function<void(const std::string&)> log;
  // The location protocol's account: the client's position blocks (its
  // "lbsData") are deciphered with it.
  std::string lbsUser;
  std::string lbsPassword;
};

// The most ids one deletion of private or chat messages takes ("ret" -413
// beyond): the client deletes the rows a user ticks in one conversation,
// which holds 200 messages after a refresh and a page more for each page
// scrolled back; the whole list goes to the store as one statement.
inline constexpr std::size_t kMaxDeletedIds = 1000;
// The most topics one account makes (by first subscriptions to names its
// posts use; "ret" -413 beyond); subscribing to topics that are there makes none.
inline constexpr std::size_t kMaxTopicsMadePerAccount = 100;

// The session a command's envelope names: the service hands out session
// ids of 32 hexadecimal digits, so a longer text names none and is never
// looked up (nor hashed for the store).
inline constexpr std::size_t kLongestSessionId = 64;
inline std::optional<std::string> namedSession(const nrloop::CommandAttrs& envelope) {
  auto sid = envelope.string("sid");
  if (!sid || sid->empty() || sid->size() > kLongestSessionId) return std::nullopt;
  return sid;
}

// The most bytes of a command's envelope besides its body ("brisel"): the
// client's few attributes there (its version text, licence, area code,
// sessions) take some hundred bytes.
inline constexpr std::size_t kMaxEnvelopeBytes = 16 * 1024;

// 32 hex digits from the system's random source: session and device keys,
// upload names.
std::string randomToken();

class SampleCommands {
 public:
  // `baseUrl` gives the service's own address ("http://127.0.0.1:<port>") for picture URLs.
  SampleCommands(SampleStore& store, std::function<std::string()> baseUrl, SampleCommandSettings settings = {});

  // Never throws: a failure of the store is answered with kServiceFailure.
  nrloop::CommandReply answer(const nrloop::CommandRecord& command);
  // The answer of a command known before its body is deciphered (the record
  // has its envelope only): a command the service does not have, one that
  // needs a session without a session the service knows, an envelope or a
  // body longer than anything the command takes (bodyBound), a picture
  // ("uploadPic", "postMsg2"), voice clip or reported text past its bounds,
  // and a post whose picture comes without its text or after a text past its
  // bound. Nothing for any other (never throws).
  std::optional<nrloop::CommandReply> answerBeforeBody(const nrloop::CommandRecord& command);
  // The answer of a command known from the first bytes of its HTTP body
  // and its length (`head` has the packet's fields ahead of its envelope,
  // nothing else), before the body is read or takes room: bytes whose
  // packet fields do not read there, HTTP 400; a command the service does
  // not have, iRet -2; a body longer than its command's bodyBound and the
  // envelope's room together, -413. Nothing for any other; touches no store
  // (asked on the connection thread).
  std::optional<nrloop::CommandReply> answerFromLength(const nrloop::CommandRecord& head, std::size_t announced) const;
  // Whether the command is answered without a session (sign-in, start-up).
  static bool isOpen(std::string_view function);

 private:
  // The length of the bytes `name` a command sends, for a refusal by their
  // bounds before its body is deciphered; nothing when the command is to be
  // answered the whole way (`answeredFirst`: the attributes ahead of the
  // bytes hold something answered before them). `closing`: the bytes close
  // the body as the client writes it.
  // The answer the attributes ahead of the bytes already decide (a text past
  // its bound, a post without its text) goes to `first`.
  std::optional<std::size_t> uploadedLength(
      const nrloop::CommandRecord& command, const NRCommandEntry& entry, const std::string& name, bool closing,
      const std::function<std::optional<FieldRefusal>(const nrloop::CommandAttrs&)>& answeredFirst,
      std::optional<FieldRefusal>& first) const;
  // The refusal of a text its account has no room left for (see answerBeforeBody).
  std::optional<nrloop::CommandReply> textRoomBeforeBody(const nrloop::CommandRecord& command, const AccountRow& user);
  // The answer of an upload's bounds before its body is read (see answerBeforeBody).
  std::optional<nrloop::CommandReply> uploadBeforeBody(const nrloop::CommandRecord& command, const NRCommandEntry& entry,
                                                       const AccountRow& user);
  nrloop::CommandReply answerUnguarded(const nrloop::CommandRecord& command);

  // A sign-in (SampleLogin.cpp). Failures count against the account asked
  // for, from whatever address; a device the service gave a key ("ksid") at
  // an earlier sign-in of that account, naming it in its envelope, has a
  // count of its own, so guesses from others never lock the owner out.
  nrloop::CommandReply login(const nrloop::CommandRecord& command, const DeclaredParams& body);
  // Why the picture is refused, or nothing.
  std::optional<std::string> refusedPicture(const qor::Bytes& bytes) const;
  // Checks an uploaded picture and keeps it as the account's under the
  // bounds of its uploads (its new name into `name`), or the refusal.
  std::optional<nrloop::CommandReply> keepPicture(const std::string& account, const qor::Bytes& bytes, std::string& name);
  // The bounds of an account's pictures, and the refusal for an outcome
  // under them (nothing when kept).
  SampleStore::UploadBound pictureBound() const;
  static std::optional<nrloop::CommandReply> pictureRefusal(SampleStore::UploadKept kept,
                                                            const SampleStore::UploadBound& bound);
  static void withSwitch(nrloop::CommandReply& reply);
  static nrloop::CommandReply gateReply(nrloop::CommandReply reply);
  // Calls `keep` with the posted text's web addresses turned into the
  // service's short links, in one transaction with the links: the refusal
  // when the text so grows past the bound of a post, and then nothing is
  // stored (nor when `keep` throws).
  std::optional<nrloop::CommandReply> keepWithShortLinks(const std::string& account, const std::string& text,
                                                         const std::function<void(const std::string&)>& keep);

  SampleStore& store_;
  std::function<std::string()> baseUrl_;
  SampleCommandSettings settings_;
  LoginThrottle logins_;
  // An account's own settings, marks, reports and registration.
  std::shared_ptr<SampleAccountCommands> accounts_;
};

}  // namespace sample
