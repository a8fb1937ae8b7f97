// Kept rows of drafts and private messages read back after their values
// were damaged: the store file stays a sound database, but any column of
// those tables may hold any value of any type (a text where a number was,
// a huge or negative number, a path that names another folder, bytes that
// are no text, NULL), and rows may be copied.
//
// Input: a list of changes, each [table][column][row][kind][length][bytes]:
// the column of the row (or of every row) set to an integer, a real, a text,
// a blob or NULL; kind 5 copies the row. The store was first written by the
// store itself: two drafts (one with a picture and a place), a conversation
// list with two partners and a conversation of picture, text and voice
// messages (their picture addresses, sent and kept on the device, and voice
// clips in the messages' side tables), and the conversation's mode.
// Then the drafts are read and swept, and the private messages go through
// the page cache as the client reads and stores them (list and
// conversation, loaded, stored again, loaded again). Nothing may crash, and
// no file outside the draft picture folder is read or removed: the files
// beside it, and one outside the store's home, stay.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "foundation/AccountRecords.h"
#include "foundation/DraftRecord.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "storage/NRPersistentStore.h"
#include "storage/NRPrivateMsgCacher.h"
#include "storage/StoreResult.h"

namespace {

namespace fs = std::filesystem;
using nrfuzz::check;
using nrfuzz::fail;

constexpr const char* kAccount = "10001";
constexpr const char* kPartner = "10002";
constexpr const char* kTables[] = {"Drafts",      "GPSInfoForDraft",      "PrivateMsgMainPage",
                                   "PrivateMsgSessionPage", "PrivateUser", "PrivateMsgSimpleAcct",
                                   "ImageUrls",   "Audios",               "PrivateMsgSessionMode"};

struct Table {
  std::string name;
  std::vector<std::string> columns;
};

struct Place {
  fs::path documents;
  fs::path storeFile;
  std::vector<std::uint8_t> storeBytes;  // as the store wrote it
  std::vector<Table> tables;
  std::vector<fs::path> bystanders;      // files no draft may take or remove
};

std::shared_ptr<NRDataSimpleAccount> account(const char* id, const char* nick) {
  auto a = std::make_shared<NRDataSimpleAccount>();
  a->setAccountId(std::string(id));
  a->setNickName(std::string(nick));
  a->setFaceUrl(std::string("http://127.0.0.1/pic/head/") + id + "/50");
  return a;
}

std::shared_ptr<NRDataPrivateMessage> privateMessage(std::int64_t id, const char* from, const char* to,
                                                     std::int8_t box, int kind) {
  auto m = std::make_shared<NRDataMessage>();
  m->setMessageId(id);
  m->setTime(static_cast<std::int32_t>(1700000000 + id));
  m->setAuthor(std::string(from));
  m->setParentAuthor(std::string(to));
  m->setContent(std::string("私信 ") + std::to_string(id));
  if (kind == 1) {
    m->setImageUrls(NRMakeList<std::string>({"http://127.0.0.1/pic/up/1/460"}));
    m->setLocalImageUrls(NRMakeList<std::string>({"/tmp/kept.jpg"}));
  }
  if (kind == 2) {
    auto audio = std::make_shared<NRDataAudio>();
    audio->setUrl(std::string("http://127.0.0.1/voice/1.amr"));
    audio->setAudioTime(3);
    m->setAudioArray(NRMakeList<std::shared_ptr<NRDataAudio>>({audio}));
  }
  auto pm = std::make_shared<NRDataPrivateMessage>();
  pm->setMessage(m);
  pm->setMsgBox(box);
  pm->setMsgState(box == 2 ? 3 : 0);
  pm->setGroupId(static_cast<std::uint32_t>(id % 2));
  return pm;
}

std::shared_ptr<NRDataPrivateUser> privateUser(const char* id) {
  auto u = std::make_shared<NRDataPrivateUser>();
  u->setSimpleAccount(account(id, id));
  u->setTargetCount(3);
  u->setTargetUnreadCount(1);
  return u;
}

void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes the store once with the store's own code and keeps its bytes.
Place makePlace() {
  Place place;
  const fs::path home = nrfuzz::scratchFolder() / "home";
  setenv("NR_HOME", home.c_str(), 1);
  const auto docs = NRPersistentStore::applicationDocumentsDirectory();
  const auto name = NRPersistentStore::storeFileNameForAccount(kAccount);
  if (!docs || !name) fail("no place for the store file");
  place.documents = *docs;
  place.storeFile = place.documents / *name;
  {
    NRPersistentStore store;
    store.setFailureHandler([](const NRError&) {});
    store.setCurAccount(std::string(kAccount));
    auto withPicture = std::make_shared<NRDraftType>();
    withPicture->setIdx(1);
    withPicture->setContent(std::string("草稿"));
    withPicture->setStoredImage(NRBytes{0x89, 'P', 'N', 'G', 1, 2, 3});
    auto gps = std::make_shared<NRDataGpsInfo>();
    gps->setLongitude(116397000);
    gps->setLatitude(39908000);
    gps->setAddress(std::string("北京"));
    withPicture->setGpsInfo(gps);
    auto plain = std::make_shared<NRDraftType>();
    plain->setIdx(2);
    plain->setContent(std::string("回复"));
    plain->setRelMessageId(99);
    if (store.saveDrafts({withPicture, plain}) != kNRStoreOk) fail("the drafts were not written");
    if (store.savePrivateMsgForMainPage({privateMessage(11, kPartner, kAccount, 1, 0),
                                         privateMessage(12, kAccount, "10003", 2, 1)},
                                        {privateUser(kPartner), privateUser("10003")}) != kNRStoreOk)
      fail("the conversation list was not written");
    if (store.savePrivateMsgForSessionPage(kPartner,
                                           {privateMessage(21, kPartner, kAccount, 1, 1),
                                            privateMessage(22, kAccount, kPartner, 2, 0),
                                            privateMessage(23, kPartner, kAccount, 1, 2)},
                                           {privateUser(kPartner)},
                                           {account(kPartner, "对方"), account(kAccount, "我")}) != kNRStoreOk)
      fail("the conversation was not written");
    NRDataPrivateMsgSessionMode mode;
    mode.setTextContent(std::string("未发出的话"));
    mode.setSessionMode(1);
    if (store.savePrivateMsgSessionMode(kPartner, mode) != kNRStoreOk) fail("the conversation's mode was not written");
    store.cleanup();
  }
  place.storeBytes = readFile(place.storeFile);
  if (place.storeBytes.empty()) fail("the store wrote no file");

  sqlite3* db = nullptr;
  if (sqlite3_open_v2(place.storeFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) fail("no store");
  for (const char* name : kTables) {
    Table table{name, {}};
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ("PRAGMA table_info(\"" + table.name + "\")").c_str(), -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
      table.columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    if (table.columns.empty()) fail("a table of the store has no columns");
    place.tables.push_back(std::move(table));
  }
  sqlite3_close(db);

  // Files a damaged row may name: beside the store, in the home and outside it.
  place.bystanders = {place.documents / "bystander.png", home / "bystander.png",
                      nrfuzz::scratchFolder() / "outside.png"};
  return place;
}

// One change of the input; false when the input is used up.
bool applyChange(sqlite3* db, const Place& place, const std::uint8_t*& data, std::size_t& size) {
  if (size < 5) return false;
  const Table& table = place.tables[nrfuzz::takeByte(data, size) % place.tables.size()];
  const std::string& column = table.columns[nrfuzz::takeByte(data, size) % table.columns.size()];
  const std::uint8_t row = nrfuzz::takeByte(data, size);  // 0: every row, else the row's rowid order
  const std::uint8_t kind = nrfuzz::takeByte(data, size) % 6;
  const std::size_t length = std::min<std::size_t>(nrfuzz::takeByte(data, size), size);
  const std::uint8_t* bytes = data;
  data += length;
  size -= length;

  const std::string which =
      row == 0 ? std::string()
               : " WHERE rowid = (SELECT rowid FROM \"" + table.name + "\" ORDER BY rowid LIMIT 1 OFFSET " +
                     std::to_string((row - 1) % 8) + ")";
  const std::string sql = kind == 5 ? "INSERT INTO \"" + table.name + "\" SELECT * FROM \"" + table.name + "\"" +
                                          which
                                    : "UPDATE \"" + table.name + "\" SET \"" + column + "\" = ?" + which;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    return true;
  }
  std::int64_t integer = 0;
  std::memcpy(&integer, bytes, std::min<std::size_t>(length, sizeof integer));
  double real = 0;
  std::memcpy(&real, bytes, std::min<std::size_t>(length, sizeof real));
  switch (kind) {
    case 0: sqlite3_bind_int64(st, 1, length <= 2 ? static_cast<std::int8_t>(integer) : integer); break;
    case 1: sqlite3_bind_double(st, 1, real); break;
    case 2: sqlite3_bind_text(st, 1, reinterpret_cast<const char*>(bytes), static_cast<int>(length), SQLITE_TRANSIENT); break;
    case 3: sqlite3_bind_blob(st, 1, bytes, static_cast<int>(length), SQLITE_TRANSIENT); break;
    case 4: sqlite3_bind_null(st, 1); break;
    default: break;
  }
  sqlite3_step(st);  // a change a constraint refuses is simply not made
  sqlite3_finalize(st);
  return true;
}

void throughThePageCache(const std::shared_ptr<NRPersistentStore>& store) {
  for (int round = 0; round < 2; ++round) {
    NRPrivateMsgCacher list;
    list.setPageType(NRPrivateMsgCacher::kMainPageType);
    list.loadLocalDataToCacheForMainPage(store);
    (void)list.allMsgRecords();
    list.sortMsgRecordsList();
    (void)list.saveDataToLocalForMainPage(store, nullptr);

    NRPrivateMsgCacher conversation;
    conversation.setPageType(NRPrivateMsgCacher::kSessionPageType);
    conversation.setSessionId(std::string(kPartner));
    conversation.loadLocalDataToCacheForSessionPage(store);
    conversation.loadFirstPageMsgFromCache(20);
    for (std::int32_t i = 0; i < conversation.numbersOfMsgRecordForDataSource(); ++i)
      (void)conversation.msgRecordForCurIndex(i);
    (void)conversation.saveDataToLocalForSessionPage(store);
    (void)store->loadPrivateMsgSessionMode(kPartner);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Place place = makePlace();
  // The store file as written, without what SQLite kept beside it.
  std::error_code ec;
  for (const char* suffix : {"-journal", "-wal", "-shm"}) fs::remove(place.storeFile.string() + suffix, ec);
  {
    std::ofstream out(place.storeFile, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(place.storeBytes.data()),
              static_cast<std::streamsize>(place.storeBytes.size()));
  }
  for (const auto& path : place.bystanders) writeFile(path, "not a draft's");

  sqlite3* db = nullptr;
  if (sqlite3_open_v2(place.storeFile.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) fail("no store");
  while (applyChange(db, place, data, size)) {
  }
  sqlite3_close(db);

  auto store = std::make_shared<NRPersistentStore>();
  store->setFailureHandler([](const NRError&) {});
  store->setCurAccount(std::string(kAccount));
  const auto drafts = store->loadAllDrafts();
  check(drafts != nullptr, "the drafts of a sound store do not load");
  for (const auto& draft : *drafts) {
    check(draft != nullptr, "a draft loaded is missing");
    const auto picture = draft->image();
    check(!picture || std::string(picture->begin(), picture->end()) != "not a draft's",
          "a draft took a file outside the draft pictures as its picture");
  }
  check(store->sweepDraftFiles() == kNRStoreOk, "the sweep of a sound store fails");
  throughThePageCache(store);
  store->cleanup();
  for (const auto& path : place.bystanders)
    check(fs::exists(path), "a file outside the draft pictures was removed");
  return 0;
}
