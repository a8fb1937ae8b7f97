/*
 * Checks how a configured position is parsed from text, read from a property list file, and chosen
 * among several sources. The first two tests run tables in which nullopt marks input that must be
 * rejected. The last one layers the sources, with environment variables set per block so that each
 * block starts from known values. The files it reads are written to the working directory during
 * the run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "pf/geo/LocationManager.h"
#include "pf/geo/PositionSource.h"

namespace {

using pf::geo::PositionSetting;
using pf::geo::PositionSource;

// Sets an environment variable for a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied into a string before the variable changes, because setenv or unsetenv may invalidate
    // the pointer getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    // A null value means the variable must be absent during the scope, which differs from being
    // set to an empty string.
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Kept as a bare pointer and used again in the destructor, so the name must outlive the object;
  // the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(PositionSetting, ParsesTheSettingText) {
  struct Case {
    const char* text;
    std::optional<PositionSetting> expected;
  };
  // Latitude, longitude and accuracy are required and altitude is optional, so two or five parts
  // fail. The limits are inclusive: 90 and 180 pass, 91 and -180.5 do not. Spaces around numbers
  // are accepted, but the keywords are case-sensitive.
  const Case cases[] = {
      {"39.9042,116.4074,65", PositionSetting::fix(39.9042, 116.4074, 65)},
      {" -33.86 , 151.21 , 5 , 58 ", PositionSetting::fix(-33.86, 151.21, 5, 58)},
      {"90,180,0", PositionSetting::fix(90, 180, 0)},
      {"denied", PositionSetting::denied()},
      {"unavailable", PositionSetting::unavailable()},
      {"disabled", PositionSetting::disabled()},
      {"91,0,10", std::nullopt},
      {"0,-180.5,10", std::nullopt},
      {"0,0,-1", std::nullopt},
      {"0,0", std::nullopt},
      {"0,0,1,2,3", std::nullopt},
      {"0,abc,10", std::nullopt},
      {"0,,10", std::nullopt},
      {"nan,0,10", std::nullopt},
      {"Denied", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(PositionSetting::parse(c.text), c.expected) << "'" << c.text << "'";
}

TEST(PositionSetting, ReadsAPropertyListFile) {
  struct Case {
    const char* body;
    std::optional<PositionSetting> expected;
  };
  // The third row has coordinates but no accuracy and is rejected, as in the text form.
  const Case cases[] = {
      {"<dict><key>latitude</key><real>22.5431</real><key>longitude</key><real>114.0579</real>"
       "<key>accuracy</key><integer>20</integer><key>altitude</key><real>-3.5</real></dict>",
       PositionSetting::fix(22.5431, 114.0579, 20, -3.5)},
      {"<dict><key>status</key><string>denied</string></dict>", PositionSetting::denied()},
      {"<dict><key>latitude</key><real>22.5</real><key>longitude</key><real>114</real></dict>", std::nullopt},
      {"<dict><key>status</key><string>sometimes</string></dict>", std::nullopt},
      {"<array/>", std::nullopt},
  };
  for (const auto& c : cases) {
    std::string path = "position.plist";
    // The temporary stream is closed at the end of this statement, so the content is on file
    // before readFile opens it. Each round overwrites the previous file.
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" << c.body
                        << "</plist>\n";
    EXPECT_EQ(PositionSetting::readFile(path), c.expected) << c.body;
  }
  EXPECT_EQ(PositionSetting::readFile("no-such-file.plist"), std::nullopt);
}

TEST(PositionSource, OrderOfTheSettings) {
  std::ofstream("file-position.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>status</key><string>disabled</string></dict></plist>\n";
  {
    ScopedEnv a("NR_POSITION", nullptr), b("NR_POSITION_FILE", nullptr);
    EXPECT_EQ(PositionSource::current(), PositionSetting::unavailable());
  }
  {
    ScopedEnv a("NR_POSITION", nullptr), b("NR_POSITION_FILE", "file-position.plist");
    EXPECT_EQ(PositionSource::current(), PositionSetting::disabled());
    EXPECT_FALSE(pf::geo::LocationManager::locationServicesEnabled());
  }
  {
    // Both variables are set and disagree, which shows that the text in NR_POSITION wins over the
    // file.
    ScopedEnv a("NR_POSITION", "30,120,15"), b("NR_POSITION_FILE", "file-position.plist");
    EXPECT_EQ(PositionSource::current(), PositionSetting::fix(30, 120, 15));
    EXPECT_TRUE(pf::geo::LocationManager::locationServicesEnabled());
    {
      // An override set in code beats both variables, and the environment's fix applies again once
      // it goes out of scope.
      PositionSource::Scoped set(PositionSetting::denied());
      EXPECT_EQ(PositionSource::current(), PositionSetting::denied());
    }
    EXPECT_EQ(PositionSource::current(), PositionSetting::fix(30, 120, 15));
  }
  {
    // Text that does not parse, with no file named, ends as unavailable.
    ScopedEnv a("NR_POSITION", "somewhere"), b("NR_POSITION_FILE", nullptr);
    EXPECT_EQ(PositionSource::current(), PositionSetting::unavailable());
  }
}

}  // namespace
