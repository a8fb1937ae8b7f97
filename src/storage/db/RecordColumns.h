#pragma once
// The columns that the message and account rows of several entities share,
// written from and read into their records in one place. Each writer sets
// only these columns (the caller adds its own and inserts the row); each
// reader fills only the fields these columns hold.

#include <memory>
#include <optional>
#include <string>

class NRDataMessage;
class NRDataSimpleAccount;
struct NRMsgSideFlags;

namespace storage {

class Query;
class RowWriter;

// A message row's own columns: msgId, time, author, status, type, source,
// accessLevel, content, rootId, rootAuthor, parentId, parentAuthor,
// forwardTimes and replyDepth. Not the content type, the batch number or the
// side-data flags, which the entities fill differently.
void writeMessageColumns(RowWriter& row, const NRDataMessage& m);
// Reads those columns and "contentType" into `m`, and the image, audio,
// video and position flags into `flags` (the other flags are left alone).
void readMessageColumns(const Query& row, NRDataMessage& m, NRMsgSideFlags& flags);

// An account row's columns: accountId (as given: an entity may store it in
// another form), nickName, faceUrl, isVIP, isForbbiden, gender, isFollower,
// isFollowing, followerAmount and followingAmount.
void writeAccountColumns(RowWriter& row, const NRDataSimpleAccount& a, const std::optional<std::string>& accountId);
std::shared_ptr<NRDataSimpleAccount> readAccountColumns(const Query& row);

}  // namespace storage
