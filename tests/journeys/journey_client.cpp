// A second client for the journeys: it signs in to the sample service as
// another account and sends one command over HTTP, as another device of that
// user would, while the program under test runs. It speaks the service's own
// packets (the project's wire code and cipher) and prints what the journey
// needs of the answer.
//
//   nr_journey_client --port <n> --account <id> [--password <text>] post <text>
//   nr_journey_client ... group-post <group id> <text>   (a post kept inside a micro-group the account is in)
//   nr_journey_client ... repost <message id> <text>      (a rebroadcast with words)
//   nr_journey_client ... comment <message id> <text>
//   nr_journey_client ... post-picture <text> <picture file>  (a post with a picture, uploaded first)
//   nr_journey_client ... private <account> <text>
//   nr_journey_client ... private-many <account> <count> <text>  (count messages, "<text>01", "<text>02"...,
//                                                                  sent in order)
//   nr_journey_client ... private-picture <account> <picture file>
//   nr_journey_client ... private-list <account>
//                         (uploaded on the upload path first, then sent as the
//                         program sends one: "图片信息" with the picture's address)
//   nr_journey_client ... delete <message id>             (one of the account's own messages)
//   nr_journey_client ... unkeep-all                      (every favourite of the account taken out)
//   nr_journey_client ... follow <account> | unfollow <account>
//   nr_journey_client ... delete-conversation <account>   (the account's conversation with it, for the account)
//   nr_journey_client ... keep-word <word> | drop-word <word> (a kept search word of the account)
//   nr_journey_client ... newest                          (the id of the newest home message)
//   nr_journey_client ... summary <text>                  (the account's self-introduction saved)
//   nr_journey_client ... push-switch <bit> on|off        (one push switch changed as a program changes
//                                                          it: the service's settings read, the bit set, sent)
//   nr_journey_client ... push-flags                      (the push switches the service keeps, a number)
//   nr_journey_client ... user-flag <bit> on|off          (one bit of the account's flag word set)
//   nr_journey_client ... user-flags                      (the account's flag word as the service keeps it)
//   nr_journey_client ... texts                           (the account's own messages, newest first:
//                                                          one line each, "<id> <text>")
//
// It prints the new message's id (the newest one's, the deleted one's) on one line and exits
// 0; a refused command prints the service's answer codes and exits 1; bad
// arguments exit 2.

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "SampleServiceTestSupport.h"
#include "pf/core/Digest.h"
#include "wire/MessageStructs.h"

namespace {

using nrloop::CommandAttrs;

int usage() {
  std::cerr << "usage: nr_journey_client --port <n> --account <id> [--password <text>] "
               "(post <text> | group-post <group id> <text> | post-picture <text> <file> | repost <id> <text> | comment <id> <text> | private <account> <text> | "
               "private-many <account> <count> <text> | private-picture <account> <file> | private-list <account> | delete <id> | unkeep-all | follow <account> | "
               "unfollow <account> | delete-conversation <account> | keep-word <word> | drop-word <word> | newest | texts | summary <text> | push-switch <bit> on|off | push-flags | user-flag <bit> on|off | user-flags)\n";
  return 2;
}

std::string upper(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

struct Session {
  std::uint16_t port = 0;
  std::string sid;

  sample_test::Answer send(const std::string& function, const CommandAttrs& body,
                           const std::string& path = "/brisel_microblog/api") const {
    const auto reply = sample_test::rawPost(port, path, sample_test::commandPacket(function, body, sid));
    return sample_test::readAnswer(reply.body);
  }
};

bool refused(const std::string& what, const sample_test::Answer& a) {
  if (a.decoded && a.iRet() == 0 && a.ret() == 0) return false;
  std::cerr << what << ": iRet " << a.iRet() << " ret " << a.ret() << "\n";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<int> port;
  std::string account, password = "sample123";
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool hasValue = i + 1 < args.size();
    if (args[i] == "--port" && hasValue) port = std::atoi(args[++i].c_str());
    else if (args[i] == "--account" && hasValue) account = args[++i];
    else if (args[i] == "--password" && hasValue) password = args[++i];
    else rest.push_back(args[i]);
  }
  if (!port || *port <= 0 || *port > 65535 || account.empty() || rest.empty()) return usage();

  Session session;
  session.port = static_cast<std::uint16_t>(*port);
  CommandAttrs login;
  // The client signs in with the upper-case MD5 of the password.
  login.set("un", account).set("pwd", upper(pf::core::md5LowerHex(password)));
  const auto signedIn = session.send("login", login);
  if (refused("login", signedIn)) return 1;
  session.sid = signedIn.body->string("sid").value_or("");

  const std::string& verb = rest[0];
  auto post = [&](std::int8_t postType, const std::string& text, std::optional<std::int64_t> related,
                  const std::string& to, const std::string& picture = {}, std::int64_t group = 0) {
    CommandAttrs body;
    body.set("postType", postType).set("content", text);
    if (group != 0) body.set("wqId", group).set("synFlag", std::int8_t{1});
    if (related) body.set("relMsgId", *related);
    if (!to.empty()) body.set("relAccountId", to);
    if (!picture.empty()) body.set("picURL", picture);
    const auto a = session.send("postMsg", body);
    if (refused("postMsg", a)) return 1;
    std::cout << a.body->int64("msgId").value_or(0) << "\n";
    return 0;
  };
  if (verb == "post" && rest.size() == 2) return post(0, rest[1], std::nullopt, {});
  if (verb == "group-post" && rest.size() == 3) {
    const std::int64_t group = std::atoll(rest[1].c_str());
    if (group <= 0) return usage();
    return post(0, rest[2], std::nullopt, {}, {}, group);
  }
  if ((verb == "repost" || verb == "comment") && rest.size() == 3) {
    const std::int64_t id = std::atoll(rest[1].c_str());
    if (id <= 0) return usage();
    return post(verb == "repost" ? 2 : 4, rest[2], id, {});
  }
  if (verb == "private" && rest.size() == 3) return post(3, rest[2], std::nullopt, rest[1]);
  if (verb == "private-many" && rest.size() == 4) {
    const int count = std::atoi(rest[2].c_str());
    if (count <= 0 || count > 99) return usage();
    for (int i = 1; i <= count; ++i) {
      const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
      if (post(3, rest[3] + number, std::nullopt, rest[1]) != 0) return 1;
    }
    return 0;
  }
  // A picture file uploaded on the upload path: its address, or nothing
  // (the reason printed; an unreadable or empty file is a bad argument).
  bool badFile = false;
  auto upload = [&](const std::string& file) -> std::optional<std::string> {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if ((!in.good() && !in.eof()) || bytes.empty()) {
      std::cerr << "no picture in " << file << "\n";
      badFile = true;
      return std::nullopt;
    }
    CommandAttrs body;
    body.set("picData", qor::Bytes(bytes.begin(), bytes.end()));
    const auto up = session.send("uploadPic", body, "/fileupload_brisel/api");
    if (refused("uploadPic", up)) return std::nullopt;
    const std::string url = up.body->string("picURL").value_or("");
    if (url.empty()) {
      std::cerr << "uploadPic: no picURL\n";
      return std::nullopt;
    }
    return url;
  };
  if (verb == "private-picture" && rest.size() == 3) {
    const auto url = upload(rest[2]);
    if (!url) return badFile ? usage() : 1;
    return post(3, "图片信息", std::nullopt, rest[1], *url);
  }
  if (verb == "post-picture" && rest.size() == 3) {
    const auto url = upload(rest[2]);
    if (!url) return badFile ? usage() : 1;
    return post(0, rest[1], std::nullopt, {}, *url);
  }
  if (verb == "delete" && rest.size() == 2) {
    const std::int64_t id = std::atoll(rest[1].c_str());
    if (id <= 0) return usage();
    CommandAttrs body;
    body.set("msgId", id);
    if (refused("deleteMsg", session.send("deleteMsg", body))) return 1;
    std::cout << id << "\n";
    return 0;
  }
  if (verb == "unkeep-all" && rest.size() == 1) {
    CommandAttrs page;
    page.set("pSize", std::int32_t{200});
    const auto kept = session.send("getKeptMsg", page);
    if (refused("getKeptMsg", kept)) return 1;
    int count = 0;
    if (const auto list = kept.body->structList<brisel::Msg>("msgList")) {
      for (const auto& m : *list) {
        CommandAttrs body;
        body.set("messageId", m.messageId).set("keepType", std::int8_t{1});
        if (refused("keepMsg", session.send("keepMsg", body))) return 1;
        ++count;
      }
    }
    std::cout << count << "\n";
    return 0;
  }
  if ((verb == "follow" || verb == "unfollow") && rest.size() == 2) {
    CommandAttrs body;
    body.set("accountId", rest[1]).set("followType", static_cast<std::int8_t>(verb == "follow" ? 0 : 1));
    if (refused("followUser", session.send("followUser", body))) return 1;
    std::cout << rest[1] << "\n";
    return 0;
  }
  if (verb == "delete-conversation" && rest.size() == 2) {
    CommandAttrs body;
    body.set("hostId", rest[1]);
    if (refused("deletePriMsg", session.send("deletePriMsg", body))) return 1;
    std::cout << rest[1] << "\n";
    return 0;
  }
  if (verb == "summary" && rest.size() == 2) {
    CommandAttrs body;
    body.set("opType", std::int8_t{0}).set("summary", rest[1]);
    const auto a = session.send("updateUserInfo", body);
    if (refused("updateUserInfo", a)) return 1;
    std::cout << rest[1] << "\n";
    return 0;
  }
  if ((verb == "push-switch" && rest.size() == 3) || (verb == "push-flags" && rest.size() == 1)) {
    const auto read = session.send("getPushMsg", CommandAttrs());
    if (refused("getPushMsg", read)) return 1;
    const auto flags = static_cast<std::uint8_t>(read.body->int8("pushMsgFlag").value_or(0));
    if (verb == "push-flags") {
      std::cout << static_cast<int>(flags) << "\n";
      return 0;
    }
    const int bit = std::atoi(rest[1].c_str());
    if (bit <= 0 || bit > 255 || (rest[2] != "on" && rest[2] != "off")) return usage();
    const auto changed = static_cast<std::uint8_t>(rest[2] == "on" ? (flags | bit) : (flags & ~bit));
    const std::string token(32, 'j'), lc(16, '0');
    CommandAttrs body;
    body.set("pushMsgFlag", static_cast<std::int8_t>(changed))
        .set("beginHour", read.body->int8("beginHour").value_or(0))
        .set("endHour", read.body->int8("endHour").value_or(0))
        .set("validTime", read.body->int32("validTime").value_or(0))
        .set("deviceTokenLen", std::int8_t{32})
        .set("deviceToken", qor::Bytes(token.begin(), token.end()))
        .set("lcLen", std::int8_t{16})
        .set("lc", qor::Bytes(lc.begin(), lc.end()))
        .set("delUin", std::int64_t{0})
        .set("cerVer", std::int32_t{4});
    if (refused("setPushMsg", session.send("setPushMsg", body))) return 1;
    std::cout << static_cast<int>(changed) << "\n";
    return 0;
  }
  if (verb == "user-flags" && rest.size() == 1) {
    // The account's flag word as the service keeps it.
    CommandAttrs body;
    body.set("opType", std::int8_t{0});
    const auto a = session.send("updateUserFlag", body);
    if (refused("updateUserFlag", a)) return 1;
    std::cout << a.body->int64("userFlag").value_or(0) << "\n";
    return 0;
  }
  if (verb == "user-flag" && rest.size() == 3) {
    const int bit = std::atoi(rest[1].c_str());
    if (bit < 0 || bit > 62 || (rest[2] != "on" && rest[2] != "off")) return usage();
    const std::int64_t mask = std::int64_t{1} << bit;
    CommandAttrs body;
    body.set("opType", std::int8_t{1}).set("userFlag", rest[2] == "on" ? mask : std::int64_t{0}).set("userFlagMask", mask);
    const auto a = session.send("updateUserFlag", body);
    if (refused("updateUserFlag", a)) return 1;
    std::cout << a.body->int64("userFlag").value_or(0) << "\n";
    return 0;
  }
  if ((verb == "keep-word" || verb == "drop-word") && rest.size() == 2) {
    CommandAttrs body;
    body.set("keyword", rest[1]).set("oprType", static_cast<std::int8_t>(verb == "keep-word" ? 0 : 1));
    if (refused("keepSearchRecord", session.send("keepSearchRecord", body))) return 1;
    std::cout << rest[1] << "\n";
    return 0;
  }
  if (verb == "newest" && rest.size() == 1) {
    CommandAttrs body;
    body.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{1});
    const auto a = session.send("getMsgList", body);
    if (refused("getMsgList", a)) return 1;
    const auto list = a.body->structList<brisel::Msg>("msgList");
    if (!list || list->empty()) return 1;
    std::cout << list->front().messageId << "\n";
    return 0;
  }
  if (verb == "private-list" && rest.size() == 2) {
    // The conversation with the partner as the service keeps it: one line a
    // message, "<id> <author> <picture address or -> <words>".
    CommandAttrs body;
    // The service gives at most 100 a page (a larger size gets its default of 20).
    body.set("hostId", rest[1]).set("pageSize", std::int32_t{100});
    const auto a = session.send("getPrivateMsgList", body);
    if (refused("getPrivateMsgList", a)) return 1;
    if (const auto list = a.body->structList<brisel::PrivateMsg>("privateMsgList"))
      for (const auto& p : *list)
        std::cout << p.message.messageId << " " << p.message.author << " "
                  << (p.message.imageUrls.empty() ? std::string("-") : p.message.imageUrls.front()) << " "
                  << p.message.content << "\n";
    return 0;
  }
  if (verb == "texts" && rest.size() == 1) {
    CommandAttrs body;
    body.set("hostId", account).set("msgType", std::int8_t{1}).set("pageSize", std::int32_t{100});
    const auto a = session.send("getMsgList", body);
    if (refused("getMsgList", a)) return 1;
    if (const auto list = a.body->structList<brisel::Msg>("msgList"))
      for (const auto& m : *list) std::cout << m.messageId << " " << m.content << "\n";
    return 0;
  }
  return usage();
}
