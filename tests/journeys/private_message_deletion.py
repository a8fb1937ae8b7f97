"""A part of the private-message journeys: conversations deleted from their
rows while they are open in the right panel, in both orientations, checked
after the left bar's refresh and after a restart."""

import os

from moves import *  # noqa: F401,F403
from private_message_journeys import PARTNER_ID, PARTNER_NICK, in_bubble, row_names


SECOND_PARTNER_ID = "chenmo"
SECOND_PARTNER_NICK = "沉默的大多数"


def named_row(s, nick):
    """The conversation row whose name label says `nick` (the open
    conversation's title, drawn over the list's rows in portrait, is not
    taken for the row's name)."""
    for v in s.find(cls="NRPrivateMsgContactsCell"):
        if any(l.get("text") == nick for l in s.views if s.is_inside(l, v["id"])):
            return v
    return None


def conversation_page(s):
    pages = s.find(cls="NRPrivateMessageDetailView")
    return pages[-1] if pages else None


def delete_button(s, nick):
    row = named_row(s, nick)
    if not row:
        return None
    hits = [v for v in s.find(cls="Button") if v.get("title") == "删除" and s.is_inside(v, row["id"]) and
            v.get("interactive", True)]
    return hits[0] if hits else None


def swipe_row(run, nick):
    """Swipes the row right to left across its part the right panel leaves
    in sight."""
    s = settled_until(run, lambda s2: named_row(s2, nick) and not list_loading(s2),
                      "%s's row on the list at rest" % nick, 30)
    f = visible_frame(named_row(s, nick))
    page = conversation_page(s)
    right = f[0] + f[2] if not page else min(f[0] + f[2], visible_frame(page)[0])
    run.drag((right - 15, f[1] + f[3] / 2), (f[0] + 20, f[1] + f[3] / 2))
    run.wait(lambda s2: delete_button(s2, nick), "删除 on %s's row" % nick, 30)


def panel_in_window(s, nick):
    """The open conversation still stands in the window, its title in sight."""
    page = conversation_page(s)
    if not page:
        return False
    f, w = visible_frame(page), s.size[0]
    title = [t for t in s.drawn(exact=nick) if inside(centre(t["frame"]), f)]
    return f[0] < w - 100 and f[0] + f[2] > 0 and title


def listed_without(run, nicks, what):
    """The list at rest and loaded, none of the `nicks` among its rows."""
    s = settled_until(run, lambda s2: s2.has_controller("NRPrivateMessageViewController") and row_names(s2) and
                      not list_loading(s2), "the conversation list at rest (%s)" % what, 60)
    back = [n for n in nicks if named_row(s, n)]
    if back:
        raise StepFailed("%s listed again %s (rows %s)" % (", ".join(back), what, row_names(s)))


def delete_open_conversation(run, step, partner, nick):
    """With `nick`'s conversation open in the right panel, its row is swiped
    and, after the open conversation's refresh brought the partner's new
    message, 删除 still offered is tapped: the row goes, the conversation
    empties, the panel stays in the window, and the left bar's refresh does
    not bring the row back."""
    o = run.screen().orientation
    step("%s's row swiped: 删除 (%s)" % (nick, o), swipe_row, run, nick)
    step("the conversation stays in the window (%s)" % o, lambda: run.wait(
        lambda s: panel_in_window(s, nick), "%s's conversation in the window" % nick, 30))
    # The open conversation refreshes itself every 10 s: a message the
    # partner sends meanwhile shows in it once a refresh came.
    words = "删前一刻%d" % (os.getpid() % 1000)
    step("%s writes from another device (%s)" % (nick, o), run.as_other, partner, "private", "xiaoyu", words)
    step("the open conversation's refresh brings it (%s)" % o, lambda: run.wait(
        lambda s: in_bubble(s, words), "the new message in the open conversation", 90))
    step("删除 is still offered after that refresh (%s)" % o, lambda: settled_until(
        run, lambda s: delete_button(s, nick), "删除 on %s's row on a screen at rest" % nick, 30))
    step("tap 删除 (%s)" % o, lambda: run.tap_view(delete_button(run.settled("the list"), nick)))
    step("the row goes, the conversation is empty (%s)" % o, lambda: run.wait(
        lambda s: not named_row(s, nick) and not s.find(cls="NRPrivateMsgConversationCell") and row_names(s),
        "%s's row gone and the conversation empty" % nick, 60))
    step("the conversation is still in the window (%s)" % o, lambda: run.wait(
        lambda s: panel_in_window(s, nick), "%s's conversation in the window after the deletion" % nick, 30))
    step("press the left bar's refresh (%s)" % o, press_nav, run, NAV_REFRESH, "refresh")
    step("the refreshed list lists no %s (%s)" % (nick, o), listed_without, run, [nick], "after the refresh")


def deleted_while_open(run, step):
    """林夕's conversation (open, portrait) and 沉默的大多数's (opened in
    landscape) deleted from their rows while open; both stay deleted after
    the left bar's refresh and after a restart, in both orientations.
    Restarts the program: it comes last."""
    delete_open_conversation(run, step, PARTNER_ID, PARTNER_NICK)
    step("Ctrl+R: landscape", run.rotate)
    step("open %s's conversation" % SECOND_PARTNER_NICK, lambda: run.tap_view(settled_until(
        run, lambda s: named_row(s, SECOND_PARTNER_NICK) and not list_loading(s),
        "%s's row on the list at rest" % SECOND_PARTNER_NICK, 30) and
        named_row(run.screen(), SECOND_PARTNER_NICK)))
    step("the conversation with %s" % SECOND_PARTNER_NICK, lambda: run.wait(
        lambda s: s.has_controller("NRPrivateMessageDetailView") and s.find(cls="NRPrivateMsgConversationCell") and
        panel_in_window(s, SECOND_PARTNER_NICK), "%s's conversation" % SECOND_PARTNER_NICK, 30))
    delete_open_conversation(run, step, SECOND_PARTNER_ID, SECOND_PARTNER_NICK)
    gone = [PARTNER_NICK, SECOND_PARTNER_NICK]
    step("close the window", run.close_window)
    step("the program ends in order", wait_shut_down, run)
    step("start the program again", run.start_app)
    step("the home page", lambda: run.wait(home_shown, "the home page", 90))
    step("press the left bar's private-message tab", press_nav, run, NAV_MESSAGES, "private messages")
    step("after the restart neither is listed (portrait)", listed_without, run, gone, "after the restart")
    step("Ctrl+R: landscape", run.rotate)
    step("after the restart neither is listed (landscape)", listed_without, run, gone, "after the restart, landscape")
