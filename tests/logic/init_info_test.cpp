// Init info and message sources: the client description sent per call, the
// source list downloaded from a loopback HTTP server when its version is
// newer, merged and written atomically, read again at the next start; lists
// refused for other addresses, oversized or malformed; names of unknown
// sources.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ManagerTestSupport.h"
#include "foundation/NRMessageTextLexing.h"
#include "http_server.h"
#include "pf/core/AtomicFile.h"
#include "pf/core/PropertyList.h"

namespace manager_test {
namespace {

namespace fs = std::filesystem;

// The name shown for a source id that is absent, empty or not in the table.
constexpr const char* kDefaultName = "互联网";

// What the atomic write hook saw: the temporary file and the target's
// content at that moment.
struct AtomicWriteSeen {
  // The two vectors grow together: the same index in both belongs to the same write.
  std::vector<std::string> temporaryNames;
  std::vector<bool> targetExisted;
};
// A function-local static, so the hook's lambda can reach the record without capturing anything.
AtomicWriteSeen& atomicWriteSeen() {
  static AtomicWriteSeen seen;
  return seen;
}

class InitInfoTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    // The file has to go before the new manager is made, because a manager takes its table from
    // that file when it exists.
    fs::remove(NRInitInfoManager::sourceFilePath());
    NRInitInfoManager::setSharedManager(std::make_shared<NRInitInfoManager>());
    atomicWriteSeen() = {};
    pf::core::setAtomicWriteHookForTesting([](const char* temporary) {
      // The hook sees atomic writes to other places as well; only those in the source file's
      // directory are recorded.
      if (fs::path(temporary).parent_path() != fs::path(NRInitInfoManager::sourceFilePath()).parent_path()) return;
      atomicWriteSeen().temporaryNames.push_back(fs::path(temporary).filename().string());
      atomicWriteSeen().targetExisted.push_back(fs::exists(NRInitInfoManager::sourceFilePath()));
    });
  }

  void TearDown() override {
    // The hook and the lookup are set globally, so they are taken off here to keep them from
    // running in later tests.
    pf::core::setAtomicWriteHookForTesting(nullptr);
    NRMessageOrigin::setLookup(nullptr);
    ManagerTest::TearDown();
    fs::remove(NRInitInfoManager::sourceFilePath());
  }

  static std::shared_ptr<NRInitInfoManager> manager() { return NRInitInfoManager::shareManager(); }

  static AnswerPacket initInfoAnswer(std::int8_t version, const std::string& url) {
    AnswerPacket answer;
    answer.body().set("sourceVersion", version).set("sourceUrl", url).set("accountId", "alice");
    return answer;
  }

  // Sends the init info answered with `answer`, waits for its reply and for
  // a download it may start, and for that download's merge.
  void sendInitInfo(const AnswerPacket& answer) { sendInitInfo(CommandReply::answer(answer)); }
  void sendInitInfo(const CommandReply& reply) {
    server_.enqueue(reply);
    service()->initInfoManagerGetInitInfo(std::string("5.1.0|Pad3,1|iOS_6.1|device|NA|NA|N|NA"));
    // The request is cleared once the reply has been handled, and a download can start only from a
    // reply, so the wait for the download must follow this one. A failed ASSERT leaves this helper
    // only; the test itself goes on.
    ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return manager()->netWorkRequest() == nullptr; }));
    manager()->waitForDownload();
    settle();
  }

  nrtest::HttpServer lists_;
};

TEST_F(InitInfoTest, TheDescriptionGoesOutOncePerCall) {
  server_.enqueue(CommandReply::stalled());
  service()->initInfoManagerGetInitInfo(std::string("first"));
  ASSERT_TRUE(server_.waitForCommands(1));
  const auto first = manager()->netWorkRequest();
  ASSERT_TRUE(first);

  // A second call replaces the first, which delivers nothing.
  server_.enqueue(CommandReply::answer(initInfoAnswer(1, lists_.url("/sources.txt"))));
  service()->initInfoManagerGetInitInfo(std::string("5.1.0|Pad3,1|iOS_6.1|device|NA|NA|N|NA"));
  // The first request is cancelled during the second call. Its command had already reached the
  // server, which is why two commands are counted below.
  EXPECT_TRUE(first->isCancelled());
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return manager()->netWorkRequest() == nullptr; }));
  server_.release();
  settle();

  const auto sent = commandsNamed("getInitInfo");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].body->string("terminalInfo"), "first");
  EXPECT_EQ(sent[1].body->string("terminalInfo"), "5.1.0|Pad3,1|iOS_6.1|device|NA|NA|N|NA");
  // Version 1 is what a new installation holds: nothing to fetch.
  EXPECT_EQ(lists_.requestCount(), 0u);
}

TEST_F(InitInfoTest, ANewerListIsMergedSavedAtomicallyAndReadAtTheNextStart) {
  lists_.setHandler([](const nrtest::HttpRequestRecord&) {
    // The rows cover the line rules: \n, \r\n and a lone \r each end a line, the row for 1002 has
    // too few fields and is skipped, the fourth field of 1003 is ignored, and the second row for
    // 1001 replaces the first.
    return nrtest::HttpReply::ok("1001;x;甲客户端\n2;y;第二种\r\n\n1002;two fields only\n1003;a;丙;extra\r1001;z;甲二");
  });
  sendInitInfo(initInfoAnswer(3, lists_.url("/sources.txt")));

  ASSERT_EQ(lists_.requestCount(), 1u);
  EXPECT_EQ(lists_.requests()[0].path(), "/sources.txt");
  EXPECT_EQ(NRConfig::curSourceVersion(), 3);
  EXPECT_EQ(service()->getMsgOriginWithExtSource(std::string("1001")), "甲二");
  EXPECT_EQ(service()->getMsgOriginWithExtSource(std::string("2")), "第二种");
  EXPECT_EQ(service()->getMsgOriginWithExtSource(std::string("1003")), "丙");
  EXPECT_EQ(service()->getMsgOriginWithExtSource(std::string("1002")), kDefaultName);
  const std::string builtInOne = NRInitInfoManager::builtInSources().at("1");
  // Source 1 is not in the download, so its built-in name stays: the list is merged into the table
  // and does not replace it.
  EXPECT_EQ(service()->getMsgOriginWithExtSource(std::string("1")), builtInOne);

  // The whole table went to the file through a temporary file beside it.
  ASSERT_EQ(atomicWriteSeen().temporaryNames.size(), 1u);
  // rfind with position 0 matches at the start only, so this checks the prefix and leaves the rest
  // of the temporary name open.
  EXPECT_EQ(atomicWriteSeen().temporaryNames[0].rfind(".source.plist.tmp-", 0), 0u);
  // When the hook ran, the target did not exist yet: the content goes to the temporary file before
  // the real name appears.
  EXPECT_FALSE(atomicWriteSeen().targetExisted[0]);
  const auto saved = pf::core::readPropertyListFile(NRInitInfoManager::sourceFilePath());
  ASSERT_TRUE(saved && saved->dictionary());
  // Equal sizes show that the built-in rows were saved along with the downloaded ones.
  EXPECT_EQ(saved->dictionary()->size(), manager()->msgOrigin().size());
  EXPECT_EQ((*saved)["1001"], pf::core::Value("甲二"));

  // The next start reads the file: built-in rows count only as saved there.
  pf::core::Dictionary trimmed = *saved->dictionary();
  // Taking out a built-in row before the restart tells the two possible sources apart: if the new
  // manager added its built-in rows to the file's, "1" would still have a name.
  trimmed.erase("1");
  ASSERT_EQ(pf::core::writePropertyListFile(NRInitInfoManager::sourceFilePath(), pf::core::Value(trimmed)),
            pf::core::PlistError::None);
  NRInitInfoManager::setSharedManager(std::make_shared<NRInitInfoManager>());
  EXPECT_EQ(service()->getMsgOriginWithExtSource(std::string("1003")), "丙");
  EXPECT_EQ(service()->getMsgOriginWithExtSource(std::string("1")), kDefaultName);

  // The record builder names sources through the same table.
  NRInitInfoManager::registerMessageOriginLookup();
  EXPECT_EQ(NRMessageOrigin::nameForClientId("1001"), "甲二");
  EXPECT_EQ(NRMessageOrigin::nameForClientId("77"), kDefaultName);
}

TEST_F(InitInfoTest, AListNoNewerThanTheStoredOneIsNotFetched) {
  NRConfig::setCurSourceVersion(4);
  // One version below the stored 4 and one equal to it; only a higher one starts a download.
  for (std::int8_t version : {3, 4}) {
    sendInitInfo(initInfoAnswer(version, lists_.url("/sources.txt")));
  }
  EXPECT_EQ(lists_.requestCount(), 0u);
  EXPECT_EQ(NRConfig::curSourceVersion(), 4);
}

TEST_F(InitInfoTest, ListsFromOtherAddressesOversizedOrNotTextChangeNothing) {
  // One byte over the limit, the shortest list that must be refused for its length.
  const std::string big(static_cast<std::size_t>(NRInitInfoManager::kMaxSourceListLength) + 1, 'x');
  nrtest::HttpReply unannounced = nrtest::HttpReply::ok(big);
  // Without a Content-Length the closing of the connection marks the end of the body, so the
  // client can find out that it is too long only while reading.
  unannounced.withContentLength = false;
  unannounced.close = true;
  struct Case {
    const char* what;
    std::string path;  // on the list server; empty: `url` as it is
    std::string url;
    std::optional<nrtest::HttpReply> reply;
    std::size_t fetches;
  };
  // The cases fall into two groups by their last field. With 0 the address is refused before
  // anything is requested; with 1 the list is requested and the reply is refused.
  const std::vector<Case> cases = {
      {"a file", "", "file:///etc/hostname", std::nullopt, 0},
      {"another scheme", "", "ftp://127.0.0.1:" + std::to_string(lists_.port()) + "/sources.txt", std::nullopt, 0},
      {"announced too long", "/big", "", nrtest::HttpReply::ok(big), 1},
      {"too long without announcement", "/stream", "", unannounced, 1},
      {"not UTF-8", "/latin1", "", nrtest::HttpReply::ok("1001;x;caf\xe9"), 1},
      {"an error page", "/missing", "", nrtest::HttpReply::withStatus(404, "1001;x;not found"), 1},
  };
  const auto before = manager()->msgOrigin();
  for (const auto& c : cases) {
    const auto fetchedBefore = lists_.requestCount();
    // Only cases that fetch queue a reply. One left unused would be served to the next case in its
    // place.
    if (c.reply) lists_.enqueue(*c.reply);
    sendInitInfo(initInfoAnswer(5, c.path.empty() ? c.url : lists_.url(c.path)));
    EXPECT_EQ(lists_.requestCount() - fetchedBefore, c.fetches) << c.what;
    EXPECT_EQ(manager()->msgOrigin(), before) << c.what;
    // The stored version must not move when the list is refused, or the same version offered again
    // would count as already held and never be fetched.
    EXPECT_EQ(NRConfig::curSourceVersion(), 1) << c.what;
    EXPECT_FALSE(fs::exists(NRInitInfoManager::sourceFilePath())) << c.what;
  }
}

TEST_F(InitInfoTest, FailedRepliesFetchNothing) {
  // The list server would serve a good list if asked, so a request count of 0 can come only from
  // the failed reply.
  lists_.setHandler([](const nrtest::HttpRequestRecord&) { return nrtest::HttpReply::ok("9;x;never"); });
  // The first two answers carry a newer version and a usable address like a good one; just the
  // failure code keeps the list from being fetched.
  const std::vector<std::pair<const char*, CommandReply>> cases = {
      {"command refused", CommandReply::answer(initInfoAnswer(5, lists_.url("/s")).ret(2))},
      {"envelope failure", CommandReply::answer(initInfoAnswer(5, lists_.url("/s")).iRet(-2))},
      {"connection dropped", CommandReply::dropped()},
  };
  for (const auto& [what, reply] : cases) {
    // The handler repeats the reply for resends. The capture is written as reply = reply because
    // C++17 does not let a lambda capture a structured binding by its plain name.
    server_.setCommandHandler("getInitInfo", [reply = reply](const CommandRecord&) { return reply; });
    sendInitInfo(reply);
    EXPECT_EQ(lists_.requestCount(), 0u) << what;
    EXPECT_EQ(NRConfig::curSourceVersion(), 1) << what;
  }
  // Cancelled with everything else, it delivers nothing.
  server_.setCommandHandler("getInitInfo", [](const CommandRecord&) { return CommandReply::stalled(); });
  // Earlier cases may have sent several commands each, so the wait is relative to the count so
  // far.
  const auto sentBefore = server_.commandCount();
  service()->initInfoManagerGetInitInfo(std::string("d"));
  ASSERT_TRUE(server_.waitForCommands(sentBefore + 1));
  NRHandlerQueue::sharedInstance()->cancelAllOperations();
  server_.release();
  settle();
  EXPECT_EQ(lists_.requestCount(), 0u);
}

// The merge works on a table passed in by the caller, so it is tested without the fixture, a
// server or a manager.
TEST(InitInfoSourceList, LinesAndFieldsMergeAsSpecified) {
  struct Case {
    const char* what;
    std::string text;
    NRInitInfoManager::SourceTable expected;
  };
  // The newline case includes U+2028 and U+0085 as UTF-8 bytes. Its literal is split after each of
  // them because a hex escape takes in every hex digit that follows: "\xa85" would be read as one
  // escape and swallow the 5.
  const std::vector<Case> cases = {
      {"three fields", "7;ignored;Name", {{"7", "Name"}}},
      {"two fields are ignored", "7;Name", {}},
      {"more fields: the third", "7;a;b;c", {{"7", "b"}}},
      {"empty fields count", "7;;N", {{"7", "N"}}},
      {"every newline ends a line", "1;a;A\r2;b;B\n3;c;C\r\n4;d;D\xe2\x80\xa8" "5;e;E\xc2\x85" "6;f;F",
       {{"1", "A"}, {"2", "B"}, {"3", "C"}, {"4", "D"}, {"5", "E"}, {"6", "F"}}},
      {"later lines win", "7;a;First\n\n7;b;Second\n", {{"7", "Second"}}},
      {"nothing", "", {}},
  };
  for (const auto& c : cases) {
    // A new table for each case, so the result holds only what this text put in.
    NRInitInfoManager::SourceTable table;
    NRInitInfoManager::mergeSourceList(c.text, table);
    EXPECT_EQ(table, c.expected) << c.what;
  }
  // Downloaded rows replace the table's.
  NRInitInfoManager::SourceTable table{{"7", "old"}, {"8", "kept"}};
  // Row 7 is overwritten and row 8 stays, so a row missing from a download is kept, not removed.
  NRInitInfoManager::mergeSourceList("7;x;new", table);
  EXPECT_EQ(table, (NRInitInfoManager::SourceTable{{"7", "new"}, {"8", "kept"}}));
}

TEST_F(InitInfoTest, AnUnknownSourceReadsAsTheServicesOwnName) {
  // No id, an empty id and an id without a row all take the same way out, so callers need not
  // check the id first.
  for (const NROptString& id : {NROptString(), NROptString(""), NROptString("424242")}) {
    EXPECT_EQ(service()->getMsgOriginWithExtSource(id), kDefaultName);
  }
}

}  // namespace
}  // namespace manager_test
