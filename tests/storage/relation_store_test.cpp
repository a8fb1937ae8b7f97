// The relation sub-store through the object store: followed accounts, fans
// and recent contacts, on real store files.

#include <gtest/gtest.h>

#include "store_fixture.h"
#include "storage/NRPersonSimpleInfo.h"

namespace {

// The tests run on the store that StoreTest opens for alice. The helpers build input records and
// flatten loaded lists into ids or nicknames, so that order and content can be compared in one
// assertion.
class RelationStoreTest : public StoreTest {
 protected:
  // Gives the relation fields values that are easy to recognise after a reload. Two billion lies
  // close to the top of the signed 32-bit range, and -1 shows that a negative amount comes back
  // unchanged.
  static std::shared_ptr<NRDataSimpleAccount> rel(const std::string& id, const std::string& nick = "") {
    auto a = std::make_shared<NRDataSimpleAccount>();
    a->setAccountId(id);
    a->setNickName(nick.empty() ? "nick " + id : nick);
    a->setFaceUrl("http://face/" + id);
    a->setIsVIP(1);
    a->setIsForbbiden(1);
    a->setGender(2);
    a->setIsFollower(1);
    a->setIsFollowing(0);
    a->setFollowerAmount(2'000'000'000);
    a->setFollowingAmount(-1);
    a->setGroupId(77);  // not a relation field: not stored
    return a;
  }

  // The access time decides the order in which recent contacts load. It is a double, and fractions
  // such as 50.25 have to survive the file.
  static std::shared_ptr<NRPersonSimpleInfo> person(const std::string& id, double time, const std::string& nick = "") {
    auto p = std::make_shared<NRPersonSimpleInfo>();
    p->setAccountId(id);
    p->setNickName(nick.empty() ? "nick " + id : nick);
    p->setFaceUrl("http://face/" + id);
    p->setIsVIP(1);
    p->setAccessTime(time);
    return p;
  }

  // A null list and an empty one both give an empty vector, so a test that cares about the
  // difference checks the pointer itself.
  template <class List>
  static std::vector<std::string> idsOf(const List& list) {
    std::vector<std::string> out;
    if (list) {
      for (const auto& a : *list) out.push_back(a->accountId().value_or("<none>"));
    }
    return out;
  }
  // Keeps the order of the list, so index n here belongs to the same record as index n of idsOf.
  template <class List>
  static std::vector<std::string> nicksOf(const List& list) {
    std::vector<std::string> out;
    if (list) {
      for (const auto& a : *list) out.push_back(a->nickName().value_or(""));
    }
    return out;
  }
};

// Four entries become two records: the null one is skipped without failing the save, and "BOB" and
// "bob" count as one id, where the later entry wins with its own spelling and nickname.
TEST_F(RelationStoreTest, WholeListsReloadAfterReopeningAndKeepOneRecordPerIdIgnoringCase) {
  ASSERT_EQ(store_->saveAllFans({rel("BOB", "first"), rel("carol"), nullptr, rel("bob", "later")}), kNRStoreOk);
  ASSERT_EQ(store_->saveAllFollowers({rel("dave")}), kNRStoreOk);
  store_->cleanup();
  // A second store object shares no state with the first, so what it loads has to come from the
  // file.
  auto store = makeStore("alice");

  auto fans = store->loadAllFans();
  ASSERT_TRUE(fans);
  ASSERT_EQ(fans->size(), 2u);
  // Compared as a map, so this check holds whatever order the list loads in.
  std::map<std::string, std::string> nickById;
  for (const auto& a : *fans) nickById[*a->accountId()] = *a->nickName();
  EXPECT_EQ(nickById, (std::map<std::string, std::string>{{"bob", "later"}, {"carol", "nick carol"}}));
  const auto& carol = *(*fans)[nickById.begin()->first == "bob" ? 1 : 0];
  EXPECT_EQ(carol.faceUrl(), "http://face/carol");
  EXPECT_EQ(carol.isVIP(), 1);
  EXPECT_EQ(carol.isForbbiden(), 1);
  EXPECT_EQ(carol.gender(), 2);
  EXPECT_EQ(carol.isFollower(), 1);
  EXPECT_EQ(carol.isFollowing(), 0);
  EXPECT_EQ(carol.followerAmount(), 2'000'000'000);
  EXPECT_EQ(carol.followingAmount(), -1);
  EXPECT_EQ(carol.groupId(), 0);
  EXPECT_EQ(idsOf(store->loadAllFollowers()), std::vector<std::string>{"dave"});

  // An empty list empties the list.
  ASSERT_EQ(store->saveAllFollowers({}), kNRStoreOk);
  // An emptied list loads as an empty list, not as null, which is the answer of a store without an
  // account.
  ASSERT_TRUE(store->loadAllFollowers());
  EXPECT_TRUE(store->loadAllFollowers()->empty());
  EXPECT_EQ(store->loadAllFans()->size(), 2u);
}

// A whole-list save removes the old rows and inserts the new ones as one unit. When an insert
// fails midway, the old list must come back complete, without "c" and not empty.
TEST_F(RelationStoreTest, AWholeListIsReplacedAtomically) {
  ASSERT_EQ(store_->saveAllFans({rel("a"), rel("b")}), kNRStoreOk);
  auto db = store_->persistentStoreCoordinator();
  // The trigger accepts "c" and refuses "boom", so the failure comes after part of the new list is
  // in. RAISE(ABORT) undoes only the failing statement and leaves the transaction open, so
  // bringing back "a" and "b" depends on the store's own rollback.
  ASSERT_EQ(db->execute("CREATE TRIGGER refuse BEFORE INSERT ON Fans WHEN NEW.accountId = 'boom' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
            kNRStoreOk);
  EXPECT_EQ(store_->saveAllFans({rel("c"), rel("boom")}), kNRStoreErrorSql);
  ASSERT_FALSE(failures_.empty());
  EXPECT_NE(failures_.back().description.find("saveAllFans"), std::string::npos);
  EXPECT_EQ(idsOf(store_->loadAllFans()), (std::vector<std::string>{"a", "b"}));
}

// Unlike the whole-list save, which folds case, saving or deleting a single account compares ids
// byte for byte.
TEST_F(RelationStoreTest, SingleAccountChangesMatchTheIdExactly) {
  ASSERT_EQ(store_->saveAllFans({rel("BOB"), rel("carol")}), kNRStoreOk);
  ASSERT_EQ(store_->saveOneFans(*rel("bob", "lower")), kNRStoreOk);  // another id: both kept
  ASSERT_EQ(store_->saveOneFans(*rel("carol", "changed")), kNRStoreOk);
  // The quote would break a statement built by pasting the id in, and the percent sign would act
  // as a wildcard in a pattern match.
  ASSERT_EQ(store_->saveOneFollower(*rel("x'y%")), kNRStoreOk);
  auto fans = store_->loadAllFans();
  // Three rows and not four: the second save of "carol" replaced her row.
  EXPECT_EQ(idsOf(fans), (std::vector<std::string>{"BOB", "bob", "carol"}));
  EXPECT_EQ(nicksOf(fans)[2], "changed");

  ASSERT_EQ(store_->deleteOneFans(*rel("Bob")), kNRStoreOk);  // matches neither
  ASSERT_EQ(store_->deleteOneFans(*rel("BOB")), kNRStoreOk);
  EXPECT_EQ(idsOf(store_->loadAllFans()), (std::vector<std::string>{"bob", "carol"}));
  // A prefix of the stored id matches nothing, and deleting an id that is not there still answers
  // kNRStoreOk.
  ASSERT_EQ(store_->deleteOneFollower(*rel("x'y")), kNRStoreOk);
  EXPECT_EQ(idsOf(store_->loadAllFollowers()), std::vector<std::string>{"x'y%"});
  ASSERT_EQ(store_->deleteOneFollower(*rel("x'y%")), kNRStoreOk);
  EXPECT_TRUE(store_->loadAllFollowers()->empty());
}

// Access time sets the order, not the order of saving: a to d with times 10, 30, 20, 30 load as b,
// d, c, a. Contacts that a later save does not mention stay in the list.
TEST_F(RelationStoreTest, RecentContactsLoadMostRecentFirstAndMergeById) {
  ASSERT_EQ(store_->saveRecentFans({person("a", 10), person("b", 30), person("c", 20), person("d", 30)}),
            kNRStoreOk);
  // Equal times keep the stored order.
  EXPECT_EQ(idsOf(store_->loadRecentFans()), (std::vector<std::string>{"b", "d", "c", "a"}));

  // Merging one contact replaces only that id.
  ASSERT_EQ(store_->saveRecentFans({person("c", 40, "newer")}), kNRStoreOk);
  // At 40, "c" passes both contacts at 30 and moves from third place to first.
  auto fans = store_->loadRecentFans();
  EXPECT_EQ(idsOf(fans), (std::vector<std::string>{"c", "b", "d", "a"}));
  EXPECT_EQ(nicksOf(fans)[0], "newer");
  EXPECT_EQ(fans->at(0)->accessTime(), 40);
  EXPECT_EQ(fans->at(0)->faceUrl(), "http://face/c");
  EXPECT_EQ(fans->at(0)->isVIP(), 1);

  // Duplicates inside one merge are all inserted; an update leaves one.
  ASSERT_EQ(store_->saveRecentFans({person("e", 1.5), person("e", 2.5)}), kNRStoreOk);
  EXPECT_EQ(rows("RecentFans", storage::Predicate().equals("accountId", "e")), 2);
  // Both "e" rows give way to a single one at 50.25, which puts it ahead of "c" at 40 after the
  // reload.
  ASSERT_EQ(store_->updateRecentFan(*person("e", 50.25)), kNRStoreOk);
  EXPECT_EQ(rows("RecentFans", storage::Predicate().equals("accountId", "e")), 1);
  // The time given here is 0 while the stored one is 10, so the delete goes by id alone.
  ASSERT_EQ(store_->deleteRecentFan(*person("a", 0)), kNRStoreOk);

  store_->cleanup();
  auto store = makeStore("alice");
  auto reloaded = store->loadRecentFans();
  EXPECT_EQ(idsOf(reloaded), (std::vector<std::string>{"e", "c", "b", "d"}));
  EXPECT_EQ(reloaded->at(0)->accessTime(), 50.25);
  EXPECT_TRUE(store->loadRecentFollowers()->empty());

  // Nothing is stored for "f" yet: an update of an unknown contact adds it.
  ASSERT_EQ(store->updateRecentFollower(*person("f", 5)), kNRStoreOk);
  ASSERT_EQ(store->saveRecentFollowers({person("g", 6)}), kNRStoreOk);
  EXPECT_EQ(idsOf(store->loadRecentFollowers()), (std::vector<std::string>{"g", "f"}));
  ASSERT_EQ(store->deleteRecentFollower(*person("g", 0)), kNRStoreOk);
  EXPECT_EQ(idsOf(store->loadRecentFollowers()), std::vector<std::string>{"f"});
}

TEST_F(RelationStoreTest, ListsBelongToTheirAccountAndNeedOne) {
  ASSERT_EQ(store_->saveAllFollowers({rel("bob")}), kNRStoreOk);
  ASSERT_EQ(store_->saveRecentFans({person("bob", 1)}), kNRStoreOk);
  // A hostile account id names a file of its own inside the Documents folder.
  for (const std::string other : {"../alice", "al'ice%", "a/b"}) {
    SCOPED_TRACE(other);
    auto store = makeStore(other);
    ASSERT_EQ(store->saveAllFollowers({rel("mallory")}), kNRStoreOk);
    EXPECT_EQ(idsOf(store->loadAllFollowers()), std::vector<std::string>{"mallory"});
    // Alice has a recent fan by now, so an empty list shows that this id did not lead to her file.
    EXPECT_TRUE(store->loadRecentFans()->empty());
    const auto path = std::filesystem::path(store->persistentStoreCoordinator()->path());
    // canonical() resolves ".." and links, so a path that climbed out of the folder through
    // "../alice" would not compare equal.
    EXPECT_EQ(std::filesystem::canonical(path.parent_path()), std::filesystem::canonical(documents()));
  }
  EXPECT_EQ(idsOf(store_->loadAllFollowers()), std::vector<std::string>{"bob"});
  EXPECT_EQ(idsOf(store_->loadRecentFans()), std::vector<std::string>{"bob"});

  // Without an account, loads answer null and writes answer kNRStoreErrorNoStore.
  auto none = std::make_shared<NRPersistentStore>();
  EXPECT_EQ(none->loadAllFollowers(), nullptr);
  EXPECT_EQ(none->loadAllFans(), nullptr);
  EXPECT_EQ(none->loadRecentFollowers(), nullptr);
  EXPECT_EQ(none->loadRecentFans(), nullptr);
  EXPECT_EQ(none->saveAllFans({rel("x")}), kNRStoreErrorNoStore);
  EXPECT_EQ(none->updateRecentFan(*person("x", 1)), kNRStoreErrorNoStore);
  // The sub-store on its own, before any database was handed to it.
  NRPersistentStoreForRelation bare;
  EXPECT_EQ(bare.loadAllFans(), nullptr);
  EXPECT_EQ(bare.loadRecentFollowers(), nullptr);
}

}  // namespace
