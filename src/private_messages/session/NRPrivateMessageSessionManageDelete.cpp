// One conversation: deleting chosen messages (local ones at once, delivered
// ones by a request) and the local picture files that go with them.
#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "foundation/MessageRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "logic/NRRichMediaUploadManager.h"
#include "private_messages/NRPrivateMessageNames.h"
#include "private_messages/NRPrivateMessageSessionManage.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/NRTargetAction.h"
#include "protocol/ProtocolRecords.h"
#include "session/PrivateMessageRules.h"
#include "session/SessionManageSupport.h"
#include "storage/StoreResult.h"

using namespace nr_private_msg;

namespace {

// The rows of a deletion and the records they showed when it was asked for.
class DeleteContext : public pf::core::Object {
 public:
  std::vector<std::int32_t> rows;
  // Kept as shared pointers so that deleteFinishedLocally can look for these same objects after
  // the rows have moved.
  std::vector<std::shared_ptr<NRDataPrivateMsgRecord>> records;
  // The ids the server is asked to delete.
  std::set<std::int64_t> serverIds;
};

}  // namespace

// ---- Deleting ---------------------------------------------------------------------------------

void NRPrivateMessageSessionManage::deleteMediaMessage(std::int64_t serial, std::int32_t type) {
  // A type other than picture has no file to remove here, so the call does nothing for it.
  if (type != kMediaPicture) return;
  // The path is rebuilt from the serial and passed through pictureFileInFolder; an empty result
  // ends the call before anything is removed.
  const std::string file = pictureFileInFolder(pictureFilePath(serial));
  if (file.empty()) return;
  std::error_code ec;
  // The error_code form reports filesystem errors through ec instead of throwing. The outcome is
  // not read, so a file that is already gone changes nothing for the caller.
  std::filesystem::remove(file, ec);
}

// Clears the record's local address, then drops the copy held in memory and the file on disk. The
// last two are found by serial, so a record with a negative serial only loses its address.
void NRPrivateMessageSessionManage::dropLocalPicture(const std::shared_ptr<NRDataPrivateMsgRecord>& record) {
  if (!record || !record->messageRecord()) return;
  record->messageRecord()->setLocalImageUrl(std::nullopt);
  if (record->serialId() >= 0) unwrittenPictures_.erase(record->serialId());
  if (record->mediaType() == kMediaPicture && record->serialId() >= 0) deleteMediaMessage(record->serialId(), kMediaPicture);
}

// Takes one of two ways. If at least one chosen message is delivered or sent, a single request
// carries those ids and all chosen records, local ones included, stay until
// deleteMessageIndexNotify. Otherwise their uploads and posts are cancelled and the records are
// removed before the return. A handler comes back only when a request was queued.
NRPrivateMessageSessionManage::Handler NRPrivateMessageSessionManage::deleteMessageWithIndexs(
    const std::vector<std::int32_t>& rows) {
  if (rows.empty()) {
    // An empty choice counts as a finished deletion with code 0, and isDeletingMsg_ is not
    // touched.
    report([](NRPrivateMsgEngineDelegate& d) { d.deleteMessageFinish(0); });
    return nullptr;
  }
  isDeletingMsg_ = true;
  const std::int32_t count = getCount();
  auto context = std::make_shared<DeleteContext>();
  std::vector<std::int64_t> serverIds;
  for (std::int32_t row : rows) {
    if (row < 0 || row >= count) continue;
    // Rows run opposite to the cache's indexes: with 10 messages, row 0 is index 9 and row 9 is
    // index 0. deleteFinishedLocally walks the cache's indexes directly and needs no such turn.
    auto record = cachesInPrivateMessageSessionManage()->msgRecordForCurIndexSessionPage(count - 1 - row, hostId_);
    if (!record) continue;
    // A row given twice yields the same record object, which is taken once.
    if (std::find(context->records.begin(), context->records.end(), record) != context->records.end()) continue;
    context->rows.push_back(row);
    context->records.push_back(record);
    // Only in these two states is the message id one the server knows. Before that it is the
    // serial given by createPrivateMsgForSendOperation, which must not be sent as an id.
    if ((record->msgState() == kStateDelivered || record->msgState() == kStateSent) && record->messageRecord())
      serverIds.push_back(record->messageRecord()->msgId());
  }
  if (!serverIds.empty()) {
    auto request = std::make_shared<NRDeletePriMsgRequest>();
    request->setHostId(hostId_);
    request->setMsgIdList(serverIds);
    // The context comes back through the answer's request, so the answer acts on the records
    // chosen now and not on whatever the rows show later.
    request->setContext(context);
    request->setPriority(500);
    request->delegates().push_back(NRTargetAction::make(
        std::static_pointer_cast<NRPrivateMessageSessionManage>(shared_from_this()),
        &NRPrivateMessageSessionManage::deleteMessageIndexNotify));
    request->setNeedErrorDeal(false);
    request->setMaxRetryCount(1);
    // The store forgets them before the request leaves: should the program
    // end after the server took it and before its answer, they do not show
    // again at the next start.
    context->serverIds.insert(serverIds.begin(), serverIds.end());
    tellIfNotStored(cachesInPrivateMessageSessionManage()->setMsgsLeavingForSessionPage(hostId_, context->serverIds, true),
                    deletionKey(context->serverIds));
    auto handler = NRHandlerQueue::sharedInstance()->addRequest(request);
    if (handler) {
      // deleteMessageIndexNotify accepts only an answer whose request is listed here, and
      // allRequestsCancelled ends the deletions it finds here.
      pending_.emplace_back(request, handler);
      return handler;
    }
    // The queue took nothing, so the leaving mark is withdrawn and no record is removed, local
    // ones included.
    cachesInPrivateMessageSessionManage()->setMsgsLeavingForSessionPage(hostId_, context->serverIds, false);
    isDeletingMsg_ = false;
    report([](NRPrivateMsgEngineDelegate& d) { d.deleteMessageFinish(kServerError); });
    return nullptr;
  }

  // Only messages the server does not hold: removed at once.
  for (const auto& record : context->records) {
    const std::int64_t serial = record->serialId();
    auto pendingUpload = std::find(upLoadImageCache_.begin(), upLoadImageCache_.end(), serial);
    if (serial >= 0 && pendingUpload != upLoadImageCache_.end()) {
      // Forgotten before the upload is cancelled, so that uploadPicNotification ignores a late
      // notice for this serial.
      upLoadImageCache_.erase(pendingUpload);
      NRRichMediaUploadManager::shareInstance()->cancelMsgPicUploading(static_cast<std::uint32_t>(serial));
    } else if (auto it = networkRequestCache_.find(serial); serial >= 0 && it != networkRequestCache_.end()) {
      // The post is forgotten before its request is cancelled, so that finishPostAnswer no longer
      // matches an answer to it. Taking the iterator erase returns keeps the loop valid.
      for (auto post = postsInFlight_.begin(); post != postsInFlight_.end();) {
        post = post->second == serial ? postsInFlight_.erase(post) : std::next(post);
      }
      NRHandlerQueue::sharedInstance()->cancelRequest(it->second);
      networkRequestCache_.erase(it);
    }
  }
  const int kept =
      deleteFinishedLocally(context->records, context->records.empty() ? -1 : context->records.front()->serialId());
  // Computed after the entries above are gone, so the flag stays set only for sends that were not
  // deleted.
  updateSendingFlag();
  report([](NRPrivateMsgEngineDelegate& d) { d.deleteMessageFinish(0); });
  tellDeletionNotKept(kept);
  notifyOwner();
  isDeletingMsg_ = false;
  return nullptr;
}

// Shared by the local way and the server's answer. Indexes are gathered first and removed in one
// call, so positions do not shift during the walk. A chosen record no longer in the cache is
// skipped. The store's result is both told under the key and returned.
int NRPrivateMessageSessionManage::deleteFinishedLocally(
    const std::vector<std::shared_ptr<NRDataPrivateMsgRecord>>& records, std::int64_t key) {
  // The chosen records are found again by identity: rows may have moved
  // while a deletion was under way.
  const std::int32_t count = getCount();
  std::set<std::int32_t> indexes;
  std::set<std::int64_t> ids;
  for (std::int32_t i = 0; i < count; ++i) {
    auto record = cachesInPrivateMessageSessionManage()->msgRecordForCurIndexSessionPage(i, hostId_);
    if (!record || std::find(records.begin(), records.end(), record) == records.end()) continue;
    indexes.insert(i);
    if (record->messageRecord()) ids.insert(record->messageRecord()->msgId());
    // Pictures that never reached the server lose their file here. For a sent one,
    // finishPostAnswer removes the file once the answer carries an address.
    if (record->msgState() != kStateDelivered && record->msgState() != kStateSent) dropLocalPicture(record);
  }
  const int result = cachesInPrivateMessageSessionManage()->removeMsgRecordAndDataForSessionPage(indexes, hostId_, ids);
  tellIfNotStored(result, key);
  return result;
}

void NRPrivateMessageSessionManage::deleteMessageIndexNotify(const std::shared_ptr<NRBaseResponse>& response) {
  // Without a response there is no request to look up in pending_, so only the flag and the
  // delegate are dealt with.
  if (!response) {
    isDeletingMsg_ = false;
    report([](NRPrivateMsgEngineDelegate& d) { d.systemError(kServerError); });
    return;
  }
  auto it = std::find_if(pending_.begin(), pending_.end(), [&](const auto& p) { return p.first == response->request(); });
  // An unlisted request was already ended, for example by allRequestsCancelled, and must not
  // finish a second time.
  if (it == pending_.end()) return;
  pending_.erase(it);
  auto request = response->request();
  auto context = request ? std::dynamic_pointer_cast<DeleteContext>(request->context()) : nullptr;
  std::int32_t code = 0;
  int kept = kNRStoreOk;
  if (response->commomErrorType() != 0 || response->iRet() != 0) {
    code = envelopeFailure(*response);
  } else if (response->ret() != 0 && !response->answersNothingToRemove()) {
    code = -1;
  } else {
    // Answered "nothing to remove": deleted already by another client of the
    // account, so they go here as well.
    if (context) kept = deleteFinishedLocally(context->records, deletionKey(context->serverIds));
    notifyOwner();
  }
  // Refused: the messages are stored again; deleted: nothing is left to store.
  if (context) {
    // Done for refusal and success alike, and after the removal, so that the mark is lifted only
    // once the records are gone.
    const int ended = deletionEnded(context->serverIds);
    // A failure of the removal itself takes precedence; the result of lifting the mark counts only
    // when the removal was stored.
    if (kept == kNRStoreOk) kept = ended;
  }
  isDeletingMsg_ = false;
  report([code](NRPrivateMsgEngineDelegate& d) { d.deleteMessageFinish(code); });
  tellDeletionNotKept(kept);
}

int NRPrivateMessageSessionManage::deletionEnded(const std::set<std::int64_t>& serverIds) {
  if (serverIds.empty()) return kNRStoreOk;
  const int result = cachesInPrivateMessageSessionManage()->setMsgsLeavingForSessionPage(hostId_, serverIds, false);
  tellIfNotStored(result, deletionKey(serverIds));
  return result;
}

// Unlike tellIfNotStored, this does not consult toldNotStored_, so a failed deletion is told even
// if its key was told before.
void NRPrivateMessageSessionManage::tellDeletionNotKept(int storeResult) {
  if (storeResult == kNRStoreOk || storeResult == kNRStoreErrorNoStore || storeResult == kNRStoreErrorBadAccount) return;
  report([storeResult](NRPrivateMsgEngineDelegate& d) { d.messageNotStored(storeResult); });
}

std::int64_t NRPrivateMessageSessionManage::deletionKey(const std::set<std::int64_t>& serverIds) {
  // The set is ordered, so this is the smallest id: 42, 17 and 99 give 17. The same set therefore
  // gives the same key at each step of a deletion.
  return serverIds.empty() ? -1 : *serverIds.begin();
}

std::set<std::int64_t> NRPrivateMessageSessionManage::deletionIds(const std::shared_ptr<NRBaseRequest>& request) {
  // A missing request or a context of another type gives an empty set, for which deletionEnded
  // does nothing.
  auto context = request ? std::dynamic_pointer_cast<DeleteContext>(request->context()) : nullptr;
  return context ? context->serverIds : std::set<std::int64_t>{};
}

void NRPrivateMessageSessionManage::notifyDeletingAllMsgFinish(std::int32_t code) {
  report([code](NRPrivateMsgEngineDelegate& d) { d.deleteMessageFinish(code); });
}
