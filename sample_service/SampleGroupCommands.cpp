// The micro-groups (details, members, new counts, mentions of the user in
// them) and the user's own groups of the accounts it follows, which the home
// list's group chooser lists.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "SampleReplies.h"

namespace sample {

namespace {

std::optional<NamedRow> microGroup(SampleStore& store, std::int64_t id) {
  for (const auto& g : store.named("groups"))
    if (g.id == id) return g;
  return std::nullopt;
}

// The micro-groups by id, read once for a whole list of ids.
std::map<std::int64_t, NamedRow> microGroups(SampleStore& store) {
  std::map<std::int64_t, NamedRow> out;
  for (auto& g : store.named("groups")) out.emplace(g.id, std::move(g));
  return out;
}

Handled getWQInf(Handling& h) {
  const auto ids = idList(h.body, "wqIdList");
  if (!ids || ids->empty()) return refused(kMissingParameter, "缺少参数 wqIdList");
  // The list is bounded (SampleTextBounds); the groups are read once.
  const auto groups = microGroups(h.store);
  std::vector<brisel::WQDtl> list;
  for (const auto id : *ids) {
    const auto found = groups.find(id);
    if (found == groups.end()) continue;
    const NamedRow* g = &found->second;
    brisel::WQDtl w;
    w.wqId = g->id;
    w.wqType = 1;
    w.wqName = g->name;
    w.wqIconUrl = h.b.pictureUrl(g->picture);
    w.wqIntro = g->summary;
    w.wqPublic = "欢迎大家文明发言，分享与" + g->name + "有关的内容";
    const auto members = h.store.groupMembers(g->id);
    w.wqNumber = static_cast<std::int32_t>(members.size());
    w.wqMsgTotal = h.store.countInGroup(g->id, 0);
    for (const auto& m : members) {
      if (m.role == 2) {
        w.wqFounder = m.account.id;
        w.wqCreateTime = m.time;
      }
      if (m.role >= 1) w.wqManagerList.push_back(m.account.id);
    }
    w.wqLabelList = {g->name.substr(0, g->name.size() >= 6 ? 6 : g->name.size()), "兴趣"};
    list.push_back(w);
  }
  if (list.empty()) return refused(kNotFound, "微群不存在");
  putList(h.answer, "wqDtlList", list);
  return answered();
}

Handled getWQUsrList(Handling& h) {
  const auto id = id64(h.body, "wqId");
  if (!id) return refused(kMissingParameter, "缺少参数 wqId");
  if (!microGroup(h.store, *id)) return refused(kNotFound, "微群不存在");
  std::vector<AccountRow> all;
  for (const auto& m : h.store.groupMembers(*id)) all.push_back(m.account);
  const int number = std::max(1, h.body.int32("pNo").value_or(1));
  const int size = pageSize(h.body, "pSize");
  h.data.users = pageOf(all, number, size);
  h.data.total = static_cast<int>(all.size());
  h.data.hasNext = static_cast<std::size_t>(number) * static_cast<std::size_t>(size) < all.size();
  return answered();
}

Handled getWQMsgAmount(Handling& h) {
  // The messages each group got since the user last read it.
  const auto ids = idList(h.body, "wqIdList");
  if (!ids) return refused(kMissingParameter, "缺少参数 wqIdList");
  // The list is bounded (SampleTextBounds); the groups are read once and
  // each group there is counted once, however often the list names it.
  const auto groups = microGroups(h.store);
  std::map<std::int64_t, std::int32_t> counted;
  std::vector<std::int32_t> amounts;
  for (const auto id : *ids) {
    if (!groups.count(id)) {
      amounts.push_back(0);
      continue;
    }
    auto [at, fresh] = counted.emplace(id, 0);
    if (fresh) at->second = h.store.countInGroup(id, seenSince(h.store, h.user.id, groupSeenKey(id)), h.user.id);
    amounts.push_back(at->second);
  }
  putNumbers(h.answer, "wqAmtList", amounts);
  return answered();
}

Handled getGroupList(Handling& h) {
  std::vector<brisel::GroupInf> list;
  for (const auto& g : h.store.timelineGroups(h.user.id)) {
    brisel::GroupInf w;
    w.groupId = g.id;
    w.groupType = 1;
    w.groupName = g.name;
    list.push_back(w);
  }
  putList(h.answer, "groupList", list);
  return answered();
}

}  // namespace

Handled answerGroupCommand(Handling& h) {
  const std::string& n = h.name;
  if (n == "getWQInf") return getWQInf(h);
  if (n == "getWQUsrList") return getWQUsrList(h);
  if (n == "getWQMsgAmount") return getWQMsgAmount(h);
  if (n == "getWQCount") {
    // Mentions of the user in micro-groups since it last read them.
    h.answer.body().set("newMentionedAmount",
                        static_cast<std::int32_t>(h.store.countGroupMentions(
                            h.user.id, seenSince(h.store, h.user.id, kSeenGroupMentionsKey))));
    return answered();
  }
  if (n == "getGroupList") return getGroupList(h);
  return std::nullopt;
}

}  // namespace sample
