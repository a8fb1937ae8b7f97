/*
 * Stateless helpers that reduce a reply, a path or a message record to the small decisions the
 * private-message managers share. Both picture functions work on lexically normalized paths, so
 * "." and ".." parts don't affect the outcome.
 */
#include "session/PrivateMessageRules.h"

#include <filesystem>
#include <system_error>

#include "foundation/MessageRecords.h"
#include "foundation/NSPathEx.h"
#include "foundation/PrivateMessageRecords.h"
#include "protocol/NRBaseRequest.h"
#include "protocol/NRBaseResponse.h"
#include "protocol/NRLookOnlyRead.h"

namespace nr_private_msg {

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool isLookOnly(const std::shared_ptr<NRBaseRequest>& request) {
  return request && isLookOnlyRead(*request);
}

std::int32_t envelopeFailure(const NRBaseResponse& response) {
  if (response.commomErrorType() != 0) return response.commomErrorType();
  if (response.iRet() != 0) return response.iRet();
  return kServerError;
}

std::string pictureFileInFolder(const std::string& path) {
  namespace fs = std::filesystem;
  // A null byte would end the name early in system calls, so the path checked here could differ
  // from the file later opened.
  if (path.empty() || path.find('\0') != std::string::npos) return {};
  const fs::path file(path);
  const fs::path folder = fs::path(NSPathEx::privateMsgImagePath()).lexically_normal();
  const fs::path parent = file.lexically_normal().parent_path();
  fs::path folderNoSlash = folder;
  // A folder written with a trailing slash has no filename part, and parent_path() then drops just
  // the slash: "/a/img/" becomes "/a/img", the form that the file's parent_path() has.
  if (!folderNoSlash.has_filename()) folderNoSlash = folderNoSlash.parent_path();
  if (parent != folderNoSlash) return {};
  const std::string name = file.filename().string();
  if (name.empty() || name == "." || name == "..") return {};
  std::error_code ec;
  // Looks at the entry itself, so a link to a regular file is refused too. A missing file ends in
  // the same empty result instead of an exception.
  const auto status = fs::symlink_status(file, ec);
  if (ec || !fs::is_regular_file(status)) return {};
  return (folderNoSlash / name).string();
}

void addUnsentPicture(const std::shared_ptr<NRDataPrivateMsgRecord>& record, std::set<std::string>& files) {
  if (!record || !record->messageRecord()) return;
  const std::int32_t state = record->msgState();
  if (state != kStateSending && state != kStateFailed && state != kStateUploadFailed) return;
  const auto& local = record->messageRecord()->localImageUrl();
  if (!local || local->empty()) return;
  namespace fs = std::filesystem;
  // Normalizing makes "/a/./b.jpg" and "/a/b.jpg" one entry in the set.
  files.insert(fs::path(*local).lexically_normal().string());
}

}  // namespace nr_private_msg
