#include "SampleAccountCommands.h"

#include "SampleReplies.h"

#include <arpa/inet.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <set>
#include <vector>

#include "SampleSeed.h"
#include "SampleTextChecks.h"
#include "loopback/StructWriter.h"
#include "pf/core/Clock.h"
#include "wire/AccountStructs.h"
#include "wire/BixInputStream.h"
#include "wire/ReportStructs.h"

namespace sample {

// File-local helpers live in a namespace of their own: the files of the
// service share translation units.
namespace account_commands {
namespace {

using nrloop::AnswerPacket;
using nrloop::CommandAttrs;
using nrloop::CommandReply;

// Command results shared with the other commands of the service.
constexpr std::int32_t kMissing = -1;
constexpr std::int32_t kTooFrequent = -102;
constexpr std::int32_t kNotAllowedHere = -403;
constexpr std::int32_t kNoSuch = -404;
constexpr std::int32_t kTooLarge = -413;

// Keys of the preferences dictionary the client keeps in step with it.
constexpr const char* kShieldBlankRelayKey = "kYLKD_PAD_KEY_ShieldBlankRelay";
// Bounds of a kept preferences dictionary.
constexpr std::size_t kMaxSettingEntries = 64;
constexpr std::size_t kMaxSettingKey = 128;
constexpr std::size_t kMaxSettingValue = 1024;

CommandReply refusal(std::int32_t ret, const std::string& text) {
  AnswerPacket answer;
  answer.ret(ret).errorstring(text);
  return CommandReply::answer(answer);
}

CommandReply accepted(AnswerPacket answer = {}) { return CommandReply::answer(std::move(answer)); }

double secondsNow() { return pf::core::now().secondsSince1970; }

std::int32_t timeNow() { return static_cast<std::int32_t>(secondsNow()); }

std::string randomDigits(std::size_t count) {
  std::string out;
  while (out.size() < count) {
    unsigned char b = 0;
    if (RAND_bytes(&b, 1) != 1) throw std::runtime_error("no random bytes");
    if (b < 250) out += static_cast<char>('0' + b % 10);  // no bias towards low digits
  }
  return out;
}

std::string randomText(std::size_t count) {
  static const std::string letters = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string out;
  while (out.size() < count) {
    unsigned char b = 0;
    if (RAND_bytes(&b, 1) != 1) throw std::runtime_error("no random bytes");
    if (b < 224) out += letters[b % letters.size()];  // 224 = 4 * 56: no bias
  }
  return out;
}

// A mobile number as the service keys it, the one reading of it everywhere
// (registration, checks, sign-in, reset): its digits without an optional "+"
// in front and without leading zeros (a trunk "0" or an international "00"
// writes the same number), 5 to 20 of them; nothing for any other text.
std::optional<std::string> mobileDigits(const std::string& text) {
  std::string digits = text;
  if (!digits.empty() && digits.front() == '+') digits.erase(0, 1);
  if (digits.empty() || digits.size() > 24) return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) return std::nullopt;
  digits.erase(0, digits.find_first_not_of('0') == std::string::npos ? digits.size() : digits.find_first_not_of('0'));
  if (digits.size() < 5 || digits.size() > 20) return std::nullopt;
  return digits;
}

// What the store keeps of a verification code.
std::string storedVerification(const std::string& mobile, const std::string& code) {
  return sha256Hex("nr-sample-verify:" + mobile + ":" + code);
}

// A password digest as the client's sign-in sends it: 32 hexadecimal digits
// (upper case as kept).
std::optional<std::string> passwordDigest(const std::string& text) {
  if (text.size() != 32 || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); }))
    return std::nullopt;
  std::string out = text;
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

template <class T>
void putStructure(AnswerPacket& answer, const std::string& name, const T& value) {
  qor::AttrMap map = answer.body().map();
  map[name][T::className()] = nrloop::StructWriter().structure(T::info(), &value, 0).bytes();
  answer.body() = CommandAttrs(std::move(map));
}

template <class T>
void putStructures(AnswerPacket& answer, const std::string& name, const std::vector<T>& list) {
  qor::AttrMap map = answer.body().map();
  map[name]["list<" + T::className() + ">"] = nrloop::StructWriter().list(T::info(), &list, 0).bytes();
  answer.body() = CommandAttrs(std::move(map));
}

// "20261214-204800" (UTC) of a time.
std::string fileTime(double seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
  return text;
}

// Writes `bytes` to a new file only the service's user can read.
bool writePrivateFile(const std::filesystem::path& path, const std::string& bytes) {
  const std::filesystem::path temp = path.string() + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    std::filesystem::permissions(temp, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  return !ec;
}

}  // namespace
}  // namespace account_commands

SampleAccountCommands::SampleAccountCommands(SampleStore& store, SampleAccountSettings settings)
    : store_(store), settings_(std::move(settings)) {}

void SampleAccountCommands::log(const std::string& line) const {
  using namespace account_commands;
  if (settings_.log) settings_.log(line);
}

std::optional<AccountRow> SampleAccountCommands::accountForSignIn(const DeclaredParams& body) {
  using namespace account_commands;
  std::optional<std::string> mobile;
  if (auto phone = body.string("phone"); phone && !phone->empty()) {
    mobile = mobileDigits(*phone);
  } else if (auto uin = body.int64("uin"); uin && *uin > 0 && *uin != std::numeric_limits<std::int64_t>::max()) {
    mobile = mobileDigits(std::to_string(*uin));
  } else if (auto un = body.string("un"); un && !un->empty()) {
    mobile = mobileDigits(*un);  // a number typed as the account, in any of its writings
  }
  if (!mobile) return std::nullopt;
  auto id = store_.accountOfMobile(*mobile);
  if (!id) return std::nullopt;
  return store_.account(*id);
}

std::optional<nrloop::CommandReply> SampleAccountCommands::answer(const nrloop::CommandRecord& command,
                                                                  const DeclaredParams& body,
                                                                  const std::optional<AccountRow>& user) {
  using namespace account_commands;
  const std::string& name = command.functionName;

  // Commands that need no session.
  if (name == "HMTMobileVerify") return mobileVerify(body, command.http.peer);
  if (name == "HMTMobileCheckVerify") return mobileCheckVerify(body);
  if (name == "HMTRegister") return registerAccount(body);
  if (name == "HMTResetPassword") return resetPassword(body);
  if (name == "getVylCfgInfo") {
    // The service asks for crash reports (type 3) over any network.
    brisel::VylCfgInfo crash;
    crash.type = 3;
    crash.fileSize = 20480;
    crash.tryNum = 1;
    crash.netSwitch = 0;
    crash.callInter = 3600;
    crash.reportSwitch = 1;
    AnswerPacket answer;
    putStructures(answer, "vylcfgList", std::vector<brisel::VylCfgInfo>{crash});
    return accepted(answer);
  }
  if (name == "uploadUserLog" || name == "uploadCrashLog") {
    auto data = body.string("data");
    if (!data) return refusal(kMissing, "缺少参数 data");
    return keepReport(command, name == "uploadUserLog" ? "userlog" : "crashlog", *data, user);
  }
  if (name == "vylStatReport2") {
    auto info = body.structure<brisel::VylStatInfo>("vylData");
    if (!info) return refusal(kMissing, "缺少参数 vylData");
    const int type = body.int8("type").value_or(0);
    std::string text = "type: " + std::to_string(type) + "\nuuid: " + info->uuid + "\nproductId: " + info->productId +
                       "\nosVer: " + info->osVer + "\nexceptionType: " + info->exceptionType +
                       "\nexceptionAddress: " + info->exceptionAddress + "\ncrashTime: " +
                       std::to_string(info->crashTime) + "\nthreadName: " + info->threadName + "\ncauseBy: " +
                       info->causeBy + "\ncallStack:\n" + info->callStack + "\neventList:\n";
    text.append(info->eventList.begin(), info->eventList.end());
    // One kind for every type: the client's byte names no file of the service.
    return keepReport(command, "stat", text, user);
  }
  if (!user) return std::nullopt;
  const std::string& me = user->id;

  if (name == "updateUserSetting") {
    // type 0 fetches the dictionary, 1 replaces it with "mapData".
    const auto type = body.int8("type").value_or(0);
    SampleStore::UserSettings settings = store_.userSettings(me);
    if (type == 1) {
      auto map = body.stringMap("mapData");
      if (!map) return refusal(kMissing, "缺少参数 mapData");
      if (map->size() > kMaxSettingEntries) return refusal(kTooLarge, "设置项过多");
      for (const auto& [key, value] : *map) {
        if (key.empty() || key.size() > kMaxSettingKey || value.size() > kMaxSettingValue)
          return refusal(kTooLarge, "设置项过长");
        if (!plainText(key) || !textWithoutNul(value)) return refusal(kMissing, "设置项无效");
      }
      settings.values = *map;
      settings.timestamp = std::max<std::int64_t>(settings.timestamp + 1, timeNow());
      store_.setUserSettings(me, settings);
    } else if (type != 0) {
      return refusal(kMissing, "type 无效");
    }
    AnswerPacket answer;
    answer.body().set("timeStamp", settings.timestamp).set("mapData", qor::StringMap(settings.values));
    return accepted(answer);
  }
  if (name == "shieldNullRefer") {
    // type 1 hides reposts without text, 2 shows them; kept in the
    // preferences dictionary, whose version it raises.
    const auto type = body.int8("type");
    if (!type) return refusal(kMissing, "缺少参数 type");
    if (*type != 1 && *type != 2) return refusal(kMissing, "type 无效");
    SampleStore::UserSettings settings = store_.userSettings(me);
    settings.values[kShieldBlankRelayKey] = *type == 1 ? "1" : "0";
    settings.timestamp = std::max<std::int64_t>(settings.timestamp + 1, timeNow());
    store_.setUserSettings(me, settings);
    AnswerPacket answer;
    answer.body().set("status", static_cast<std::int8_t>(*type == 1 ? 1 : 0));
    return accepted(answer);
  }
  if (name == "updateUserFlag") {
    // opType 0 fetches the word; 1 sets the bits of "userFlagMask" as
    // "userFlag" has them and leaves the others.
    const auto opType = body.int8("opType").value_or(0);
    std::int64_t word = store_.userFlag(me);
    if (opType == 1) {
      const auto flag = body.int64("userFlag");
      const auto mask = body.int64("userFlagMask");
      if (!flag || !mask) return refusal(kMissing, flag ? "缺少参数 userFlagMask" : "缺少参数 userFlag");
      word = (word & ~*mask) | (*flag & *mask);
      store_.setUserFlag(me, word);
    } else if (opType != 0) {
      return refusal(kMissing, "opType 无效");
    }
    AnswerPacket answer;
    answer.body().set("userFlag", word);
    return accepted(answer);
  }
  if (name == "shieldRemind") {
    // type 1 mutes the reminders of the listed messages, 2 lets them come again.
    const auto type = body.int8("type");
    const auto ids = idList(body, "msgIdList");
    if (!type || !ids || ids->empty()) return refusal(kMissing, type ? "缺少参数 msgIdList" : "缺少参数 type");
    if (*type != 1 && *type != 2) return refusal(kMissing, "type 无效");
    // The list is bounded (SampleTextBounds); its check and its change are
    // one statement each, in one transaction.
    bool missing = false;
    store_.transaction([&] {
      missing = !store_.messagesExist(*ids);
      if (missing) return;
      if (*type == 1)
        store_.muteReminders(me, *ids, timeNow());
      else
        store_.unmuteReminders(me, *ids);
    });
    if (missing) return refusal(kNoSuch, "消息不存在");
    return accepted();
  }
  if (name == "setBlackList" || name == "praiseSomeone") {
    // setBlackList: oprType 0 blocks the account, 1 takes it off the list;
    // praiseSomeone: opType 0 praises it, 1 takes the praise back.
    const bool black = name == "setBlackList";
    const auto target = body.string("accountId");
    if (!target || target->empty()) return refusal(kMissing, "缺少参数 accountId");
    const auto account = store_.account(*target);
    if (!account) return refusal(kNoSuch, "用户不存在");
    if (sameText(account->id, me)) return refusal(kNotAllowedHere, black ? "不能把自己加入黑名单" : "不能赞自己");
    const auto op = body.int8(black ? "oprType" : "opType").value_or(0);
    const std::string kind = black ? "black_list" : "praises";
    if (op == 0) {
      store_.mark(kind, me, account->id, timeNow());
    } else if (op == 1) {
      if (!store_.unmark(kind, me, account->id)) return refusal(kNoSuch, black ? "该用户不在黑名单中" : "尚未赞过该用户");
    } else {
      return refusal(kMissing, black ? "oprType 无效" : "opType 无效");
    }
    AnswerPacket answer;
    if (!black) answer.body().set("praiseCount", static_cast<std::int64_t>(store_.countMarkedBy(kind, account->id)));
    return accepted(answer);
  }
  if (name == "forbidChat") {
    // opType 0 forbids the account to write to the signed-in one in the room
    // (room 0: in every room), 1 allows it again.
    const auto target = body.string("accountId");
    if (!target || target->empty()) return refusal(kMissing, "缺少参数 accountId");
    const auto account = store_.account(*target);
    if (!account) return refusal(kNoSuch, "用户不存在");
    if (sameText(account->id, me)) return refusal(kNotAllowedHere, "不能对自己执行此操作");
    const std::int64_t room = std::max<std::int64_t>(0, body.int64("roomId").value_or(0));
    const auto op = body.int8("opType").value_or(0);
    if (op == 0) {
      store_.forbidChat(me, account->id, room, timeNow());
    } else if (op == 1) {
      if (!store_.allowChat(me, account->id, room)) return refusal(kNoSuch, "该用户未被禁言");
    } else {
      return refusal(kMissing, "opType 无效");
    }
    return accepted();
  }
  if (name == "postChatMsg") {
    // An account the receiver forbade cannot write to it; the post itself is
    // answered by the message commands.
    const auto to = body.string("relAccountId");
    const std::int64_t room = std::max<std::int64_t>(0, body.int64("roomId").value_or(0));
    if (to && !to->empty() && store_.chatForbidden(*to, me, room)) return refusal(kNotAllowedHere, "对方已禁止你发言");
    return std::nullopt;
  }
  if (name == "deleteChatMsg") {
    // The listed messages of the signed-in account's chat with "accountId".
    const auto partner = body.string("accountId");
    const auto ids = idList(body, "msgIdList");
    if (!partner || partner->empty()) return refusal(kMissing, "缺少参数 accountId");
    if (!ids || ids->empty()) return refusal(kMissing, "缺少参数 msgIdList");
    // At most kMaxDeletedIds (the bounds of lists, SampleTextBounds).
    if (store_.deletePrivate(me, *partner, *ids) == 0) return refusal(kNoSuch, "消息不存在");
    return accepted();
  }
  if (name == "informSomething") {
    const auto text = body.bytes("informText");
    if (!text || text->empty()) return refusal(kMissing, "缺少参数 informText");
    if (text->size() > settings_.maxInformBytes) return informTooLong();
    if (auto refused = reportRefusal(command, me, "inform", text->size(), 16 * settings_.maxInformBytes)) return *refused;
    const auto id = store_.putInform(me, body.int8("type").value_or(0), *text, timeNow());
    log("report " + std::to_string(id) + " of content from " + me + " kept");
    return accepted();
  }
  if (name == "removeLocation") {
    // Only the signed-in account's own position.
    const auto id = body.string("accountId");
    if (!id || id->empty()) return refusal(kMissing, "缺少参数 accountId");
    if (!sameText(*id, me)) return refusal(kNotAllowedHere, "不能清除其他用户的位置");
    store_.clearPosition(me);
    return accepted();
  }
  if (name == "uploadAudio") {
    const auto audio = body.bytes("audioData");
    if (!audio || audio->empty()) return refusal(kMissing, "缺少参数 audioData");
    if (audio->size() > settings_.maxAudioBytes) return audioTooLarge();
    const std::string digest = md5Hex(std::string(audio->begin(), audio->end()));
    if (auto refused = audioRefusal(store_.putOwnedUpload(me, "audio/" + digest, *audio, settings_.maxAudioClipsPerAccount,
                                                          settings_.maxAudioBytesPerAccount, timeNow())))
      return *refused;
    AnswerPacket answer;
    answer.body().set("audioURL", (settings_.baseUrl ? settings_.baseUrl() : std::string()) + "/audio/" + digest);
    return accepted(answer);
  }
  return std::nullopt;
}

nrloop::CommandReply SampleAccountCommands::audioTooLarge() const {
  using namespace account_commands;
  return refusal(kTooLarge, "语音过大：最多 " + std::to_string(settings_.maxAudioBytes) + " 字节");
}

nrloop::CommandReply SampleAccountCommands::informTooLong() const {
  using namespace account_commands;
  return refusal(kTooLarge, "举报内容过长：最多 " + std::to_string(settings_.maxInformBytes) + " 字节");
}

std::optional<nrloop::CommandReply> SampleAccountCommands::audioRefusal(SampleStore::UploadKept kept) const {
  using namespace account_commands;
  switch (kept) {
    case SampleStore::UploadKept::Kept: return std::nullopt;
    case SampleStore::UploadKept::TooMany:
      return refusal(kTooLarge, "语音过多：每个帐号最多 " + std::to_string(settings_.maxAudioClipsPerAccount) + " 段");
    case SampleStore::UploadKept::StoreFull: return refusal(kTooLarge, kStoreFull);
    case SampleStore::UploadKept::ShareFull: return refusal(kTooLarge, kShareFull);
    case SampleStore::UploadKept::TooLarge:
    case SampleStore::UploadKept::TooFast:  // no bound of time on voice clips
      break;
  }
  return refusal(kTooLarge, "语音总量过大：每个帐号最多 " + std::to_string(settings_.maxAudioBytesPerAccount) + " 字节");
}

std::optional<nrloop::CommandReply> SampleAccountCommands::refusedBeforeBody(const std::string& function,
                                                                            std::size_t length, const AccountRow& user) {
  using namespace account_commands;
  if (function == "informSomething") {
    if (length > settings_.maxInformBytes) return informTooLong();
    return std::nullopt;
  }
  if (function != "uploadAudio") return std::nullopt;
  if (length > settings_.maxAudioBytes) return audioTooLarge();
  // A clip the account keeps already is taken again whatever its bounds:
  // one as long as this may be it.
  if (store_.ownsUploadOfSize(user.id, "audio/", length)) return std::nullopt;
  const SampleStore::UploadBound bound{settings_.maxAudioClipsPerAccount, settings_.maxAudioBytesPerAccount, 0, 0, 0};
  return audioRefusal(store_.uploadRoom(user.id, "audio/", length, bound, timeNow()));
}

std::optional<nrloop::CommandReply> SampleAccountCommands::reportRefusal(const nrloop::CommandRecord& command,
                                                                         const std::string& account,
                                                                         const std::string& kind, std::size_t bytes,
                                                                         std::size_t maxBytes) {
  using namespace account_commands;
  // What is reported a day is bounded: a signed-in account's reports by
  // the account (the accounts of one address share nothing, so one of them
  // uses up none of another's), the others by their address. And a report
  // counts in the store's bound as any text does.
  if (store_.roomFor(std::string(), bytes, timeNow()) != SampleStore::Room::Enough) return refusal(kTooLarge, kStoreFull);
  const std::int64_t day = timeNow() / 86400;
  std::string reporter = command.http.peer;
  if (!account.empty()) {
    reporter = "account ";
    for (unsigned char c : account) reporter += static_cast<char>(std::tolower(c));  // ids are matched without case
  }
  if (!store_.countReport(reporter, kind, day, bytes, settings_.reportsPerAddressDay, maxBytes))
    return refusal(kTooLarge, std::string("今日举报或报告过多：") + (account.empty() ? "每个地址" : "每个帐号") + "每天最多 " +
                                  std::to_string(settings_.reportsPerAddressDay) + " 份、共 " + std::to_string(maxBytes) +
                                  " 字节，请明天再试");
  return std::nullopt;
}

nrloop::CommandReply SampleAccountCommands::keepReport(const nrloop::CommandRecord& command, const std::string& kind,
                                                       const std::string& text, const std::optional<AccountRow>& user) {
  using namespace account_commands;
  if (text.size() > settings_.maxReportBytes)
    return refusal(kTooLarge, "报告过大：最多 " + std::to_string(settings_.maxReportBytes) + " 字节");
  // An empty log holds nothing to keep.
  if (text.empty()) return accepted();
  if (auto refused = reportRefusal(command, user ? user->id : std::string(), "report", text.size(), settings_.maxReportFolderBytes)) return *refused;
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(settings_.dataFolder) / "reports";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!ec) fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  // Names of the service's choosing: the kind, the time, a random tail.
  const std::string file = kind + "-" + fileTime(secondsNow()) + "-" + randomText(8) + ".txt";
  const std::string from = user ? user->id : std::string("(no session)");
  // One report is written and the folder trimmed at a time.
  std::lock_guard<std::mutex> g(reportsMutex_);
  if (ec || !writePrivateFile(folder / file, "from: " + from + "\n" + text))
    throw std::runtime_error("sample service: cannot keep a report");
  // The oldest go first once a kind holds more than the service keeps of it,
  // or the folder more bytes than it keeps of all of them.
  struct Kept {
    fs::file_time_type time;
    std::string name;
    std::uintmax_t size = 0;
    fs::path path;
  };
  std::vector<Kept> kept;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec) || entry.path().extension() != ".txt") continue;
    kept.push_back({entry.last_write_time(ec), entry.path().filename().string(), entry.file_size(ec), entry.path()});
  }
  std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
    return a.time != b.time ? a.time < b.time : a.name < b.name;
  });
  std::uintmax_t total = 0;
  std::size_t ofKind = 0;
  for (const auto& k : kept) {
    total += k.size;
    if (k.name.rfind(kind + "-", 0) == 0) ++ofKind;
  }
  for (const auto& k : kept) {
    const bool sameKind = k.name.rfind(kind + "-", 0) == 0;
    if (total <= settings_.maxReportFolderBytes && (!sameKind || ofKind <= settings_.keptReports)) continue;
    if (k.name == file) break;  // the newest report stays
    if (!fs::remove(k.path, ec)) continue;
    total -= k.size;
    if (sameKind) --ofKind;
  }
  log("report kept: reports/" + file + " (" + std::to_string(text.size()) + " bytes, from " + from + ")");
  return accepted();
}

bool SampleAccountCommands::recentlyChecked(const std::string& mobile) {
  using namespace account_commands;
  const auto v = store_.verification(mobile);
  return v && v->checked > 0 && secondsNow() - static_cast<double>(v->checked) <= settings_.checkedLifetime;
}

bool SampleAccountCommands::takeNewNumberCode(const std::string& client, double now) {
  std::lock_guard<std::mutex> g(codeClientsMutex_);
  auto recent = [&](std::deque<double>& times) {
    while (!times.empty() && now - times.front() >= settings_.newNumberWindow) times.pop_front();
  };
  // The times of `key` in `followed`, nothing when there is no room to
  // follow one more (clients with nothing in the window make room; when
  // every one has, a newcomer waits rather than go uncounted).
  auto timesOf = [&](std::map<std::string, std::deque<double>>& followed,
                     const std::string& key) -> std::deque<double>* {
    auto it = followed.find(key);
    if (it == followed.end() && followed.size() >= settings_.maxCodeClients) {
      for (auto at = followed.begin(); at != followed.end();) {
        recent(at->second);
        at = at->second.empty() ? followed.erase(at) : std::next(at);
      }
      if (followed.size() >= settings_.maxCodeClients) return nullptr;
    }
    auto& times = followed[key];
    recent(times);
    return &times;
  };
  auto* own = timesOf(codeClients_, client);
  if (!own || static_cast<int>(own->size()) >= settings_.newNumberCodes) return false;
  auto* range = timesOf(codeRanges_, registrationRange(client));
  if (!range || static_cast<int>(range->size()) >= settings_.newNumberRangeCodes) return false;
  own->push_back(now);
  range->push_back(now);
  return true;
}

std::string registrationRange(const std::string& address) {
  in_addr parsed{};
  if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1) return address;
  const std::uint32_t host = ntohl(parsed.s_addr);
  if ((host >> 24) == 127) return "127.0.0.0/8";
  return std::to_string(host >> 24) + "." + std::to_string((host >> 16) & 0xFF) + "." +
         std::to_string((host >> 8) & 0xFF) + ".0/24";
}

nrloop::CommandReply SampleAccountCommands::mobileVerify(const DeclaredParams& body, const std::string& client) {
  using namespace account_commands;
  const auto number = body.string("mobileNumber");
  if (!number || number->empty()) return refusal(kMissing, "缺少参数 mobileNumber");
  const auto mobile = mobileDigits(*number);
  if (!mobile) return refusal(kMissing, "mobileNumber 无效");
  const double now = secondsNow();
  std::optional<CommandReply> refused;
  std::string code;
  // Looking at the number's last code and sending a new one are one step.
  store_.transaction([&] {
    store_.dropStaleVerifications(static_cast<std::int64_t>(now - settings_.codeLifetime),
                                  static_cast<std::int64_t>(now - settings_.checkedLifetime));
    if (auto last = store_.verification(*mobile)) {
      // A checked number stays the checker's until it is used or expires.
      if (last->checked > 0 && now - static_cast<double>(last->checked) <= settings_.checkedLifetime) {
        refused = refusal(kNotAllowedHere, "该手机号码已验证，请完成注册或稍后再试");
        return;
      }
      const double wait = settings_.resendInterval - (now - static_cast<double>(last->sent));
      if (wait > 0) {
        refused = refusal(kTooFrequent,
                          "验证码已发送，请 " + std::to_string(static_cast<long>(std::ceil(wait))) + " 秒后再获取");
        return;
      }
    }
    if (!store_.accountOfMobile(*mobile) && !takeNewNumberCode(client, now)) {
      refused = refusal(kTooFrequent, "获取验证码过于频繁，请稍后再试");
      return;
    }
    code = randomDigits(6);
    store_.putVerification(*mobile, {storedVerification(*mobile, code), static_cast<std::int64_t>(now), 0, 0});
  });
  if (refused) return *refused;
  // No SMS leaves this service: its log stands in for the message.
  log("verification code for mobile " + *mobile + ": " + code + " (no SMS is sent; valid " +
      std::to_string(static_cast<long>(settings_.codeLifetime / 60)) + " minutes)");
  return accepted();
}

nrloop::CommandReply SampleAccountCommands::mobileCheckVerify(const DeclaredParams& body) {
  using namespace account_commands;
  const auto number = body.string("mobileNumber");
  const auto code = body.string("verifyCode");
  if (!number || number->empty()) return refusal(kMissing, "缺少参数 mobileNumber");
  if (!code || code->empty()) return refusal(kMissing, "缺少参数 verifyCode");
  const auto mobile = mobileDigits(*number);
  if (!mobile) return refusal(kMissing, "mobileNumber 无效");
  // Counting a try and checking the code are one step, however many
  // handlers check codes at once.
  CommandReply reply = accepted();
  store_.transaction([&] {
    auto v = store_.verification(*mobile);
    if (!v) {
      reply = refusal(kNoSuch, "请先获取验证码");
    } else if (v->checked > 0) {
      reply = refusal(kVerifyCodeExpired, "验证码已使用，请重新获取");
    } else if (v->wrongTries >= settings_.codeTries ||
               secondsNow() - static_cast<double>(v->sent) > settings_.codeLifetime) {
      reply = refusal(kVerifyCodeExpired, "验证码已失效，请重新获取");
    } else if (storedVerification(*mobile, *code) != v->codeDigest) {
      ++v->wrongTries;
      store_.putVerification(*mobile, *v);
      reply = refusal(kWrongVerifyCode, "验证码错误");
    } else {
      v->checked = static_cast<std::int64_t>(secondsNow());
      store_.putVerification(*mobile, *v);
    }
  });
  return reply;
}

nrloop::CommandReply SampleAccountCommands::registerAccount(const DeclaredParams& body) {
  using namespace account_commands;
  const auto number = body.string("mobileNumber");
  const auto nick = body.string("nickName");
  const auto password = body.string("password");
  if (!number || number->empty()) return refusal(kMissing, "缺少参数 mobileNumber");
  if (!nick || nick->empty()) return refusal(kMissing, "缺少参数 nickName");
  if (!password || password->empty()) return refusal(kMissing, "缺少参数 password");
  const auto mobile = mobileDigits(*number);
  if (!mobile) return refusal(kMissing, "mobileNumber 无效");
  // Its length is bounded with every text a client sends (SampleTextBounds).
  if (!plainText(*nick)) return refusal(kMissing, "nickName 无效：含有控制字符或不是 UTF-8 文字");
  // The password comes as the client's sign-in sends it (its MD5 digest),
  // never as itself.
  const auto digest = passwordDigest(*password);
  if (!digest) return refusal(kMissing, "password 无效：应为密码的 MD5 摘要");

  AccountRow account;
  account.id = *mobile;
  account.nick = *nick;
  account.pwdDigest = storedPassword(account.id, *digest);
  std::optional<CommandReply> refused;
  // Signed in unless asked not to: the session is stored with the account.
  const bool signIn = body.int8("noAutoLogin").value_or(0) != 1;
  const std::string sid = signIn ? randomText(32) : std::string();
  // The checks and the new account are one step: a number makes one account.
  store_.transaction([&] {
    if (store_.accountOfMobile(*mobile) || store_.account(*mobile)) {
      refused = refusal(kNotAllowedHere, "该手机号码已注册");
      return;
    }
    if (!recentlyChecked(*mobile)) {
      refused = refusal(kNotAllowedHere, "手机号码尚未验证");
      return;
    }
    account.uin = store_.nextUin();
    store_.putAccount(account);
    store_.putMobile(*mobile, account.id);
    store_.noteBirth(account.id, timeNow());
    store_.dropVerification(*mobile);
    if (signIn) store_.putSession(sid, account.id);
  });
  if (refused) return *refused;
  log("account " + account.id + " registered by mobile number");

  AnswerPacket answer;
  brisel::SimpleAccount simple;
  simple.accountId = account.id;
  simple.nickName = account.nick;
  simple.faceUrl = (settings_.baseUrl ? settings_.baseUrl() : std::string()) + "/pic/head/" + account.id;
  answer.body().set("accountId", account.id).set("uin", account.uin);
  putStructure(answer, "account", simple);
  if (signIn) answer.body().set("sid", sid).set("ksid", randomText(32));
  return accepted(answer);
}

nrloop::CommandReply SampleAccountCommands::resetPassword(const DeclaredParams& body) {
  using namespace account_commands;
  const auto number = body.string("mobileNumber");
  if (!number || number->empty()) return refusal(kMissing, "缺少参数 mobileNumber");
  const auto mobile = mobileDigits(*number);
  if (!mobile) return refusal(kMissing, "mobileNumber 无效");
  const auto id = store_.accountOfMobile(*mobile);
  auto account = id ? store_.account(*id) : std::nullopt;
  if (!account) return refusal(kNoSuch, "该手机号码未注册");
  if (!recentlyChecked(*mobile)) return refusal(kNotAllowedHere, "手机号码尚未验证");
  // The new password goes out as the SMS would carry it: into the number's
  // file of the SMS folder, which only the service's user reads; the log
  // says where, never what.
  const std::string password = randomText(10);
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(settings_.dataFolder) / "sms";
  std::error_code ec;
  fs::create_directories(folder, ec);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  const fs::path file = folder / (*mobile + ".txt");
  if (!writePrivateFile(file, "您的新密码是 " + password + "\n")) throw std::runtime_error("sample service: no SMS file");
  const std::string digest = storedPassword(account->id, md5Hex(password));
  int ended = 0;
  // The new password ends every session of the old one. Only the password
  // changes: a profile change made since the account was read above stays.
  store_.transaction([&] {
    store_.setPassword(account->id, digest);
    store_.dropVerification(*mobile);
    ended = store_.endSessions(account->id);
  });
  log("password of account " + account->id + " reset, " + std::to_string(ended) + " sessions ended; its SMS is in sms/" +
      *mobile + ".txt (no SMS is sent)");
  return accepted();
}

}  // namespace sample
