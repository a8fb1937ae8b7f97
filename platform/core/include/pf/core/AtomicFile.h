#pragma once
// Whole-file reads and writes. An atomic write puts the bytes into a
// temporary file beside the target, syncs it, renames it over the target and
// syncs the folder, so that a crash at any point leaves either the old file or
// the new one, never a torn one. The temporary file is named ".<name>.tmp-XXXXXX".
// Failures give an errno value (0 on success).

#include <optional>
#include <string>
#include <string_view>

namespace pf::core {

int writeFileAtomically(const std::string& path, std::string_view bytes, unsigned mode = 0644);
// Copies the file at `from` to `to` as writeFileAtomically writes: `to` is
// either as it was or the whole copy. `sourceNotOpened`, when given, tells
// whether the failure was that `from` could not be opened (nothing was then
// written).
int copyFileAtomically(const std::string& from, const std::string& to, unsigned mode = 0644,
                       bool* sourceNotOpened = nullptr);
// A plain write in place (truncate, write, close), for callers that ask for it.
int writeFileInPlace(const std::string& path, std::string_view bytes, unsigned mode = 0644);
std::optional<std::string> readWholeFile(const std::string& path, int* error = nullptr);

// Whether a write failed for want of room: the disk full (ENOSPC), the
// user's quota spent (EDQUOT), or a file grown to the size allowed (EFBIG).
// The one test of "full" for every write to the home.
bool isNoRoomError(int error);

// For tests only: called with the temporary file's path once it is complete
// and synced, just before the rename. nullptr removes the hook.
using AtomicWriteHook = void (*)(const char* temporaryPath);
void setAtomicWriteHookForTesting(AtomicWriteHook hook);

}  // namespace pf::core
