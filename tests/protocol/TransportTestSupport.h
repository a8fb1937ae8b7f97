#pragma once
// Support for the transport tests: a loopback command server that the
// settings store routes the command requests to, a settings store over the
// test's own files, the network kind as a setting, and a recorder of the
// failure reports the transport posts; and a test that queues requests and
// waits for what their handlers deliver.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MainLoopPump.h"
#include "TestConfig.h"
#include "command_server.h"
#include "foundation/NRConfig.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Reachability.h"
#include "protocol/NRBaseRequest.h"
#include "protocol/NRBaseResponse.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/NRHelper.h"
#include "protocol/NRTargetAction.h"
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
    auto made = protocol_test::makeTestConfig("transport-tests");
    dir_ = std::move(made.dir);
    config_ = std::move(made.config);
    previousConfig_ = NRConfig::setSharedInstance(config_);
    routeTo(server_.port());

    previousNetwork_ = pf::core::Reachability::currentStatus();
    pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWiFi);

    // The observer owns the log with the fixture: a request left over from
    // the test may time out on a handler thread while the fixture is being
    // torn down, and removing the observer does not wait for a report
    // already on its way.
    pf::core::NotificationCenter::defaultCenter().addObserver(
        static_cast<const void*>(this), kNotificationOfErrorCenter,
        [log = reportLog_](const pf::core::Notification& n) {
          Report r;
          r.type = static_cast<std::int32_t>(n.object[kCommonKeyForResponseErrorType].toInt64());
          r.code = static_cast<std::int32_t>(n.object[kCommonKeyForResponseReturnCode].toInt64());
          r.request = n.object[kCommonKeyForRequest].objectAs<NRBaseRequest>();
          if (r.request) r.retryCount = r.request->retryCount();
          r.thread = std::this_thread::get_id();
          std::lock_guard<std::mutex> g(log->mutex);
          log->reports.push_back(std::move(r));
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
    std::lock_guard<std::mutex> g(reportLog_->mutex);
    return reportLog_->reports;
  }
  std::size_t reportCount() const {
    std::lock_guard<std::mutex> g(reportLog_->mutex);
    return reportLog_->reports.size();
  }
  void clearReports() {
    std::lock_guard<std::mutex> g(reportLog_->mutex);
    reportLog_->reports.clear();
  }

  nrtest::CommandServer server_;
  std::filesystem::path dir_;
  std::shared_ptr<NRConfig> config_;
  std::shared_ptr<NRConfig> previousConfig_;
  pf::core::NetworkStatus previousNetwork_ = pf::core::NetworkStatus::ReachableViaWiFi;
  struct ReportLog {
    std::mutex mutex;
    std::vector<Report> reports;
  };
  std::shared_ptr<ReportLog> reportLog_ = std::make_shared<ReportLog>();
};

// Takes the responses delivered to it, from any thread.
class Receiver : public pf::core::Object {
 public:
  void take(const std::shared_ptr<NRBaseResponse>& response) {
    std::lock_guard<std::mutex> g(mutex_);
    responses_.push_back(response);
  }
  std::vector<std::shared_ptr<NRBaseResponse>> responses() const {
    std::lock_guard<std::mutex> g(mutex_);
    return responses_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<NRBaseResponse>> responses_;
};

// A transport test whose requests go through the shared handler queue and
// deliver to receiver_.
class DeliveryTest : public TransportTest {
 protected:
  void SetUp() override {
    TransportTest::SetUp();
    receiver_ = std::make_shared<Receiver>();
  }

  // Queues the request and returns its delivered response (null when it got
  // no handler or nothing new came in time).
  std::shared_ptr<NRBaseResponse> run(const std::shared_ptr<NRBaseRequest>& request) {
    request->delegates().push_back(NRTargetAction::make(receiver_, &Receiver::take));
    const std::size_t before = receiver_->responses().size();
    handler_ = NRHandlerQueue::sharedInstance()->addRequest(request);
    if (!handler_) return nullptr;
    if (!protocol_test::pumpMainUntil([&] { return receiver_->responses().size() > before; })) return nullptr;
    return receiver_->responses().back();
  }

  std::shared_ptr<Receiver> receiver_;
  std::shared_ptr<NRHandlerBase> handler_;
};

}  // namespace transport_test
