#pragma once
// Support for the transport tests: a loopback command server that the
// settings store routes the command requests to, a settings store over the
// test's own files, the network kind as a setting, and a recorder of the
// failure reports the transport posts.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MainLoopPump.h"
#include "command_server.h"
#include "foundation/NRConfig.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/PropertyList.h"
#include "pf/core/Reachability.h"
#include "pf/core/SecretStore.h"
#include "pf/core/UserDefaults.h"
#include "protocol/NRBaseRequest.h"
#include "protocol/NRBaseResponse.h"
#include "protocol/NRHelper.h"
#include "protocol/NetworkHandlerRegistration.h"
#include "protocol/ProtocolRecords.h"
#include "protocol/ProtocolRegistration.h"

namespace transport_test {

// One failure report as the transport posted it.
struct Report {
  std::int32_t type = 0;
  std::int32_t code = 0;
  std::shared_ptr<NRBaseRequest> request;
  std::uint32_t retryCount = 0;  // the request's, when the report was posted
  std::thread::id thread;
};

// "ipData" naming one command server.
inline pf::core::Bytes commandIpData(std::uint16_t port) {
  return {1,   0, 1, 1, 127, 0, 0, 1, 0, 0, static_cast<std::uint8_t>(port >> 8),
          static_cast<std::uint8_t>(port & 0xff)};
}

class TransportTest : public ::testing::Test {
 protected:
  static constexpr const char* kHost = "api.microblog.example";

  static void SetUpTestSuite() {
    ASSERT_EQ(registerProtocolRecords(), 0);
    ASSERT_EQ(registerNetworkHandlers(), 0);
  }

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::current_path() / "transport-tests" /
           (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "bundle");
    pf::core::Dictionary plist{{"CFBundleShortVersionString", pf::core::Value("5.1.0")}};
    pf::core::writePropertyListFile((dir_ / "bundle" / "Info.plist").string(), pf::core::Value(plist));
    NRConfig::Options options;
    options.defaults = std::make_shared<pf::core::UserDefaults>((dir_ / "defaults.plist").string());
    options.secrets = std::make_shared<pf::core::SecretStore>((dir_ / "secrets" / "secrets.plist").string());
    options.bundle = std::make_shared<pf::core::Bundle>((dir_ / "bundle").string());
    options.deviceModel = "Pad3,1";
    options.systemVersion = "6.1";
    config_ = NRConfig::create(std::move(options));
    previousConfig_ = NRConfig::setSharedInstance(config_);
    routeTo(server_.port());

    previousNetwork_ = pf::core::Reachability::currentStatus();
    pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWiFi);

    pf::core::NotificationCenter::defaultCenter().addObserver(
        static_cast<const void*>(this), kNotificationOfErrorCenter, [this](const pf::core::Notification& n) {
          Report r;
          r.type = static_cast<std::int32_t>(n.object[kCommonKeyForResponseErrorType].toInt64());
          r.code = static_cast<std::int32_t>(n.object[kCommonKeyForResponseReturnCode].toInt64());
          r.request = n.object[kCommonKeyForRequest].objectAs<NRBaseRequest>();
          if (r.request) r.retryCount = r.request->retryCount();
          r.thread = std::this_thread::get_id();
          std::lock_guard<std::mutex> g(reportsMutex_);
          reports_.push_back(std::move(r));
        });
  }

  void TearDown() override {
    pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    pf::core::Reachability::setStatus(previousNetwork_);
    NRConfig::setSharedInstance(previousConfig_);
  }

  // Sends command requests to 127.0.0.1 at `port`; the host header keeps
  // the configured host name.
  void routeTo(std::uint16_t port) { config_->setIpList(commandIpData(port)); }

  std::vector<Report> reports() const {
    std::lock_guard<std::mutex> g(reportsMutex_);
    return reports_;
  }
  std::size_t reportCount() const {
    std::lock_guard<std::mutex> g(reportsMutex_);
    return reports_.size();
  }
  void clearReports() {
    std::lock_guard<std::mutex> g(reportsMutex_);
    reports_.clear();
  }

  nrtest::CommandServer server_;
  std::filesystem::path dir_;
  std::shared_ptr<NRConfig> config_;
  std::shared_ptr<NRConfig> previousConfig_;
  pf::core::NetworkStatus previousNetwork_ = pf::core::NetworkStatus::ReachableViaWiFi;
  mutable std::mutex reportsMutex_;
  std::vector<Report> reports_;
};

}  // namespace transport_test
