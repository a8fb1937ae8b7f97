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
#include <vector>

#include "SampleServiceTestSupport.h"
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

}  // namespace
}  // namespace sample_test
