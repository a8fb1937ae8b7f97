"""Journeys of the @我 page and the left bar's badges: mentions and private
messages that another client sends while the program runs."""

import os

from moves import *  # noqa: F401,F403

NAV_MENTIONS = 2
# The home list's filters (NRTimelineHeaderSubClassView), by tag: 0 all, 1 own
# posts, 2 pictures, 3 music (♪).
FILTER_MUSIC = 3


def badge(s, tag):
    """The number a left-bar button's badge shows, or None."""
    button = nav_button(s, tag)
    if not button:
        return None
    f = button["frame"]
    numbers = [t["text"].strip() for t in s.texts
               if inside(centre(t["frame"]), f) and t["text"].strip().rstrip("+").isdigit()]
    return numbers[0] if numbers else None


def rows_saying(s, words):
    """The list rows on screen whose text holds the words."""
    return [row for row in message_rows(s) if words in " ".join(row_texts(s, row))]


def press_home_filter(run, tag):
    def find(s):
        bars = s.find(cls="NRTimelineHeaderSubClassView")
        return bars and [v for v in s.find(cls="Button") if v.get("tag", 0) == tag and s.is_inside(v, bars[0]["id"])]
    run.tap_view(run.wait(find, "the home list's filter button %d" % tag, 30)[0])


def badges_stay(run, what, mentions):
    """At rest after `what`: the @我 badge says `mentions`, the 私信 badge shows."""
    s = settled_until(run, lambda s: not list_loading(s), "the list loaded after %s" % what, 60)
    if badge(s, NAV_MENTIONS) != mentions or not badge(s, NAV_MESSAGES):
        raise StepFailed("after %s the badges are @我 %r, 私信 %r (wanted @我 %r and a 私信 badge)" %
                         (what, badge(s, NAV_MENTIONS), badge(s, NAV_MESSAGES), mentions))


def listed_once(run, said, repost, orientation):
    """The @我 list at rest shows the mention and the repost, the repost in one row."""
    def ok(s):
        return s.orientation == orientation and rows_saying(s, said) and rows_saying(s, repost)
    s = settled_until(run, ok, "the mention %r and the repost %r in @我 (%s)" % (said, repost, orientation), 60)
    if len(rows_saying(s, repost)) != 1:
        raise StepFailed("the repost %r is listed in %d rows of @我 (%s)" %
                         (repost, len(rows_saying(s, repost)), orientation))


@journey
def mentions_arrive(run, step):
    """While the program runs, linxi (a second client over HTTP) mentions the
    user, reposts a message with words that mention it and sends a private
    message: the @我 badge says 2 and the 私信 badge shows, also after the home
    list's ♪ filter was read (which says 已全部加载 under its few rows); @我, pressed again as its badge asks, lists the
    mention and the repost, the repost once (both orientations); its badge
    goes, the 私信 badge stays."""
    start_logged_in(run, step)
    step("press the left bar's @我 tab: the mentions the user has", press_nav, run, NAV_MENTIONS, "mentions")
    step("the @我 list at rest", settled_until, run,
         lambda s: s.has_controller("NRAtMeRootViewController") or s.find(cls="NRAtMeRootViewController"),
         "the @我 page", 60)
    step("back to 首页", press_nav, run, NAV_HOME, "home")
    mark = os.getpid() % 1000
    said, repost = "下午三点见%d" % mark, "看这条%d" % mark
    step("linxi mentions the user", run.as_other, "linxi", "post", "@xiaoyu %s" % said)
    newest = step("linxi finds the newest message", run.as_other, "linxi", "newest")
    step("linxi reposts it with words that mention the user", run.as_other, "linxi", "repost", newest,
         "%s @xiaoyu" % repost)
    step("linxi sends the user a private message", run.as_other, "linxi", "private", "xiaoyu", "私信%d" % mark)
    step("the left bar's refresh", press_nav, run, NAV_REFRESH, "refresh")
    step("the @我 badge says 2, the 私信 badge shows", lambda: run.wait(
        lambda s: badge(s, NAV_MENTIONS) == "2" and badge(s, NAV_MESSAGES), "the @我 badge 2 and a 私信 badge", 100))
    step("the home list's ♪ filter", press_home_filter, run, FILTER_MUSIC)
    step("the badges stay after the ♪ list was read", badges_stay, run, "the ♪ list", "2")
    step("the ♪ list, whose rows all show, says 已全部加载", lambda: run.wait(
        lambda s: s.find(cls="NRLoadFinishTableViewCell") and s.shows("已全部加载") and not s.shows("获取更多"),
        "已全部加载 under the ♪ list", 30))
    step("press @我", press_nav, run, NAV_MENTIONS, "mentions")
    step("press @我 again, as its badge asks", press_nav, run, NAV_MENTIONS, "mentions")
    step("@我 lists the mention and the repost once (portrait)", listed_once, run, said, repost, "portrait")
    step("the @我 badge goes, the 私信 badge stays", lambda: run.wait(
        lambda s: badge(s, NAV_MENTIONS) is None and badge(s, NAV_MESSAGES), "no @我 badge, a 私信 badge", 30))
    step("Ctrl+R: landscape", run.rotate)
    step("@我 lists the mention and the repost once (landscape)", listed_once, run, said, repost, "landscape")
