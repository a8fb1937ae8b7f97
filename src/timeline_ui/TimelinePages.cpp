/*
 * Gathers the page factory registrations of four timeline views in one call, which has to run
 * before the factory is asked for their pages.
 */
#include "timeline_ui/TimelinePages.h"

#include "timeline_ui/NRAtMeRootViewController.h"
#include "timeline_ui/NROfficialPelToViewController.h"
#include "timeline_ui/NRTimeLineRootViewController.h"
#include "timeline_ui/NRTopicView.h"

void registerTimelinePages() {
  NRTimeLineRootViewController::registerWithPageFactory();
  NRAtMeRootViewController::registerWithPageFactory();
  NRTopicView::registerWithPageFactory();
  NROfficialPelToViewController::registerWithPageFactory();
}
