#pragma once
// The root page's home timeline as the program's own runs look at it: the
// headless run waits for it and reports it, a timed start (--timing) marks
// when it is there and drawn.

#include <memory>
#include <vector>

class NRDataMsgRecord;
class NRTimelineView;
class PelToAppDelegate;

namespace home_page {

// The home page's list once the root page shows it, else nothing.
std::shared_ptr<NRTimelineView> timelineView(PelToAppDelegate& delegate);
// Whether the list's first refresh finished and it is not refreshing now.
bool rowsLoaded(PelToAppDelegate& delegate);
// Whether the list shows what it will show for now: not refreshing, and
// either its first refresh finished or it holds rows (those stored from the
// last run, which it does not refresh by itself).
bool rowsShown(PelToAppDelegate& delegate);
// The home timeline's messages, newest first.
std::vector<std::shared_ptr<NRDataMsgRecord>> messages();

}  // namespace home_page
