// The video upload: the key command, the pre-upload and upload forms as the
// video service receives them (fields, order, headers, file bytes), progress,
// and every way it ends: key refused or cancelled, replies without ids,
// malformed XML or a DTD, an error code, a connection failure, a missing file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ManagerTestSupport.h"
#include "http_server.h"
#include "logic/NRVideoUploadManager.h"
#include "pf/core/Digest.h"

namespace manager_test {
namespace {

namespace fs = std::filesystem;
using nrtest::HttpReply;
using nrtest::HttpRequestRecord;

// "ipData" routing both video steps (selectors 16 and 32) to 127.0.0.1 at `port`.
pf::core::Bytes videoIpData(std::uint16_t port) {
  // The port is split into two bytes, high byte first: port 8080 is 0x1F90, so hi is 31 and lo is
  // 144.
  const auto hi = static_cast<std::uint8_t>(port >> 8), lo = static_cast<std::uint8_t>(port & 0xff);
  // After the leading 2 come two entries of 11 bytes: the selector in two bytes, a 1, the four
  // address bytes, two zero bytes and the port. The entries differ only in the selector, so both
  // steps reach the same server and its request list shows them in order.
  return {2, 0, 16, 1, 127, 0, 0, 1, 0, 0, hi, lo, 0, 32, 1, 127, 0, 0, 1, 0, 0, hi, lo};
}

// Sets only the key and leaves the return code at its default. A test that wants a refusal chains
// ret() on the result, which gives a reply that carries both a key and an error code.
AnswerPacket keyAnswer(const std::string& key) {
  AnswerPacket answer;
  answer.body().set("key", key);
  return answer;
}

// Keeps what the delegate is told, in the order it is told. Failures and successes go to separate
// lists but share draftIds, so one finished upload leaves exactly one draft id whichever way it
// ended.
class VideoRecorder : public pf::core::Object, public NRVideoUploadDelegate {
 public:
  void videoUploadFailedWithError(const pf::net::URLError& error, int draftId) override {
    failures.push_back(error);
    draftIds.push_back(draftId);
  }
  void videoUploadingPercentage(int percentage, int draftId) override { percentages.push_back(percentage); }
  void videoUploadSucceedWithVid(const std::string& vid, int draftId) override {
    vids.push_back(vid);
    draftIds.push_back(draftId);
  }
  // Counts both kinds of ending, so a test can wait for the end without knowing which it will be,
  // and an upload that reports twice shows up as 2.
  std::size_t ends() const { return failures.size() + vids.size(); }
  std::vector<pf::net::URLError> failures;
  std::vector<std::string> vids;
  std::vector<int> percentages;
  std::vector<int> draftIds;
};

// The form fields of a multipart body as the service reads them.
struct Form {
  // A vector of pairs rather than a map: the order of the fields is part of what the tests
  // compare, and a repeated name would stay visible.
  std::vector<std::pair<std::string, std::string>> fields;
  // Stays empty when the form has no file part, which is different from a file part whose name is
  // an empty string.
  std::optional<std::string> fileName;
  std::string fileBytes;
};

// Walks the body part by part and returns nullopt at the first deviation from the expected layout,
// so a malformed form fails the test's ASSERT_TRUE instead of yielding half-read fields.
std::optional<Form> parseForm(const HttpRequestRecord& r) {
  const auto type = r.header("Content-Type");
  const std::string prefix = "multipart/form-data; boundary=";
  if (!type || type->rfind(prefix, 0) != 0) return std::nullopt;
  const std::string delimiter = "--" + type->substr(prefix.size());
  // The closing delimiter is matched together with the CR LF before it and the one after it, and
  // the body has to end with exactly these bytes.
  const std::string closing = "\r\n" + delimiter + "--\r\n";
  const std::string& body = r.body;
  if (body.size() < closing.size() || body.compare(body.size() - closing.size(), closing.size(), closing) != 0)
    return std::nullopt;
  Form form;
  std::size_t pos = 0;
  // Points at the CR LF that opens the closing delimiter, so everything before it belongs to the
  // parts.
  const std::size_t end = body.size() - closing.size();
  while (pos < end) {
    if (body.compare(pos, delimiter.size() + 2, delimiter + "\r\n") != 0) return std::nullopt;
    pos += delimiter.size() + 2;
    const auto headEnd = body.find("\r\n\r\n", pos);
    if (headEnd == std::string::npos) return std::nullopt;
    const std::string head = body.substr(pos, headEnd - pos);
    pos = headEnd + 4;
    // The search includes the CR LF after the delimiter. The closing delimiter has two dashes
    // there, so it does not match, and npos means that this part is the last one.
    auto next = body.find("\r\n" + delimiter + "\r\n", pos);
    const std::string nameKey = "name=\"";
    // This text also occurs inside filename=", and find takes the first hit, so the parser relies
    // on the name attribute standing before the filename in the part's header.
    const auto n = head.find(nameKey);
    if (n == std::string::npos) return std::nullopt;
    // find gives a position from the start of head, so the value's start is taken off to get a
    // length. In Content-Disposition: form-data; name="uin" the key is at 32, the value starts at
    // 38 and the quote is at 41, which leaves 3 characters.
    const std::string name = head.substr(n + nameKey.size(), head.find('"', n + nameKey.size()) - n - nameKey.size());
    if (head.find("filename=\"") != std::string::npos) {
      // 10 is the length of filename=" including its quote, so f is the first character of the
      // file name.
      const auto f = head.find("filename=\"") + 10;
      form.fileName = head.substr(f, head.find('"', f) - f);
      if (head.find("\r\nContent-Type: application/octet-stream") == std::string::npos) return std::nullopt;
      if (next != std::string::npos) return std::nullopt;  // the file part is the last
      // The file's bytes run up to the closing delimiter and are not searched for line ends, so CR
      // LF pairs and NUL bytes in the content come through unchanged.
      form.fileBytes = body.substr(pos, end - pos);
      pos = end;
    } else {
      // A form that ends with a field has a CR LF of its own before the closing delimiter's. With
      // a 3-byte value at 100, end is 105, next becomes 103 and the value is bytes 100 to 102.
      if (next == std::string::npos) next = end - 2;  // the last field's own CR LF
      form.fields.emplace_back(name, body.substr(pos, next - pos));
      // Skips the CR LF only. In the middle of the body this lands on the next delimiter, which
      // the top of the loop checks; after the last field it equals end and the loop stops.
      pos = next + 2;
    }
  }
  return form;
}

std::vector<std::string> names(const Form& f) {
  std::vector<std::string> out;
  for (const auto& [n, v] : f.fields) out.push_back(n);
  return out;
}

// Returns the first field of that name. The marker keeps a missing field apart from one that was
// sent empty.
std::string field(const Form& f, const std::string& name) {
  for (const auto& [n, v] : f.fields)
    if (n == name) return v;
  return "<absent>";
}

class VideoUploadTest : public ManagerTest {
 protected:
  // The base fixture goes first because config_ and dir_ are used right after it. The video server
  // is a member and so already exists, which is why its port can go into the IP list before a
  // manager is created.
  void SetUp() override {
    ManagerTest::SetUp();
    config_->setIpList(videoIpData(video_.port()));
    NRConfig::setUin(std::string("4000000001"), kAccount);
    path_ = (dir_ / "clip.mov").string();
    std::ofstream(path_, std::ios::binary).write(content_.data(), static_cast<std::streamsize>(content_.size()));
    recorder_ = std::make_shared<VideoRecorder>();
    manager_ = std::make_shared<NRVideoUploadManager>();
    manager_->setDelegate(recorder_);
  }
  // Replies still held by the video server are released before the manager is dropped, and the
  // base fixture is torn down last.
  void TearDown() override {
    video_.release();
    manager_.reset();
    ManagerTest::TearDown();
  }

  // Returns as soon as one ending is recorded, so a test that reuses the recorder has to clear its
  // lists first or the wait is over at once. settle() runs after that ending, so a later check for
  // exactly one also covers whatever arrives meanwhile.
  bool waitForEnd() {
    const bool got = protocol_test::pumpMainUntil([&] { return recorder_->ends() >= 1; });
    settle();
    return got;
  }

  nrtest::HttpServer video_;
  std::string path_;
  // 204800 letters plus 6 bytes make 204806. The tail holds a NUL, a CR LF and two dashes, so code
  // that treats the file as a C string or cuts at anything like a delimiter would lose bytes. The
  // explicit length 6 is needed because the NUL would otherwise end the literal.
  std::string content_ = std::string(200 * 1024, 'v') + std::string("\0\r\n--x", 6);
  std::shared_ptr<VideoRecorder> recorder_;
  std::shared_ptr<NRVideoUploadManager> manager_;
};

TEST_F(VideoUploadTest, TheThreeStepsAsTheServiceReceivesThem) {
  server_.enqueue(CommandReply::answer(keyAnswer("key-77")));
  video_.enqueue(HttpReply::ok("<?xml version=\"1.0\"?>\n<root>\n  <vid>v100</vid>\n  <fid>f200</fid>\n</root>\n"));
  video_.enqueue(HttpReply::ok("<root><em>0</em><msg>上传成功</msg></root>"));
  manager_->uploadVideoWithPath(path_, 42);
  ASSERT_TRUE(waitForEnd());
  EXPECT_TRUE(recorder_->failures.empty());
  EXPECT_EQ(recorder_->vids, std::vector<std::string>{"v100"});
  EXPECT_EQ(recorder_->draftIds, std::vector<int>{42});
  EXPECT_EQ(commandsNamed("getJoloLiveKey").size(), 1u);

  const auto requests = video_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path(), "/cgi-bin/tupready");
  EXPECT_EQ(requests[1].path(), "/v1/tupvideo");
  // Both requests arrive at the loopback address through the IP list, yet the Host header has to
  // carry the service's own name for that step.
  const char* hosts[] = {"video-pre.microblog.example", "video-up.microblog.example"};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(requests[i].method, "POST");
    EXPECT_EQ(requests[i].header("Accept"), "text/*");
    EXPECT_EQ(requests[i].header("Host"), hosts[i]);
    EXPECT_EQ(requests[i].header("Proxy-Connection"), "Keep-Alive");
    EXPECT_EQ(requests[i].header("Pragma"), "no-cache");
    EXPECT_EQ(requests[i].header("Accept-Encoding"), "identity");
  }
  const auto pre = parseForm(requests[0]);
  const auto up = parseForm(requests[1]);
  ASSERT_TRUE(pre);
  ASSERT_TRUE(up);
  // The order is compared as well as the set. The two forms differ in it: "from" is second in the
  // pre-upload but follows "tags" in the upload, which also adds the two ids at the end.
  EXPECT_EQ(names(*pre), (std::vector<std::string>{"Filename", "from", "desc", "tags", "type", "cat", "uin", "fsize",
                                                   "title", "md5", "key"}));
  EXPECT_EQ(names(*up), (std::vector<std::string>{"Filename", "desc", "tags", "from", "type", "cat", "uin", "fsize",
                                                  "title", "md5", "key", "vid", "fid"}));
  EXPECT_FALSE(pre->fileName);
  const std::string md5 = pf::core::md5LowerHex(content_);
  for (const Form* f : {&*pre, &*up}) {
    EXPECT_EQ(field(*f, "from"), "6");
    EXPECT_EQ(field(*f, "desc"), "本视频由CorvanePeltoiPhone客户端上传。");
    EXPECT_EQ(field(*f, "type"), "3841");
    EXPECT_EQ(field(*f, "cat"), "原创");
    EXPECT_EQ(field(*f, "uin"), "4000000001");
    EXPECT_EQ(field(*f, "fsize"), std::to_string(content_.size()));
    EXPECT_EQ(field(*f, "md5"), md5);
    EXPECT_EQ(field(*f, "key"), "key-77");
    // Only the length of the title is checked, not its text.
    EXPECT_EQ(field(*f, "title").size(), 19u);
  }
  EXPECT_EQ(field(*pre, "tags"), "原创");
  EXPECT_EQ(field(*up, "tags"), "Pelto视频");
  EXPECT_EQ(field(*up, "vid"), "v100");
  EXPECT_EQ(field(*up, "fid"), "f200");
  const std::string fileName = field(*pre, "Filename");
  // The name sent is not the local one: "clip" is replaced by 36 other characters and the suffix
  // arrives in upper case, 40 characters in all.
  EXPECT_EQ(fileName.size(), 36u + 4u);
  EXPECT_EQ(fileName.substr(36), ".MOV");
  // The name is made once per upload: the pre-upload field, the upload field and the file part
  // itself have to agree.
  EXPECT_EQ(field(*up, "Filename"), fileName);
  EXPECT_EQ(up->fileName, fileName);
  EXPECT_EQ(up->fileBytes, content_);
  // A new boundary for each form.
  EXPECT_NE(requests[0].header("Content-Type"), requests[1].header("Content-Type"));

  // Progress: rising, each value once, ending at 100.
  ASSERT_FALSE(recorder_->percentages.empty());
  for (std::size_t i = 1; i < recorder_->percentages.size(); ++i)
    EXPECT_LT(recorder_->percentages[i - 1], recorder_->percentages[i]);
  EXPECT_EQ(recorder_->percentages.back(), 100);
}

// Runs one complete upload per row. A row without an upload reply also states that the file must
// not be sent after such a pre-upload answer.
TEST_F(VideoUploadTest, ServiceRepliesAreJudgedStrictly) {
  struct Case {
    const char* what;
    HttpReply preReply;
    std::optional<HttpReply> upReply;  // none: the file must not be sent
    std::optional<std::string> vid;    // success with this id, else failure code -1
    // Rows that leave this out expect the general text. It gives way to the service's own msg when
    // the upload reply can be parsed but its em is non-zero or absent.
    std::string failureText = "视频上传失败，请稍后重试.";
  };
  const std::string ids = "<r><vid>v1</vid><fid>f1</fid></r>";
  // Several rows hold usable ids and must fail all the same: the 500 reply because of its status,
  // the unclosed one because it is not well-formed, the DTD one although expanding the entity
  // would give f1. The CDATA row must succeed with its three text pieces joined: v, 1 and x become
  // v1x.
  const Case cases[] = {
      {"empty fid", HttpReply::ok("<r><vid>v1</vid><fid></fid></r>"), std::nullopt, std::nullopt},
      {"unclosed pre-upload reply", HttpReply::ok("<r><vid>v1</vid><fid>f1</fid>"), std::nullopt, std::nullopt},
      {"not XML at all", HttpReply::ok("vid=v1&fid=f1"), std::nullopt, std::nullopt},
      {"a DTD with an entity", HttpReply::ok("<!DOCTYPE r [<!ENTITY x \"f1\">]><r><vid>v1</vid><fid>&x;</fid></r>"),
       std::nullopt, std::nullopt},
      {"server error with ids", HttpReply::withStatus(500, ids), std::nullopt, std::nullopt},
      {"text split by CDATA", HttpReply::ok("<r><vid>v<![CDATA[1]]>x</vid><fid>f1</fid></r>"),
       HttpReply::ok("<r><em>0</em></r>"), std::string("v1x")},
      {"em 0 with a message", HttpReply::ok(ids), HttpReply::ok("<r><em>0</em><msg>note</msg></r>"), std::string("v1")},
      {"em non-zero", HttpReply::ok(ids), HttpReply::ok("<r><em>3</em><msg>busy</msg></r>"), std::nullopt, "busy"},
      {"no em", HttpReply::ok(ids), HttpReply::ok("<r><msg>what</msg></r>"), std::nullopt, "what"},
      {"em not a number", HttpReply::ok(ids), HttpReply::ok("<r><em>ok</em></r>"), std::nullopt},
      {"truncated upload reply", HttpReply::ok(ids), HttpReply::ok("<r><em>0</em"), std::nullopt},
      {"upload server error", HttpReply::ok(ids), HttpReply::withStatus(502, ""), std::nullopt},
  };
  for (const auto& c : cases) {
    recorder_ = std::make_shared<VideoRecorder>();
    manager_ = std::make_shared<NRVideoUploadManager>();
    manager_->setDelegate(recorder_);
    // The server is shared by all rows and its count keeps growing, so each row compares the
    // difference: 2 requests when an upload reply is given, otherwise 1.
    const auto before = video_.requestCount();
    server_.enqueue(CommandReply::answer(keyAnswer("k")));
    video_.enqueue(c.preReply);
    if (c.upReply) video_.enqueue(*c.upReply);
    manager_->uploadVideoWithPath(path_, 7);
    ASSERT_TRUE(waitForEnd()) << c.what;
    EXPECT_EQ(recorder_->ends(), 1u) << c.what;
    EXPECT_EQ(video_.requestCount() - before, c.upReply ? 2u : 1u) << c.what;
    if (c.vid) {
      EXPECT_EQ(recorder_->vids, std::vector<std::string>{*c.vid}) << c.what;
    } else {
      ASSERT_EQ(recorder_->failures.size(), 1u) << c.what;
      EXPECT_EQ(recorder_->failures[0].domain, "上传失败") << c.what;
      EXPECT_EQ(recorder_->failures[0].code, -1) << c.what;
      EXPECT_EQ(recorder_->failures[0].description, c.failureText) << c.what;
    }
  }
}

TEST_F(VideoUploadTest, KeyFailuresEndWithTheirCode) {
  struct Case {
    const char* what;
    CommandReply reply;
    std::function<int()> code;
  };
  // The refused reply does contain a key, so the return code has to win over it. The second reply
  // has no error code, and the empty key alone makes it a failure.
  const Case cases[] = {
      {"refused", CommandReply::answer(keyAnswer("k").ret(5)), [] { return 5; }},
      {"empty key", CommandReply::answer(keyAnswer("")), [] { return kNRCommonErrorServer; }},
  };
  for (const auto& c : cases) {
    // Recorder and manager are reused here, so each round also shows that a manager whose upload
    // failed can start another.
    recorder_->failures.clear();
    server_.enqueue(c.reply);
    manager_->uploadVideoWithPath(path_, 3);
    ASSERT_TRUE(waitForEnd()) << c.what;
    ASSERT_EQ(recorder_->failures.size(), 1u) << c.what;
    EXPECT_EQ(recorder_->failures[0].code, c.code()) << c.what;
    EXPECT_EQ(recorder_->failures[0].domain, "上传失败") << c.what;
  }
  EXPECT_EQ(video_.requestCount(), 0u);

  // The network is down: the transport's code, never 0.
  recorder_->failures.clear();
  pf::core::Reachability::setStatus(pf::core::NetworkStatus::NotReachable);
  manager_->uploadVideoWithPath(path_, 3);
  ASSERT_TRUE(waitForEnd());
  ASSERT_EQ(recorder_->failures.size(), 1u);
  EXPECT_NE(recorder_->failures[0].code, 0);
  // The status is set through a static call, so it is put back before the next step, which needs
  // its command to reach the server.
  pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWiFi);

  // Cancelled with everything else: code 4, once.
  recorder_->failures.clear();
  server_.enqueue(CommandReply::stalled());
  const std::size_t sent = server_.commandCount();
  manager_->uploadVideoWithPath(path_, 3);
  // Waits until the stalled command is at the server, so the cancel meets a request in flight and
  // not one still waiting to be sent.
  ASSERT_TRUE(server_.waitForCommands(sent + 1));
  NRHandlerQueue::sharedInstance()->cancelAllOperations();
  server_.release();
  settle();
  ASSERT_EQ(recorder_->failures.size(), 1u);
  EXPECT_EQ(recorder_->failures[0].code, kNRCommonErrorCancelled);
}

TEST_F(VideoUploadTest, AKeyReplyReachesOnlyTheUploadThatAskedForIt) {
  auto otherRecorder = std::make_shared<VideoRecorder>();
  auto other = std::make_shared<NRVideoUploadManager>();
  other->setDelegate(otherRecorder);
  // The first upload's key reply is held back, so the second upload starts and ends while the
  // first is still waiting.
  server_.enqueue(CommandReply::answer(keyAnswer("first")).holdBeforeHead(nrtest::HttpHold::untilReleased()));
  manager_->uploadVideoWithPath(path_, 1);
  // The second reply is queued only once the first command has arrived, so that each upload gets
  // the reply meant for it.
  ASSERT_TRUE(server_.waitForCommands(1));
  server_.enqueue(CommandReply::answer(keyAnswer("second").ret(9)));
  other->uploadVideoWithPath(path_, 2);
  // The second's refusal ends only the second.
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return otherRecorder->ends() == 1; }));
  EXPECT_EQ(otherRecorder->failures.at(0).code, 9);
  EXPECT_EQ(recorder_->ends(), 0u);
  // Still empty: the second upload's reply contained a key too, and it must not turn up in this
  // manager.
  EXPECT_EQ(manager_->currentKey(), "");
  // The first goes on with its own key.
  video_.enqueue(HttpReply::ok("<r><vid>v</vid><fid>f</fid></r>"));
  video_.enqueue(HttpReply::ok("<r><em>0</em></r>"));
  server_.release();
  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(manager_->currentKey(), "first");
  EXPECT_EQ(recorder_->vids, std::vector<std::string>{"v"});
  EXPECT_EQ(otherRecorder->ends(), 1u);
}

TEST_F(VideoUploadTest, ConnectionFailuresMissingFilesAndCancelling) {
  // The service drops the connection: the platform's error.
  server_.enqueue(CommandReply::answer(keyAnswer("k")));
  video_.enqueue(HttpReply::dropped());
  manager_->uploadVideoWithPath(path_, 5);
  ASSERT_TRUE(waitForEnd());
  ASSERT_EQ(recorder_->failures.size(), 1u);
  // A transport error is passed on with its own domain, unlike refusals by the service, which the
  // tests above expect under the upload's failure text.
  EXPECT_EQ(recorder_->failures[0].domain, pf::net::kURLErrorDomain);
  EXPECT_NE(recorder_->failures[0].code, 0);

  // A file that cannot be read is not announced to the service.
  recorder_->failures.clear();
  const auto before = video_.requestCount();
  // The key is granted, so the failure that follows comes from the file and not from the key step.
  server_.enqueue(CommandReply::answer(keyAnswer("k")));
  manager_->uploadVideoWithPath((dir_ / "gone.mov").string(), 5);
  ASSERT_TRUE(waitForEnd());
  ASSERT_EQ(recorder_->failures.size(), 1u);
  EXPECT_EQ(recorder_->failures[0].code, NRVideoUploadManager::kErrorFileUnreadable);
  EXPECT_EQ(video_.requestCount(), before);

  // An empty path does nothing; a cancelled upload reports nothing.
  recorder_->failures.clear();
  manager_->uploadVideoWithPath("", 5);
  server_.enqueue(CommandReply::answer(keyAnswer("k")));
  video_.enqueue(HttpReply::stalled());
  manager_->uploadVideoWithPath(path_, 5);
  // The count passes the earlier mark once the pre-upload request has arrived; its reply is
  // stalled, so the cancel comes in the middle of that step.
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return video_.requestCount() > before; }));
  manager_->cancelUploading();
  video_.release();
  settle();
  // Cancelling through the manager is silent, whereas cancelling the whole queue during the key
  // step is reported once with the cancelled code.
  EXPECT_EQ(recorder_->ends(), 0u);
}

}  // namespace
}  // namespace manager_test
