#include "discovery_ui/NRHallNearbyList.h"

namespace {
NRHallNearbyList::Maker& maker() {
  static NRHallNearbyList::Maker m;
  return m;
}
}  // namespace

void NRHallNearbyList::setMaker(Maker m) { maker() = std::move(m); }

pf::core::ObjectRef NRHallNearbyList::make(const Users& users, const Messages& messages) {
  if (maker()) return maker()(users, messages);
  auto list = std::make_shared<NRHallNearbyList>();
  list->users = users;
  list->messages = messages;
  return list;
}
