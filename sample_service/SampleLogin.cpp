// Signing in: the password check, its throttle and the session it starts.

#include <algorithm>
#include <cmath>

#include "SampleAccountCommands.h"
#include "SampleCommands.h"
#include "SampleReplies.h"
#include "SampleSeed.h"
#include "SampleStore.h"
#include "loopback/StructWriter.h"

namespace sample {

nrloop::CommandReply SampleCommands::login(const nrloop::CommandRecord& command, const DeclaredParams& body) {
  if (!body.has("pwd")) return CommandReply::answer(failure(kMissingParameter, "缺少参数 pwd"));
  std::optional<AccountRow> account;
  if (auto un = body.string("un"); un && !un->empty()) account = store_.account(*un);
  const auto uin = id64(body, "uin");
  if (!account && uin) {
    account = store_.accountByUin(*uin);
  }
  if (!account) account = accounts_->accountForSignIn(body);  // by a registered mobile number
  if (!account && !body.has("un") && !body.has("uin") && !body.has("email") && !body.has("phone"))
    return CommandReply::answer(failure(kMissingParameter, "缺少参数 un"));
  // Failures count against the account asked for (by any of its names), or
  // against the name given when there is no such account.
  std::string asked = account ? account->id : body.string("un").value_or("");
  if (!account && asked.empty()) {
    if (uin) asked = "#" + std::to_string(*uin);
    else asked = body.string("email").value_or(body.string("phone").value_or(""));
  }
  // Counted per account whatever the address; names that are no account
  // apart. A device that signed in to this account before and names the key
  // it was given then is counted on its own: a flood of wrong passwords for
  // the account (from anywhere, with no key or another's) delays everyone
  // but the owner's devices, and each device's own wrong tries delay it.
  const bool known = account.has_value();
  const std::string device = known ? command.envelope.string("ksid").value_or("") : std::string();
  const bool ownDevice = known && !device.empty() && logins_.trusts(asked, device);
  const std::string counted = ownDevice ? LoginThrottle::deviceName(asked, device) : asked;
  if (auto wait = logins_.admit(counted, known)) {
    const long seconds = std::max(1L, static_cast<long>(std::ceil(*wait)));
    return CommandReply::answer(failure(kTooManyAttempts, "登录失败次数过多，请 " + std::to_string(seconds) + " 秒后再试"));
  }
  // An attempt that ends in neither (the store fails) is not left counted.
  struct Attempt {
    LoginThrottle& throttle;
    const std::string& account;
    bool known;
    bool ended = false;
    ~Attempt() {
      if (!ended) throttle.abandoned(account, known);
    }
  } attempt{logins_, counted, known};
  const auto pwd = body.string("pwd").value_or("");
  // The password is checked again as the session is stored, in one step: a
  // reset between the first check and the session leaves none.
  const std::string sid = randomToken();
  if (!account || storedPassword(account->id, pwd) != account->pwdDigest ||
      !store_.startSession(sid, account->id, account->pwdDigest)) {
    attempt.ended = true;
    logins_.failed(counted, known);
    return CommandReply::answer(failure(kWrongPassword, "帐号或密码错误"));
  }
  attempt.ended = true;
  // A device's success ends its own count only: others' guesses stay delayed.
  logins_.succeeded(counted, known);
  // A device that named its key keeps it; any other is given a new one.
  const std::string key = ownDevice ? device : randomToken();
  logins_.trust(account->id, key);
  Builder b{store_, baseUrl_(), account->id};
  AnswerPacket answer;
  answer.body().set("uin", account->uin).set("sid", sid).set("wsid", randomToken()).set("ksid", key);
  putStruct(answer, "account", b.simple(*account));
  return CommandReply::answer(answer);
}

}  // namespace sample
