#pragma once
// An application bundle: a folder of resources, its information list
// (Info.plist) and its localized string tables (<localization>.lproj/
// <table>.strings). The main bundle's folder is NR_BUNDLE_DIR when set, else
// a "resources" folder beside the executable, else the source tree's
// app/resources.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "pf/core/Object.h"
#include "pf/core/StringsFile.h"
#include "pf/core/Value.h"

namespace pf::core {

class Bundle : public Object {
 public:
  static std::shared_ptr<Bundle> mainBundle();
  // Replaces the main bundle (tests, tools); nullptr returns to the default.
  static void setMainBundle(std::shared_ptr<Bundle> bundle);

  explicit Bundle(std::string resourcePath, std::string localization = "zh-Hans");

  const std::string& bundlePath() const { return path_; }
  const std::string& resourcePath() const { return path_; }
  const std::string& localization() const { return localization_; }

  // The path of an existing resource, or nullopt. `name` may carry its type
  // ("faceIconConfig.plist" with an empty type) and folders ("Theme/a.png").
  // The resource folder is searched first, then the localization folder.
  // Names that leave the bundle (absolute, or with "..") find nothing.
  std::optional<std::string> pathForResource(std::string_view name, std::string_view type) const;
  std::optional<std::string> pathForResource(std::string_view name, std::string_view type,
                                             std::string_view subdirectory) const;

  // Info.plist's top-level dictionary (empty when missing or unreadable).
  const Dictionary& infoDictionary() const;
  const Value& objectForInfoDictionaryKey(std::string_view key) const;
  // "CFBundleIdentifier" and "CFBundleShortVersionString"; empty when absent.
  std::string bundleIdentifier() const;
  std::string shortVersionString() const;

  // The text for `key` in the string table `table` ("Localizable" when
  // empty). A missing key gives `value` when that is not empty, else the key.
  std::string localizedStringForKey(std::string_view key, std::string_view value = {},
                                    std::string_view table = {}) const;

 private:
  const StringsTable& stringsTable(std::string_view table) const;

  std::string path_;
  std::string localization_;
  mutable std::once_flag infoOnce_;
  mutable Dictionary info_;
  mutable std::mutex tablesMutex_;
  mutable std::map<std::string, std::shared_ptr<const StringsTable>, std::less<>> tables_;
};

// The main bundle's text for `key` in the default table (the key itself when
// the table has none): the one lookup the screens make for their texts.
std::string localized(std::string_view key);

}  // namespace pf::core
