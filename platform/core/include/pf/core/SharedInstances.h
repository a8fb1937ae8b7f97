#pragma once
// The owner of the program's shared instances at its end. Managers are made
// on first use; the one that needs letting go in order adds a teardown step
// when it is made, with the level of its library. shutDown() runs the steps
// from the highest level down (what builds on others goes first), and within
// a level the most recently added first (an instance made while another was
// being made is used by it, so it goes after it). A step that makes an
// instance again (a destructor reaching a manager already let go) adds a new
// step, run in a further round; the rounds are bounded.
//
// Everything runs on the calling thread (the main thread); steps are run
// outside the registry's lock, so a step may add steps.

#include <functional>
#include <string>
#include <vector>

namespace pf::core {

class SharedInstances {
 public:
  // Levels by role; a library uses the band of what it holds.
  static constexpr int kPlatform = 0;     // platform stand-ins (pf::*)
  static constexpr int kData = 10;        // records, transport, stores and caches, text layout
  static constexpr int kManagers = 20;    // the logic managers
  static constexpr int kFeatures = 30;    // feature managers above the logic (groups, map, music, settings)
  static constexpr int kFacade = 40;      // the facade over every manager
  static constexpr int kScreens = 50;     // screen-level shared objects

  // Adds a step that lets the instance `name` go; it replaces an earlier step
  // of that name (the instance was made again) and takes the newest place.
  static void add(std::string name, int level, std::function<void()> release);

  // Runs every step in order (see above) and returns the names in the order
  // run. Steps added while it runs go in further rounds, at most kMaxRounds.
  static std::vector<std::string> shutDown();
  static constexpr int kMaxRounds = 4;

  // The names of the steps waiting, in the order shutDown() would run them.
  static std::vector<std::string> pending();
};

}  // namespace pf::core
