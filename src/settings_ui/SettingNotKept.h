#pragma once
// The tip of a setting the settings file did not keep: it holds for this run
// and the user is told at once (that the disk is full when that is why). The
// change waits in memory; once a later write keeps it, the user is told that
// too (observeSettingsKeptAgain), so the warning is not the last word.

#include <string>

namespace settings_ui {

// `key` is the tip's text key without "_disk_full"; `saveError` the errno of
// the failed write.
void tellSettingNotKept(const std::string& key, int saveError);

// Shows "<key>_now_kept" for a change told as not kept once the settings
// file holds it (a generic text when several are kept at once).
void observeSettingsKeptAgain();

}  // namespace settings_ui
