"""Two programs of one account: the program and the journeys' second client
signed in as the same account, which deletes a conversation, takes a
favourite out and stops following an account while the program shows them."""

import os
import time

from moves import *  # noqa: F401,F403
from hall_journeys import search_field
from home_journeys import introduction_box
from private_message_deletion import listed_without, named_row, panel_in_window
from private_message_journeys import PARTNER_ID, PARTNER_NICK, partner_row, row_names
from settings_journeys import back_to_settings, leave_to_settings, open_settings_page, switch_of

# A user the search for 科技 lists, followed by the account at the start.
FOLLOWED_ID = "laozhang"
FOLLOWED_NICK = "老张说科技"


def elsewhere(run, *args):
    """One command of the account's other program (the second client signed
    in as the same account)."""
    return run.as_other(ACCOUNT, *args)


def conversation_deleted_elsewhere(run, step):
    """林夕's conversation open in the right panel; the other program deletes
    it: the open conversation's own refresh (every 10 s) empties it, the
    list drops its row, also after the left bar's refresh."""
    step("press the left bar's private-message tab", press_nav, run, NAV_MESSAGES, "private messages")
    listed = step("the conversation list with %s" % PARTNER_NICK, settled_until, run,
                  lambda s: s.has_controller("NRPrivateMessageViewController") and partner_row(s) and
                  not list_loading(s), "%s's row on the list at rest" % PARTNER_NICK, 30)
    step("open %s's conversation" % PARTNER_NICK, run.tap_view, partner_row(listed))
    step("the conversation shows its messages", lambda: run.wait(
        lambda s: s.find(cls="NRPrivateMsgConversationCell") and panel_in_window(s, PARTNER_NICK),
        "%s's messages in the open conversation" % PARTNER_NICK, 30))
    step("the other program deletes the conversation", elsewhere, run, "delete-conversation", PARTNER_ID)
    step("the open conversation empties at its own refresh", lambda: run.wait(
        lambda s: s.has_controller("NRPrivateMessageDetailView") and
        not s.find(cls="NRPrivateMsgConversationCell"), "the open conversation without messages", 90))
    step("its row left the list", lambda: run.wait(
        lambda s: s.has_controller("NRPrivateMessageViewController") and row_names(s) and
        not named_row(s, PARTNER_NICK),
        "no %s row" % PARTNER_NICK, 30))
    step("press the left bar's refresh", press_nav, run, NAV_REFRESH, "refresh")
    step("the refreshed list lists no %s" % PARTNER_NICK, listed_without, run, [PARTNER_NICK], "after the refresh")


def star_changed_elsewhere(run, step):
    """A message starred here, taken out of the favourites by the other
    program: the star's next tap says 已取消收藏 (never 取消收藏失败), and the
    one after stars it again."""
    step("back to 首页", press_nav, run, NAV_HOME, "home")
    s = step("the home list at rest", settled_until, run,
             lambda s2: home_shown(s2) and len(message_rows(s2)) >= 1 and not list_loading(s2),
             "the home list at rest", 60)
    rows = sorted(message_rows(s), key=lambda v: v["frame"][1])
    step("open the first message", run.tap_view, rows[0])
    step("the detail page", lambda: run.wait(detail_shown, "the detail page", 30))
    step("press 收藏", press_titled, run, "收藏", None)
    step("收藏成功", lambda: run.wait(lambda s2: run.saw("收藏成功"), "收藏成功", 30))
    step("the other program takes it out of the favourites", elsewhere, run, "unkeep-all")
    step("press 收藏 again", press_titled, run, "收藏", None)

    def told(word, wrong):
        def ok(s2):
            if run.saw(wrong):
                raise StepFailed("the tip said %s" % wrong)
            return run.saw(word)
        return ok
    step("已取消收藏, not 取消收藏失败", lambda: run.wait(told("已取消收藏", "取消收藏失败"), "已取消收藏", 30))
    step("press 收藏 once more", press_titled, run, "收藏", None)
    step("收藏成功 again", lambda: run.wait(told("收藏成功", "收藏失败"), "收藏成功", 30))


def follow_button(s):
    hits = [v for v in s.find(cls="Button") if (v.get("title") or "").strip() in ("收听", "取消收听") and
            v.get("interactive", True) and
            any("NRGuestProfileRootView" in (a.get("controller") or a["class"]) for a in s.ancestors(v))]
    return hits[0] if hits else None


def follow_title(s):
    b = follow_button(s)
    return (b.get("title") or "").strip() if b and b.get("enabled", True) else None


def follow_changed_elsewhere(run, step):
    """An account followed here, then by the other program no longer: the
    profile's 取消收听 turns to 收听 (never 操作失败), and 收听 follows it again."""
    step("the account follows %s" % FOLLOWED_NICK, elsewhere, run, "follow", FOLLOWED_ID)
    step("press the left bar's search tab", press_nav, run, NAV_SEARCH, "search")
    step("the search page", lambda: run.wait(lambda s: s.has_controller("NRSearchViewController"), "the search page", 30))
    step("the search field takes the keyboard", search_field, run)
    step("type 科技 and Return", lambda: (run.type_text("科技"), run.key("Return")))

    def user_tab(s):
        return [v for v in s.find(cls="Button") if "用户" in (v.get("title") or "")] or \
            [v for v in s.views if (v.get("text") or "") == "用户"]
    step("the results with their tabs", lambda: run.wait(
        lambda s: user_tab(s) and not s.keyboard.get("visible"), "the results with a 用户 tab", 40))
    step("press the 用户 tab", lambda: run.tap_view(user_tab(run.screen())[0]))
    s = step("%s listed" % FOLLOWED_NICK, settled_until, run,
             lambda s2: s2.drawn(exact=FOLLOWED_NICK) and not list_loading(s2), "%s listed" % FOLLOWED_NICK, 40)
    step("open %s's profile" % FOLLOWED_NICK, run.tap, centre(s.drawn(exact=FOLLOWED_NICK)[0]["frame"]))
    step("the profile says 取消收听", lambda: run.wait(lambda s2: follow_title(s2) == "取消收听",
                                                   "取消收听 on %s's profile" % FOLLOWED_NICK, 40))
    step("the other program stops following %s" % FOLLOWED_NICK, elsewhere, run, "unfollow", FOLLOWED_ID)
    step("press 取消收听", lambda: run.tap_view(follow_button(run.settled("the profile"))))

    def turned(title):
        def ok(s2):
            if run.saw("操作失败"):
                raise StepFailed("the tip said 操作失败")
            return follow_title(s2) == title
        return ok
    step("the button says 收听, no 操作失败", lambda: run.wait(turned("收听"), "收听 on the profile", 30))
    step("press 收听", lambda: run.tap_view(follow_button(run.settled("the profile"))))
    step("the button says 取消收听 again", lambda: run.wait(turned("取消收听"), "取消收听 on the profile", 30))


@journey
def same_account(run, step):
    """Two programs of one account (the second client signed in as the
    user): a conversation it deletes leaves the open conversation and the
    list; a favourite it takes out is un-starred by the next tap here and
    starred by the one after; an account it stops following turns 取消收听 to
    收听 at the next tap here, and 收听 follows it again."""
    start_logged_in(run, step)
    conversation_deleted_elsewhere(run, step)
    star_changed_elsewhere(run, step)
    follow_changed_elsewhere(run, step)


# A word the account keeps among its search words, kept and let go by the
# other program.
KEPT_WORD = "春运"


def keyword_bar_button(s):
    hits = [v for v in s.find(cls="Button") if (v.get("title") or "").strip() in ("订阅", "取消订阅") and
            v.get("interactive", True) and
            any("NRSubscribeToolBar" in a["class"] for a in s.ancestors(v))]
    return hits[0] if hits else None


def keyword_bar_title(s):
    b = keyword_bar_button(s)
    return (b.get("title") or "").strip() if b and b.get("enabled", True) else None


@journey
def same_account_keyword(run, step):
    """Two programs of one account: a search word kept by the other program
    shows on the search page's 关键词 strip with 取消订阅; let go there, it
    is let go here at the first tap of 取消订阅 (the bar says 订阅), and 订阅
    keeps it again."""
    start_logged_in(run, step)
    step("the other program keeps %s" % KEPT_WORD, elsewhere, run, "keep-word", KEPT_WORD)
    step("press the left bar's search tab", press_nav, run, NAV_SEARCH, "search")
    step("the search page", lambda: run.wait(lambda s: s.has_controller("NRSearchViewController"), "the search page", 30))
    # The page may have read the kept words before the other program kept it.
    step("press the left bar's refresh", press_nav, run, NAV_REFRESH, "refresh")
    step("the 关键词 bar shows %s with 取消订阅" % KEPT_WORD, settled_until, run,
         lambda s: s.has_controller("NRSearchViewController") and keyword_bar_title(s) == "取消订阅" and
         s.find(text=KEPT_WORD), "%s with 取消订阅" % KEPT_WORD, 40)
    step("the other program lets %s go" % KEPT_WORD, elsewhere, run, "drop-word", KEPT_WORD)
    step("press 取消订阅", lambda: run.tap_view(keyword_bar_button(run.settled("the 关键词 bar"))))

    def turned(title):
        def ok(s):
            if run.saw("操作失败"):
                raise StepFailed("the tip said 操作失败")
            return keyword_bar_title(s) == title
        return ok
    step("the bar says 订阅 at the first tap", lambda: run.wait(turned("订阅"), "订阅 on the 关键词 bar", 30))
    step("press 订阅", lambda: run.tap_view(keyword_bar_button(run.settled("the 关键词 bar"))))
    step("the bar says 取消订阅 again", lambda: run.wait(turned("取消订阅"), "取消订阅 on the 关键词 bar", 30))


def open_introduction(run):
    press_titled(run, "编辑资料", None)
    return run.wait(introduction_box, "the profile editor with its introduction", 30)


@journey
def same_account_profile(run, step):
    """Two programs of one account: 编辑资料 opened here shows the
    introduction; the other program then saves a new one; 保存 here with
    nothing changed writes nothing over it: 编辑资料 opened again shows the
    other program's introduction, also after a turn."""
    tag = os.getpid() % 1000
    newer = "另一个程序保存的介绍%d" % tag
    start_logged_in(run, step)
    step("open the own profile from the left bar", open_profile, run)
    shown = step("编辑资料 shows the introduction", open_introduction, run)
    if newer in (shown.get("text") or ""):
        raise StepFailed("the introduction already says %s" % newer)
    step("the other program saves a new introduction", elsewhere, run, "summary", newer)
    step("press 保存 with nothing changed", press_titled, run, "保存", "NREditProfile")
    step("the editor goes", lambda: run.wait(lambda s: not s.has_controller("NREditProfileController"),
                                             "the editor gone", 40))
    step("编辑资料 again shows the other program's introduction", lambda: (
        open_introduction(run),
        run.wait(lambda s: newer in ((introduction_box(s) or {}).get("text") or ""),
                 "%s in the introduction" % newer, 30)))
    step("Ctrl+R: landscape", run.rotate)
    step("in landscape it still says so", lambda: run.wait(
        lambda s: s.orientation == "landscape" and newer in ((introduction_box(s) or {}).get("text") or ""),
        "%s in the introduction in landscape" % newer, 30))


# The push switches of 提醒和推送 and their bits in the value the service keeps.
PUSH_SWITCHES = (("私信", 1), ("我关注的人@我", 8), ("认证用户@我", 4), ("其他人@我", 16))


def push_flags(run):
    """The push switches the service keeps, as the other program reads them."""
    return int(elsewhere(run, "push-flags"))


def switches_shown(run, expected, what):
    """The page 提醒和推送 shows each switch as `expected` (a set of bits) has it."""
    def ok(s):
        shown = [switch_of(s, title) for title, _ in PUSH_SWITCHES]
        return all(shown) and all(bool(sw.get("on")) == bool(bit & expected)
                                  for sw, (_, bit) in zip(shown, PUSH_SWITCHES))
    try:
        return run.wait(ok, what, 40)
    except StepFailed as e:
        s = run.screen()
        shown = {t: (switch_of(s, t) or {}).get("on") for t, _ in PUSH_SWITCHES} if s else {}
        raise StepFailed("%s\n    the switches shown: %s" % (e, shown))


def turn_switch(run, title, on):
    sw = run.wait(lambda s: switch_of(s, title), "the switch of %s" % title, 30)
    if bool(sw.get("on")) == on:
        raise StepFailed("the switch of %s is already %s" % (title, "on" if on else "off"))
    run.tap_view(sw)
    run.wait(lambda s: bool((switch_of(s, title) or {}).get("on")) == on,
             "the switch of %s %s" % (title, "on" if on else "off"), 30)


def service_holds(run, bit, what):
    """Polls the service (through the other program) until `bit` of the push
    switches is set there: the send this program made when its page went."""
    end = time.time() + deadline(60)
    flags = push_flags(run)
    while not flags & bit and time.time() < end:
        time.sleep(1)
        flags = push_flags(run)
    if not flags & bit:
        raise StepFailed("the service never took %s (its switches: %d)" % (what, flags))
    return flags


def open_push_page(run):
    open_settings_page(run, "提醒和推送", "NRSettingRemindAndPushViewController")


@journey
def same_account_push_switches(run, step):
    """Two programs of one account on 提醒和推送, changing different
    switches: the other program turns 私信 on while the page is open here,
    then 认证用户@我 is turned on here and the page left: the service keeps
    both, and the page opened again shows both; then 我关注的人@我 turned on
    here first, 认证用户@我 off in the other program, the page left: the
    service keeps both changes. A switch the other program changes while the
    page is closed (其他人@我), and 图片加水印, show at the next opening; the
    switches stay after a turn."""
    start_logged_in(run, step)
    flags = step("the service's push switches at the start", push_flags, run)
    if flags & (1 | 4 | 8 | 16):
        raise StepFailed("the service has switches on before the journey (%d)" % flags)
    step("press the left bar's settings button", leave_to_settings, run)
    step("the settings page", lambda: run.wait(lambda s: s.has_controller("NRSettingViewController"),
                                               "the settings page", 30))
    step("open 提醒和推送", open_push_page, run)
    step("every switch off", switches_shown, run, 0, "every push switch off")

    step("the other program turns 私信 on", elsewhere, run, "push-switch", 1, "on")
    step("turn 认证用户@我 on here", turn_switch, run, "认证用户@我", True)
    step("back to 设置: the page's change is sent", back_to_settings, run, "设置")
    flags = step("the service takes 认证用户@我", service_holds, run, 4, "认证用户@我")
    if not flags & 1:
        raise StepFailed("the service has 私信 off again (%d): the other program's change was written over" % flags)
    step("open 提醒和推送 again", open_push_page, run)
    step("私信 and 认证用户@我 on", switches_shown, run, 1 | 4, "私信 and 认证用户@我 on, the others off")

    step("turn 我关注的人@我 on here", turn_switch, run, "我关注的人@我", True)
    step("the other program turns 认证用户@我 off", elsewhere, run, "push-switch", 4, "off")
    step("back to 设置 (2)", back_to_settings, run, "设置")
    flags = step("the service takes 我关注的人@我", service_holds, run, 8, "我关注的人@我")
    if flags & (1 | 4 | 8 | 16) != 1 | 8:
        raise StepFailed("the service keeps %d, not 私信 and 我关注的人@我 alone (9)" % flags)

    step("the other program turns 其他人@我 on", elsewhere, run, "push-switch", 16, "on")
    step("open 提醒和推送 (3)", open_push_page, run)
    step("the page shows the service's switches", switches_shown, run, 1 | 8 | 16,
         "私信, 我关注的人@我 and 其他人@我 on, 认证用户@我 off")
    step("Ctrl+R: landscape", run.rotate)
    step("the same switches in landscape", switches_shown, run, 1 | 8 | 16,
         "the same switches in landscape")
    step("Ctrl+R: portrait", run.rotate)
    step("back to 设置 (3)", back_to_settings, run, "设置")

    step("the other program turns 图片加水印 on", elsewhere, run, "user-flag", 0, "on")
    step("open 字号和图片", open_settings_page, run, "字号和图片", "NRSettingFontAndPicViewController")
    step("图片加水印 shows on", lambda: run.wait(lambda s: (switch_of(s, "图片加水印") or {}).get("on"),
                                            "the switch of 图片加水印 on", 40))
