/*
 * Gives the destructors of the two delegate classes their single out-of-line definition.
 */
#include "timeline_ui/NRGroupNameSelectorDelegate.h"
#include "timeline_ui/NRTimeLineHeaderViewDelegate.h"

NRTimeLineHeaderViewDelegate::~NRTimeLineHeaderViewDelegate() = default;
NRGroupNameSelectorDelegate::~NRGroupNameSelectorDelegate() = default;
