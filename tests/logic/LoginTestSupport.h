#pragma once
// Support for the login and verification tests: a settings store over the
// test's own files routed to a loopback command server (TransportTest), a
// fresh login, verification and migration manager per test, recorders of
// what the delegates hear, and answers as the server sends them.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../protocol/TransportTestSupport.h"
#include "../wire/WireTestSupport.h"
#include "foundation/NRConfig.h"
#include "logic/NRLoginManager.h"
#include "logic/NRVerifyManager.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/UserDefaults.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "storage/NRDataMigrateManager.h"
#include "wire/AccountStructs.h"

namespace logic_test {

using nrtest::AnswerPacket;
using nrtest::CommandRecord;
using nrtest::CommandReply;

// What a login delegate heard, one text per call.
class LoginRecorder : public pf::core::Object, public NRLoginManagerDelegate {
 public:
  void loginManagerLoginDidSuccess() override { events.push_back("success"); }
  void loginManagerLoginNeedVerify(const std::shared_ptr<NRLoginResponse>& response) override {
    events.push_back("verify");
    verifyResponse = response;
  }
  void loginManagerLoginDidCommonError(std::int32_t type) override { events.push_back("common " + std::to_string(type)); }
  void loginManagerLoginDidFailed(std::int32_t ret, std::int32_t region) override {
    events.push_back("failed " + std::to_string(ret) + " " + std::to_string(region));
  }
  void loginManagerLoginRetInvalidParameter() override { events.push_back("invalid"); }

  std::vector<std::string> events;
  std::shared_ptr<NRLoginResponse> verifyResponse;
};

// What a verification delegate heard; `onFinish` runs inside the finish call.
class VerifyRecorder : public pf::core::Object, public NRVerifyManagerDelegate {
 public:
  void verifyCodeError(const NROptBytes& picture) override {
    events.push_back("code error");
    pictures.push_back(picture);
  }
  void verifyManagerVerifyDidSuccess() override { events.push_back("success"); }
  void verifyManagerVerifyDidFinish() override {
    events.push_back("finish");
    if (onFinish) onFinish();
  }
  void verifyManagerVerifyDidCommonError(std::int32_t type) override { events.push_back("common " + std::to_string(type)); }
  void verifyManagerVerifyDidFailed(std::int32_t ret) override { events.push_back("failed " + std::to_string(ret)); }
  void verifyManagerVerifyRetInvalidParameter() override { events.push_back("invalid"); }

  std::vector<std::string> events;
  std::vector<NROptBytes> pictures;
  std::function<void()> onFinish;
};

inline brisel::SimpleAccount wireAccount(const std::string& id, std::int8_t isVip = 0) {
  brisel::SimpleAccount a;
  a.accountId = id;
  a.nickName = "nick of " + id;
  a.isVIP = isVip;
  a.faceUrl = "http://face.example/" + id;
  return a;
}

// Files one structure under `name` in the answer body.
template <class T>
void putStructure(AnswerPacket& answer, const std::string& name, const T& value) {
  qor::AttrMap map = answer.body().map();
  map[name][T::className()] = wiretest::AnyWriter().structure(T::info(), &value, 0).bytes();
  answer.body() = nrtest::CommandAttrs(std::move(map));
}

// A login (or verification) answer granting the account.
inline AnswerPacket grantAnswer(const std::string& accountId, std::int64_t uin, std::int8_t isVip = 0) {
  AnswerPacket answer;
  answer.body()
      .set("uin", uin)
      .set("sid", "sid-" + accountId)
      .set("wsid", "wsid-" + accountId)
      .set("ksid", "ksid-" + accountId);
  putStructure(answer, "account", wireAccount(accountId, isVip));
  return answer;
}

// A picture that decodes: a PNG of `width` x 2 pixels.
inline pf::core::Bytes samplePicture(int width = 2) {
  auto image = pf::gfx::Image::filled(width, 2, pf::gfx::Color::rgba(0.2, 0.4, 0.6));
  return pf::gfx::encodePNG(*image).value();
}

class LoginTest : public transport_test::TransportTest {
 protected:
  void SetUp() override {
    TransportTest::SetUp();
    previousLogin_ = NRLoginManager::setSharedManager(std::make_shared<NRLoginManager>());
    previousVerify_ = NRVerifyManager::setSharedManager(std::make_shared<NRVerifyManager>());
    previousMigrate_ = NRDataMigrateManager::setSharedInstance(nullptr);
    recorder_ = std::make_shared<LoginRecorder>();
    service()->LoginManagerSetLoginDelegate(recorder_);
  }

  void TearDown() override {
    server_.release();
    NRHandlerQueue::sharedInstance()->cancelAllOperations();
    NRDataMigrateManager::setSharedInstance(previousMigrate_);
    NRVerifyManager::setSharedManager(previousVerify_);
    NRLoginManager::setSharedManager(previousLogin_);
    TransportTest::TearDown();
  }

  static std::shared_ptr<NRLogicService> service() { return NRLogicService::shareService(); }

  // Turns the main loop until the recorder holds `n` events; then a little
  // longer, so that a second delivery would be seen.
  bool waitForEvents(const std::vector<std::string>& events, std::size_t n) {
    const bool got = protocol_test::pumpMainUntil([&] { return events.size() >= n; });
    protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100));
    return got;
  }

  // Everything the settings store holds, tickets included, but the flag that
  // the command coder writes from every answer (the server asks for the
  // user log or not).
  struct Snapshot {
    pf::core::Dictionary defaults;
    std::string secrets;
    bool operator==(const Snapshot&) const = default;
  };
  // The keys whose values differ between two snapshots, and "secrets".
  static std::string differences(const Snapshot& a, const Snapshot& b) {
    std::string out;
    for (const auto& [key, value] : a.defaults) {
      auto it = b.defaults.find(key);
      if (it == b.defaults.end() || !(it->second == value)) out += key + " ";
    }
    for (const auto& [key, value] : b.defaults) {
      if (!a.defaults.count(key)) out += key + " ";
    }
    if (a.secrets != b.secrets) out += "secrets";
    return out;
  }
  Snapshot snapshot() const {
    Snapshot s;
    s.defaults = config_->defaults()->dictionaryRepresentation();
    s.defaults.erase("KeyForUploadUserLog");
    std::ifstream in(config_->secrets()->path(), std::ios::binary);
    s.secrets.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return s;
  }

  // The text of the defaults file as written.
  std::string defaultsFileText() const {
    config_->defaults()->synchronize();
    std::ifstream in(config_->defaults()->path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string perAccount(const std::string& id, const std::string& key) const {
    return config_->defaults()->stringForKey(id + "_" + key).value_or("<none>");
  }

  std::shared_ptr<LoginRecorder> recorder_;
  std::shared_ptr<NRLoginManager> previousLogin_;
  std::shared_ptr<NRVerifyManager> previousVerify_;
  std::shared_ptr<NRDataMigrateManager> previousMigrate_;
};

}  // namespace logic_test
