#pragma once
// The commands by which an account changes its own settings and marks, sends
// reports, and registers by mobile number, answered from the sample store:
//
// - server-side preferences ("updateUserSetting", "updateUserFlag",
//   "shieldNullRefer"), muted reminders ("shieldRemind"), the black list
//   ("setBlackList"), praise ("praiseSomeone"), chat rooms ("deleteChatMsg",
//   "forbidChat", and the check of "postChatMsg" against it), reported content
//   ("informSomething"), the removal of the published position
//   ("removeLocation") and audio uploads ("uploadAudio", within a bound of
//   clips and bytes for each account) are kept in the store;
// - crash, statistics and log reports ("vylStatReport2", "uploadCrashLog",
//   "uploadUserLog") are kept as files of the service's choosing under
//   "<data folder>/reports", of three kinds of its own, each bounded in size,
//   the folder as a whole in bytes (the oldest go first); "getVylCfgInfo"
//   asks for crash reports;
// - registration by mobile number: "HMTMobileVerify" sends a verification
//   code (there is no SMS: the code goes to the service's log; one a minute
//   for a number, none while it is checked, a few an hour from one client
//   for numbers of no account), "HMTMobileCheckVerify" checks it (a try is
//   counted and checked in one step), "HMTRegister" makes the account of a
//   checked number, "HMTResetPassword" gives the account of a checked number
//   a new password and ends its sessions (its SMS text goes to a file of
//   "<data folder>/sms" that only the service's user can read, never to the
//   log). A number is read one way by all of them and by the sign-in: its
//   digits without "+" or leading zeros.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "sample_service/SampleKeptBounds.h"
#include "SampleParams.h"
#include "SampleStore.h"
#include "loopback/command_server.h"

namespace sample {

// Command results of the verification of a mobile number.
inline constexpr std::int32_t kWrongVerifyCode = -103;    // the code is not the one sent
inline constexpr std::int32_t kVerifyCodeExpired = -104;  // too old, or too many wrong tries: ask again

// With the bounds of what is kept of reports and voice clips.
struct SampleAccountSettings : SampleKeptBounds {
  std::string dataFolder;
  // Where the service's log lines go (the verification codes among them).
  std::function<void(const std::string&)> log;
  std::function<std::string()> baseUrl;
  // A verification code: how long it holds (seconds), the wrong tries it
  // takes, how long a number stays checked for registering or resetting, and
  // the wait before another code is sent to the same number.
  double codeLifetime = 600;
  int codeTries = 5;
  double checkedLifetime = 1800;
  double resendInterval = 60;
  // Codes one client (address) has sent to numbers of no account within
  // `newNumberWindow` seconds, those of all the clients of one range of
  // addresses (registrationRange) together, and the clients (and ranges)
  // followed at once. A client with many addresses of one range makes few
  // accounts an hour; clients of other ranges are not held up.
  int newNumberCodes = 10;
  int newNumberRangeCodes = 30;
  double newNumberWindow = 3600;
  std::size_t maxCodeClients = 4096;
};

// The range of addresses `address` counts in for the codes of new numbers:
// its /24 ("10.1.2.x"), the whole loopback network for a loopback address
// (one machine, which may use any of them), the text itself for any other.
std::string registrationRange(const std::string& address);

class SampleAccountCommands {
 public:
  SampleAccountCommands(SampleStore& store, SampleAccountSettings settings);

  // The answer of a command of this set, or nothing for any other command.
  // `user` is the signed-in account (none for the commands that need no
  // session).
  std::optional<nrloop::CommandReply> answer(const nrloop::CommandRecord& command, const DeclaredParams& body,
                                             const std::optional<AccountRow>& user);

  // The refusal of a voice clip ("uploadAudio") or reported text
  // ("informSomething") of `length` bytes past its bounds, as its command
  // answers it once its body is read; nothing when it may be within them (a
  // clip of the length of one the account keeps may be that one again).
  // Asked before the body is deciphered.
  std::optional<nrloop::CommandReply> refusedBeforeBody(const std::string& function, std::size_t length,
                                                        const AccountRow& user);

  // The account a sign-in names by a registered mobile number: its "phone",
  // or an account number that is no account's but a registered number's
  // digits (the client sends a number without "+" or "0" in front as one).
  std::optional<AccountRow> accountForSignIn(const DeclaredParams& body);

 private:
  nrloop::CommandReply mobileVerify(const DeclaredParams& body, const std::string& client);
  // Whether `client` may have a code sent to a number of no account now;
  // counts it when so.
  bool takeNewNumberCode(const std::string& client, double now);
  nrloop::CommandReply mobileCheckVerify(const DeclaredParams& body);
  nrloop::CommandReply registerAccount(const DeclaredParams& body);
  nrloop::CommandReply resetPassword(const DeclaredParams& body);
  nrloop::CommandReply keepReport(const nrloop::CommandRecord& command, const std::string& kind, const std::string& text,
                                  const std::optional<AccountRow>& user);
  // The refusal of a report (a file: `kind` "report"; a reported text:
  // "inform") of `bytes` past the store's bound or past what its reporter
  // reports a day (reportsPerAddressDay, `maxBytes`): the signed-in
  // `account`, or with none the address; nothing when it is counted.
  std::optional<nrloop::CommandReply> reportRefusal(const nrloop::CommandRecord& command, const std::string& account,
                                                    const std::string& kind, std::size_t bytes, std::size_t maxBytes);
  // The refusals of voice clips and reported texts past their bounds.
  nrloop::CommandReply audioTooLarge() const;
  nrloop::CommandReply informTooLong() const;
  std::optional<nrloop::CommandReply> audioRefusal(SampleStore::UploadKept kept) const;
  // Whether the number's code was checked a short while ago.
  bool recentlyChecked(const std::string& mobile);
  void log(const std::string& line) const;

  SampleStore& store_;
  SampleAccountSettings settings_;
  std::mutex reportsMutex_;
  std::mutex codeClientsMutex_;
  std::map<std::string, std::deque<double>> codeClients_;  // times of codes for new numbers, by client
  std::map<std::string, std::deque<double>> codeRanges_;   // the same, by range of addresses
};

}  // namespace sample
