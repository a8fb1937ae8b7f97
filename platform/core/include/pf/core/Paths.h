#pragma once
// The application's folders, all under one home folder:
//   <home>/Documents, <home>/Library, <home>/Library/Caches, <home>/tmp
// The home is NR_HOME when set, else $XDG_DATA_HOME/microblog-pad, else
// ~/.local/share/microblog-pad, where ~ is HOME or, when HOME is empty, the
// user's home folder in the password database. When none of these names a
// folder the program does not start: the first call that needs the home
// prints kNoHomeMessage and ends the process with kNoHomeExitCode (the entry
// point checks locateHome() first to refuse cleanly). Each folder is created
// (mode 0700) when it is asked for. Paths are returned without a trailing
// slash. A home that cannot be written is found before anything is kept:
// prepareHome() makes every folder and tries a file in each; the entry
// point prints the problem and ends with kUnwritableHomeExitCode. One
// running program at a time uses a home: lockHome() takes a lock on
// <home>/in-use.lock for the life of the process (the system drops it when
// the process ends, however it ends, so a killed program leaves none); a
// second program finds it taken and the entry point ends with
// kHomeInUseExitCode.

#include <cstdint>
#include <optional>
#include <string>

namespace pf::core {

class Paths {
 public:
  static constexpr const char* kNoHomeMessage =
      "No home folder: HOME is empty and the password database names none for this user. "
      "Set HOME or NR_HOME to a folder of your own.";
  static constexpr int kNoHomeExitCode = 78;
  static constexpr int kUnwritableHomeExitCode = 73;
  static constexpr int kHomeInUseExitCode = 75;
  static constexpr const char* kHomeLockName = "in-use.lock";

  // What lockHome() found.
  struct HomeLock {
    enum class State { Taken, InUse, Failed };
    State state = State::Failed;
    // The process that holds the home (InUse; 0 when it could not be read).
    long holder = 0;
    // The lock file and why it could not be used (Failed).
    std::string problem;
  };

  // Makes the home and its four folders and checks that a file can be made
  // and removed in each. Nothing when all can be written; otherwise the
  // folder that cannot, with the reason ("<folder>: <reason>").
  static std::optional<std::string> prepareHome();

  // Takes the home for this process until it ends (the home must exist:
  // prepareHome() first). Taken again by the same process: Taken.
  static HomeLock lockHome();

  // Where the home is, without creating anything; nothing when no home can be found.
  static std::optional<std::string> locateHome();
  static std::string home();
  static std::string documents();
  static std::string library();
  static std::string caches();
  static std::string tmp();

  // Re-points the home (tests, tools); nullopt returns to the environment's choice.
  static void setHome(std::optional<std::string> path);
  // Counts the re-pointings: a holder of a path under the home can tell when
  // to ask again without asking (and creating folders) every time.
  static std::uint64_t homeGeneration();
};

}  // namespace pf::core
