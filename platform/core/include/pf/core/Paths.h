#pragma once
// The application's folders, all under one home folder:
//   <home>/Documents, <home>/Library, <home>/Library/Caches, <home>/tmp
// The home is NR_HOME when set, else $XDG_DATA_HOME/microblog-pad, else
// ~/.local/share/microblog-pad. Each folder is created (mode 0700) when it is
// asked for. Paths are returned without a trailing slash.

#include <optional>
#include <string>

namespace pf::core {

class Paths {
 public:
  static std::string home();
  static std::string documents();
  static std::string library();
  static std::string caches();
  static std::string tmp();

  // Re-points the home (tests, tools); nullopt returns to the environment's choice.
  static void setHome(std::optional<std::string> path);
};

}  // namespace pf::core
