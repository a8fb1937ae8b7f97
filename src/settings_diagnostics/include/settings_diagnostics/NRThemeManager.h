#pragma once
// NRThemeManager: the current theme, a named set of colours and picture file
// names kept in property lists and looked up by key.
//
// Files. The bundle's theme list "Theme/themes.plist" is copied once to
// "Theme/themes.plist" under the Documents folder, and only that working copy
// is read. Each entry, keyed by the theme's name, gives "Path" (the theme's
// folder, in the bundle or, with "DownLoadFlag", under the Documents
// folder) and "Version" (read only when "3.0.0"). A theme's "config.plist"
// holds a "Color" table (key -> colour text) and an "Image" table (key ->
// picture file name in the theme's folder; "<key>@2x" may name the file for
// the hardware model "iPad1,1").
//
// Themes are numbered in the sorted order of their names; the current one is
// the current account's "themeIndex" (NRConfig), the "default" theme when
// that index names none. Folders and picture names that would leave their
// folder (absolute, "..", backslash, NUL) are not used.
//
// Colour texts: "0x" + hex digits (red, green, blue in the low 24 bits),
// "RGB16,rr,gg,bb" (hex) and "RGB10,r,g,b" (decimal) with components 0-255,
// all with the caller's alpha; "clearColor" and the named system colours
// ("blackColor", "whiteColor", "redColor", ...) as they are. Anything else is
// rejected and reads as white, like a key without entry; neither is cached.
// Colours are cached by theme, key and alpha for the life of the manager;
// pictures of downloaded themes until the next refreshTheme. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pf/core/Object.h"
#include "pf/core/Value.h"
#include "settings_diagnostics/ThemeManagerProtocol.h"

namespace pf::core {
class Bundle;
}
namespace pf::gfx {
class NamedImageCache;
}

class NRThemeManager : public pf::core::Object, public ThemeManagerProtocol {
 public:
  static constexpr const char* kThemeVersion = "3.0.0";

  // What a manager works on; empty members take the Documents folder, the
  // main bundle (with the shared named-picture cache) and the device's model.
  struct Options {
    std::optional<std::string> documentsDirectory;
    std::shared_ptr<pf::core::Bundle> bundle;
    std::optional<std::string> deviceModel;
  };

  static std::shared_ptr<NRThemeManager> sharedInstance();
  static std::shared_ptr<NRThemeManager> setSharedInstance(std::shared_ptr<NRThemeManager> instance);

  explicit NRThemeManager(Options options = {});
  ~NRThemeManager() override;

  pf::gfx::Color themeManagerGetColor(std::string_view key, double alpha) override;
  std::shared_ptr<pf::gfx::Image> themeManagerGetImage(std::string_view key) override;

  // The account changed: loadThemeSetting, then refreshTheme.
  void accountSwitchNotify();
  void loadThemeSetting();
  void refreshTheme();
  void copyThemeConfig();
  static bool createDirectory(std::string_view name, const std::string& rootDir);
  bool getDeviceAndOSInfo() const;

  static std::optional<std::string> toneForSkinOfRefreshPulling();
  static std::optional<std::string> toneForSkinOfRefreshLoading();

  const std::string& _themeVersion() const { return themeVersion_; }
  const std::string& _currentTheme() const { return currentTheme_; }
  const pf::core::Dictionary& _themesDictionary() const { return themesDictionary_; }
  std::int32_t _currentThemeIndex() const { return currentThemeIndex_; }
  void set_themeVersion(std::string version) { themeVersion_ = std::move(version); }
  void set_currentTheme(std::string theme) { currentTheme_ = std::move(theme); }
  void set_themesDictionary(pf::core::Dictionary themes) { themesDictionary_ = std::move(themes); }
  void set_currentThemeIndex(std::int32_t index) { currentThemeIndex_ = index; }

  // The loaded configuration ("Color" and "Image"), empty before any.
  const pf::core::Dictionary& configDictionary() const { return configDictionary_; }
  std::size_t cachedImageCount() const { return themeImagesCache_.size(); }

  // Parses a colour text; none when malformed. Exposed for the tests.
  static std::optional<pf::gfx::Color> parseColor(std::string_view text, double alpha);

 private:
  const pf::core::Dictionary* currentEntry() const;
  std::shared_ptr<pf::gfx::Image> bundleImage(const std::string& folder, const std::string& file);

  std::string documentsDirectory_;
  std::shared_ptr<pf::core::Bundle> bundle_;
  std::unique_ptr<pf::gfx::NamedImageCache> ownImageCache_;  // over an explicit bundle
  std::string deviceModel_;

  std::string themeVersion_;
  std::string currentTheme_;
  pf::core::Dictionary themesDictionary_;
  std::int32_t currentThemeIndex_ = 0;
  pf::core::Dictionary configDictionary_;
  std::map<std::string, std::shared_ptr<pf::gfx::Image>, std::less<>> themeImagesCache_;
  std::map<std::string, pf::gfx::Color, std::less<>> themeColorsCache_;
};
