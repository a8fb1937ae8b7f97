"""Journeys of several accounts (added, switched through 帐号管理's list, each
with its own home list), of the log-out and of the login page's 注册."""

import os
import time

from moves import *  # noqa: F401,F403
from settings_journeys import ADDED_ACCOUNT, check_form, form_field, keyboard_gone, leave_to_settings, \
    open_add_account


def open_settings(run):
    """The left bar's settings button; pressed again when the update prompt a
    login brings came up over it and took the tap (the wait answers it)."""
    for attempt in range(3):
        leave_to_settings(run)
        try:
            return run.wait(lambda s: s.has_controller("NRSettingViewController"), "the settings page", 20)
        except StepFailed:
            if attempt == 2:
                raise
            run.settled("the screen after the prompt")


def open_account_list(run):
    open_settings(run)
    run.settled("the settings page")
    press_titled(run, "帐号管理", None)
    run.wait(lambda s: s.has_controller("NRAccountManageViewController"), "the page 帐号管理", 30)
    return run.settled("the page 帐号管理")


def home_at_rest(run, what):
    """The home page alone (no settings, tip or alert), its list loaded; the
    update prompt a login may bring is answered (忽略) on the way."""
    def alone(s):
        return home_shown(s) and not s.has_controller("NRSettingViewController") and not s.dimmed and \
            not s.alerts and not s.shows("正在登录") and len(message_rows(s)) >= 2 and not list_loading(s)
    for _ in range(3):
        run.wait(alone, what, 90)
        try:
            return settled_until(run, alone, what, 20)
        except StepFailed:
            continue
    return settled_until(run, alone, what, 20)


def switch_through_list(run, account):
    """帐号管理 → the row of `account` (its "@id" line): the settings go, the
    account's home page comes."""
    open_account_list(run)
    press_titled(run, "@" + account, None)
    return home_at_rest(run, "the home page of %s, its list loaded" % account)


def home_lists(s, words):
    return any(words in " ".join(row_texts(s, row)) for row in message_rows(s))


def check_home_lists(run, words, what):
    """The post is a row of the home list as it is (no refresh pressed)."""
    try:
        return run.wait(lambda s: home_lists(s, words) and not s.alerts, what, 30)
    except StepFailed:
        s = run.screen()
        rows = [" ".join(row_texts(s, row))[:40] for row in sorted(message_rows(s), key=lambda v: v["frame"][1])]
        raise StepFailed("%s is not in the home list; its rows: %s" % (words, rows[:6]))


def send_post(run, words):
    press_compose(run)
    run.wait(lambda s: s.keyboard.get("visible") and s.find(cls="TextView"), "the editor", 30)
    run.type_text(words)
    run.wait(lambda s: s.find(cls="TextView", contains=words), "the typed post", 20)
    press_titled(run, "发送", None)
    run.wait(lambda s: not s.has_controller("NREditViewController") and not s.find(cls="NRTipsView") and
             home_lists(s, words), "the editor gone, the post in the home list, the tip gone", 60)


def account_switch(run, step):
    """chenmo added with 完成; back to xiaoyu through 帐号管理's list; xiaoyu
    posts; to chenmo through the list: xiaoyu's post (chenmo follows it) is in
    chenmo's home list; back to xiaoyu: its post is in its own list; both
    without the refresh button, in both orientations. Starts and ends on
    xiaoyu's home page in portrait."""
    step("帐号管理 → 添加帐号", lambda: (open_account_list(run), open_add_account(run)))
    step("type the account %s" % ADDED_ACCOUNT, fill_field, run, lambda s: form_field(s, 889), ADDED_ACCOUNT,
         "the account field")
    step("type the password", fill_field, run, lambda s: form_field(s, 888), PASSWORD, "the password field")
    step("the form in place", check_form, run, "the add-account form's rows in line")
    step("press 完成: %s's home page" % ADDED_ACCOUNT, lambda: (
        press_titled(run, "完成", None),
        run.wait(lambda s: keyboard_gone(s) and not s.has_controller("NRLoginForSettingViewController"),
                 "the settings gone", 90),
        home_at_rest(run, "the home page of %s" % ADDED_ACCOUNT)))
    step("back to %s through 帐号管理's list" % ACCOUNT, switch_through_list, run, ACCOUNT)
    words = "换号前的广播%d" % (os.getpid() % 1000)
    step("%s posts %s" % (ACCOUNT, words), send_post, run, words)
    step("to %s through 帐号管理's list" % ADDED_ACCOUNT, switch_through_list, run, ADDED_ACCOUNT)
    step("%s's post is in %s's home list" % (ACCOUNT, ADDED_ACCOUNT), check_home_lists, run, words,
         "the post of %s (followed) in the home list of %s" % (ACCOUNT, ADDED_ACCOUNT))
    step("Ctrl+R: landscape", run.rotate)
    step("the post still listed in landscape", check_home_lists, run, words, "the post in the landscape list")
    step("back to %s through 帐号管理's list" % ACCOUNT, switch_through_list, run, ACCOUNT)
    step("%s's own post is in its home list" % ACCOUNT, check_home_lists, run, words,
         "the own post in the home list of %s" % ACCOUNT)
    step("Ctrl+R: portrait", run.rotate)
    step("the own post still listed in portrait", check_home_lists, run, words, "the post in the portrait list")


def register_fault(s):
    """None when the register page shows a page or what failed (with the
    address): text drawn under its bar, inside the window."""
    bars = s.drawn(exact="注册新帐号，加入微博")
    if not bars:
        return "no register page"
    below = [t for t in s.drawn() if t["frame"][1] > bars[0]["frame"][1] + bars[0]["frame"][3] + 10]
    if not below:
        return "nothing shown under the bar"
    width = s.size[0]
    failed = [t for t in s.drawn() if t["text"] in ("页面加载失败", "网络未连接")]
    if failed:
        x, _y, w, _h = failed[0]["frame"]
        if x < 0 or x + w > width:
            return "the failure's title %s lies outside the window" % (failed[0]["frame"],)
        if not any("reg" in t["text"] or "http" in t["text"] for t in s.drawn()):
            return "the failure names no address"
    return None


def logout_register(run, step):
    """退出当前帐号 → 确定: the login form, no alert; 注册: the register page
    shows its page or what failed and why, in portrait and in landscape;
    返回登录: the form again."""
    step("settings → 退出当前帐号", lambda: (
        open_settings(run),
        run.settled("the settings page"),
        press_titled(run, "退出当前帐号", None),
        run.wait(lambda s: s.alerts, "the question 退出帐号", 30)))
    def confirm():
        alert = run.screen().alert()
        buttons = [b for b in alert["buttons"] if b["title"] == "确定"]
        if not buttons:
            raise StepFailed("the question has no 确定: %s" % (alert,))
        run.tap(centre(buttons[0]["frame"]))
    step("确定", confirm)
    step("the login form", lambda: run.wait(lambda s: login_page(s) and not s.has_controller("NRSettingViewController"),
                                            "the login form", 60))

    def no_alert_for_a_while():
        # The log-out's requests are answered within a few seconds.
        s = settled_until(run, lambda s: login_page(s), "the login form at rest", 30)
        for _ in range(8):
            s = run.screen()
            if s.alerts:
                raise StepFailed("an alert after the log-out: %s" % (s.alerts,))
            run.sync()
        return s
    step("no alert follows the log-out", no_alert_for_a_while)
    step("press 注册", press_titled, run, "注册", None)
    step("the register page shows its page or what failed and why (portrait)", lambda: run.wait(
        lambda s: register_fault(s) is None, "the register page with a page or a reason", 60))
    step("Ctrl+R: landscape", run.rotate)
    step("the register page shows its page or what failed and why (landscape)", lambda: run.wait(
        lambda s: s.orientation == "landscape" and register_fault(s) is None,
        "the landscape register page with a page or a reason", 30))
    step("返回登录: the form", lambda: (
        press_titled(run, "返回登录", None),
        run.wait(lambda s: login_page(s) and not s.alerts, "the login form again", 30)))
    step("Ctrl+R: portrait", run.rotate)


def log_out_to_other(run):
    """退出当前帐号 → 确定 while another account is kept: its home page."""
    open_settings(run)
    run.settled("the settings page")
    press_titled(run, "退出当前帐号", None)
    run.wait(lambda s: s.alerts, "the question 退出帐号", 30)
    buttons = [b for b in run.screen().alert()["buttons"] if b["title"] == "确定"]
    if not buttons:
        raise StepFailed("the question has no 确定: %s" % (run.screen().alert(),))
    run.tap(centre(buttons[0]["frame"]))
    return home_at_rest(run, "the home page of %s, the settings gone" % ADDED_ACCOUNT)


@journey
def accounts_and_logout(run, step):
    """Several accounts, then the log-out (one start for both, the log-out
    last): chenmo added with 完成; switched through 帐号管理's list, each
    account's home list its own and current in both orientations; then
    xiaoyu logs out (chenmo, still kept, takes over) and chenmo:
    退出当前帐号 → 确定: the login form, no alert; 注册: the register page
    shows its page or what failed and why, in portrait and in landscape;
    返回登录: the form again."""
    start_logged_in(run, step)
    account_switch(run, step)
    # With a second account kept, a log-out goes over to it: the first
    # log-out leaves chenmo alone, whose log-out brings the login form.
    step("%s logs out: the home page of %s" % (ACCOUNT, ADDED_ACCOUNT), log_out_to_other, run)
    logout_register(run, step)


def log_out_to_form(run):
    """退出当前帐号 → 确定 with no other account kept: the login form."""
    open_settings(run)
    run.settled("the settings page")
    press_titled(run, "退出当前帐号", None)
    run.wait(lambda s: s.alerts, "the question 退出帐号", 30)
    buttons = [b for b in run.screen().alert()["buttons"] if b["title"] == "确定"]
    if not buttons:
        raise StepFailed("the question has no 确定: %s" % (run.screen().alert(),))
    run.tap(centre(buttons[0]["frame"]))
    return run.wait(lambda s: login_page(s) and not s.has_controller("NRSettingViewController"), "the login form", 60)


@journey
def failed_message_after_logout(run, step):
    """A private message fails with the service stopped (重新发送) and words
    are left typed in its conversation; with the service back, 退出当前帐号 →
    确定 and the same account signed in again by hand: the message is still
    in the conversation with 重新发送 and the words in its input, also after
    the conversation was read from the service; 重新发送 sends it, and it
    stands once."""
    from private_message_journeys import RESEND, bubble_hits, close_conversation, close_keyboard_by_list_tap, \
        failed_words, input_text, open_conversation_input, open_partner, tap_resend_words
    tag = os.getpid() % 1000
    failed, kept = "退出前失败%d" % tag, "退出前没发%d" % tag
    start_logged_in(run, step)
    open_partner(run, step)
    step("the conversation's input takes the keyboard", open_conversation_input, run)
    step("stop the sample service", run.stop_service)
    step("type %s" % failed, run.type_text, failed)
    step("press 发送", press_titled, run, "发送", None)
    step("the bubble fails: %s" % RESEND, lambda: run.wait(
        lambda s: bubble_hits(s, failed) and failed_words(s) and failed not in input_text(s),
        "%s in a bubble with %s" % (failed, RESEND), 90))
    step("type words not to be sent", run.type_text, kept)
    step("close the conversation", close_conversation, run)
    step("start the sample service again", run.restart_service)
    step("退出当前帐号 → 确定: the login form", log_out_to_form, run)
    step("sign in again by hand", type_login, run, PASSWORD)
    step("pass the guide if it shows", pass_guide, run)
    step("the home page after the login", home_at_rest, run, "the home page of %s again" % ACCOUNT)
    open_partner(run, step)
    step("the failed message is back with %s" % RESEND, lambda: run.wait(
        lambda s: bubble_hits(s, failed) and failed_words(s), "%s in a bubble with %s" % (failed, RESEND), 60))
    step("the unsent words are in the input", lambda: run.wait(
        lambda s: kept in input_text(s), "%s in the conversation's input" % kept, 30))
    # The open conversation is read from the service every 10 s: the failed
    # message stays through that refresh.
    step("still there once the conversation was read from the service", settled_until, run,
         lambda s: bubble_hits(s, failed) and failed_words(s) and not list_loading(s),
         "%s with %s after the refresh" % (failed, RESEND), 40)

    def stays_through_refresh():
        # Looked at for longer than the refresh's period.
        until = time.monotonic() + 12
        while time.monotonic() < until:
            s = run.screen()
            if not (bubble_hits(s, failed) and failed_words(s)):
                raise StepFailed("%s or its %s left the conversation at its refresh" % (failed, RESEND))
            run.sync()
    step("it stays through the conversation's own refresh", stays_through_refresh)
    step("the keyboard goes", close_keyboard_by_list_tap, run)
    step("tap %s: the message is sent" % RESEND, tap_resend_words, run)
    step("it is sent and stands once", settled_until, run,
         lambda s: len(bubble_hits(s, failed)) == 1 and not failed_words(s), "%s once, nothing failed" % failed, 60)
