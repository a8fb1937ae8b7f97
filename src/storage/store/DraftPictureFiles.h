#pragma once
// The picture files of stored drafts, in the draft picture folder.
//
// Every store of a draft with a picture writes the picture under a name of
// its own, "<idx>-<account tag>-<16 hex digits>.png", before the row that
// names it commits; the file the replaced row named is removed only after
// the commit. A process killed at any point therefore leaves each draft with
// the picture of its stored text: the new row with the new file, or the old
// row with the old file. What such a kill leaves over (a temporary file of
// the atomic write, a picture no row names) is swept when the drafts are next
// loaded. The account tag keeps one account's sweep off the pictures of
// another, since all accounts share the folder. Rows of earlier versions name
// "<idx>.png"; they are read as they are.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DataModel.h"

namespace storage {

// The largest draft picture read back (our own, or one of the previous
// version's); a larger file counts as missing.
inline constexpr std::size_t kMaxDraftPictureBytes = 32u << 20;

// Eight hexadecimal digits standing for the account in picture names.
std::string draftAccountTag(std::string_view account);

// Writes the bytes to a new file of the draft (synced before it returns) and
// returns its full path; none when it cannot be written (`error`, when
// given, then holds the system's errno).
std::optional<std::string> writeNewDraftPicture(std::uint32_t idx, std::string_view accountTag,
                                                const NRBytes& bytes, int* error = nullptr);

// The file in the draft picture folder that a stored path names: its last
// component, when that is a plain file name. Earlier folders (another home)
// do not matter: only the name is used.
std::optional<std::string> draftPictureName(const std::optional<std::string>& storedPath);

// The picture in the named file: a regular file, no link, at most
// kMaxDraftPictureBytes; none otherwise.
std::optional<NRBytes> readDraftPicture(const std::string& name);

// Removes the named file from the draft picture folder (a missing one is fine).
void removeDraftPicture(const std::string& name);

// A row of the account's drafts as the sweep sees it.
struct StoredDraftPicture {
  std::optional<std::string> name;  // the file the row names, if any
};

struct DraftFileSweep {
  int temporaryFiles = 0;  // left by interrupted atomic writes
  int pictures = 0;        // of this account, named by no row
};

// Removes from the draft folders what interrupted stores left: temporary
// files of atomic writes and the account's versioned pictures that no row
// names. Pictures of other accounts and files of other names ("<idx>.png" of
// earlier versions, the previous version's own pictures that a migration may
// still read) are left alone. No store may be writing a draft meanwhile.
DraftFileSweep sweepDraftFolders(std::string_view accountTag, const std::vector<StoredDraftPicture>& rows);

}  // namespace storage
