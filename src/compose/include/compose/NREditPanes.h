#pragma once
// The panes of the edit view, each a view of its own: the title bar with
// close and send (NREditTitleView), the text pane (NREditContentView), the
// private message's receiver row (NREditUserList), the quoted message
// (NREditOriginalTextView) and the attached picture's thumbnail
// (NREditPicView). Each tells its delegate (the edit view) of user actions.
// Main thread only.

#include "compose/NREditContentView.h"
#include "compose/NREditOriginalTextView.h"
#include "compose/NREditPicView.h"
#include "compose/NREditTitleView.h"
#include "compose/NREditUserList.h"
