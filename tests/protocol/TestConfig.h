#pragma once
// A settings store over files of the running test's own: a folder
// <current>/<group>/<suite>.<test>, emptied first, with a bundle of version
// 5.1.0, user defaults, a secret store, and the device "Pad3,1" on system 6.1.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/NRConfig.h"
#include "pf/core/Bundle.h"
#include "pf/core/PropertyList.h"
#include "pf/core/SecretStore.h"
#include "pf/core/UserDefaults.h"

namespace protocol_test {

struct TestConfig {
  std::filesystem::path dir;
  std::shared_ptr<NRConfig> config;
};

inline TestConfig makeTestConfig(const char* group) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  TestConfig made;
  made.dir = std::filesystem::current_path() / group / (std::string(info->test_suite_name()) + "." + info->name());
  const auto& dir = made.dir;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "bundle");
  pf::core::Dictionary plist{{"CFBundleShortVersionString", pf::core::Value("5.1.0")}};
  pf::core::writePropertyListFile((dir / "bundle" / "Info.plist").string(), pf::core::Value(plist));
  NRConfig::Options options;
  options.defaults = std::make_shared<pf::core::UserDefaults>((dir / "defaults.plist").string());
  options.secrets = std::make_shared<pf::core::SecretStore>((dir / "secrets" / "secrets.plist").string());
  options.bundle = std::make_shared<pf::core::Bundle>((dir / "bundle").string());
  options.deviceModel = "Pad3,1";
  options.systemVersion = "6.1";
  made.config = NRConfig::create(std::move(options));
  return made;
}

}  // namespace protocol_test
