/*
 * Checks the process-wide table that maps class names to factories and property tables.
 * Registrations last for the whole run and are seen by later tests, so the tests use classes of
 * their own or repeat a registration that is allowed to repeat. A class is registered first, then
 * created by name, asked for its name, or filled by key through its table. Refused registrations
 * must leave no trace, which several tests check afterwards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "pf/core/ClassRegistry.h"
#include "pf/core/PropertyTable.h"
#include "pf/core/PropertyTableBuilder.h"

using namespace pf::core;

namespace {

class RegResponseBase : public Object {
 public:
  virtual ~RegResponseBase() = 0;
  std::int32_t ret = 0;
};
// A pure virtual destructor still needs a body, because the destructor of RegGetMsgResponse calls
// it; without this line the program does not link.
RegResponseBase::~RegResponseBase() = default;

class RegGetMsgResponse : public RegResponseBase {
 public:
  std::int64_t msgId = 0;
};

class RegPlain : public Object {};
// Each attempt to register this class here is refused, so its className stays empty whatever order
// the tests run in.
class RegSecond : public Object {};
class RegLate : public Object {};
class RegThird : public Object {};
// Must stay unregistered: RefusesTablesThatDoNotFit needs inherit to find no table for it.
class RegOrphanBase : public Object {};
class RegOrphan : public RegOrphanBase {
 public:
  int32_t n = 0;
};

}  // namespace

TEST(ClassRegistry, CreatesObjectsByNameAndKnowsTheirNames) {
  // The base goes first, because inherit below needs its registered table; without it the derived
  // table would be incomplete and refused.
  ASSERT_EQ(registerAbstractClass<RegResponseBase>(
                "RegResponseBase", PropertyTable::Builder<RegResponseBase>().add("ret", &RegResponseBase::ret).build()),
            kRegistryOk);
  ASSERT_EQ(registerClass<RegGetMsgResponse>("RegGetMsgResponse", PropertyTable::Builder<RegGetMsgResponse>()
                                                                      .inherit<RegResponseBase>()
                                                                      .add("msgId", &RegGetMsgResponse::msgId)
                                                                      .build()),
            kRegistryOk);

  ObjectRef made = ClassRegistry::shared().create("RegGetMsgResponse");
  ASSERT_NE(made, nullptr);
  auto typed = std::dynamic_pointer_cast<RegGetMsgResponse>(made);
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(made->className(), "RegGetMsgResponse");
  EXPECT_TRUE(ClassRegistry::shared().contains("RegGetMsgResponse"));

  // Each creation is a new object, filled by name through the inherited table.
  EXPECT_NE(ClassRegistry::shared().create("RegGetMsgResponse"), made);
  EXPECT_EQ(setValueForKey(*made, "ret", Value(-10002)), kKVOk);
  // 2^40 has no bits in its low 32, so a setter that narrowed to 32 bits would leave 0 here.
  EXPECT_EQ(setValueForKey(*made, "msgId", Value(std::int64_t{1} << 40)), kKVOk);
  EXPECT_EQ(typed->ret, -10002);
  EXPECT_EQ(typed->msgId, std::int64_t{1} << 40);

  // An abstract class has a name and a table but cannot be created.
  EXPECT_TRUE(ClassRegistry::shared().contains("RegResponseBase"));
  EXPECT_EQ(ClassRegistry::shared().create("RegResponseBase"), nullptr);
  EXPECT_NE(ClassRegistry::shared().propertyTable("RegResponseBase"), nullptr);
}

TEST(ClassRegistry, UnknownNamesGiveNothing) {
  EXPECT_EQ(ClassRegistry::shared().create("NoSuchClassAnywhere"), nullptr);
  EXPECT_EQ(ClassRegistry::shared().create(""), nullptr);
  EXPECT_FALSE(ClassRegistry::shared().contains("NoSuchClassAnywhere"));
  EXPECT_EQ(ClassRegistry::shared().propertyTable("NoSuchClassAnywhere"), nullptr);
  struct NeverRegistered : Object {};
  NeverRegistered n;
  // An object whose class has no registration still answers, with empty text instead of an error.
  EXPECT_EQ(n.className(), "");
}

TEST(ClassRegistry, RegistrationIsIdempotentButNamesAreUnique) {
  // Holds in either test order, because ConcurrentLookupsWhileRegistering registers the same class
  // under the same name, and repeating a pair gives kRegistryOk.
  ASSERT_EQ(registerClass<RegPlain>("RegPlain"), kRegistryOk);
  EXPECT_EQ(registerClass<RegPlain>("RegPlain"), kRegistryOk);
  // Names and classes pair one to one: a taken name refuses a second class, and a registered class
  // refuses a second name.
  EXPECT_EQ(registerClass<RegSecond>("RegPlain"), kRegistryNameTaken);
  EXPECT_EQ(registerClass<RegPlain>("RegPlainAlias"), kRegistryClassTaken);
  EXPECT_EQ(registerClass<RegSecond>(""), kRegistryEmptyName);
  EXPECT_FALSE(ClassRegistry::shared().contains("RegPlainAlias"));
  EXPECT_EQ(std::make_shared<RegPlain>()->className(), "RegPlain");
  EXPECT_EQ(std::make_shared<RegSecond>()->className(), "");

  // A table given on a later registration fills in the missing one; a table
  // handed out before is never replaced.
  ASSERT_EQ(registerClass<RegLate>("RegLate"), kRegistryOk);
  ASSERT_EQ(ClassRegistry::shared().propertyTable("RegLate"), nullptr);
  ASSERT_EQ(registerClass<RegLate>("RegLate", PropertyTable::Builder<RegLate>().build()), kRegistryOk);
  const PropertyTable* first = ClassRegistry::shared().propertyTable("RegLate");
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(registerClass<RegLate>("RegLate", PropertyTable::Builder<RegLate>().build()), kRegistryOk);
  // Compares addresses, not contents: callers hold the raw pointer, so a later registration must
  // not move or free the table.
  EXPECT_EQ(ClassRegistry::shared().propertyTable("RegLate"), first);
}

TEST(ClassRegistry, RefusesTablesThatDoNotFit) {
  // The base was never registered, so the derived table would miss its keys.
  PropertyTable orphan = PropertyTable::Builder<RegOrphan>().inherit<RegOrphanBase>().add("n", &RegOrphan::n).build();
  EXPECT_FALSE(orphan.isComplete());
  EXPECT_EQ(registerClass<RegOrphan>("RegOrphan", std::move(orphan)), kRegistryIncompleteTable);
  EXPECT_FALSE(ClassRegistry::shared().contains("RegOrphan"));

  // A table built for one class cannot be registered for another.
  EXPECT_EQ(registerClass<RegSecond>("RegSecond", PropertyTable::Builder<RegPlain>().build()), kRegistryWrongTable);
}

TEST(ClassRegistry, ConcurrentLookupsWhileRegistering) {
  ASSERT_EQ(registerClass<RegPlain>("RegPlain"), kRegistryOk);
  // The reader thread reports through this flag and the main thread checks it after the join.
  std::atomic<bool> bad{false};
  std::thread reader([&] {
    for (int i = 0; i < 2000; ++i) {
      if (!ClassRegistry::shared().create("RegPlain")) bad = true;
      if (std::make_shared<RegPlain>()->className() != "RegPlain") bad = true;
    }
  });
  for (int i = 0; i < 200; ++i) ClassRegistry::shared().contains("RegThird");
  // Keep this non-fatal: an ASSERT that returned before the join would destroy a joinable thread,
  // which calls std::terminate.
  EXPECT_EQ(registerClass<RegThird>("RegThird"), kRegistryOk);
  reader.join();
  EXPECT_FALSE(bad);
}
