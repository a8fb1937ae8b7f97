#pragma once
// The keyboard map as it was when a key was pressed. A key event carries only
// the key's number: its character is looked up in the map when the program
// handles the event, which may be after the map changed (a program that types
// a character the map lacks binds it to a spare key, presses the key and
// unbinds it again at once). The history keeps, for each key whose map
// changed while the program ran, what the key typed from each change on,
// stamped with the window system's milliseconds, so that a press is read by
// the map in force when it was made.

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace pf::ui {

class KeymapHistory {
 public:
  // The map of `key` changed at `time`: it types `plain`, and `shifted` with
  // Shift (0 for none: the plain one).
  void changed(unsigned key, std::uint32_t time, std::uint32_t plain, std::uint32_t shifted);
  // The text a press of `key` at `time` typed by the map then in force, or
  // nullopt when the key's map never changed (the handling's own reading
  // stands) or its symbol then was no character. A change at the very
  // millisecond of the press counts when it bound a character. The shift
  // state picks the shifted symbol; with Control or Alt held a key types no text.
  std::optional<std::string> textAt(unsigned key, std::uint32_t time, bool shift, bool controlOrAlt) const;

  // The UTF-8 text of a key symbol that stands for a character (Latin-1 and
  // the symbols that carry a Unicode code point), or "".
  static std::string characterOf(std::uint32_t keysym);

 private:
  struct Change {
    std::uint32_t time;
    std::uint32_t plain;
    std::uint32_t shifted;
  };
  mutable std::mutex mutex_;  // changes come from the watching thread
  std::map<unsigned, std::deque<Change>> changes_;
};

}  // namespace pf::ui
