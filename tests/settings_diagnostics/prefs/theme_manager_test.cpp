// The theme manager over a bundle of themes written by the test.

#include <gtest/gtest.h>

#include <fstream>

#include "../../protocol/TestConfig.h"
#include "ThemeTestSupport.h"
#include "foundation/AccountRecords.h"
#include "settings_diagnostics/NRThemeManager.h"

using pf::gfx::Color;
using theme_test::fs::path;
using theme_test::Value;

namespace {

// Each test gets its own configuration, one logged-in account and a freshly written bundle. The
// theme index is kept with the account, so a test picks a theme through NRConfig and then either
// makes a manager or calls accountSwitchNotify on an existing one.
class ThemeManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = protocol_test::makeTestConfig("theme-tests");
    dir_ = made.dir;
    // The configuration is shared by the whole process; the previous one is kept so that TearDown
    // can put it back.
    previousConfig_ = NRConfig::setSharedInstance(made.config);
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setAccountId(std::string("Alice"));
    ASSERT_EQ(NRConfig::addNewLoginUser(account), kNRConfigOk);
    ASSERT_EQ(NRConfig::loadConfigByUn("Alice"), kNRConfigOk);
    documents_ = dir_ / "Documents";
    bundle_ = theme_test::writeThemes(dir_ / "themes-bundle", documents_);
  }
  void TearDown() override { NRConfig::setSharedInstance(previousConfig_); }

  // Every call builds a new manager over the same folders, which stands for another start of the
  // application. The model matters for pictures only: "iPad1,1" prefers the "@2x" entries.
  std::shared_ptr<NRThemeManager> make(const char* model = "x86_64") {
    NRThemeManager::Options options;
    options.documentsDirectory = documents_.string();
    options.bundle = bundle_;
    options.deviceModel = model;
    return std::make_shared<NRThemeManager>(options);
  }

  // Gives 0 for a missing picture. The written files are 3, 4, 5, 6 and 8 pixels wide, so a width
  // names the file it came from.
  static int widthOf(const std::shared_ptr<pf::gfx::Image>& image) { return image ? image->pixelWidth() : 0; }

  path dir_;
  path documents_;
  std::shared_ptr<pf::core::Bundle> bundle_;
  std::shared_ptr<NRConfig> previousConfig_;
};

TEST_F(ThemeManagerTest, FirstStartCopiesTheBundlesListAndLaterStartsReadTheCopy) {
  auto manager = make();
  const path copy = documents_ / "Theme/themes.plist";
  ASSERT_TRUE(theme_test::fs::exists(copy));
  EXPECT_EQ(*pf::core::readPropertyListFile(copy.string()), Value(theme_test::themeList()));
  EXPECT_EQ(manager->_themesDictionary().size(), 4u);
  EXPECT_EQ(manager->_currentTheme(), "default");
  EXPECT_EQ(manager->_currentThemeIndex(), 0);
  EXPECT_EQ(manager->_themeVersion(), "3.0.0");

  // The bundle's list changes; the working copy stays in use.
  theme_test::writePlist(dir_ / "themes-bundle/Theme/themes.plist",
                         {{"solo", Value(theme_test::entry("Theme/default", "3.0.0", false))}});
  // The bundle now lists one theme, so finding four shows that the list came from the copy under
  // Documents.
  auto again = make();
  EXPECT_EQ(again->_themesDictionary().size(), 4u);
  EXPECT_EQ(again->_currentTheme(), "default");
}

// White is the answer for a key without a usable colour. The two named colours keep their own
// alpha: "black" is asked for with 0.3 and still comes back opaque.
TEST_F(ThemeManagerTest, ColoursByKey) {
  auto manager = make();
  struct Case {
    const char* key;
    double alpha;
    Color expected;
  };
  const Case cases[] = {
      {"List_LoadOver_Text_Color", 1.0, Color::rgb255(0x8c, 0x8c, 0x8c)},
      {"List_LoadOver_bkgColor", 0.25, Color::rgb255(242, 242, 242, 0.25)},
      {"red16", 0.5, Color::rgba(1, 0, 0, 0.5)},
      {"red10", 0.5, Color::rgba(1, 0, 0, 0.5)},
      {"wide", 0.75, Color::rgba(0, 1, 0, 0.75)},  // the leading byte is ignored
      {"clear", 1.0, Color::clear()},              // the caller's alpha is not applied
      {"black", 0.3, Color::black()},
      {"no such key", 0.5, Color::white()},
  };
  for (const auto& c : cases) EXPECT_EQ(manager->themeManagerGetColor(c.key, c.alpha), c.expected) << c.key;
}

// Rejected are missing, non-hexadecimal or too many digits after "0x", a part count other than
// three, parts outside 0 to 255 and unknown names. Spaces around the parts of an RGB text are
// accepted, and under RGB16 the part 80 is hexadecimal, hence 128.
TEST_F(ThemeManagerTest, MalformedColourTextsAreRejected) {
  const char* bad[] = {"0x",          "0xZZ0000",    "0x 12",        "0x12345678901234567", "RGB16,ff,0",
                       "RGB16,ff,0,0,0", "RGB16,fg,0,0", "RGB10,256,0,0", "RGB10,-1,0,0",      "RGB10,1.5,0,0",
                       "RGB10x,1,2,3", "purple",      "",             "NSObject"};
  for (const char* text : bad) EXPECT_FALSE(NRThemeManager::parseColor(text, 1.0)) << text;
  EXPECT_EQ(NRThemeManager::parseColor("RGB16, ff , 80 ,0", 1.0), Color::rgb255(255, 128, 0));
}

// Both keys first give white, one for a bad text and one for a missing entry. Neither result may
// be remembered, or the corrected file would have no effect after the refresh.
TEST_F(ThemeManagerTest, RejectedAndMissingColoursAreLookedUpAgainEachTime) {
  const path config = dir_ / "themes-bundle/Theme/default/config.plist";
  theme_test::writePlist(config, theme_test::config({{"a", Value("0xGG")}}, {}));
  auto manager = make();
  EXPECT_EQ(manager->themeManagerGetColor("a", 1.0), Color::white());
  EXPECT_EQ(manager->themeManagerGetColor("b", 1.0), Color::white());
  theme_test::writePlist(config, theme_test::config({{"a", Value("0x0000ff")}, {"b", Value("redColor")}}, {}));
  manager->refreshTheme();
  EXPECT_EQ(manager->themeManagerGetColor("a", 1.0), Color::blue());
  EXPECT_EQ(manager->themeManagerGetColor("b", 1.0), Color::red());
}

// Alpha belongs to what the cache distinguishes: asking for 0.5, then 1.0, then 0.5 again must not
// return the colour cached for the other alpha.
TEST_F(ThemeManagerTest, TheColourCacheKeepsEachAlphaApart) {
  auto manager = make();
  EXPECT_EQ(manager->themeManagerGetColor("red10", 0.5).a, 0.5);
  EXPECT_EQ(manager->themeManagerGetColor("red10", 1.0).a, 1.0);
  EXPECT_EQ(manager->themeManagerGetColor("red10", 0.5).a, 0.5);

  // Found colours stay cached for the theme: a changed file is not read again.
  theme_test::writePlist(dir_ / "themes-bundle/Theme/default/config.plist",
                         theme_test::config({{"red10", Value("0x00ff00")}}, {}));
  // The refresh loads the new file, but red with alpha 1.0 was already cached above, so the key
  // does not turn green.
  manager->refreshTheme();
  EXPECT_EQ(manager->themeManagerGetColor("red10", 1.0), Color::red());
}

TEST_F(ThemeManagerTest, PicturesOfBuiltInThemes) {
  auto manager = make();
  EXPECT_EQ(widthOf(manager->themeManagerGetImage("defaultface")), 3);
  EXPECT_EQ(widthOf(manager->themeManagerGetImage("icon")), 4);  // "@2x" only on the old model
  EXPECT_FALSE(manager->themeManagerGetImage("missing"));
  EXPECT_FALSE(manager->themeManagerGetImage("no such key"));
  EXPECT_FALSE(manager->themeManagerGetImage("escape"));  // names leave the theme's folder
  EXPECT_EQ(manager->cachedImageCount(), 0u);             // the named-picture cache keeps built-in ones

  // This model looks for the key with "@2x" first, which leads from "icon" to the 8-pixel file,
  // and uses the plain key when there is no such entry.
  auto oldModel = make("iPad1,1");
  EXPECT_TRUE(oldModel->getDeviceAndOSInfo());
  EXPECT_EQ(widthOf(oldModel->themeManagerGetImage("icon")), 8);
  EXPECT_EQ(widthOf(oldModel->themeManagerGetImage("defaultface")), 3);  // no "@2x" entry
}

// Index 1 is "night" and 3 is "remote" in the list sorted by name. Setting the index only stores
// it with the account; the manager follows when accountSwitchNotify is called.
TEST_F(ThemeManagerTest, AnAccountsThemeIndexPicksTheTheme) {
  auto manager = make();
  NRConfig::setThemeIndexOfCurrentUser(1);
  manager->accountSwitchNotify();
  EXPECT_EQ(manager->_currentTheme(), "night");
  EXPECT_EQ(manager->_currentThemeIndex(), 1);
  EXPECT_EQ(manager->themeManagerGetColor("List_LoadOver_Text_Color", 1.0), Color::white());
  // Colours do not fall back the way pictures do: red10 exists in the default theme, yet here the
  // result is white.
  EXPECT_EQ(manager->themeManagerGetColor("red10", 1.0), Color::white());  // night has no such colour
  EXPECT_EQ(widthOf(manager->themeManagerGetImage("icon")), 6);
  // A picture the night folder lacks comes from the default folder.
  EXPECT_EQ(widthOf(manager->themeManagerGetImage("defaultface")), 3);

  // A downloaded theme reads its files under the Documents folder and keeps
  // its pictures until the theme is refreshed.
  NRConfig::setThemeIndexOfCurrentUser(3);
  manager->accountSwitchNotify();
  EXPECT_EQ(manager->_currentTheme(), "remote");
  EXPECT_EQ(manager->themeManagerGetColor("List_LoadOver_Text_Color", 1.0), Color::rgb255(1, 2, 3));
  EXPECT_EQ(widthOf(manager->themeManagerGetImage("defaultface")), 5);
  EXPECT_EQ(manager->cachedImageCount(), 1u);
  // With the file gone, the next picture can only come from the manager's cache. The refresh
  // empties that cache, and the lookup then fails because the default folder has no pic.png
  // either.
  theme_test::fs::remove(documents_ / "Theme/remote/pic.png");
  EXPECT_EQ(widthOf(manager->themeManagerGetImage("defaultface")), 5);
  manager->refreshTheme();
  EXPECT_EQ(manager->cachedImageCount(), 0u);
  EXPECT_FALSE(manager->themeManagerGetImage("defaultface"));

  // An index that names no theme falls back to the default theme.
  NRConfig::setThemeIndexOfCurrentUser(17);
  // Only 0 to 3 name a theme here, so 17 also resets the reported index to 0.
  manager->accountSwitchNotify();
  EXPECT_EQ(manager->_currentTheme(), "default");
  EXPECT_EQ(manager->_currentThemeIndex(), 0);
}

// A theme listed with version 2.0.0 becomes the current one by name, but its config.plist is not
// loaded. Its own text colour 0x000001 therefore never shows up.
TEST_F(ThemeManagerTest, AThemeOfAnotherVersionKeepsTheConfigurationLoadedBefore) {
  NRConfig::setThemeIndexOfCurrentUser(2);
  auto manager = make();  // at start there is none: every colour is white
  EXPECT_EQ(manager->_currentTheme(), "old");
  EXPECT_TRUE(manager->configDictionary().empty());
  EXPECT_EQ(manager->themeManagerGetColor("List_LoadOver_Text_Color", 1.0), Color::white());

  // Passing through night loads a configuration that then survives the switch to old. The icon
  // shows the mix: the name comes from night's entry, the old folder has no such file, and the
  // 4-pixel picture is the default folder's, not night's 6-pixel one.
  NRConfig::setThemeIndexOfCurrentUser(1);
  manager->accountSwitchNotify();
  NRConfig::setThemeIndexOfCurrentUser(2);
  manager->accountSwitchNotify();
  EXPECT_EQ(manager->_currentTheme(), "old");
  // The night configuration stays, under the old theme's name.
  EXPECT_EQ(manager->themeManagerGetColor("List_LoadOver_Text_Color", 1.0), Color::white());
  // Its picture names are looked up in the old theme's folder, then in the default one.
  EXPECT_EQ(widthOf(manager->themeManagerGetImage("icon")), 4);
}

// The list is written to Documents before the manager exists, so it is taken as the working copy.
// "../outside" leads to a folder that really holds a valid configuration, so the empty dictionary
// comes from refusing the path and not from a missing file.
TEST_F(ThemeManagerTest, DownloadedThemeFoldersMustStayInTheDocumentsFolder) {
  auto list = theme_test::themeList();
  list["remote"] = Value(theme_test::entry("../outside", "3.0.0", true));
  theme_test::writePlist(documents_ / "Theme/themes.plist", list);
  theme_test::writePlist(dir_ / "outside/config.plist",
                         theme_test::config({{"List_LoadOver_Text_Color", Value("0x010203")}}, {}));
  NRConfig::setThemeIndexOfCurrentUser(3);
  auto manager = make();
  EXPECT_EQ(manager->_currentTheme(), "remote");
  EXPECT_TRUE(manager->configDictionary().empty());
}

// No bundle is given, so the manager uses the application's own, and the unused Documents folder
// makes it a first start. White stands for a colour that was not found, so anything else shows
// that both keys exist there.
TEST_F(ThemeManagerTest, TheApplicationBundleHasADefaultTheme) {
  NRThemeManager::Options options;
  options.documentsDirectory = (dir_ / "app-documents").string();
  auto manager = std::make_shared<NRThemeManager>(options);
  EXPECT_EQ(manager->_currentTheme(), "default");
  EXPECT_NE(manager->themeManagerGetColor("List_LoadOver_Text_Color", 1.0), Color::white());
  EXPECT_NE(manager->themeManagerGetColor("List_LoadOver_bkgColor", 1.0), Color::white());
}

}  // namespace
