#pragma once
// A log-report test: the command requests go to the loopback command server
// through the real handler queue; the Documents and temporary folders start
// empty.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../protocol/TransportTestSupport.h"
#include "../wire/WireTestSupport.h"
#include "pf/core/Paths.h"
#include "settings_diagnostics/NRLogManager.h"
#include "wire/ReportStructs.h"

namespace log_test {

inline brisel::VylCfgInfo wireCfg(std::int8_t type, std::int32_t fileSize, std::int8_t tryNum, std::int8_t netSwitch,
                                  std::int32_t callInter, std::int32_t reportSwitch) {
  brisel::VylCfgInfo c;
  c.type = type;
  c.fileSize = fileSize;
  c.tryNum = tryNum;
  c.netSwitch = netSwitch;
  c.callInter = callInter;
  c.reportSwitch = reportSwitch;
  return c;
}

// An answer to "getVylCfgInfo" holding the list.
inline nrtest::AnswerPacket cfgAnswer(const std::vector<brisel::VylCfgInfo>& list) {
  nrtest::AnswerPacket answer;
  qor::AttrMap map = answer.body().map();
  map["vylcfgList"]["list<" + brisel::VylCfgInfo::className() + ">"] =
      wiretest::AnyWriter().list(brisel::VylCfgInfo::info(), &list, 0).bytes();
  answer.body() = nrtest::CommandAttrs(std::move(map));
  return answer;
}

class LogReportTest : public transport_test::TransportTest {
 protected:
  void SetUp() override {
    TransportTest::SetUp();
    std::filesystem::remove(configPath());
    for (const auto& entry : std::filesystem::directory_iterator(pf::core::Paths::tmp()))
      std::filesystem::remove_all(entry.path());
    // Unless a test says otherwise, the configuration request fails.
    server_.setCommandHandler("getVylCfgInfo", [](const nrtest::CommandRecord&) {
      return nrtest::CommandReply::answer(nrtest::AnswerPacket().ret(-1));
    });
  }

  static std::filesystem::path configPath() {
    return std::filesystem::path(pf::core::Paths::documents()) / kNRLogReportConfigFile;
  }
  static std::filesystem::path tmpPath(const std::string& name) {
    return std::filesystem::path(pf::core::Paths::tmp()) / name;
  }

  // A started manager whose configuration request has been answered.
  std::shared_ptr<NRLogManager> startManager() {
    auto manager = NRLogManager::create();
    EXPECT_TRUE(protocol_test::pumpMainUntil([&] { return !manager->isRequestingConfig(); }));
    return manager;
  }

  std::vector<nrtest::CommandRecord> commandsNamed(const std::string& name) const {
    std::vector<nrtest::CommandRecord> found;
    for (auto& c : server_.commands())
      if (c.functionName == name) found.push_back(c);
    return found;
  }
};

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace log_test
