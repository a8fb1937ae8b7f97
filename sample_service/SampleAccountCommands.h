#pragma once
// The commands by which an account changes its own settings and marks, sends
// reports, and registers by mobile number, answered from the sample store:
//
// - server-side preferences ("updateUserSetting", "updateUserFlag",
//   "shieldNullRefer"), muted reminders ("shieldRemind"), the black list
//   ("setBlackList"), praise ("praiseSomeone"), chat rooms ("deleteChatMsg",
//   "forbidChat", and the check of "postChatMsg" against it), reported content
//   ("informSomething"), the removal of the published position
//   ("removeLocation") and audio uploads ("uploadAudio") are kept in the store;
// - crash, statistics and log reports ("vylStatReport2", "uploadCrashLog",
//   "uploadUserLog") are kept as files of the service's choosing under
//   "<data folder>/reports", each bounded in size; "getVylCfgInfo" asks for
//   crash reports;
// - registration by mobile number: "HMTMobileVerify" sends a verification
//   code (there is no SMS: the code goes to the service's log),
//   "HMTMobileCheckVerify" checks it, "HMTRegister" makes the account of a
//   checked number, "HMTResetPassword" gives the account of a checked number
//   a new password (its SMS text goes to a file of "<data folder>/sms" that
//   only the service's user can read, never to the log).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "SampleStore.h"
#include "loopback/command_server.h"

namespace sample {

// Command results of the verification of a mobile number.
inline constexpr std::int32_t kWrongVerifyCode = -103;    // the code is not the one sent
inline constexpr std::int32_t kVerifyCodeExpired = -104;  // too old, or too many wrong tries: ask again

struct SampleAccountSettings {
  std::string dataFolder;
  // Where the service's log lines go (the verification codes among them).
  std::function<void(const std::string&)> log;
  std::function<std::string()> baseUrl;
  // The largest report, audio clip and reported text kept (bytes), and the
  // reports kept of each kind (the oldest go first).
  std::size_t maxReportBytes = 4 * 1024 * 1024;
  std::size_t maxAudioBytes = 4 * 1024 * 1024;
  std::size_t maxInformBytes = 64 * 1024;
  std::size_t keptReports = 200;
  // A verification code: how long it holds (seconds), the wrong tries it
  // takes, how long a number stays checked for registering or resetting, and
  // the wait before another code is sent to the same number.
  double codeLifetime = 600;
  int codeTries = 5;
  double checkedLifetime = 1800;
  double resendInterval = 60;
};

class SampleAccountCommands {
 public:
  SampleAccountCommands(SampleStore& store, SampleAccountSettings settings);

  // The answer of a command of this set, or nothing for any other command.
  // `user` is the signed-in account (none for the commands that need no
  // session).
  std::optional<nrloop::CommandReply> answer(const nrloop::CommandRecord& command,
                                             const std::optional<AccountRow>& user);

  // The account a sign-in names by a registered mobile number: its "phone",
  // or an account number that is no account's but a registered number's
  // digits (the client sends a number without "+" or "0" in front as one).
  std::optional<AccountRow> accountForSignIn(const nrloop::CommandAttrs& body);

 private:
  nrloop::CommandReply mobileVerify(const nrloop::CommandAttrs& body);
  nrloop::CommandReply mobileCheckVerify(const nrloop::CommandAttrs& body);
  nrloop::CommandReply registerAccount(const nrloop::CommandAttrs& body);
  nrloop::CommandReply resetPassword(const nrloop::CommandAttrs& body);
  nrloop::CommandReply keepReport(const std::string& kind, const std::string& text,
                                  const std::optional<AccountRow>& user);
  // Whether the number's code was checked a short while ago.
  bool recentlyChecked(const std::string& mobile);
  void log(const std::string& line) const;

  SampleStore& store_;
  SampleAccountSettings settings_;
};

}  // namespace sample
