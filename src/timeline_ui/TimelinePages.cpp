#include "timeline_ui/TimelinePages.h"

#include "timeline_ui/NRAtMeRootViewController.h"
#include "timeline_ui/NRTimeLineRootViewController.h"

void registerTimelinePages() {
  NRTimeLineRootViewController::registerWithPageFactory();
  NRAtMeRootViewController::registerWithPageFactory();
}
