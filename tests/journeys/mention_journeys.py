"""Journeys of the @我 page and the left bar's badges: mentions and private
messages that another client sends while the program runs."""

import os
import re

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


PAGES = {NAV_HOME: ("首页", "NRTimeLineRootViewController"), NAV_MENTIONS: ("@我", "NRAtMeRootViewController")}


def page_shown(s, tag):
    """The left bar's page `tag` is the one shown, no message page over it."""
    def on(tag):
        cls = PAGES[tag][1]
        return s.has_controller(cls) or s.find(cls=cls)
    return on(tag) and not any(on(other) for other in PAGES if other != tag) and not detail_shown(s)


def refreshed_page(run, tag):
    """The left bar's page `tag` pressed and shown, then refreshed with the left bar's refresh."""
    press_nav(run, tag, PAGES[tag][0])
    run.wait(lambda s: page_shown(s, tag), "the page %s alone" % PAGES[tag][0], 30)
    press_nav(run, NAV_REFRESH, "refresh")


def no_row_saying(run, words, tag, orientation):
    """The list of the page `tag` at rest, loaded, in `orientation`: no row holds any of the words."""
    def ok(s):
        return (s.orientation == orientation and page_shown(s, tag) and not list_loading(s) and message_rows(s) and
                not any(rows_saying(s, w) for w in words))
    settled_until(run, ok, "%s without a row saying %s (%s)" % (PAGES[tag][0], " or ".join(words), orientation), 60)


def kept_count(s):
    """The own profile's 收藏:n counter: (n, its text line), or None."""
    for t in s.texts:
        m = re.match(r"收藏\s*[:：]\s*(\d+)$", t["text"].strip())
        if m:
            return int(m.group(1)), t
    return None


def favourite_rows(s, words):
    return [r for r in rows_saying(s, words)
            if any("NRPersonalProfileRootController" in a["class"] for a in s.ancestors(r))]


def star_and_see_it_kept(run, step, words):
    """From @我: the mention saying `words` opened and starred; the own
    profile counts it (收藏:1) and its favourites list shows it; back to @我."""
    s = settled_until(run, lambda s: page_shown(s, NAV_MENTIONS) and rows_saying(s, words), "@我 with %s" % words, 60)
    step("open the mention %s" % words, run.tap_view, rows_saying(s, words)[0])
    step("its detail page", lambda: run.wait(detail_shown, "the detail page", 30))
    step("press 收藏", press_titled, run, "收藏", None)
    step("the service keeps it (收藏成功)", lambda: run.wait(
        lambda s: run.saw("收藏成功") or s.shows("收藏成功") or s.find(cls="Button", title="取消收藏"), "收藏成功", 30))
    step("open the own profile from the left bar", open_profile, run)
    counter = step("the profile says 收藏:1", lambda: run.wait(
        lambda s: kept_count(s) and kept_count(s)[0] == 1 and kept_count(s)[1], "收藏:1", 30))
    step("press 收藏:1: the favourites list", run.tap, centre(counter["frame"]))
    step("the favourites list shows the mention", lambda: run.wait(
        lambda s: favourite_rows(s, words), "a favourites row saying %s" % words, 30))
    step("back to @我", press_nav, run, NAV_MENTIONS, "mentions")
    step("@我 alone, the profile gone", lambda: run.wait(
        lambda s: page_shown(s, NAV_MENTIONS) and not s.has_controller("NRPersonalProfileRootController"),
        "@我 without the profile", 30))


def kept_none(run, step, words, orientation):
    """The own profile says 收藏:0 and its favourites list shows no row saying `words`."""
    step("the profile says 收藏:0 (%s)" % orientation, lambda: run.wait(
        lambda s: s.orientation == orientation and kept_count(s) and kept_count(s)[0] == 0, "收藏:0", 30))
    step("the favourites list shows no row saying %s (%s)" % (words, orientation), settled_until, run,
         lambda s: s.orientation == orientation and not list_loading(s) and not favourite_rows(s, words),
         "the favourites without %s" % words, 60)


def told_gone(run):
    """The tip answering a comment on a message deleted meanwhile: 原消息已被删除
    (not 发送失败), and the words typed kept in 草稿箱."""
    s = run.wait(lambda s: (s.shows("原消息已被删除") or s.shows("发送失败")) and s, "a tip on the comment's fate", 60)
    if not s.shows("原消息已被删除") or not s.shows("草稿箱"):
        raise StepFailed("the comment on a deleted message was answered %r" %
                         [t["text"] for t in s.texts if "发送" in t["text"] or "草稿" in t["text"] or "删除" in t["text"]])


def refresh_open_detail(run):
    """Presses the refresh button of the open detail's message row (the only
    button in the row of a message of text alone)."""
    def find(s):
        rows = s.find(cls="NRMsgDetailContentView")
        return rows and [v for v in s.find(cls="Button") if s.is_inside(v, rows[0]["id"])]
    buttons = run.wait(find, "the refresh button of the detail's message row", 30)
    run.tap_view(max(buttons, key=lambda v: v["frame"][0]))


def detail_says_gone(run, orientation):
    """The open detail in `orientation` says 该消息已被删除, never 加载失败."""
    s = run.wait(lambda s: s.orientation == orientation and detail_shown(s) and s.shows("该消息已被删除") and s,
                 "the detail saying 该消息已被删除 (%s)" % orientation, 60)
    if s.shows("加载失败"):
        raise StepFailed("the detail of a message deleted elsewhere says 加载失败 (%s)" % orientation)


@journey
def deleted_mention(run, step):
    """linxi (a second client over HTTP) mentions the user twice; both are rows
    of the home list and of @我; the first is starred (收藏:1, a favourites row),
    the second opened, then linxi deletes both: the open detail, refreshed,
    says 该消息已被删除 (portrait); 评论 on it is answered 原消息已被删除 (the
    words kept in 草稿箱); the first, opened from @我 that still lists it, says
    该消息已被删除 too (landscape) and leaves @我; after a refresh neither is
    a row of @我 or of the home list, and the own profile, refreshed, says
    收藏:0 and lists no favourite (portrait and landscape)."""
    start_logged_in(run, step)
    mark = os.getpid() % 1000
    left, opened = "周末去爬山%d" % mark, "这条先别转%d" % mark
    first = step("linxi mentions the user", run.as_other, "linxi", "post", "@xiaoyu %s" % left)
    second = step("linxi mentions the user again", run.as_other, "linxi", "post", "@xiaoyu %s" % opened)
    step("the left bar's refresh", press_nav, run, NAV_REFRESH, "refresh")
    step("the home list shows both mentions", settled_until, run,
         lambda s: not list_loading(s) and rows_saying(s, left) and rows_saying(s, opened), "both mentions on 首页", 60)
    step("press @我", press_nav, run, NAV_MENTIONS, "mentions")
    step("press @我 again, as its badge asks", press_nav, run, NAV_MENTIONS, "mentions")
    step("@我 lists both mentions", settled_until, run,
         lambda s: not list_loading(s) and rows_saying(s, left) and rows_saying(s, opened), "both mentions in @我", 60)
    star_and_see_it_kept(run, step, left)
    s = step("@我 at rest", settled_until, run, lambda s: page_shown(s, NAV_MENTIONS) and rows_saying(s, opened),
             "@我 with %s" % opened, 60)
    step("open the second one", run.tap_view, rows_saying(s, opened)[0])
    step("its detail page", lambda: run.wait(
        lambda s: detail_shown(s) and [d for d in s.find(cls="NRMsgDetailView")
                                       if any(opened in t["text"] and inside(centre(t["frame"]), visible_frame(d))
                                              for t in s.texts)], "the detail page of %s" % opened, 30))
    step("linxi deletes both mentions", lambda: (run.as_other("linxi", "delete", first),
                                                 run.as_other("linxi", "delete", second)))
    step("the detail's refresh button", refresh_open_detail, run)
    step("the open detail says 该消息已被删除 (portrait)", detail_says_gone, run, "portrait")
    step("the tip goes by itself", lambda: run.wait(lambda s: not s.find(cls="NRTipsView"), "no tip", 20))
    note = "还在吗%d" % mark
    step("press 评论 on the detail page", press_titled, run, "评论", "NRMsgDetail")
    step("the comment editor", lambda: run.wait(
        lambda s: s.keyboard.get("visible") and s.find(cls="TextView"), "the comment editor", 30))
    step("type the comment", run.type_text, note)
    step("press 发送", press_titled, run, "发送", "NREdit")
    step("the tip says 原消息已被删除, the words kept in 草稿箱", told_gone, run)
    step("the tip goes by itself", lambda: run.wait(lambda s: not s.find(cls="NRTipsView"), "no tip", 20))
    step("Ctrl+R: landscape", run.rotate)
    s = step("@我 still lists the first", settled_until, run,
             lambda s: s.orientation == "landscape" and rows_saying(s, left), "@我 with %s" % left, 60)
    step("open the first one", run.tap_view, rows_saying(s, left)[0])
    step("its detail says 该消息已被删除 (landscape)", detail_says_gone, run, "landscape")
    step("the tip goes by itself", lambda: run.wait(lambda s: not s.find(cls="NRTipsView"), "no tip", 20))
    step("@我 no longer lists it (landscape)", settled_until, run,
         lambda s: message_rows(s) and not list_loading(s) and not rows_saying(s, left), "@我 without %s" % left, 60)
    step("Ctrl+R: portrait", run.rotate)
    step("首页, refreshed", refreshed_page, run, NAV_HOME)
    step("the home list lists neither (portrait)", no_row_saying, run, (left, opened), NAV_HOME, "portrait")
    step("@我, refreshed", refreshed_page, run, NAV_MENTIONS)
    step("@我 lists neither (portrait)", no_row_saying, run, (left, opened), NAV_MENTIONS, "portrait")
    step("Ctrl+R: landscape", run.rotate)
    step("@我 lists neither (landscape)", no_row_saying, run, (left, opened), NAV_MENTIONS, "landscape")
    step("首页", press_nav, run, NAV_HOME, "home")
    step("the home list lists neither (landscape)", no_row_saying, run, (left, opened), NAV_HOME, "landscape")
    step("open the own profile from the left bar", open_profile, run)
    step("the left bar's refresh", press_nav, run, NAV_REFRESH, "refresh")
    kept_none(run, step, left, "landscape")
    step("Ctrl+R: portrait", run.rotate)
    kept_none(run, step, left, "portrait")


def detail_spinning(s):
    """Whether the open detail's message row shows its refresh spinner."""
    rows = s.find(cls="NRMsgDetailContentView")
    return bool(rows) and any(not v.get("hidden") and s.is_inside(v, rows[0]["id"])
                              for v in s.find(cls="ActivityIndicatorView"))


def refresh_ends_gone(run, orientation):
    """After the detail's refresh: it says 该消息已被删除 (never 加载失败) in
    `orientation`, and its spinner has stopped, the refresh button back."""
    detail_says_gone(run, orientation)
    run.wait(lambda s: not detail_spinning(s) and s.find(cls="NRMsgDetailContentView"),
             "the detail's refresh spinner stopped (%s)" % orientation, 30)


def comment_on_deleted_then_refresh_in(run, step, orientation, words):
    """linxi posts `words`; its detail opened from the home list; linxi deletes
    it; a comment there is refused as gone; the detail's refresh then says
    该消息已被删除 and stops spinning, all in `orientation`."""
    posted = step("linxi posts (%s)" % orientation, run.as_other, "linxi", "post", words)
    step("the left bar's refresh (%s)" % orientation, press_nav, run, NAV_REFRESH, "refresh")
    s = step("the home list shows the post (%s)" % orientation, settled_until, run,
             lambda s: s.orientation == orientation and not list_loading(s) and rows_saying(s, words),
             "the post on 首页", 60)
    step("open it (%s)" % orientation, run.tap_view, rows_saying(s, words)[0])
    step("its detail page (%s)" % orientation, lambda: run.wait(
        lambda s: detail_shown(s) and [d for d in s.find(cls="NRMsgDetailView")
                                       if any(words in t["text"] and inside(centre(t["frame"]), visible_frame(d))
                                              for t in s.texts)], "the detail page of %s" % words, 30))
    step("linxi deletes the post (%s)" % orientation, run.as_other, "linxi", "delete", posted)
    step("press 评论 on the detail page (%s)" % orientation, press_titled, run, "评论", "NRMsgDetail")
    step("the comment editor (%s)" % orientation, lambda: run.wait(
        lambda s: s.keyboard.get("visible") and s.find(cls="TextView"), "the comment editor", 30))
    step("type the comment (%s)" % orientation, run.type_text, "还在吗")
    step("press 发送 (%s)" % orientation, press_titled, run, "发送", "NREdit")
    step("the tip says 原消息已被删除, the words kept in 草稿箱 (%s)" % orientation, told_gone, run)
    step("the tip goes by itself", lambda: run.wait(lambda s: not s.find(cls="NRTipsView"), "no tip", 20))
    step("the detail is still open (%s)" % orientation, lambda: run.wait(detail_shown, "the detail page", 20))
    step("the detail's refresh button (%s)" % orientation, refresh_open_detail, run)
    step("it says 该消息已被删除 and stops spinning (%s)" % orientation, refresh_ends_gone, run, orientation)
    step("the tip goes by itself", lambda: run.wait(lambda s: not s.find(cls="NRTipsView"), "no tip", 20))
    step("the detail closed (%s)" % orientation, close_detail, run)


@journey
def comment_on_deleted_then_refresh(run, step):
    """linxi posts words; the user opens their detail from the home list; linxi
    deletes the post; a 评论 sent there is answered 原消息已被删除 (the words kept
    in 草稿箱) and the detail stays open; its refresh button then says
    该消息已被删除 and its spinner stops; in portrait, then with another post
    in landscape."""
    start_logged_in(run, step)
    mark = os.getpid() % 1000
    comment_on_deleted_then_refresh_in(run, step, "portrait", "马上就删%d" % mark)
    step("Ctrl+R: landscape", run.rotate)
    comment_on_deleted_then_refresh_in(run, step, "landscape", "横着也删%d" % mark)


def comment_rows_saying(s, words):
    """The detail page's comment rows on screen whose text holds the words."""
    return [r for r in s.find(cls="NRCommentCell") if words in " ".join(row_texts(s, r))]


def reply_to_deleted_comment_in(run, step, orientation, words, said, reply):
    """linxi posts `words` and chenmo comments `said` on it; the post's detail
    opened from the home list lists the comment; chenmo deletes it in another
    program; 评论 on the comment's row, `reply` typed, 发送: refused as gone,
    the words kept in 草稿箱; the detail stays open on the post, whose refresh
    lists neither the comment nor the reply; 首页 still lists the post."""
    posted = step("linxi posts (%s)" % orientation, run.as_other, "linxi", "post", words)
    comment = step("chenmo comments on it (%s)" % orientation, run.as_other, "chenmo", "comment", posted, said)
    step("the left bar's refresh (%s)" % orientation, press_nav, run, NAV_REFRESH, "refresh")
    s = step("the home list shows the post (%s)" % orientation, settled_until, run,
             lambda s: s.orientation == orientation and not list_loading(s) and rows_saying(s, words),
             "the post on 首页", 60)
    step("open it (%s)" % orientation, run.tap_view, rows_saying(s, words)[0])
    step("its detail lists chenmo's comment (%s)" % orientation, settled_until, run,
         lambda s: detail_shown(s) and comment_rows_saying(s, said), "the comment row of %s" % said, 30)
    step("chenmo deletes the comment in another program (%s)" % orientation,
         run.as_other, "chenmo", "delete", comment)
    step("tap the comment's row (%s)" % orientation, lambda: run.tap_view(
        run.wait(lambda s: comment_rows_saying(s, said), "the comment row", 20)[0]))
    step("its sheet's 评论 (%s)" % orientation, press_titled, run, "评论", "ActionSheet")
    step("the comment editor quotes the comment (%s)" % orientation, lambda: run.wait(
        lambda s: s.keyboard.get("visible") and s.find(cls="TextView", contains=said), "the editor quoting %s" % said,
        30))
    step("type the reply (%s)" % orientation, run.type_text, reply)
    step("the reply is in the editor (%s)" % orientation, lambda: run.wait(
        lambda s: s.find(cls="TextView", contains=reply), "the typed reply", 20))
    step("press 发送 (%s)" % orientation, press_titled, run, "发送", "NREdit")
    step("the tip says 原消息已被删除, the words kept in 草稿箱 (%s)" % orientation, told_gone, run)
    step("the tip goes by itself", lambda: run.wait(lambda s: not s.find(cls="NRTipsView"), "no tip", 20))
    step("the detail is still open on the post (%s)" % orientation, lambda: run.wait(
        lambda s: detail_shown(s) and s.shows(words) and not s.shows("该消息已被删除"), "the post's detail", 20))
    step("the detail's refresh button (%s)" % orientation, refresh_open_detail, run)
    s = step("the refreshed comments lack the deleted one (%s)" % orientation, settled_until, run,
             lambda s: detail_shown(s) and not comment_rows_saying(s, said), "no row of %s" % said, 30)
    if comment_rows_saying(s, reply) or s.shows("该消息已被删除"):
        raise StepFailed("the refused reply is listed, or the post is said deleted")
    step("the detail closed (%s)" % orientation, close_detail, run)
    step("首页 still lists the post (%s)" % orientation, settled_until, run,
         lambda s: s.orientation == orientation and not list_loading(s) and rows_saying(s, words),
         "the post still on 首页", 30)


@journey
def reply_to_deleted_comment(run, step):
    """A comment of a comment deleted meanwhile in another program: refused
    with 原消息已被删除, its words kept in 草稿箱; the post commented on stays
    (its detail open, its row on 首页) and its thread lists neither the deleted
    comment nor the reply; in portrait, then in landscape."""
    start_logged_in(run, step)
    mark = os.getpid() % 1000
    reply_to_deleted_comment_in(run, step, "portrait", "爬山去%d" % mark, "我报名%d" % mark, "还去吗%d" % mark)
    step("Ctrl+R: landscape", run.rotate)
    reply_to_deleted_comment_in(run, step, "landscape", "看海去%d" % mark, "算我一个%d" % mark, "几点走%d" % mark)


# The seeded mentions of the user by an account it follows (阿强) and by a
# verified account it does not follow (山山而川): the @我 tabs 收听的人 and
# 认证用户 list one each.
FOLLOWED_MENTION = "周末一起去喝早茶"
VERIFIED_MENTION = "山景照片"


def at_me_list_failed(s):
    """The @我 page shows its list's 加载失败 and no seeded mention."""
    return (s.find(cls="NRAtMeRootViewController") and s.drawn("加载失败") and not list_loading(s) and
            not s.shows(FOLLOWED_MENTION) and not s.shows(VERIFIED_MENTION))


def at_me_lists(s, shown, hidden, orientation):
    """The @我 page in `orientation` lists the mention `shown`, not `hidden`, and no 加载失败."""
    return (s.orientation == orientation and s.find(cls="NRAtMeRootViewController") and s.shows(shown) and
            not s.shows(hidden) and not s.drawn("加载失败"))


@journey
def mention_tabs_after_service_back(run, step):
    """@我's 全部 loaded; the service stopped, 收听的人 and then 认证用户 pressed:
    each says 加载失败 and lists no mention; the service started again (the
    offline notice gone): 认证用户 pressed again lists the verified account's
    mention, 收听的人 pressed lists the followed account's, no 加载失败, also
    after Ctrl+R in landscape, where 认证用户 lists its mention again."""
    start_logged_in(run, step)
    step("press the left bar's @我 tab", press_nav, run, NAV_MENTIONS, "mentions")
    step("全部 lists the seeded mentions", lambda: run.wait(
        lambda s: s.shows(FOLLOWED_MENTION) and s.shows(VERIFIED_MENTION) and not list_loading(s),
        "the mentions %r and %r" % (FOLLOWED_MENTION, VERIFIED_MENTION), 60))
    step("stop the sample service", run.stop_service)
    for title in ("收听的人", "认证用户"):
        step("press %s while the service is stopped" % title, press_titled, run, title, None)
        step("%s says 加载失败 and lists no mention" % title, lambda: run.wait(
            at_me_list_failed, "加载失败 on %s" % title, 120))
    step("start the sample service again", run.restart_service)
    step("the program reaches the service again (no offline notice)", lambda: run.wait(
        lambda s: not s.shows("离线：无法连接服务器"), "the offline notice gone", 90))
    step("press 认证用户 again", press_titled, run, "认证用户", None)
    step("认证用户 lists the verified account's mention (portrait)", lambda: run.wait(
        lambda s: at_me_lists(s, VERIFIED_MENTION, FOLLOWED_MENTION, "portrait"),
        "%r on 认证用户 without 加载失败" % VERIFIED_MENTION, 60))
    step("press 收听的人", press_titled, run, "收听的人", None)
    step("收听的人 lists the followed account's mention (portrait)", lambda: run.wait(
        lambda s: at_me_lists(s, FOLLOWED_MENTION, VERIFIED_MENTION, "portrait"),
        "%r on 收听的人 without 加载失败" % FOLLOWED_MENTION, 60))
    step("Ctrl+R: landscape", run.rotate)
    step("收听的人 still lists it (landscape)", lambda: run.wait(
        lambda s: at_me_lists(s, FOLLOWED_MENTION, VERIFIED_MENTION, "landscape"),
        "%r on 收听的人 in landscape" % FOLLOWED_MENTION, 60))
    step("press 认证用户 (landscape)", press_titled, run, "认证用户", None)
    step("认证用户 lists its mention (landscape)", lambda: run.wait(
        lambda s: at_me_lists(s, VERIFIED_MENTION, FOLLOWED_MENTION, "landscape"),
        "%r on 认证用户 in landscape" % VERIFIED_MENTION, 60))
