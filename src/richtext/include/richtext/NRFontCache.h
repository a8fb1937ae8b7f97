#pragma once
// A cache of made fonts, keyed by a string that describes the font's
// attributes. Fonts are costly to make (their metrics are read from the face),
// so each distinct attribute set is made once per process and kept here until
// memory runs short: the cache empties itself when the memory-warning
// notification is posted on the default notification centre. Safe from any
// thread (the styled-text builder runs on the main thread and on the picture
// waterfall's worker).

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pf::gfx {
class Font;
}

// Posted by the application when the system runs short of memory.
inline constexpr const char* kNRMemoryWarningNotification = "NRApplicationDidReceiveMemoryWarningNotification";

class NRFontCache {
 public:
  NRFontCache();
  ~NRFontCache();
  NRFontCache(const NRFontCache&) = delete;
  NRFontCache& operator=(const NRFontCache&) = delete;

  // The font kept under the key, or nullptr.
  std::shared_ptr<const pf::gfx::Font> objectForKey(std::string_view key) const;
  // Keeps the font under the key (a null font removes the entry).
  void setObject(std::shared_ptr<const pf::gfx::Font> font, std::string key);
  void removeAllObjects();
  // Empties the cache.
  void didReceiveMemoryWarning();
  std::size_t count() const;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const pf::gfx::Font>, Hash, std::equal_to<>> fonts_;
};
