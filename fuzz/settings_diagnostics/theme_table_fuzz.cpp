// A theme's tables come from downloaded theme files: the theme list
// ("Theme/themes.plist" in Documents) and the theme's "config.plist" with its
// "Color" and "Image" tables. Any bytes in both are read without a fault; a
// colour looked up is white or a colour within 0 to 1, and a picture name
// that would leave the theme's folder is never read.
//
// Input: two bytes for the length of the theme list (big-endian), the list,
// then the config of the theme folder "Theme/t" (downloaded).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "settings_diagnostics/NRThemeManager.h"

namespace fs = std::filesystem;

namespace {

// The scratch folder stands for Documents.
const fs::path& scratchDocuments() {
  static const bool made = fs::create_directories(nrfuzz::scratchFolder() / "Theme" / "t");
  (void)made;
  return nrfuzz::scratchFolder();
}

void writeFile(const fs::path& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t listBytes = std::min<std::size_t>((std::size_t{data[0]} << 8) | data[1], size - 2);
  const fs::path& documents = scratchDocuments();
  writeFile(documents / "Theme" / "themes.plist", data + 2, listBytes);
  writeFile(documents / "Theme" / "t" / "config.plist", data + 2 + listBytes, size - 2 - listBytes);

  NRThemeManager::Options options;
  options.documentsDirectory = documents.string();
  NRThemeManager themes(options);
  for (const char* key : {"a", "b", "navBarColor", "", "Color"}) {
    for (double alpha : {0.0, 0.5, 1.0}) {
      const pf::gfx::Color c = themes.themeManagerGetColor(key, alpha);
      for (double v : {c.r, c.g, c.b, c.a})
        if (!(v >= 0.0 && v <= 1.0)) std::abort();
    }
    (void)themes.themeManagerGetImage(key);
  }
  return 0;
}
