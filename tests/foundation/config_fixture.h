#pragma once
// A settings object over files of the test's own, installed as the shared
// instance for the test's duration.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "foundation/NRConfig.h"
#include "pf/core/Bundle.h"
#include "pf/core/PropertyList.h"
#include "pf/core/SecretStore.h"
#include "pf/core/UserDefaults.h"

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::current_path() / "config-tests" /
           (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "bundle");
    writeBundle("5.1.0", std::nullopt);
    config_ = make();
    previous_ = NRConfig::setSharedInstance(config_);
  }

  void TearDown() override { NRConfig::setSharedInstance(previous_); }

  std::string defaultsPath() const { return (dir_ / "defaults.plist").string(); }
  std::string secretsPath() const { return (dir_ / "secrets" / "secrets.plist").string(); }

  // The bundle's version and, when given, its channel list.
  void writeBundle(const std::string& version, const std::optional<std::string>& channelId) {
    pf::core::Dictionary info{{"CFBundleShortVersionString", pf::core::Value(version)}};
    pf::core::writePropertyListFile((dir_ / "bundle" / "Info.plist").string(), pf::core::Value(info));
    const auto channelPath = dir_ / "bundle" / "ChannelInfo.plist";
    std::filesystem::remove(channelPath);
    if (channelId) {
      pf::core::Dictionary channel{{"ChannelId", pf::core::Value(*channelId)}};
      pf::core::writePropertyListFile(channelPath.string(), pf::core::Value(channel));
    }
  }

  // A new instance over the test's files, as a new process would make it.
  std::shared_ptr<NRConfig> make(NRConfig::Options options = {}) {
    if (!options.defaults) options.defaults = std::make_shared<pf::core::UserDefaults>(defaultsPath());
    if (!options.secrets) options.secrets = std::make_shared<pf::core::SecretStore>(secretsPath());
    if (!options.bundle) options.bundle = std::make_shared<pf::core::Bundle>((dir_ / "bundle").string());
    return NRConfig::create(std::move(options));
  }

  // Writes the store and starts over with a new instance over the same files.
  void restart(NRConfig::Options options = {}) {
    config_->defaults()->synchronize();
    config_.reset();
    config_ = make(std::move(options));
    NRConfig::setSharedInstance(config_);
  }

  // The defaults file as written on disk.
  std::string defaultsFileText() {
    config_->defaults()->synchronize();
    std::ifstream in(defaultsPath());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  pf::core::UserDefaults& store() { return *config_->defaults(); }

  std::filesystem::path dir_;
  std::shared_ptr<NRConfig> config_;
  std::shared_ptr<NRConfig> previous_;
};
