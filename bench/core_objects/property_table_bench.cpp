// Filling a record by parameter name, as the command coder does for every
// answer: one lookup and one converting store per parameter, and the reverse.
#include <benchmark/benchmark.h>

#include "pf/core/ClassRegistry.h"
#include "pf/core/PropertyTable.h"
#include "pf/core/PropertyTableBuilder.h"

using namespace pf::core;

namespace {
// Thirty fields in five storage types: ten 64-bit and ten 32-bit integers, four bytes, four
// strings and two optional strings. A fill by name therefore has to convert a 64-bit or text Value
// to each of these types.
class BenchRecord : public Object {
 public:
  std::int64_t msgId = 0, accountId = 0, rootMsgId = 0, parentMsgId = 0, wallId = 0, groupId = 0, time = 0,
               rootAccountNum = 0, parentAccountNum = 0, shareMsgId = 0;
  std::int32_t status = 0, type = 0, forwardNum = 0, replyNum = 0, depth = 0, access = 0, source = 0, level = 0,
               picCount = 0, ret = 0;
  std::uint8_t contentType = 0, msgType = 0, subType = 0, hidden = 0;
  std::string text, accountName, rootAccount, parentAccount;
  // These two start without a value, unlike the plain strings, which start empty, so a fresh
  // record read by name also covers the absent case.
  std::optional<std::string> faceUrl, place;
};

// The names must match the ones registered in registerBenchRecord. There are thirty, and the
// literal 30 in the loops and item counts below relies on that, so a new field needs a change in
// the class, here, in the registration and in those counts. The six text fields come last, at
// indexes 24 to 29.
const char* const kKeys[] = {"msgId", "accountId", "rootMsgId", "parentMsgId", "wallId", "groupId", "time",
                             "rootAccountNum", "parentAccountNum", "shareMsgId", "status", "type", "forwardNum",
                             "replyNum", "depth", "access", "source", "level", "picCount", "ret", "contentType",
                             "msgType", "subType", "hidden", "text", "accountName", "rootAccount",
                             "parentAccount", "faceUrl", "place"};

void registerBenchRecord() {
  // Ties each name to a member pointer, from which the table gets the field's type. The class name
  // given here is the one passed to ClassRegistry's create, so the two strings must stay equal.
  registerClass<BenchRecord>("BenchRecord", PropertyTable::Builder<BenchRecord>()
                                                .add("msgId", &BenchRecord::msgId)
                                                .add("accountId", &BenchRecord::accountId)
                                                .add("rootMsgId", &BenchRecord::rootMsgId)
                                                .add("parentMsgId", &BenchRecord::parentMsgId)
                                                .add("wallId", &BenchRecord::wallId)
                                                .add("groupId", &BenchRecord::groupId)
                                                .add("time", &BenchRecord::time)
                                                .add("rootAccountNum", &BenchRecord::rootAccountNum)
                                                .add("parentAccountNum", &BenchRecord::parentAccountNum)
                                                .add("shareMsgId", &BenchRecord::shareMsgId)
                                                .add("status", &BenchRecord::status)
                                                .add("type", &BenchRecord::type)
                                                .add("forwardNum", &BenchRecord::forwardNum)
                                                .add("replyNum", &BenchRecord::replyNum)
                                                .add("depth", &BenchRecord::depth)
                                                .add("access", &BenchRecord::access)
                                                .add("source", &BenchRecord::source)
                                                .add("level", &BenchRecord::level)
                                                .add("picCount", &BenchRecord::picCount)
                                                .add("ret", &BenchRecord::ret)
                                                .add("contentType", &BenchRecord::contentType)
                                                .add("msgType", &BenchRecord::msgType)
                                                .add("subType", &BenchRecord::subType)
                                                .add("hidden", &BenchRecord::hidden)
                                                .add("text", &BenchRecord::text)
                                                .add("accountName", &BenchRecord::accountName)
                                                .add("rootAccount", &BenchRecord::rootAccount)
                                                .add("parentAccount", &BenchRecord::parentAccount)
                                                .add("faceUrl", &BenchRecord::faceUrl)
                                                .add("place", &BenchRecord::place)
                                                .build());
}

// Picks a Value of the kind the field holds: text for the six string fields, a 64-bit integer for
// the rest. Index 24, "text", gives "value 24"; index 10, "status", gives 10 * 1000003 = 10000030.
Value sampleFor(const char* key, int i) {
  // The string_view makes the comparisons below look at the characters; comparing the bare
  // pointers would not.
  std::string_view k(key);
  if (k == "text" || k == "accountName" || k == "rootAccount" || k == "parentAccount" || k == "faceUrl" ||
      k == "place")
    return Value("value " + std::to_string(i));
  // The index is widened before the multiplication, so the product is worked out in 64 bits.
  return Value(std::int64_t{i} * 1000003);
}

void BM_CreateAndFillRecordByName(benchmark::State& state) {
  // Must come before create, which finds the class by its registered name. The benchmark library
  // may call this function several times while it settles on an iteration count, and the read
  // benchmark registers too, so registration is repeated within one run.
  registerBenchRecord();
  std::vector<Value> values;
  // The samples are made before the timed loop, which keeps the key comparisons and string
  // building of sampleFor out of the figure. values[i] belongs to kKeys[i].
  for (int i = 0; i < 30; ++i) values.push_back(sampleFor(kKeys[i], i));
  for (auto _ : state) {
    // Creation is inside the timed loop, so the result covers making the object as well as its
    // thirty stores.
    ObjectRef rec = ClassRegistry::shared().create("BenchRecord");
    for (int i = 0; i < 30; ++i) setValueForKey(*rec, kKeys[i], values[static_cast<std::size_t>(i)]);
    benchmark::DoNotOptimize(rec);
  }
  // Counts fields, not records: 1,000 iterations are reported as 30,000 items.
  state.SetItemsProcessed(state.iterations() * 30);
}
BENCHMARK(BM_CreateAndFillRecordByName);

void BM_ReadRecordByName(benchmark::State& state) {
  registerBenchRecord();
  // One record serves the whole loop and is never filled, so the reads return the defaults: zeros,
  // empty strings and two absent optionals. Long strings would add copying cost that this figure
  // does not show.
  ObjectRef rec = ClassRegistry::shared().create("BenchRecord");
  for (auto _ : state) {
    for (const char* key : kKeys) benchmark::DoNotOptimize(valueForKey(*rec, key));
  }
  state.SetItemsProcessed(state.iterations() * 30);
}
BENCHMARK(BM_ReadRecordByName);

}  // namespace
