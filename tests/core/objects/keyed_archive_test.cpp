/*
 * Checks that a graph of Codable objects survives being flattened into a property-list value and
 * rebuilt, in memory or through a file, and that bad input ends in a specific error code.
 * Archiving calls encodeWithCoder on each object and lists it once under "$objects", with "$ref"
 * indexes in place of pointers. Unarchiving finds the class by its registered name, creates an
 * instance and calls initWithCoder. The fixture registers the classes and supplies a scratch
 * folder and a sample page that both round-trip tests share.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "pf/core/ClassRegistry.h"
#include "pf/core/KeyedArchive.h"
#include "pf/core/PropertyList.h"

using namespace pf::core;

namespace {

class ArAuthor : public Object, public Codable {
 public:
  std::string name;
  std::int64_t accountId = 0;

  // The keys and types written here must match those read in initWithCoder; a key changed on one
  // side only would lose the field.
  void encodeWithCoder(Coder& c) const override {
    c.encodeString("name", name);
    c.encodeInt64("accountId", accountId);
  }
  int initWithCoder(Coder& c) override {
    // Absent and empty names both end up as empty text here; ArMessage::text is optional in order
    // to keep the two apart.
    name = c.decodeString("name").value_or("");
    accountId = c.decodeInt64("accountId");
    return 0;
  }
};

class ArMessage : public Object, public Codable {
 public:
  std::int64_t msgId = 0;
  std::int32_t forwards = 0;
  bool collected = false;
  double score = 0;
  std::optional<std::string> text;
  Bytes picture;
  std::shared_ptr<ArAuthor> author;
  // A strong reference, so messages that quote each other in a loop never free themselves; the
  // last test has to break such a loop by hand.
  std::shared_ptr<ArMessage> quoted;
  std::vector<std::shared_ptr<ArMessage>> replies;
  Value extra;  // any property-list value

  void encodeWithCoder(Coder& c) const override {
    c.encodeInt64("msgId", msgId);
    c.encodeInt32("forwards", forwards);
    c.encodeBool("collected", collected);
    c.encodeDouble("score", score);
    c.encodeOptionalString("text", text);
    c.encodeData("picture", picture);
    c.encodeObject("author", Value(author));
    // A null pointer is allowed: it is encoded as a null Value and comes back as nullptr, as the
    // first message of samplePage shows.
    c.encodeObject("quoted", Value(quoted));
    c.encodeObjects("replies", replies);
    c.encodeObject("extra", extra);
  }
  int initWithCoder(Coder& c) override {
    // The decode calls return plain values and no status. A field of the wrong type shows up in
    // the result of unarchiveValue instead, so nothing is checked between fields. Keys left out
    // are no error either: NumbersReadAcrossKindsAsReadersExpect supplies three of the ten and
    // succeeds.
    msgId = c.decodeInt64("msgId");
    forwards = c.decodeInt32("forwards");
    collected = c.decodeBool("collected");
    score = c.decodeDouble("score");
    text = c.decodeString("text");
    picture = c.decodeData("picture").value_or(Bytes{});
    // The class is checked as well as the kind: a reference to an ArMessage under this key fails
    // with kArchiveTypeMismatch.
    author = c.decodeObjectOfClass<ArAuthor>("author");
    quoted = c.decodeObjectOfClass<ArMessage>("quoted");
    replies = c.decodeObjectsOfClass<ArMessage>("replies");
    extra = c.decodeObject("extra");
    return msgId < 0 ? kArchiveInitFailed : 0;  // a record refuses ids it cannot hold
  }
};

// Registered but not Codable.
class ArPlain : public Object {};
// Codable but never registered.
class ArUnregistered : public Object, public Codable {
 public:
  void encodeWithCoder(Coder&) const override {}
  int initWithCoder(Coder&) override { return 0; }
};

void registerArchiveClasses() {
  // The static initializer runs once per process, however many tests call SetUp. ArUnregistered
  // must stay out of this list, because a later test relies on its having no registered name.
  static const bool done = [] {
    EXPECT_EQ(registerClass<ArAuthor>("ArAuthor"), kRegistryOk);
    EXPECT_EQ(registerClass<ArMessage>("ArMessage"), kRegistryOk);
    EXPECT_EQ(registerClass<ArPlain>("ArPlain"), kRegistryOk);
    return true;
  }();
  (void)done;
}

class KeyedArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerArchiveClasses();
    // The process id keeps test processes running at the same time out of each other's folder;
    // tests within one process reuse the name after TearDown has emptied it.
    dir_ = std::filesystem::temp_directory_path() / ("keyed_archive_test." + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;

  // A timeline page: two messages by one author, the second quoting the
  // first, with a reply by another author.
  static std::vector<std::shared_ptr<ArMessage>> samplePage() {
    // Both messages point to this one author, which lets expectSamplePage tell a shared object
    // from two equal copies.
    auto alice = std::make_shared<ArAuthor>();
    alice->name = "小明";
    alice->accountId = 1001;
    auto bob = std::make_shared<ArAuthor>();
    bob->name = "";
    bob->accountId = -1;
    auto first = std::make_shared<ArMessage>();
    // The largest int64 has no exact double, so a detour through a real number would change it.
    first->msgId = std::numeric_limits<std::int64_t>::max();
    first->forwards = -7;
    first->collected = true;
    first->score = 215.7;
    first->text = "";
    // The bytes 0 and 0xff would be damaged if the data were handled as C text or as UTF-8.
    first->picture = Bytes{0, 1, 2, 0xff};
    first->author = alice;
    auto reply = std::make_shared<ArMessage>();
    reply->msgId = 3;
    reply->author = bob;
    // A user key may begin with the same sign as the archive's own markers. It has to come back as
    // data, although an unknown marker in an archive is rejected as malformed. The null inside the
    // list must keep its place, or "x" would move to the front.
    reply->extra = Value(Dictionary{{"$weird", Value(1)}, {"list", Value(Array{Value(), Value("x")})}});
    auto second = std::make_shared<ArMessage>();
    second->msgId = 2;
    second->text = "转发";
    second->author = alice;
    second->quoted = first;
    second->replies = {reply};
    // 2^63 is one more than the largest int64, so this number survives only if it stays unsigned
    // all the way.
    second->extra = Value(Dictionary{{"when", Value(Date{1300000000})}, {"n", Value(std::uint64_t{1} << 63)}});
    return {first, second};
  }

  static Value pageValue(const std::vector<std::shared_ptr<ArMessage>>& page) {
    Array a;
    for (const auto& m : page) a.emplace_back(ObjectRef(m));
    return Value(std::move(a));
  }

  // Returns void because the fatal ASSERT macros need that. A failed ASSERT leaves only this
  // helper and not the calling test, so callers run it as their last step.
  static void expectSamplePage(const Value& root) {
    const Array* a = root.array();
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->size(), 2u);
    auto first = (*a)[0].objectAs<ArMessage>();
    auto second = (*a)[1].objectAs<ArMessage>();
    // objectAs gives a null pointer for another class, so this must hold before the fields are
    // read.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->msgId, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(first->forwards, -7);
    EXPECT_TRUE(first->collected);
    EXPECT_DOUBLE_EQ(first->score, 215.7);
    ASSERT_TRUE(first->text.has_value());
    EXPECT_EQ(*first->text, "");  // empty text stays present
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(first->picture, (Bytes{0, 1, 2, 0xff}));
    ASSERT_NE(first->author, nullptr);
    EXPECT_EQ(first->author->name, "小明");
    EXPECT_EQ(second->text, "转发");
    // Shared objects come back shared, not copied.
    EXPECT_EQ(second->quoted, first);
    // Equality of shared_ptr compares addresses, so an equal copy of the author would fail here.
    EXPECT_EQ(second->author, first->author);
    EXPECT_EQ(first->quoted, nullptr);
    ASSERT_EQ(second->replies.size(), 1u);
    auto reply = second->replies[0];
    EXPECT_FALSE(reply->text.has_value());  // absent stays absent
    EXPECT_EQ(reply->author->accountId, -1);
    EXPECT_EQ(reply->extra,
              Value(Dictionary{{"$weird", Value(1)}, {"list", Value(Array{Value(), Value("x")})}}));
    EXPECT_EQ(second->extra["when"], Value(Date{1300000000}));
    EXPECT_EQ(second->extra["n"], Value(std::uint64_t{1} << 63));
  }

  // An archive of one ArMessage whose fields are `fields`.
  static Value handMade(Dictionary fields, std::string className = "ArMessage") {
    // One entry of "$objects": the registered name selects the class to create, and the fields are
    // what its initWithCoder reads by key.
    Dictionary entry{{"$class", Value(className)}, {"$fields", Value(std::move(fields))}};
    return Value(Dictionary{{"$archiver", Value("KeyedArchive")},
                            {"$version", Value(1)},
                            {"$top", Value(Dictionary{{"$ref", Value(0)}})},
                            {"$objects", Value(Array{Value(std::move(entry))})}});
  }
};

}  // namespace

TEST_F(KeyedArchiveTest, GraphRoundTripsInMemory) {
  Value archive;
  ASSERT_EQ(archiveValue(pageValue(samplePage()), archive), kArchiveOk);
  // Five objects: two messages, the reply, and the two authors once each.
  ASSERT_NE(archive["$objects"].array(), nullptr);
  EXPECT_EQ(archive["$objects"].array()->size(), 5u);
  // A property list cannot hold objects, so this shows that each one was replaced by a reference;
  // writing to a file depends on it.
  EXPECT_TRUE(isPropertyListValue(archive));
  Value root;
  ASSERT_EQ(unarchiveValue(archive, root), kArchiveOk);
  expectSamplePage(root);
}

TEST_F(KeyedArchiveTest, GraphRoundTripsThroughAFile) {
  const std::string file = path("page.archive");
  // Same page and same checks as in memory, so a failure in this test alone points to the writing
  // or parsing of the file.
  ASSERT_EQ(archiveToFile(pageValue(samplePage()), file), kArchiveOk);
  Value root;
  ASSERT_EQ(unarchiveFromFile(file, root), kArchiveOk);
  expectSamplePage(root);
}

TEST_F(KeyedArchiveTest, PlainValuesAndNullRootRoundTrip) {
  // The last value is a user dictionary that looks just like a reference. It must come back as a
  // dictionary and not be resolved to object 0, which this archive does not have.
  for (const Value& v : {Value(), Value(5), Value("s"), Value(Array{}), Value(Dictionary{{"$ref", Value(0)}})}) {
    Value archive, back;
    ASSERT_EQ(archiveValue(v, archive), kArchiveOk);
    ASSERT_EQ(unarchiveValue(archive, back), kArchiveOk);
    EXPECT_EQ(back, v);
  }
}

TEST_F(KeyedArchiveTest, NumbersReadAcrossKindsAsReadersExpect) {
  Value root;
  // An integer read as a double, a real read as an integer (cut), 1 as yes.
  ASSERT_EQ(unarchiveValue(handMade({{"msgId", Value(9.9)}, {"score", Value(215)}, {"collected", Value(1)}}), root),
            kArchiveOk);
  auto m = root.objectAs<ArMessage>();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->msgId, 9);
  EXPECT_EQ(m->score, 215.0);
  EXPECT_TRUE(m->collected);
}

TEST_F(KeyedArchiveTest, MalformedArchivesAreRejected) {
  // Builds a valid envelope around any top value and object list, so that a case can be wrong in
  // one chosen place.
  auto withObjects = [](Value top, Array objects) {
    return Value(Dictionary{{"$archiver", Value("KeyedArchive")},
                            {"$version", Value(1)},
                            {"$top", std::move(top)},
                            {"$objects", Value(std::move(objects))}});
  };
  // Takes a Value and not an int, so that a case can pass an index of the wrong type, such as the
  // text "0".
  auto ref = [](Value i) { return Value(Dictionary{{"$ref", std::move(i)}}); };
  // Builds n messages where each quotes the next and the last quotes none: chainOf(3) links 0 to 1
  // to 2. The nesting depth therefore equals n.
  auto chainOf = [&](int n) {
    Array objects;
    for (int i = 0; i < n; ++i) {
      Dictionary fields{{"msgId", Value(i)}};
      if (i + 1 < n) fields.emplace("quoted", ref(Value(i + 1)));
      objects.emplace_back(Dictionary{{"$class", Value("ArMessage")}, {"$fields", Value(std::move(fields))}});
    }
    return withObjects(ref(Value(0)), std::move(objects));
  };
  struct Case {
    const char* what;
    Value archive;
    int expected;
  };
  // The cases go from the envelope through references, object entries and classes to field types
  // and the shape of the graph. Decoding is stricter than the conversions of Value: 2^40 for the
  // 32-bit "forwards" is refused and not cut to 0, and NaN is refused although Value::toInt64
  // turns it into 0. The unsigned reference ~0 must not slip through by being read as -1 or cut to
  // a small index.
  const Case cases[] = {
      {"not a dictionary", Value(Array{}), kArchiveMalformed},
      {"empty dictionary", Value(Dictionary{}), kArchiveMalformed},
      {"other archiver", Value(Dictionary{{"$archiver", Value("Other")}, {"$version", Value(1)},
                                          {"$top", Value(1)}, {"$objects", Value(Array{})}}),
       kArchiveMalformed},
      {"future version", Value(Dictionary{{"$archiver", Value("KeyedArchive")}, {"$version", Value(2)},
                                          {"$top", Value(1)}, {"$objects", Value(Array{})}}),
       kArchiveMalformed},
      {"objects not a list", Value(Dictionary{{"$archiver", Value("KeyedArchive")}, {"$version", Value(1)},
                                              {"$top", Value(1)}, {"$objects", Value("x")}}),
       kArchiveMalformed},
      {"reference out of range", withObjects(ref(Value(3)), {}), kArchiveMalformed},
      {"negative reference", withObjects(ref(Value(-1)), {}), kArchiveMalformed},
      {"huge unsigned reference", withObjects(ref(Value(~std::uint64_t{0})), {}), kArchiveMalformed},
      {"reference not an integer", withObjects(ref(Value("0")), {}), kArchiveMalformed},
      {"object entry not a dictionary", withObjects(ref(Value(0)), {Value("ArMessage")}), kArchiveMalformed},
      {"object without fields",
       withObjects(ref(Value(0)), {Value(Dictionary{{"$class", Value("ArMessage")}})}), kArchiveMalformed},
      {"class name not text",
       withObjects(ref(Value(0)), {Value(Dictionary{{"$class", Value(1)}, {"$fields", Value(Dictionary{})}})}),
       kArchiveMalformed},
      {"unknown marker key", withObjects(Value(Dictionary{{"$what", Value(1)}}), {}), kArchiveMalformed},
      {"unknown class", handMade({}, "NoSuchClass"), kArchiveUnknownClass},
      {"class not codable", handMade({}, "ArPlain"), kArchiveNotCodable},
      {"text where an integer belongs", handMade({{"msgId", Value("12")}}), kArchiveTypeMismatch},
      {"integer where text belongs", handMade({{"text", Value(12)}}), kArchiveTypeMismatch},
      {"list where data belongs", handMade({{"picture", Value(Array{})}}), kArchiveTypeMismatch},
      {"32-bit value out of range", handMade({{"forwards", Value(std::int64_t{1} << 40)}}), kArchiveTypeMismatch},
      {"NaN where an integer belongs", handMade({{"msgId", Value(std::nan(""))}}), kArchiveTypeMismatch},
      {"author of the wrong class",
       withObjects(ref(Value(0)),
                   {Value(Dictionary{{"$class", Value("ArMessage")},
                                     {"$fields", Value(Dictionary{{"author", ref(Value(1))}})}}),
                    Value(Dictionary{{"$class", Value("ArMessage")}, {"$fields", Value(Dictionary{})}})}),
       kArchiveTypeMismatch},
      {"replies not a list", handMade({{"replies", Value(5)}}), kArchiveTypeMismatch},
      {"object refuses its fields", handMade({{"msgId", Value(-5)}}), kArchiveInitFailed},
      {"object quoting itself",
       withObjects(ref(Value(0)), {Value(Dictionary{{"$class", Value("ArMessage")},
                                                    {"$fields", Value(Dictionary{{"quoted", ref(Value(0))}})}})}),
       kArchiveCycle},
      {"chain deeper than allowed", chainOf(kArchiveMaxObjectDepth + 1), kArchiveTooDeep},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts as 7 so that the null check below proves a failed call clears its output and does not
    // merely leave it alone.
    Value root(7);
    EXPECT_EQ(unarchiveValue(c.archive, root), c.expected);
    EXPECT_TRUE(root.isNull());
  }
  // Just inside the limit is fine.
  Value root;
  // Together with the last case above this fixes the limit as inclusive: a chain of
  // kArchiveMaxObjectDepth passes and one more fails.
  EXPECT_EQ(unarchiveValue(chainOf(kArchiveMaxObjectDepth), root), kArchiveOk);
}

TEST_F(KeyedArchiveTest, BadFilesAreRejected) {
  Value root;
  EXPECT_EQ(unarchiveFromFile(path("missing.archive"), root), kArchiveIo);
  {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next call reads it.
    std::ofstream(path("garbage.archive")) << "<plist><dict><key>x";
  }
  // The file can be read but not parsed, which counts as malformed; kArchiveIo is for files that
  // cannot be opened or written.
  EXPECT_EQ(unarchiveFromFile(path("garbage.archive"), root), kArchiveMalformed);
  // A well-formed property list that is no archive.
  ASSERT_EQ(writePropertyListFile(path("list.plist"), Value(Array{Value(1)})), PlistError::None);
  EXPECT_EQ(unarchiveFromFile(path("list.plist"), root), kArchiveMalformed);
  // Writing into a folder that does not exist.
  EXPECT_EQ(archiveToFile(Value(1), path("no/such/folder/x.archive")), kArchiveIo);
}

TEST_F(KeyedArchiveTest, ObjectsThatCannotBeArchivedFailTheArchive) {
  Value archive(1);
  EXPECT_EQ(archiveValue(Value(std::make_shared<ArPlain>()), archive), kArchiveNotCodable);
  EXPECT_TRUE(archive.isNull());
  // An object is stored under its class name, so a Codable class without one cannot be archived.
  // The list around it shows that values nested in containers are checked too.
  EXPECT_EQ(archiveValue(Value(Array{Value(std::make_shared<ArUnregistered>())}), archive), kArchiveUnknownClass);

  auto m = std::make_shared<ArMessage>();
  m->replies = {std::make_shared<ArMessage>()};
  // The path runs from m to its reply and back to m. Encoding has to notice that m is still in
  // progress, or it would recurse without end.
  m->replies[0]->quoted = m;  // a strong cycle
  EXPECT_EQ(archiveValue(Value(m), archive), kArchiveCycle);
  m->replies.clear();  // break it so that both are freed

  // Text with a NUL byte has no written form in a file.
  auto a = std::make_shared<ArAuthor>();
  // The explicit length keeps all three bytes; built from the literal alone, the string would stop
  // at the NUL and hold just "a".
  a->name = std::string("a\0b", 3);
  EXPECT_EQ(archiveToFile(Value(a), path("nul.archive")), kArchiveNotWritable);
  // A refused write must leave nothing behind, or a later read would find a file that is no
  // complete archive.
  EXPECT_FALSE(std::filesystem::exists(path("nul.archive")));
}
