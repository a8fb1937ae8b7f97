// The topic album's answers over HTTP: the picture messages of an account
// under a topic carry the size of each picture, as every other message list
// does, and name every account their texts name, so the client shows
// pictures in their own shape and mentions as names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "BlockNoisePicture.h"
#include "SampleServiceTestSupport.h"
#include "SampleStore.h"
#include "SeededData.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "sample_service/SampleService.h"
#include "wire/AccountStructs.h"
#include "wire/MessageStructs.h"
#include "wire/PlaceStructs.h"

namespace sample_test {
namespace {

using nrloop::CommandAttrs;

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The account ids a text mentions ("@id").
std::vector<std::string> mentionsIn(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
    std::size_t end = at + 1;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
    if (end > at + 1) out.push_back(text.substr(at + 1, end - at - 1));
  }
  return out;
}

class TopicAlbumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::current_path() /
              ("topic-album-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder_);
    copySeededData(folder_);
    sample::SampleServiceOptions options;
    options.dataFolder = folder_.string();
    options.lbsUser = "nr-sample-test";
    options.lbsPassword = "sample-lbs";
    // No copies made beside the requests: the tests count the statements
    // the store prepares while a command runs.
    options.kept.copiesAsKept = false;
    std::string error;
    service_ = sample::SampleService::start(options, &error);
    ASSERT_TRUE(service_) << error;
    CommandAttrs body;
    body.set("un", "xiaoyu").set("pwd", "4E91B1CBE42B5C884DE47D4C7FDA0555");
    Answer a = command("login", body);
    ASSERT_EQ(a.ret(), 0);
    sid_ = a.body->string("sid").value_or("");
  }
  void TearDown() override {
    service_.reset();
    std::filesystem::remove_all(folder_);
  }
  Answer command(const std::string& function, const CommandAttrs& body) {
    return readAnswer(rawPost(service_->port(), "/brisel_microblog/api", commandPacket(function, body, sid_)).body);
  }
  // The account's topic albums: each topic's picture messages, with the
  // quoted ones and the accounts of the answer.
  struct Album {
    std::vector<brisel::SmpMsg> messages;
    std::vector<brisel::SmpAcc> accounts;
  };
  std::vector<Album> albumsOf(const std::string& host) {
    CommandAttrs ask;
    ask.set("hostId", host).set("pNo", std::int32_t{1}).set("pSize", std::int32_t{50});
    Answer topics = command("getTopicPics", ask);
    EXPECT_EQ(topics.ret(), 0);
    std::vector<Album> out;
    if (!topics.body) return out;
    for (const auto& t : topics.body->structList<brisel::SmpTopic>("topicList").value_or(std::vector<brisel::SmpTopic>{})) {
      CommandAttrs body;
      body.set("topicId", t.topicId).set("hostId", host).set("pNo", std::int32_t{1}).set("pSize", std::int32_t{100});
      Answer a = command("getTopicPicList", body);
      EXPECT_EQ(a.ret(), 0) << t.text;
      if (!a.body) continue;
      Album album;
      album.messages = a.body->structList<brisel::SmpMsg>("msgList").value_or(std::vector<brisel::SmpMsg>{});
      for (const auto& r : a.body->structList<brisel::SmpMsg>("refMsgList").value_or(std::vector<brisel::SmpMsg>{}))
        album.messages.push_back(r);
      album.accounts = a.body->structList<brisel::SmpAcc>("accList").value_or(std::vector<brisel::SmpAcc>{});
      out.push_back(std::move(album));
    }
    return out;
  }

  std::vector<brisel::SmpTopic> topicsOf(const std::string& host) {
    CommandAttrs ask;
    ask.set("hostId", host).set("pNo", std::int32_t{1}).set("pSize", std::int32_t{50});
    Answer topics = command("getTopicPics", ask);
    EXPECT_EQ(topics.ret(), 0);
    if (!topics.body) return {};
    return topics.body->structList<brisel::SmpTopic>("topicList").value_or(std::vector<brisel::SmpTopic>{});
  }
  // The address of a picture the signed-in account uploads (empty: refused).
  std::string upload(const std::vector<std::uint8_t>& picture) {
    const Answer up = command("uploadPic", CommandAttrs().set("picData", qor::Bytes(picture.begin(), picture.end())));
    return up.ret() == 0 ? up.body->string("picURL").value_or("") : "";
  }
  std::int32_t post(const std::string& text, const std::string& picture) {
    return command("postMsg", CommandAttrs().set("postType", std::int8_t{0}).set("content", text).set("picURL", picture))
        .ret();
  }

  std::filesystem::path folder_;
  std::unique_ptr<sample::SampleService> service_;
  std::string sid_;
};

TEST_F(TopicAlbumTest, EveryPictureCarriesTheSizeOfThePictureServed) {
  int pictures = 0, fetched = 0;
  bool tall = false;
  for (const auto& album : albumsOf("xiaoyu")) {
    for (const auto& m : album.messages) {
      for (const auto& p : m.picUrls) {
        ++pictures;
        SCOPED_TRACE(p.picUrl);
        ASSERT_GT(p.picWidth, 0);
        ASSERT_GT(p.picHeight, 0);
        tall = tall || p.picHeight > p.picWidth;
        if (fetched >= 6) continue;  // the drawing is checked on a few
        ++fetched;
        const RawReply reply = rawGet(service_->port(), p.picUrl.substr(service_->url("").size()));
        auto image = pf::gfx::decodeImage(reinterpret_cast<const std::uint8_t*>(reply.body.data()), reply.body.size());
        ASSERT_TRUE(image);
        EXPECT_EQ(p.picWidth, image->pixelWidth());
        EXPECT_EQ(p.picHeight, image->pixelHeight());
      }
    }
  }
  EXPECT_GT(pictures, 0);
  EXPECT_TRUE(tall) << "the seed has tall pictures under topics";
}

TEST_F(TopicAlbumTest, TheAccountsListNamesTheOwnerTheQuotedAuthorsAndEveryoneMentioned) {
  int mentioned = 0;
  for (const char* host : {"xiaoyu", "linxi", "yueliang"}) {
    SCOPED_TRACE(host);
    for (const auto& album : albumsOf(host)) {
      std::map<std::string, brisel::SmpAcc> byId;
      for (const auto& a : album.accounts) EXPECT_TRUE(byId.emplace(lower(a.accId), a).second) << "listed twice: " << a.accId;
      EXPECT_TRUE(byId.count(host)) << "the album's owner";
      for (const auto& m : album.messages) {
        if (m.status != 0) continue;  // a quoted message gone: no text, no author line
        EXPECT_TRUE(byId.count(lower(m.author))) << "author " << m.author;
        for (const auto& id : mentionsIn(m.content)) {
          SCOPED_TRACE(m.content);
          ++mentioned;
          auto it = byId.find(lower(id));
          ASSERT_NE(it, byId.end()) << "mentioned " << id;
          EXPECT_FALSE(it->second.nickName.empty());
          EXPECT_EQ(it->second.faceUrl.rfind(service_->url("/pic/"), 0), 0u) << it->second.faceUrl;
        }
      }
    }
  }
  EXPECT_GT(mentioned, 0) << "the seed mentions accounts in topic pictures";
}

// What the album's list carries of an account.
using AccountFields = std::tuple<std::string, std::string, int, std::string>;
AccountFields fieldsOf(const brisel::SmpAcc& a) { return {a.accId, a.nickName, a.isVip, a.faceUrl}; }

// The album names each account with the very id, nickname, mark and face
// that the full records of every other message list give (here those of
// "getMsgInfo" for the same messages), in the same order: the owner first,
// then the others by id as written, a name of no account left out.
TEST_F(TopicAlbumTest, TheAccountsListHoldsWhatTheFullRecordsGive) {
  // A post of the owner's under a seeded topic naming accounts in every
  // way: in another case, the owner itself, a name of no account.
  const std::string url = upload(nrtest::blockNoisePng(24, 16, 5));
  ASSERT_FALSE(url.empty());
  const auto topics = topicsOf("xiaoyu");
  ASSERT_FALSE(topics.empty());
  const std::string text = "#" + topics.front().text + "# @ChenMo @linxi @xiaoyu @nobody_here @yueliang";
  ASSERT_EQ(post(text, url), 0);
  int named = 0;
  for (const char* host : {"xiaoyu", "linxi", "yueliang"}) {
    for (const auto& t : topicsOf(host)) {
      SCOPED_TRACE(std::string(host) + " " + t.text);
      CommandAttrs body;
      body.set("topicId", t.topicId).set("hostId", host).set("pNo", std::int32_t{1}).set("pSize", std::int32_t{100});
      const Answer album = command("getTopicPicList", body);
      ASSERT_EQ(album.ret(), 0);
      std::vector<std::int64_t> ids;
      for (const auto& m : album.body->structList<brisel::SmpMsg>("msgList").value_or(std::vector<brisel::SmpMsg>{}))
        ids.push_back(m.msgId);
      ASSERT_FALSE(ids.empty());
      const Answer full = command("getMsgInfo", CommandAttrs().set("msgIdList", ids));
      ASSERT_EQ(full.ret(), 0);
      std::vector<AccountFields> expected;
      const auto records =
          full.body->structList<brisel::SimpleAccount>("refAccountList").value_or(std::vector<brisel::SimpleAccount>{});
      for (const auto& a : records)
        if (a.accountId == host) expected.insert(expected.begin(), {a.accountId, a.nickName, a.isVIP, a.faceUrl});
      for (const auto& a : records)
        if (a.accountId != host) expected.push_back({a.accountId, a.nickName, a.isVIP, a.faceUrl});
      std::vector<AccountFields> listed;
      for (const auto& a : album.body->structList<brisel::SmpAcc>("accList").value_or(std::vector<brisel::SmpAcc>{}))
        listed.push_back(fieldsOf(a));
      EXPECT_EQ(listed, expected);
      named += static_cast<int>(listed.size());
    }
  }
  EXPECT_GT(named, 12);
}

// Each account a page names costs the store its row and its face, not the
// relations and counts of a full record: a page naming eleven accounts more
// than another prepares fewer than three statements more for each.
TEST_F(TopicAlbumTest, AnAccountThePageNamesCostsTheStoreItsRowAndFace) {
  const auto topics = topicsOf("xiaoyu");
  ASSERT_GE(topics.size(), 2u);
  const char* others[] = {"chenmo", "linxi", "aqiang", "meimei", "laozhang", "tiantian",
                          "haifeng", "xiaoman", "dabai", "yueliang", "shanshan"};
  std::string everyone;
  for (const char* id : others) everyone += std::string(" @") + id;
  // The newest picture of each of two topics: one names nobody, one the
  // eleven others.
  for (int i = 0; i < 2; ++i) {
    const std::string url = upload(nrtest::blockNoisePng(24, 16, 10 + static_cast<std::uint32_t>(i)));
    ASSERT_FALSE(url.empty());
    ASSERT_EQ(post("#" + topics[static_cast<std::size_t>(i)].text + "# 图" + (i == 1 ? everyone : ""), url), 0);
  }
  std::uint64_t statements[2] = {};
  for (int i = 0; i < 2; ++i) {
    CommandAttrs body;
    body.set("topicId", topics[static_cast<std::size_t>(i)].topicId)
        .set("hostId", "xiaoyu")
        .set("pNo", std::int32_t{1})
        .set("pSize", std::int32_t{1});
    const std::uint64_t before = sample::SampleStore::statementsPrepared();
    const Answer a = command("getTopicPicList", body);
    statements[i] = sample::SampleStore::statementsPrepared() - before;
    ASSERT_EQ(a.ret(), 0);
    const auto accounts = a.body->structList<brisel::SmpAcc>("accList").value_or(std::vector<brisel::SmpAcc>{});
    ASSERT_EQ(accounts.size(), i == 0 ? 1u : 12u);
  }
  EXPECT_LT(statements[1], statements[0] + 3 * std::size(others))
      << statements[0] << " statements for a page naming its owner, " << statements[1] << " naming twelve";
}

}  // namespace
}  // namespace sample_test
