#pragma once
// Watches the X server's keyboard map from a connection of its own, on a
// thread of its own, so that every change is read as it happens, however busy
// the program's own loop is (KeymapHistory.h says why). The key presses SDL
// passes on (SDL_SYSWMEVENT) are then read by the map in force when they were
// made. Nothing is watched under other video drivers or without the X
// keyboard extension.

#include <memory>
#include <optional>
#include <string>

struct SDL_SysWMmsg;
struct SDL_Window;

namespace pf::ui {

class KeymapWatch {
 public:
  // Watching the display of the window, or null when it cannot be watched.
  static std::unique_ptr<KeymapWatch> start(SDL_Window* window);
  ~KeymapWatch();
  KeymapWatch(const KeymapWatch&) = delete;
  KeymapWatch& operator=(const KeymapWatch&) = delete;

  // For a key press: the text it typed by the map in force when it was made,
  // when that key's map changed while the program ran (KeymapHistory::textAt);
  // nullopt for anything else.
  std::optional<std::string> textOfPress(const SDL_SysWMmsg* msg) const;

  struct Impl;

 private:
  explicit KeymapWatch(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace pf::ui
