#include "KeymapHistory.h"

#include "pf/core/Unicode.h"

namespace pf::ui {

namespace {
// The changes kept for each key: enough for the keys typed while the
// program is busy for a while.
constexpr std::size_t kKeptChanges = 64;
}  // namespace

void KeymapHistory::changed(unsigned key, std::uint32_t time, std::uint32_t plain, std::uint32_t shifted) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto& list = changes_[key];
  list.push_back({time, plain, shifted});
  if (list.size() > kKeptChanges) list.pop_front();
}

std::optional<std::string> KeymapHistory::textAt(unsigned key, std::uint32_t time, bool shift,
                                                 bool controlOrAlt) const {
  if (controlOrAlt) return std::nullopt;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = changes_.find(key);
  if (it == changes_.end()) return std::nullopt;
  const Change* inForce = nullptr;
  for (auto c = it->second.rbegin(); c != it->second.rend(); ++c) {
    if (c->time > time) continue;
    // At the press's own millisecond a binding and an unbinding cannot be
    // told apart by time: the binding is the one the press was made for.
    if (c->time == time && !c->plain && !c->shifted) continue;
    inForce = &*c;
    break;
  }
  if (!inForce) return std::nullopt;
  const std::uint32_t sym = shift && inForce->shifted ? inForce->shifted : inForce->plain;
  std::string text = characterOf(sym);
  if (text.empty()) return std::nullopt;
  return text;
}

std::string KeymapHistory::characterOf(std::uint32_t keysym) {
  std::uint32_t cp = 0;
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) cp = keysym;
  else if (keysym >= 0x01000100 && keysym <= 0x0110FFFF) cp = keysym - 0x01000000;
  if (!cp || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
  std::string out;
  pf::core::appendUtf8(out, static_cast<char32_t>(cp));
  return out;
}

}  // namespace pf::ui
