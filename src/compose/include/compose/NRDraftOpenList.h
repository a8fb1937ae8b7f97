#pragma once
// Drafts open in an editor. A draft chosen from a list leaves the lists at
// once but stays in the store while its editor is open: sending or keeping
// what the editor holds replaces it (finish); any other close puts it back in
// the lists as it was stored (release), so neither 放弃 nor a crash or a kill
// while it is open loses it. Main thread only.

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
  // What the editor holds was sent or kept anew: delete it from the store and forget it.
  static void finish(std::uint32_t idx);
  // The draft goes back to the lists untouched (its editor closed without
  // sending or keeping, or never showed).
  static void release(std::uint32_t idx);
  // Forgets every mark without touching the store (a new account, tests).
  static void reset();
};
