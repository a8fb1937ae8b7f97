/*
 * Keeps fonts by string key behind one mutex, and empties itself when the memory warning
 * notification arrives. Callers get shared pointers, so a font in use outlives its removal from
 * the cache.
 */
#include "richtext/NRFontCache.h"

#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Font.h"

NRFontCache::NRFontCache() {
  pf::core::NotificationCenter::defaultCenter().addObserver(
      this, kNRMemoryWarningNotification, [this](const pf::core::Notification&) { didReceiveMemoryWarning(); });
}

// The registered callback holds a plain this, so it must be gone before the object is.
NRFontCache::~NRFontCache() { pf::core::NotificationCenter::defaultCenter().removeObserver(this); }

std::shared_ptr<const pf::gfx::Font> NRFontCache::objectForKey(std::string_view key) const {
  std::lock_guard guard(mutex_);
  auto it = fonts_.find(key);
  return it == fonts_.end() ? nullptr : it->second;
}

void NRFontCache::setObject(std::shared_ptr<const pf::gfx::Font> font, std::string key) {
  std::lock_guard guard(mutex_);
  // A null font removes the key.
  if (font)
    fonts_[std::move(key)] = std::move(font);
  else
    fonts_.erase(key);
}

void NRFontCache::removeAllObjects() {
  std::lock_guard guard(mutex_);
  fonts_.clear();
}

void NRFontCache::didReceiveMemoryWarning() { removeAllObjects(); }

std::size_t NRFontCache::count() const {
  std::lock_guard guard(mutex_);
  return fonts_.size();
}
