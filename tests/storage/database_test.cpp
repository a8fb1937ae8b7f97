// The SQLite layer under the stores: bound values, the statement cache,
// nested transactions, adding columns and tables, damaged files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "storage/Database.h"
#include "storage/Rows.h"
#include "storage/Schema.h"
#include "storage/StoreResult.h"

namespace {

using storage::ColumnType;
using storage::Database;
using storage::Predicate;
using storage::Query;
using storage::RowWriter;
using storage::Schema;
using storage::TableDef;
using storage::Transaction;

// The version and the extras are independent arguments, so a caller that asks for extras must
// raise the version itself. With extras, Notes gains the column "added" and a second table, Later,
// appears. The {{"k"}} argument does not make k unique: one test below stores nine rows with the
// same k.
Schema notesSchema(int version, bool withExtras) {
  Schema schema(version);
  std::vector<storage::ColumnDef> columns{{"k", ColumnType::Text}, {"n", ColumnType::Integer}, {"r", ColumnType::Real}};
  if (withExtras) columns.push_back({"added", ColumnType::Integer});
  schema.add(TableDef("Notes", columns, {{"k"}}));
  if (withExtras) schema.add(TableDef("Later", {{"x", ColumnType::Text}}));
  return schema;
}

class DatabaseTest : public ::testing::Test {
 protected:
  // Each test works in a folder named after itself. It is emptied at the start and not at the end,
  // so files of an earlier run cannot leak in and those of the last run stay on disk.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::current_path() / "database-tests" / info->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "notes.sqlite").string();
  }

  // Counts inside a transaction of its own that is never committed, which is enough for a read.
  // The tests call it once their own transaction block has closed, so it sees only what was really
  // kept.
  std::int64_t count(Database& db, const char* table) {
    Transaction tx(db);
    return storage::countRows(db, *db.schema().table(table), Predicate());
  }

  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(DatabaseTest, ValuesGoThroughBindingsExactly) {
  const Schema schema = notesSchema(1, false);
  auto db = Database::open(path_, schema);
  ASSERT_TRUE(db);
  // The length 3 keeps the zero byte inside the second text; without it the string would end after
  // "a". The empty string and the null are separate cases and must come back as different values.
  const std::vector<std::optional<std::string>> texts = {
      std::string("'); DROP TABLE Notes; --"), std::string("a\0b", 3), std::string("中文 \"x\""), std::string(),
      std::nullopt};
  {
    Transaction tx(*db);
    RowWriter row(*db, *schema.table("Notes"));
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // INT64_MIN + 1 has no exact double, so an integer that passed through floating point would
      // fail here. The reals 0, 0.5, 1, 1.5 and 2 are all exact in binary.
      row.setText("k", texts[i]).setInt("n", INT64_MIN + static_cast<std::int64_t>(i)).setReal("r", 0.5 * i).insert();
    }
    ASSERT_EQ(tx.commit(), kNRStoreOk);
  }
  Transaction tx(*db);
  // Ordering by rowid returns the rows as they were inserted, so row i can be compared with
  // texts[i].
  Query rows(*db, *schema.table("Notes"), Predicate(), "rowid");
  std::size_t i = 0;
  for (; rows.next(); ++i) {
    // Stops the test before texts[i] is read past its end if there are too many rows; the check
    // after the loop catches too few.
    ASSERT_LT(i, texts.size());
    EXPECT_EQ(rows.text("k"), texts[i]) << i;
    EXPECT_EQ(rows.int64("n"), INT64_MIN + static_cast<std::int64_t>(i));
    EXPECT_DOUBLE_EQ(rows.real("r"), 0.5 * i);
  }
  EXPECT_EQ(i, texts.size());
  // A hostile value used as a key matches only itself.
  EXPECT_EQ(storage::countRows(*db, *schema.table("Notes"), Predicate().equals("k", std::string("' OR 1=1 --"))), 0);
  EXPECT_EQ(storage::countRows(*db, *schema.table("Notes"), Predicate().equals("k", *texts[0])), 1);
}

TEST_F(DatabaseTest, StatementsArePreparedOnceAndNestedUseWorks) {
  const Schema schema = notesSchema(1, false);
  auto db = Database::open(path_, schema);
  ASSERT_TRUE(db);
  const auto& table = *schema.table("Notes");
  auto insertSome = [&] {
    Transaction tx(*db);
    RowWriter row(*db, table);
    for (int i = 0; i < 3; ++i) row.setText("k", "key").setInt("n", i).insert();
    tx.commit();
  };
  insertSome();
  // The first run fills the cache, so the two later runs must leave this number unchanged.
  const auto cached = db->cachedStatementCount();
  insertSome();
  insertSome();
  EXPECT_EQ(db->cachedStatementCount(), cached);

  // The same query inside its own loop gets a statement of its own.
  Transaction tx(*db);
  // Three runs of n = 0, 1, 2 leave three rows with n = 1, so the nested loops must meet 3 x 3 = 9
  // pairs. If both queries shared one statement, stepping the inner would disturb the outer and
  // change the total.
  int pairs = 0;
  Query outer(*db, table, Predicate().equals("n", std::int64_t{1}));
  while (outer.next()) {
    Query inner(*db, table, Predicate().equals("n", std::int64_t{1}));
    while (inner.next()) ++pairs;
  }
  EXPECT_EQ(pairs, 9);
  EXPECT_EQ(db->failureCount(), 0u);
}

TEST_F(DatabaseTest, AFailureAnywhereRollsBackTheWholeOperation) {
  const Schema schema = notesSchema(1, false);
  auto db = Database::open(path_, schema);
  ASSERT_TRUE(db);
  const auto& table = *schema.table("Notes");
  {
    Transaction outer(*db);
    RowWriter(*db, table).setText("k", "outer").insert();
    {
      Transaction inner(*db);
      RowWriter(*db, table).setText("k", "inner").insert();
      // The result is ignored on purpose: the database remembers the failure, so the inner commit
      // reports it, and so does the outer one, although the outer's own insert succeeded.
      db->execute("INSERT INTO NoSuchTable VALUES (1)");
      EXPECT_EQ(inner.commit(), kNRStoreErrorSql);
    }
    EXPECT_EQ(outer.commit(), kNRStoreErrorSql);
  }
  EXPECT_EQ(count(*db, "Notes"), 0);

  // An inner commit keeps nothing when the outer one does not commit.
  {
    // The outer transaction leaves its block without a commit and is rolled back, taking the inner
    // row with it even though the inner commit returned kNRStoreOk.
    Transaction outer(*db);
    {
      Transaction inner(*db);
      RowWriter(*db, table).setText("k", "inner").insert();
      EXPECT_EQ(inner.commit(), kNRStoreOk);
    }
  }
  EXPECT_EQ(count(*db, "Notes"), 0);

  {
    // A failure in an earlier operation does not stick: a new outermost transaction starts clean
    // and can commit.
    Transaction tx(*db);
    RowWriter(*db, table).setText("k", "kept").insert();
    EXPECT_EQ(tx.commit(), kNRStoreOk);
  }
  EXPECT_EQ(count(*db, "Notes"), 1);
}

// A statement that finds no room may end the whole transaction in SQLite:
// nothing after it in the operation is written on its own, and the operation
// is told as full.
TEST_F(DatabaseTest, AnOperationThatFindsNoRoomKeepsNothingOfWhatFollows) {
  const Schema schema = notesSchema(1, false);
  auto db = Database::open(path_, schema);
  ASSERT_TRUE(db);
  const auto& table = *schema.table("Notes");
  {
    Transaction tx(*db);
    RowWriter(*db, table).setText("k", "before").insert();
    ASSERT_EQ(tx.commit(), kNRStoreOk);
  }
  // SQLite does not lower this limit below the current size of the file, so the stored row stays
  // valid while the file can no longer grow.
  ASSERT_EQ(db->execute("PRAGMA max_page_count = 1"), kNRStoreOk);
  {
    Transaction tx(*db);
    // An empty predicate matches every row. This delete succeeds before the space runs out, so
    // "before" survives only if the whole operation is undone.
    storage::deleteRows(*db, table, Predicate());
    RowWriter(*db, table).setText("k", std::string(64 * 1024, 'w')).insert();
    // If SQLite has already ended the transaction, this small insert would run outside it and be
    // kept by itself. The database must refuse it, and the inner insert below as well.
    RowWriter(*db, table).setText("k", "after").insert();
    {
      Transaction inner(*db);
      RowWriter(*db, table).setText("k", "inner").insert();
      EXPECT_EQ(inner.commit(), kNRStoreErrorFull);
    }
    EXPECT_EQ(tx.commit(), kNRStoreErrorFull);
  }
  ASSERT_EQ(db->execute("PRAGMA max_page_count = 1073741823"), kNRStoreOk);
  {
    Transaction tx(*db);
    Query rows(*db, table, Predicate(), "rowid");
    std::vector<std::string> keys;
    while (rows.next()) keys.push_back(rows.text("k").value_or(""));
    // Finding only "before" proves both halves: the delete was undone, and neither "after" nor
    // "inner" was written.
    EXPECT_EQ(keys, std::vector<std::string>{"before"});
  }
  // With room again the same operation is kept.
  {
    Transaction tx(*db);
    RowWriter(*db, table).setText("k", std::string(64 * 1024, 'w')).insert();
    EXPECT_EQ(tx.commit(), kNRStoreOk);
  }
  EXPECT_EQ(count(*db, "Notes"), 2);
}

TEST_F(DatabaseTest, ANewerSchemaAddsColumnsAndTablesAndKeepsRows) {
  {
    // The block closes the version 1 database before the same path is opened with the newer
    // schema.
    const Schema v1 = notesSchema(1, false);
    auto db = Database::open(path_, v1);
    ASSERT_TRUE(db);
    Transaction tx(*db);
    RowWriter(*db, *v1.table("Notes")).setText("k", "old").setInt("n", 7).insert();
    ASSERT_EQ(tx.commit(), kNRStoreOk);
  }
  const Schema v2 = notesSchema(2, true);
  Database::OpenReport report;
  auto db = Database::open(path_, v2, &report);
  ASSERT_TRUE(db);
  EXPECT_EQ(report.result, kNRStoreOk);
  EXPECT_EQ(db->userVersion(), 2);
  Transaction tx(*db);
  Query rows(*db, *v2.table("Notes"), Predicate());
  ASSERT_TRUE(rows.next());
  EXPECT_EQ(rows.text("k"), "old");
  EXPECT_EQ(rows.int64("n"), 7);
  // A row older than the column holds null there. The integer read turns null into 0, so only
  // isNull tells a missing value from a stored zero.
  EXPECT_TRUE(rows.isNull("added"));
  EXPECT_EQ(rows.int64("added"), 0);
  EXPECT_FALSE(rows.next());
  EXPECT_EQ(RowWriter(*db, *v2.table("Later")).setText("x", "new").insert(), kNRStoreOk);
  EXPECT_EQ(RowWriter(*db, *v2.table("Notes")).setText("k", "n").setInt("added", 1).insert(), kNRStoreOk);
}

TEST_F(DatabaseTest, ADamagedFileIsMovedAsideAndANewOneMade) {
  const std::string garbage(8192, 'x');
  // The temporary stream closes at the end of this statement, so all 8192 bytes are on disk before
  // the open.
  std::ofstream(path_, std::ios::binary) << garbage;
  const Schema schema = notesSchema(1, false);
  Database::OpenReport report;
  auto db = Database::open(path_, schema, &report);
  ASSERT_TRUE(db);
  // The open succeeds and still reports corruption, so a caller has to look at the report as well
  // as at the returned pointer to learn that the old rows are gone.
  EXPECT_EQ(report.result, kNRStoreErrorCorrupt);
  ASSERT_TRUE(report.movedAsidePath);
  EXPECT_EQ(*report.movedAsidePath, path_ + ".damaged-1");
  std::ifstream moved(*report.movedAsidePath, std::ios::binary);
  std::stringstream content;
  content << moved.rdbuf();
  EXPECT_EQ(content.str(), garbage);
  EXPECT_FALSE(report.message.empty());

  Transaction tx(*db);
  EXPECT_EQ(RowWriter(*db, *schema.table("Notes")).setText("k", "fresh").insert(), kNRStoreOk);
  EXPECT_EQ(tx.commit(), kNRStoreOk);
}

TEST_F(DatabaseTest, AFileThatCannotBeCreatedIsReportedNotMoved) {
  const Schema schema = notesSchema(1, false);
  Database::OpenReport report;
  // SQLite creates a missing file but not a missing folder, so the open fails with no database
  // returned and nothing to move aside.
  auto db = Database::open((dir_ / "missing-folder" / "x.sqlite").string(), schema, &report);
  EXPECT_FALSE(db);
  EXPECT_EQ(report.result, kNRStoreErrorOpen);
  EXPECT_FALSE(report.movedAsidePath);
  EXPECT_FALSE(report.message.empty());
}

}  // namespace
