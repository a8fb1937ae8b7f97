// The draft operations of NRPersistentStore: "Drafts" rows with at most one
// "GPSInfoForDraft" row each, joined by the draft's index, and the picture
// files the rows name (store/DraftPictureFiles.h).

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

#include "foundation/DraftRecord.h"
#include "pf/core/AtomicFile.h"
#include "foundation/MessageAttachments.h"
#include "storage/Database.h"
#include "storage/NRPersistentStore.h"
#include "storage/Rows.h"
#include "storage/StoreResult.h"
#include "store/DraftPictureFiles.h"

namespace {

using storage::Predicate;
using storage::Query;
using storage::RowWriter;

// Writes the draft's row; `picture` is the path of its picture file, already written.
void writeDraftRow(RowWriter& row, const NRDraftType& d, bool withGpsInfo, const std::optional<std::string>& picture) {
  // The index is stored as its unsigned value, the same form the lookups by idx use, although the
  // picture's file name shows large indexes as negative numbers.
  row.setInt("idx", d.idx()).setInt("postType", d.postType()).setText("content", d.content());
  // The path comes from the caller and not from the draft; without a picture it is none, and
  // readDraftRow then sets no image.
  row.setText("imagePath", picture);
  // Set only when the draft has a date; readDraftRow checks this column for null before it sets
  // one.
  if (d.saveDate()) row.setReal("saveDateDouble", d.saveDateDouble());
  row.setReal("latitude", d.latitude())
      .setReal("longitude", d.longitude())
      .setText("title", d.title())
      .setText("relAccountId", d.relAccountId())
      .setText("relAccountNickName", d.relAccountNickName())
      .setInt("relType", d.relType())
      .setInt("relMessageId", d.relMessageId())
      .setText("relContent", d.relContent())
      .setInt("relMessageDate", d.relMessageDate())
      .setInt("relMsgHasImage", d.relMsgHasImage())
      .setInt("relMsgHasLocation", d.relMsgHasLocation())
      .setInt("realType", d.realType())
      .setInt("hasChecked", d.hasChecked())
      .setInt("hasVideo", d.hasVideo())
      .setText("videoId", d.videoID())
      .setInt("isWithGpsInfo", withGpsInfo ? 1 : 0)
      .setText("regionId", d.regionId())
      .setInt("wallId", d.wallId())
      .setText("wallTopic", d.wallTopic())
      .setText("imageUrl", d.imageUrl())
      .setText("relFaceUrl", d.relFaceUrl())
      .setInt("wqId", d.wqId())
      .setText("wqName", d.wqName())
      .setInt("wqType", d.wqType())
      .setInt("isSynToPelTo", d.isSyncToPelTo())
      .setReal("sendingSince", d.sendingSince());
}

// Counterpart of writeDraftRow: a column added or renamed there has to be matched here, including
// the spelling "isSynToPelTo". It reads the query's current row and does not advance it.
std::shared_ptr<NRDraftType> readDraftRow(const Query& row) {
  auto d = std::make_shared<NRDraftType>();
  // The index first: the picture file is named after it.
  d->setIdx(static_cast<std::uint32_t>(row.int64("idx")));
  // Columns come back as 64-bit integers and are narrowed to the field's type, here and in the
  // lines below.
  d->setPostType(static_cast<std::uint8_t>(row.int64("postType")));
  d->setContent(row.text("content"));
  // The picture of the file the row names; a row that names none has none.
  if (const auto stored = row.text("imagePath")) {
    // Only the file name of the stored path counts, so a row written under another home folder
    // still finds its picture. If the name is unusable or the file cannot be read, the image is
    // explicitly set to none and the draft still loads.
    const auto name = storage::draftPictureName(stored);
    d->setStoredImage(name ? storage::readDraftPicture(*name) : std::nullopt);
  }
  if (!row.isNull("saveDateDouble")) d->setSaveDateDouble(row.real("saveDateDouble"));
  d->setLatitude(row.real("latitude"));
  d->setLongitude(row.real("longitude"));
  d->setTitle(row.text("title"));
  d->setRelAccountId(row.text("relAccountId"));
  d->setRelAccountNickName(row.text("relAccountNickName"));
  d->setRelType(static_cast<std::uint8_t>(row.int64("relType")));
  d->setRelMessageId(row.int64("relMessageId"));
  d->setRelContent(row.text("relContent"));
  d->setRelMessageDate(static_cast<std::int32_t>(row.int64("relMessageDate")));
  d->setRelMsgHasImage(static_cast<NRFlag>(row.int64("relMsgHasImage")));
  d->setRelMsgHasLocation(static_cast<NRFlag>(row.int64("relMsgHasLocation")));
  d->setRealType(static_cast<std::uint8_t>(row.int64("realType")));
  d->setHasChecked(static_cast<NRFlag>(row.int64("hasChecked")));
  // The GPS data lies in its own table; loadAllDrafts attaches it afterwards when the row's flag
  // says there is some.
  d->setGpsInfo(nullptr);
  d->setHasVideo(static_cast<NRFlag>(row.int64("hasVideo")));
  d->setVideoID(row.text("videoId"));
  d->setRegionId(row.text("regionId"));
  d->setWallId(row.int64("wallId"));
  d->setWallTopic(row.text("wallTopic"));
  d->setImageUrl(row.text("imageUrl"));
  d->setRelFaceUrl(row.text("relFaceUrl"));
  d->setWqType(static_cast<std::uint8_t>(row.int64("wqType")));
  d->setWqId(row.int64("wqId"));
  d->setWqName(row.text("wqName"));
  d->setIsSyncToPelTo(static_cast<NRFlag>(row.int64("isSynToPelTo")));
  d->setSendingSince(row.real("sendingSince"));
  return d;
}

// draftId holds the draft's idx and is the only link between the two tables. The coordinates here
// are integers, unlike the real-valued ones in the draft row itself.
void writeGpsRow(RowWriter& row, std::uint32_t idx, const NRDataGpsInfo& gps) {
  row.setInt("draftId", idx)
      .setInt("longitude", gps.longitude())
      .setInt("latitude", gps.latitude())
      .setInt("altitude", gps.altitude())
      .setInt("poiId", gps.poiId())
      .setText("mchtName", gps.mchtName())
      .setText("address", gps.address());
}

// draftId is not read back, because the caller has already selected the row by it.
std::shared_ptr<NRDataGpsInfo> readGpsRow(const Query& row) {
  auto gps = std::make_shared<NRDataGpsInfo>();
  gps->setLongitude(row.int64("longitude"));
  gps->setLatitude(row.int64("latitude"));
  gps->setAltitude(static_cast<std::int32_t>(row.int64("altitude")));
  gps->setPoiId(row.int64("poiId"));
  gps->setMchtName(row.text("mchtName"));
  gps->setAddress(row.text("address"));
  return gps;
}

// The picture files named by the draft rows of an index, read before the rows go.
void collectDraftPictures(storage::Database& db, const storage::TableDef& drafts, std::uint32_t idx,
                          std::set<std::string>& names) {
  // Several rows may match, and rows without a usable picture name add nothing. The set keeps a
  // file named twice from being removed twice.
  Query rows(db, drafts, Predicate().equals("idx", std::int64_t{idx}));
  while (rows.next()) {
    if (auto name = storage::draftPictureName(rows.text("imagePath"))) names.insert(*name);
  }
}

// Clears both tables, so that a later draft with the same index does not pick up old GPS data.
// Call it inside a transaction, or a crash could fall between the two deletes.
void removeDraftRows(storage::Database& db, const storage::Schema& schema, std::uint32_t idx) {
  storage::deleteRows(db, *schema.table("Drafts"), Predicate().equals("idx", std::int64_t{idx}));
  storage::deleteRows(db, *schema.table("GPSInfoForDraft"), Predicate().equals("draftId", std::int64_t{idx}));
}

}  // namespace

// Replaces only drafts whose index occurs in the list; stored drafts with other indexes stay.
int NRPersistentStore::saveDrafts(const std::vector<std::shared_ptr<NRDraftType>>& drafts) {
  return storeDraftRows(drafts, std::nullopt, "saveDrafts");
}

// Moves a draft to a new index in one step. With oldIdx 5 and a draft of index 7, the rows of 5
// and any of 7 go, the new row 7 comes, and after the commit the pictures of the removed rows are
// deleted. A null draft is refused before anything is touched, so the old one stays.
int NRPersistentStore::replaceDraft(std::uint32_t oldIdx, const std::shared_ptr<NRDraftType>& draft) {
  if (!draft) return kNRStoreErrorSql;
  return storeDraftRows({draft}, oldIdx, "replaceDraft");
}

int NRPersistentStore::storeDraftRows(const std::vector<std::shared_ptr<NRDraftType>>& drafts,
                                      std::optional<std::uint32_t> alsoRemove, const char* operation) {
  std::lock_guard guard(lock_);
  auto db = databaseFor(nullptr);
  if (!db) return noStoreResult();
  const auto& schema = db->schema();
  const std::string tag = storage::draftAccountTag(curAccount_.value_or(std::string()));

  // Each picture goes to a file of its own first. Only once the rows that
  // name the new files have committed do the files of the replaced rows go;
  // a failed commit removes the new files instead. A kill anywhere in
  // between leaves every draft with the picture of its stored text.
  std::vector<std::optional<std::string>> pictures;
  // Holds bare file names, not paths, because it is compared with `replaced`, and
  // removeDraftPicture takes names.
  std::set<std::string> written;
  auto discardWritten = [&written] {
    for (const auto& name : written) storage::removeDraftPicture(name);
  };
  for (const auto& draft : drafts) {
    std::optional<std::string> path;
    if (draft && draft->image()) {
      int error = 0;
      path = storage::writeNewDraftPicture(draft->idx(), tag, *draft->image(), &error);
      if (!path) {
        // When one picture fails, those written for earlier drafts of the list are removed again.
        // The transaction has not begun, so the stored rows are unchanged.
        discardWritten();
        // A lack of room gets its own code so that callers can tell it from other write failures.
        const int result = pf::core::isNoRoomError(error) ? kNRStoreErrorFull : kNRStoreErrorSql;
        report(result, std::string(operation) + " failed: the draft picture cannot be written: " + std::strerror(error));
        return result;
      }
      written.insert(*storage::draftPictureName(path));
    }
    // Null drafts and drafts without a picture add an empty entry too, which keeps pictures[i] in
    // step with drafts[i] in the insert loop.
    pictures.push_back(std::move(path));
  }

  // The old rows go and the new ones come in one transaction: no other
  // operation, and no crash, ever sees a draft deleted but not re-inserted.
  std::set<std::string> replaced;
  storage::Transaction tx(*db);
  if (alsoRemove) {
    // The names have to be collected first, since the rows are the only record of which files they
    // used.
    collectDraftPictures(*db, *schema.table("Drafts"), *alsoRemove, replaced);
    removeDraftRows(*db, schema, *alsoRemove);
  }
  for (const auto& draft : drafts) {
    if (!draft) continue;
    collectDraftPictures(*db, *schema.table("Drafts"), draft->idx(), replaced);
    removeDraftRows(*db, schema, draft->idx());
  }
  RowWriter draftRow(*db, *schema.table("Drafts"));
  RowWriter gpsRow(*db, *schema.table("GPSInfoForDraft"));
  for (std::size_t i = 0; i < drafts.size(); ++i) {
    const auto& draft = drafts[i];
    if (!draft) continue;
    const auto& gps = draft->gpsInfo();
    // The flag stored with the row and the GPS row inserted below depend on the same pointer, so
    // they agree.
    writeDraftRow(draftRow, *draft, gps != nullptr, pictures[i]);
    draftRow.insert();
    if (gps) {
      writeGpsRow(gpsRow, draft->idx(), *gps);
      gpsRow.insert();
    }
  }
  // The deletes and inserts are not checked one by one; the commit's result decides for the whole
  // batch.
  const int result = check(tx.commit(), db, operation);
  if (result != kNRStoreOk) {
    discardWritten();
    return result;
  }
  for (const auto& name : replaced) {
    // Keeps a file just written even if a removed row happened to name it, as the new row needs
    // it.
    if (!written.count(name)) storage::removeDraftPicture(name);
  }
  return result;
}

// Null means no store or a failed read; an account without drafts gives an empty list. Callers
// should not take null for "no drafts".
NRList<std::shared_ptr<NRDraftType>> NRPersistentStore::loadAllDrafts() {
  std::lock_guard guard(lock_);
  auto db = databaseFor(nullptr);
  if (!db) return nullptr;
  const auto& schema = db->schema();

  // One transaction spans the reads of both tables, so a draft and its GPS row come from the same
  // state.
  storage::Transaction tx(*db);
  auto drafts = NRMakeList<std::shared_ptr<NRDraftType>>();
  {
    Query rows(*db, *schema.table("Drafts"), Predicate(), "rowid");
    while (rows.next()) {
      auto draft = readDraftRow(rows);
      if (rows.int64("isWithGpsInfo")) {
        // At most one row is taken. If the flag is set but no row is found, the draft loads
        // without GPS data.
        Query gps(*db, *schema.table("GPSInfoForDraft"), Predicate().equals("draftId", rows.int64("idx")), "rowid",
                  1);
        if (gps.next()) draft->setGpsInfo(readGpsRow(gps));
      }
      drafts->push_back(std::move(draft));
    }
  }
  // After a failed commit the drafts read so far are dropped, so a partial list is not mistaken
  // for the full one.
  if (check(tx.commit(), db, "loadAllDrafts") != kNRStoreOk) return nullptr;
  return drafts;
}

// An index that no row has is not an error: nothing is deleted, and the result is that of the
// commit.
int NRPersistentStore::deleteDraftWithIndex(std::uint32_t idx) {
  std::lock_guard guard(lock_);
  auto db = databaseFor(nullptr);
  if (!db) return noStoreResult();
  const auto& schema = db->schema();

  std::set<std::string> pictures;
  storage::Transaction tx(*db);
  collectDraftPictures(*db, *schema.table("Drafts"), idx, pictures);
  removeDraftRows(*db, schema, idx);
  const int result = check(tx.commit(), db, "deleteDraftWithIndex");
  // The picture goes with the row that named it, never before.
  if (result == kNRStoreOk) {
    for (const auto& name : pictures) storage::removeDraftPicture(name);
  }
  return result;
}

// Changes this single column in place, so content, GPS row and picture file stay as they are and
// no new picture is written. An unknown index updates no row and still gives the commit's result.
int NRPersistentStore::markDraftSending(std::uint32_t idx, double since) {
  std::lock_guard guard(lock_);
  auto db = databaseFor(nullptr);
  if (!db) return noStoreResult();
  storage::Transaction tx(*db);
  // Parameters count from 1 in the order of the question marks: the time first, then the index.
  db->prepare("UPDATE \"Drafts\" SET \"sendingSince\" = ? WHERE \"idx\" = ?")
      .bindReal(1, since)
      .bindInt(2, idx)
      .run();
  return check(tx.commit(), db, "markDraftSending");
}

int NRPersistentStore::sweepDraftFiles() {
  std::lock_guard guard(lock_);
  auto db = databaseFor(nullptr);
  // The account is needed as well as the database, because its tag decides which pictures the
  // sweep may remove.
  if (!db || !curAccount_) return noStoreResult();
  const auto& schema = db->schema();
  std::vector<storage::StoredDraftPicture> rows;
  {
    storage::Transaction tx(*db);
    {
      Query query(*db, *schema.table("Drafts"), Predicate(), "rowid");
      while (query.next()) {
        // A row without a usable picture name is added with none, which the sweep passes over.
        rows.push_back({storage::draftPictureName(query.text("imagePath"))});
      }
    }
    // Without every row, nothing can be told left over.
    if (const int result = check(tx.commit(), db, "sweepDraftFiles"); result != kNRStoreOk) return result;
  }
  // Under the store's lock: no store of a draft runs meanwhile.
  storage::sweepDraftFolders(storage::draftAccountTag(*curAccount_), rows);
  // The sweep's counts are not used, and a file that could not be removed does not turn the result
  // into a failure; a later sweep can try it again.
  return kNRStoreOk;
}
