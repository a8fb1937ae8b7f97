#pragma once
// The in-process sample service tests' fixture: a service on a fresh data
// folder, signed in as the seeded account.

#include <gtest/gtest.h>

#include <algorithm>
#include <sqlite3.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "SampleServiceTestSupport.h"
#include "SeededData.h"
#include "app_shell/NRShellSettings.h"
#include "pf/core/ClassRegistry.h"
#include "pf/core/Paths.h"
#include "pf/core/PropertyTable.h"
#include "pf/core/Value.h"
#include "pf/gfx/BitmapContext.h"
#include "wire/BixInputStream.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/gfx/Image.h"
#include "protocol/NRBaseRequest.h"
#include "protocol/NRBaseResponse.h"
#include "protocol/NRCommandSchema.h"
#include "protocol/NRProtocolManager.h"
#include "protocol/ProtocolRegistration.h"
#include "SamplePictures.h"
#include "sample_service/SampleService.h"
#include "wire/AccountStructs.h"
#include "wire/MessageStructs.h"
#include "wire/MicroGroupStructs.h"

namespace sample_test {
// Named, not anonymous: the test files that include this share one fixture
// class (the test framework tells a suite's fixture by its type).
namespace sample_service_fixture {

using nrloop::CommandAttrs;

// A digest of some other password.
constexpr const char* kPasswordDigest = "6B7B5B7A5D6AEB4D0A2B1A5A0A8B0D0F";

class SampleServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::current_path() / ("data-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder_);
    copySeededData(folder_);
    start();
  }
  void TearDown() override {
    service_.reset();
    std::filesystem::remove_all(folder_);
  }
  void start() {
    sample::SampleServiceOptions options;
    options.dataFolder = folder_.string();
    options.lbsUser = "nr-sample-test";
    options.lbsPassword = "sample-lbs";
    options.maxBody = 1024 * 1024;
    std::string error;
    service_ = sample::SampleService::start(options, &error);
    ASSERT_TRUE(service_) << error;
  }

  Answer command(const std::string& function, const CommandAttrs& body, const std::string& sid = {},
                 int* status = nullptr) {
    RawReply reply = rawPost(service_->port(), "/brisel_microblog/api", commandPacket(function, body, sid));
    if (status) *status = reply.status;
    return readAnswer(reply.body);
  }

  std::string login(const std::string& account = "xiaoyu") {
    CommandAttrs body;
    body.set("un", account).set("pwd", passwordDigest());
    Answer a = command("login", body);
    EXPECT_EQ(a.iRet(), 0);
    EXPECT_EQ(a.ret(), 0);
    return a.body ? a.body->string("sid").value_or("") : "";
  }

  static std::string passwordDigest();

  std::filesystem::path folder_;
  std::unique_ptr<sample::SampleService> service_;
};

inline std::string SampleServiceTest::passwordDigest() {
  // The digest the client sends for "sample123" (upper-case hex MD5).
  return "4E91B1CBE42B5C884DE47D4C7FDA0555";
}

}  // namespace sample_service_fixture
using namespace sample_service_fixture;
}  // namespace sample_test
