#pragma once
// Drafts open in an editor. A draft chosen from a list leaves the lists at
// once but stays in the store until the editor that holds it closes (sent,
// kept as a new draft or thrown away), so a crash or a kill while it is open
// loses nothing. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

class NRDraftType;

class NRDraftOpenList {
 public:
  // The facade's drafts without the open ones, in the store's order.
  static std::vector<std::shared_ptr<NRDraftType>> listedDrafts();
  static void markOpen(std::uint32_t idx);
  static bool isOpen(std::uint32_t idx);
  // The editor holding the draft closed: delete it from the store and forget it.
  static void finish(std::uint32_t idx);
  // The draft goes back to the lists untouched (its editor never showed).
  static void release(std::uint32_t idx);
  // Forgets every mark without touching the store (a new account, tests).
  static void reset();
};
