// The logic facade: one object, no state, and every row of its table reaching
// its manager's current instance; the forwarding mechanism with a keyed row.

#include <gtest/gtest.h>

#include <map>

#include "LoginTestSupport.h"
#include "logic/NRLogicOperations.h"
#include "storage/NRUnityCacheLogicManager.h"

namespace logic_test {
namespace {

// The facade's bases without its operations: the facade adds no fields.
class BareFacade : public pf::core::Object
#define NR_LOGIC_ROW(Protocol, OPERATIONS, instance) , public Protocol
#include "logic_facade/LogicServiceRows.def"
#undef NR_LOGIC_ROW
{
};
static_assert(sizeof(NRLogicService) == sizeof(BareFacade), "the facade holds no data");

TEST(LogicServiceTest, OneFacadeForTheProcess) {
  auto first = NRLogicService::shareService();
  auto second = NRLogicService::shareService();
  ASSERT_TRUE(first);
  EXPECT_EQ(first, second);
  // Screens may hold it as any of its protocols.
  NRLoginManagerProtocol* login = first.get();
  NRVerifyManagerProtocol* verify = first.get();
  EXPECT_EQ(static_cast<void*>(dynamic_cast<NRLogicService*>(login)), static_cast<void*>(first.get()));
  EXPECT_EQ(static_cast<void*>(dynamic_cast<NRLogicService*>(verify)), static_cast<void*>(first.get()));
}

class CacheFinishRecorder : public NRLoadLocalDataFinishReportDelegate {
 public:
  void unityCacheLoadLocalDataFinish() override { ++told; }
  int told = 0;
};

// Each row, driven through the facade, acts on its manager's shared
// instance, and on a replaced instance at once (the facade keeps none).
TEST_F(LoginTest, EveryRowReachesItsManagersCurrentInstance) {
  struct Row {
    const char* protocol;
    std::function<bool()> reachesCurrentInstance;
  };
  const std::vector<Row> rows = {
      {"NRLoginManagerProtocol",
       [] {
         auto listener = std::make_shared<LoginRecorder>();
         service()->LoginManagerAddDelegate(listener);
         const auto listeners = NRLoginManager::shareManager()->delegates();
         return listeners.size() == 1 && listeners[0] == listener;
       }},
      {"NRVerifyManagerProtocol",
       [] {
         auto delegate = std::make_shared<VerifyRecorder>();
         service()->verifyManagerSetDelegate(delegate);
         return NRVerifyManager::shareManager()->delegate() == delegate;
       }},
      {"NRUnityCacheLogicManagerProtocol",
       [] {
         auto finish = std::make_shared<CacheFinishRecorder>();
         service()->setLoadLocalDataFinishDelegate(finish);
         service()->loadLocalMsgData();
         return protocol_test::pumpMainUntil([&] { return finish->told == 1; });
       }},
  };
  for (const auto& row : rows) {
    EXPECT_TRUE(row.reachesCurrentInstance()) << row.protocol;
  }
  // Replaced managers are reached on the next call.
  NRLoginManager::setSharedManager(std::make_shared<NRLoginManager>());
  NRVerifyManager::setSharedManager(std::make_shared<NRVerifyManager>());
  for (const auto& row : rows) {
    EXPECT_TRUE(row.reachesCurrentInstance()) << row.protocol << " after replacement";
  }
}

// A keyed manager (one instance per key) and a class operation, forwarded
// by the same mechanism as the facade's rows.
class KeyedCounter : public pf::core::Object {
 public:
  static std::shared_ptr<KeyedCounter> shareManagerWithKey(const std::string& key) {
    auto& slot = instances()[key];
    if (!slot) slot = std::make_shared<KeyedCounter>();
    return slot;
  }
  static std::map<std::string, std::shared_ptr<KeyedCounter>>& instances() {
    static std::map<std::string, std::shared_ptr<KeyedCounter>> map;
    return map;
  }
  static int instanceCount() { return static_cast<int>(instances().size()); }
  int add(int amount) { return total += amount; }
  int total = 0;
};

#define TEST_KEYED_COUNTER_PROTOCOL(OP, X)                                   \
  OP(int, keyedCounterAdd, (int amount, const std::string& key), X->add(amount)) \
  OP(int, keyedCounterInstanceCount, (), KeyedCounter::instanceCount())

class TestKeyedCounterProtocol {
 public:
  virtual ~TestKeyedCounterProtocol() = default;
  TEST_KEYED_COUNTER_PROTOCOL(NR_LOGIC_PURE, ~)
};

class TestFacade : public TestKeyedCounterProtocol {
 public:
  TEST_KEYED_COUNTER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)
};

#define NR_LOGIC_CLASS TestFacade
TEST_KEYED_COUNTER_PROTOCOL(NR_LOGIC_FORWARD, KeyedCounter::shareManagerWithKey(key))
#undef NR_LOGIC_CLASS

TEST(LogicForwardingTest, AKeyArgumentChoosesTheInstance) {
  KeyedCounter::instances().clear();
  TestFacade facade;
  EXPECT_EQ(facade.keyedCounterAdd(1, "message 1"), 1);
  EXPECT_EQ(facade.keyedCounterAdd(2, "message 1"), 3);
  EXPECT_EQ(facade.keyedCounterAdd(5, "message 2"), 5);
  EXPECT_EQ(KeyedCounter::shareManagerWithKey("message 1")->total, 3);
  EXPECT_EQ(facade.keyedCounterInstanceCount(), 2);
}

}  // namespace
}  // namespace logic_test
