// Seeds from the loopback servers and the sample service: reply heads,
// requests as clients post them, upload heads and music answers.
#include "CorpusCommon.h"

#ifdef NR_FUZZ_SAMPLE_SERVICE
namespace fuzz_corpus {

// ---- The loopback server's reply heads, the sample service's requests and music answers ----

namespace {

// The bytes a loopback server sends for one GET, read to the end.
std::string fetchRaw(std::uint16_t port, const std::string& path) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  std::string in;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) > 0) {
      char buf[4096];
      for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) in.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return in;
}

// The head of a raw reply, blank line included.
std::string headOf(const std::string& reply) {
  const auto end = reply.find("\r\n\r\n");
  return end == std::string::npos ? reply : reply.substr(0, end + 4);
}

}  // namespace

void replyHeads() {
  nrloop::HttpServer server;
  nrloop::HttpReply withFields = nrloop::HttpReply::ok("hello");
  withFields.header("Content-Type", "text/plain; charset=utf-8").header("Cache-Control", "max-age=60");
  nrloop::HttpReply unannounced = nrloop::HttpReply::ok("until the end");
  unannounced.withContentLength = false;
  const std::pair<const char*, nrloop::HttpReply> replies[] = {
      {"ok", withFields},
      {"redirect", nrloop::HttpReply::redirect(302, "/next?page=2")},
      {"not_found", nrloop::HttpReply::withStatus(404, "no such thing")},
      {"short_body", nrloop::HttpReply::shortBody("abc", 10)},
      {"no_length", unannounced},
  };
  std::string heads;
  for (const auto& [name, reply] : replies) {
    server.enqueue(reply);
    const std::string head = headOf(fetchRaw(server.port(), "/"));
    if (head.rfind("HTTP/1.1 ", 0) != 0) problem(std::string("the loopback server wrote no head for ") + name);
    write("net_reply_head_fuzz", name, bytesOf(head));
    heads += head;
  }
  // A redirect's head followed by the next one, as one transfer hands them over.
  write("net_reply_head_fuzz", "heads_in_a_row", bytesOf(heads));
}

namespace {

// A command packet as a client posts it (envelope, enciphered attributes).
std::string commandPost(const std::string& function, const nrloop::CommandAttrs& body, const std::string& sid = {}) {
  qor::BundlePacket packet;
  packet.requestId = 7;
  packet.servantName = "DivezOderUzadez";
  packet.funcName = function;
  nrloop::CommandAttrs envelope;
  envelope.set("version", std::int32_t{0});
  if (!sid.empty()) envelope.set("sid", sid);
  envelope.set("brisel", CCrypt().encrypt(body.encode()));
  packet.attrs().attributes() = envelope.map();
  qor::Bytes out;
  packet.encode(out);
  const std::string bytes(out.begin(), out.end());
  return "POST /brisel_microblog/api HTTP/1.1\r\nHost: 127.0.0.1\r\nx_online_host: 127.0.0.1\r\n"
         "Content-Type: application/octet-stream\r\nContent-Length: " + std::to_string(bytes.size()) + "\r\n\r\n" + bytes;
}

}  // namespace

void sampleRequests() {
  nrloop::CommandAttrs login;
  login.set("un", "xiaoyu").set("pwd", "4E91B1CBE42B5C884DE47D4C7FDA0555");
  nrloop::CommandAttrs page;
  page.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{20}).set("refEndId", std::int64_t{12});
  nrloop::CommandAttrs post;
  post.set("content", std::string(kSampleText)).set("postType", std::int8_t{0});
  const std::vector<std::int64_t> ids = {1, 2, 3};
  nrloop::CommandAttrs info;
  info.set("msgIdList", ids);
  const std::string sid = "0123456789abcdef0123456789abcdef";
  const std::string one = commandPost("login", login);
  write("sample_request_fuzz", "login", join({0}, bytesOf(one)));
  write("sample_request_fuzz", "two_in_a_row", join({0}, bytesOf(one + commandPost("getMsgList", page, sid))));
  write("sample_request_fuzz", "post", join({0}, bytesOf(commandPost("postMsg", post, sid))));
  write("sample_request_fuzz", "message_info", join({0}, bytesOf(commandPost("getMsgInfo", info, sid))));
  write("sample_request_fuzz", "picture_get",
        join({0}, bytesOf("GET /pic/head/xiaoyu/60 HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=0-99\r\n\r\n")));
  // The seeds read back as they were written.
  std::string in = one;
  nrloop::HttpRequestRecord record;
  if (nrloop::parseHttpRequest(in, record, 1 << 20) != nrloop::HttpParse::Complete ||
      nrloop::CommandServer::decode(record).functionName != "login")
    problem("the login request does not read back");
}

// Uploads as the service looks at them before deciphering: the posted
// packet (selector 0) and the plain body of a picture upload (selector 1,
// then the head allowed in 16-byte steps).
void commandHeads() {
  const Bytes picture = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 5, 6, 7, 8, 0xFF, 0xD9};
  nrloop::CommandAttrs alone;
  alone.set("picData", picture);
  nrloop::CommandAttrs withAlbum;
  withAlbum.set("albumId", std::int64_t{3}).set("content", std::string("相册")).set("picData", picture);
  nrloop::CommandAttrs pictureNotLast;
  pictureNotLast.set("picData", picture).set("picType", std::int8_t{1});
  const std::string sid = "0123456789abcdef0123456789abcdef";
  const std::string post = commandPost("uploadPic", withAlbum, sid);
  write("sample_command_head_fuzz", "posted", join({0}, bytesOf(post.substr(post.find("\r\n\r\n") + 4))));
  write("sample_command_head_fuzz", "picture_alone", join({1, 4}, alone.encode()));
  write("sample_command_head_fuzz", "picture_after_two", join({1, 64}, withAlbum.encode()));
  write("sample_command_head_fuzz", "picture_not_last", join({1, 64}, pictureNotLast.encode()));
}

namespace {

// The XML of a framed music answer ("@", four length bytes, the gzip stream).
std::string inflatedAnswer(const std::string& answer) {
  std::string xml(256 * 1024, '\0');
  z_stream zs{};
  if (answer.size() <= 5 || inflateInit2(&zs, 31) != Z_OK) return {};
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(answer.data() + 5));
  zs.avail_in = static_cast<uInt>(answer.size() - 5);
  zs.next_out = reinterpret_cast<Bytef*>(xml.data());
  zs.avail_out = static_cast<uInt>(xml.size());
  const int rc = inflate(&zs, Z_FINISH);
  xml.resize(zs.total_out);
  inflateEnd(&zs);
  return rc == Z_STREAM_END ? xml : std::string();
}

}  // namespace

// The sample service's music answers (framed, gzipped XML), for every command it knows.
void musicAnswers() {
  std::string error;
  const fs::path folder = gOut / ".work" / "music";
  auto music = sample::SampleMusic::open(folder.string(), NR_FUZZ_MUSIC_SEED, &error);
  if (!music) {
    problem("the sample music does not open: " + error);
    return;
  }
  auto ask = [&](const std::string& xml) {
    nrloop::HttpRequestRecord request;
    request.method = "POST";
    request.target = sample::SampleMusic::kPlayerPath;
    request.body = xml;
    auto reply = music->answer(request, "127.0.0.1:8080");
    return reply && reply->status == 200 ? reply->body : std::string();
  };
  const std::string session = ask("<root><uid>UnknownUserId</uid><sid></sid><cid>100</cid></root>");
  if (session.empty()) problem("the sample music answers no session");
  write("music_answer_fuzz", "session", bytesOf(session));
  // The later commands need the session's id: inflate the framed answer ("@",
  // four length bytes, the gzip stream) to read it.
  std::string sid;
  std::string xml(64 * 1024, '\0');
  z_stream zs{};
  if (session.size() > 5 && inflateInit2(&zs, 31) == Z_OK) {
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(session.data() + 5));
    zs.avail_in = static_cast<uInt>(session.size() - 5);
    zs.next_out = reinterpret_cast<Bytef*>(xml.data());
    zs.avail_out = static_cast<uInt>(xml.size());
    inflate(&zs, Z_FINISH);
    xml.resize(zs.total_out);
    inflateEnd(&zs);
    const auto from = xml.find("<sid>"), to = xml.find("</sid>");
    if (from != std::string::npos && to != std::string::npos && to > from) sid = xml.substr(from + 5, to - from - 5);
  }
  if (sid.empty()) problem("the sample music's session answer has no session id");
  const std::pair<const char*, std::string> commands[] = {
      {"list", "<root><sid>" + sid + "</sid><cid>102</cid><sin>0</sin><ein>9</ein></root>"},
      {"search", "<root><sid>" + sid + "</sid><cid>119</cid><sin>0</sin><ein>1</ein></root>"},
      {"favourites", "<root><sid>" + sid + "</sid><cid>113</cid></root>"},
      {"album", "<root><sid>" + sid + "</sid><cid>112</cid><gl>SM1001</gl></root>"},
  };
  for (const auto& [name, command] : commands) {
    const std::string answer = ask(command);
    if (answer.empty()) problem(std::string("the sample music answers no ") + name);
    write("music_answer_fuzz", name, bytesOf(answer));
    // The XML text itself: the target frames and compresses it, so that
    // mutations reach the parsers behind the framing.
    const std::string text = inflatedAnswer(answer);
    if (text.empty() || text[0] == '@') problem(std::string("the sample music's ") + name + " answer does not inflate");
    else write("music_answer_fuzz", std::string(name) + ".xml", bytesOf(text));
  }
  const std::string sessionText = inflatedAnswer(session);
  if (!sessionText.empty()) write("music_answer_fuzz", "session.xml", bytesOf(sessionText));
}

}  // namespace fuzz_corpus

#endif
