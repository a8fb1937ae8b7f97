// https against a loopback TLS front whose certificate a throwaway authority
// of the test signed: the exchange succeeds once the trust setting names the
// authority's file, and is refused, with nothing reaching the server, when
// the setting names no file, another authority or a file that is not there.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "http_server.h"
#include "pf/net/TrustSettings.h"
#include "pf/net/URLConnection.h"
#include "tls_front.h"

using namespace nettest;
using nrtest::HttpReply;
using nrtest::HttpServer;
using pf::net::TrustSettings;
using pf::net::URLRequest;

namespace {

namespace fs = std::filesystem;

// Sends https requests to a TLS front on the loopback, which hands them to a plain HTTP server,
// and checks both what the client reports and what arrived behind the front. The trust setting is
// shared by the whole process, so the fixture saves it, each test sets it before calling load(),
// and TearDown puts it back. Two authorities write their certificate files into a folder of the
// test's own; one of them signs for the front, the other is a valid but unrelated signer.
class TrustSettingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Read before the first assertion: TearDown runs even when SetUp fails, and it restores
    // whatever is held here.
    previous_ = TrustSettings::trustedCertificatesFile();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::current_path() / "tls-trust" / info->name();
    // Clears what an earlier run left, so that a file the test expects to be absent really is.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ASSERT_TRUE(authority_.writeCertificateFile((dir_ / "authority.pem").string()));
    ASSERT_TRUE(stranger_.writeCertificateFile((dir_ / "stranger.pem").string()));
  }
  void TearDown() override { TrustSettings::setTrustedCertificatesFile(previous_); }

  // Blocks until the recorder has seen the end of the load, holding the connection in a local
  // meanwhile. The wait uses EXPECT because ASSERT cannot be used in a function that returns a
  // value; after a timeout the caller still gets the recorder and has to check it.
  std::shared_ptr<Recorder> load(URLRequest request) {
    auto rec = std::make_shared<Recorder>();
    auto connection = URLConnection::open(std::move(request), rec);
    EXPECT_TRUE(spinUntil([&] { return rec->ended(); }));
    return rec;
  }

  fs::path dir_;
  std::optional<std::string> previous_;
  nrtest::TestCertificateAuthority authority_{"NR test authority"};
  nrtest::TestCertificateAuthority stranger_{"NR other authority"};
  HttpServer server_;
  // Members are built in the order they are declared, so the server and the authority must stand
  // above the front that takes them.
  nrtest::TlsFront front_{server_.port(), authority_};
};

TEST_F(TrustSettingTest, TrustedAuthorityCarriesAGetAndAPostByteForByte) {
  TrustSettings::setTrustedCertificatesFile((dir_ / "authority.pem").string());
  const std::string reply = allByteValues(64);  // 16 KiB: more than one TLS record
  server_.enqueue(HttpReply::ok(reply));
  auto got = load(URLRequest(front_.url("/picture?id=1")));
  // Stops the test on failure, because the next line dereferences the response.
  ASSERT_EQ(got->finishes, 1) << (got->error ? got->error->description : "");
  EXPECT_EQ(got->response->statusCode, 200);
  EXPECT_EQ(got->body, reply);

  // The same check in the sending direction, with a body larger than the reply above.
  const std::string body = allByteValues(300);
  server_.enqueue(HttpReply::ok("stored"));
  URLRequest post(front_.url("/upload"));
  post.setHTTPMethod("POST");
  post.setHTTPBody(bytesOf(body));
  auto sent = load(post);
  ASSERT_EQ(sent->finishes, 1) << (sent->error ? sent->error->description : "");
  EXPECT_EQ(sent->body, "stored");
  // Has to stop the test when the count is off, since both entries are indexed below.
  ASSERT_EQ(server_.requestCount(), 2u);
  const auto requests = server_.requests();
  EXPECT_EQ(requests[0].target, "/picture?id=1");
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].body, body);
  // The two loads may share one connection or open one each, so the count has only a lower bound.
  EXPECT_GE(front_.handshakes(), 1u);
  EXPECT_EQ(front_.failedHandshakes(), 0u);
}

TEST_F(TrustSettingTest, WithoutTheAuthorityTheServerIsRefusedBeforeAnythingIsSent) {
  struct Row {
    const char* name;
    std::optional<std::string> file;
  };
  // The four rows fail for different reasons, yet must all end in the same error code. The text
  // file of the last row is written after this table and before the loop that uses it.
  const std::vector<Row> rows = {
      {"system bundle", std::nullopt},
      {"another authority", (dir_ / "stranger.pem").string()},
      {"missing file", (dir_ / "absent.pem").string()},
      {"not a certificate", (dir_ / "authority.pem.txt").string()},
  };
  { std::ofstream((dir_ / "authority.pem.txt").string()) << "not a certificate\n"; }
  for (const auto& r : rows) {
    TrustSettings::setTrustedCertificatesFile(r.file);
    auto rec = load(URLRequest(front_.url("/secret")));
    EXPECT_EQ(rec->finishes, 0) << r.name;
    ASSERT_TRUE(rec->error) << r.name;
    EXPECT_EQ(rec->error->code, pf::net::kURLErrorServerCertificateUntrusted) << r.name << ": " << rec->error->description;
  }
  // Counted after the loop, so that a single request getting through in any of the four rows would
  // show.
  EXPECT_EQ(server_.requestCount(), 0u);
  EXPECT_EQ(front_.handshakes(), 0u);
}

TEST(TrustSettings, EmptyPathMeansTheSystemBundle) {
  // This test has no fixture, so it restores the setting itself. Its checks are EXPECTs, which let
  // the last line run even after a failure.
  const auto previous = TrustSettings::trustedCertificatesFile();
  TrustSettings::setTrustedCertificatesFile("/some/file.pem");
  EXPECT_EQ(TrustSettings::trustedCertificatesFile(), std::optional<std::string>("/some/file.pem"));
  TrustSettings::setTrustedCertificatesFile(std::string());
  EXPECT_FALSE(TrustSettings::trustedCertificatesFile());
  TrustSettings::setTrustedCertificatesFile(previous);
}

}  // namespace
