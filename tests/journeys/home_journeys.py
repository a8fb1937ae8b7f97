"""Journeys of the home list: a message starred (run by writing_journeys.star_and_comment), the offline notice,
the wheel."""

import os
import time

from moves import *  # noqa: F401,F403


def favourite(run, step):
    """Star a message: the own profile counts it and lists it among the
    favourites, in both orientations. Starts on the home list at rest, ends
    on the favourites in landscape."""
    s = run.screen()
    rows = sorted(message_rows(s), key=lambda v: v["frame"][1])
    text = " ".join(row_texts(s, rows[0]))
    step("open the first message", run.tap_view, rows[0])
    step("the detail page", lambda: run.wait(detail_shown, "the detail page", 30))
    step("press 收藏", press_titled, run, "收藏", None)
    step("the service keeps it (收藏成功)", lambda: run.wait(lambda s2: run.saw("收藏成功") or s2.shows("收藏成功") or
                                                        s2.find(cls="Button", title="已收藏") or
                                                        s2.find(cls="Button", title="取消收藏"), "收藏成功", 30))
    step("open the own profile from the left bar", open_profile, run)
    counts = step("the profile says 收藏:1 or more", lambda: run.wait(
        lambda s2: [t for t in s2.texts if t["text"].startswith("收藏") and any(c.isdigit() and c != "0" for c in
                                                                              t["text"])], "收藏:n with n > 0", 30))
    # The starred message is known by the first words of its text (the
    # line after the author's name; emoticons are drawn as pictures).
    lines = row_texts(s, rows[0])
    words = lines[1].replace("\ufffc", "").strip()[:6] if len(lines) > 1 else ""
    if not words:
        raise StepFailed("the first home row shows no text to know it by: %r" % (text,))
    step("press 收藏:n: the favourites list", run.tap, centre(counts[0]["frame"]))
    for orientation in ("portrait", "landscape"):
        if orientation == "landscape":
            step("Ctrl+R: landscape", run.rotate)
        step("the starred message is a row of the favourites (%s)" % orientation, lambda: run.wait(
            lambda s2: [r for r in message_rows(s2) if words in " ".join(row_texts(s2, r)) and
                        any("NRPersonalProfileRootController" in a["class"] for a in s2.ancestors(r))],
            "a favourites row with %r" % words, 30))


OFFLINE_NOTICE = "离线：无法连接服务器"


def offline_notice(s):
    """The band that carries the offline notice, once its text is drawn on it."""
    for label in s.find(text=OFFLINE_NOTICE):
        band = s.by_id.get(label.get("parent", -1), label)
        if any(overlaps(t["frame"], visible_frame(band)) for t in s.drawn(exact=OFFLINE_NOTICE)):
            return band
    return None


def check_notice_hides_nothing(run, orientation):
    """The notice's text is drawn, on a band that lies over no control, no
    picture and no text of the page."""
    def ok(s):
        band = offline_notice(s) if s.orientation == orientation else None
        if not band:
            return None
        strip = visible_frame(band)
        under = [v for v in s.views if not v.get("hidden") and v["id"] != band["id"] and
                 not s.is_inside(v, band["id"]) and overlaps(visible_frame(v), strip) and
                 ("enabled" in v or "title" in v or "text" in v or
                  any(class_matches(v["class"], c) for c in ("Button", "ImageView", "TextField")))]
        under += [t for t in s.texts if t["text"] != OFFLINE_NOTICE and overlaps(t["frame"], strip)]
        if under:
            raise StepFailed("the notice's band %s lies over %s" % (strip, ", ".join(
                "%s %r %s" % (u.get("class", "text"), u.get("text") or u.get("title") or "", u["frame"])
                for u in under[:6])))
        return band
    return run.wait(ok, "the offline notice %s drawn (%s)" % (OFFLINE_NOTICE, orientation), 60)


def tip_lines(s):
    """The lines the tip panel draws (inside its board)."""
    boards = [visible_frame(v) for tip in s.find(cls="NRTipsView") for v in s.views
              if s.is_inside(v, tip["id"]) and abs(v["frame"][2] - 160) < 1 and abs(v["frame"][3] - 160) < 1]
    return [t["text"] for t in s.texts if any(inside(centre(t["frame"]), b) for b in boards)]


def post_kept_while_offline(run):
    """A post sent while offline: the tip says it failed and was kept in the
    drafts, and no tip of the notice's probes takes its place while it shows."""
    words = "离线时写的%d" % (os.getpid() % 1000)
    # The requests of the start (the home list's refresh, the counts) fail
    # one after another for several seconds, each failure allowed its
    # 无法连接服务器 tip once in 3 s. The post goes once they are over, so
    # that a tip after it comes from what the post set going.
    quiet_for = 7
    give_up = time.monotonic() + deadline(90)
    quiet_since = time.monotonic()
    while time.monotonic() - quiet_since < quiet_for:
        s = run.screen()
        if not s or tip_lines(s) or any(t["text"].startswith("正在加载") for t in s.texts):
            quiet_since = time.monotonic()
        if time.monotonic() > give_up:
            raise StepFailed("the failures of the start went on for %d s: %r" %
                             (deadline(90), tip_lines(s) if s else None))
        time.sleep(0.1)
    press_compose(run)
    run.wait(lambda s: s.keyboard.get("visible") and s.find(cls="TextView"), "the editor", 30)
    run.settled("the editor")
    run.type_text(words)
    run.wait(lambda s: s.find(cls="TextView", contains=words), "the typed post", 20)
    press_titled(run, "发送", None)
    run.wait(lambda s: "消息已保存到草稿箱" in tip_lines(s) and "发送失败" in tip_lines(s),
             "the tip 发送失败 / 消息已保存到草稿箱", 60)
    # The tip stays its 2 s; the probes come every 3 s while offline.
    until = time.monotonic() + 7
    while time.monotonic() < until:
        s = run.screen()
        lines = tip_lines(s) if s else []
        if any(line.startswith("无法连接服务器") for line in lines):
            raise StepFailed("a tip saying %r came while offline after the failed post" % lines)
        time.sleep(0.1)


@journey
def offline(run, step):
    """With the service down a stored login shows the offline notice's text,
    which goes when the service is back; a post sent meanwhile is told kept
    in the drafts, and no tip of the service's probes follows it; then
    保存 of the profile's editor with the service stopped says why (a text no
    general tip replaces) and saves once it is back; so does 取消收听 on a
    followed account."""
    step("log in once (headless run)", run.stored_login)
    step("stop the sample service", run.stop_service)
    step("start the program", run.start_app)
    step("the home page from what is stored", lambda: run.wait(home_shown, "the home page", 90))
    step("the notice is drawn and hides nothing (portrait)", check_notice_hides_nothing, run, "portrait")
    step("Ctrl+R: landscape", run.rotate)
    step("the notice is drawn and hides nothing (landscape)", check_notice_hides_nothing, run, "landscape")
    step("a post sent offline: 发送失败, kept in 草稿箱, no tip after it", post_kept_while_offline, run)
    step("start the sample service again on its port", run.restart_service)
    notice_gone_once_service_answers(run, step, home_shown, "the home page without the offline notice")
    profile_save_while_stopped(run, step)
    unfollow_while_stopped(run, step)


NO_SERVER = "无法连接服务器，请检查网络后重试"


def follow_button(s, title):
    """The follow button of the open profile page, enabled and titled so."""
    for b in s.find(cls="Button", controller=None):
        if (b.get("title") or "").strip() == title and b.get("enabled", True) and b.get("interactive", True) and \
                any(class_matches(a["class"], "NRPageHeadView") for a in s.ancestors(b)):
            return b
    return None


def unfollow_fails_and_says_why(run, step, orientation):
    """With the service stopped: 取消收听 tells why it failed, and the button
    is there to be tapped again, still 取消收听."""
    button = run.wait(lambda s: follow_button(s, "取消收听"), "取消收听 enabled (%s)" % orientation, 30)
    step("press 取消收听 (%s)" % orientation, run.tap_view, button)
    step("it says why it failed (%s)" % orientation, lambda: run.wait(
        lambda s: s.orientation == orientation and s.find(text=NO_SERVER), "the tip %s (%s)" % (NO_SERVER, orientation), 90))
    run.keep_evidence("unfollow-failed-" + orientation)
    step("取消收听 can be tapped again (%s)" % orientation, lambda: run.wait(
        lambda s: follow_button(s, "取消收听"), "取消收听 enabled again (%s)" % orientation, 30))


def notice_gone_once_service_answers(run, step, showing=lambda s: True, what="no offline notice"):
    """The program says 离线 until one of its own checks reaches the service
    again; an action taken before that fails as offline (as a user who sees
    the notice expects), so the journeys act once it has gone (and the page
    `showing` looks for is up)."""
    step("the notice goes once the service answers", lambda: run.wait(
        lambda s: showing(s) and not s.drawn(OFFLINE_NOTICE) and not s.find(contains=OFFLINE_NOTICE), what, 90))


def fails_while_stopped_both_ways(run, step, fails_and_says_why):
    """With the service stopped the action fails and says why in landscape,
    then after Ctrl+R in portrait; then the service is started again."""
    step("stop the sample service", run.stop_service)
    fails_and_says_why(run, step, "landscape")
    step("Ctrl+R: portrait", run.rotate)
    fails_and_says_why(run, step, "portrait")
    step("start the sample service again on its port", run.restart_service)


def unfollow_while_stopped(run, step):
    """A followed account's profile (in landscape, where the offline part
    left the window): 取消收听 with the service stopped says why it failed,
    in landscape and after Ctrl+R in portrait, and leaves the button to be
    tapped again; with the service back the next tap unfollows."""
    step("open the own profile", open_profile, run)
    counts = step("the profile says 收听:n", lambda: run.wait(
        lambda s: [t for t in s.texts if t["text"].startswith("收听:") and t["text"][3:].isdigit() and
                   t["text"][3:] != "0"], "收听:n with n > 0", 30))
    step("press 收听:n: the followed accounts", run.tap, centre(counts[0]["frame"]))
    rows = step("the followed accounts are listed", lambda: run.wait(
        lambda s: sorted(s.find(cls="NRFriendInfoCell"), key=lambda v: v["frame"][1]), "rows of followed accounts", 30))
    step("open the first followed account", run.tap_view, rows[0])
    step("its profile offers 取消收听", lambda: run.wait(lambda s: follow_button(s, "取消收听"),
                                                       "the button 取消收听", 30))
    fails_while_stopped_both_ways(run, step, unfollow_fails_and_says_why)
    notice_gone_once_service_answers(run, step)
    button = step("取消收听 enabled", lambda: run.wait(lambda s: follow_button(s, "取消收听"), "取消收听 enabled", 30))
    step("press 取消收听 with the service back", run.tap_view, button)
    step("the account is no longer followed: the button says 收听", lambda: run.wait(
        lambda s: follow_button(s, "收听"), "the button 收听", 60))


SAVE_FAILED = "保存失败，请稍后重试"
GENERAL_TIPS = (NO_SERVER, "数据加载失败")


def own_tip_not_replaced(run, text, seconds=60):
    """The tip `text` comes and, while it shows, no general tip of a request
    failing meanwhile takes its place: once it has gone, the tip panel is
    down or shows something else than a general tip."""
    run.wait(lambda s: text in tip_lines(s), "the tip %s" % text, seconds)
    until = time.monotonic() + deadline(30)
    while time.monotonic() < until:
        s = run.screen()
        lines = tip_lines(s) if s else [text]
        if text not in lines:
            replaced = [line for line in lines if line and any(g.startswith(line) for g in GENERAL_TIPS)]
            if replaced:
                raise StepFailed("the tip %s was replaced by %r" % (text, replaced))
            return
        time.sleep(0.05)
    raise StepFailed("the tip %s stayed %d s" % (text, deadline(30)))


def introduction_box(s):
    """The profile editor's introduction once it takes typing."""
    if not s.has_controller("NREditProfileController"):
        return None
    boxes = [v for v in s.find(cls="TextView") if v.get("editable", True)]
    return boxes[0] if boxes else None


def editor_save_button(s):
    return [v for v in s.find(cls="Button") if (v.get("title") or "").strip() == "保存" and v.get("enabled", True) and
            v.get("interactive", True) and s.has_controller("NREditProfileController")]


def save_fails_and_says_why(run, step, orientation):
    """With the service stopped: 保存 of the profile's editor says 保存失败，
    请稍后重试, no general tip takes that text down, and 保存 is enabled again."""
    button = step("保存 enabled (%s)" % orientation, lambda: run.wait(editor_save_button, "保存 enabled", 30))
    step("press 保存 (%s)" % orientation, run.tap_view, button[0])
    step("it says why it failed, and that stays readable (%s)" % orientation, own_tip_not_replaced, run, SAVE_FAILED)
    step("保存 can be pressed again (%s)" % orientation, lambda: run.wait(
        lambda s: s.orientation == orientation and editor_save_button(s), "保存 enabled again", 30))


def profile_save_while_stopped(run, step):
    """The own profile's 编辑资料 (in landscape, where the offline part left
    the window), its introduction changed, with the service stopped: 保存
    says why it failed, in landscape and after Ctrl+R in portrait, and leaves
    the editor to be saved again; with the service back 保存 saves (保存成功).
    Ends in landscape. (A save with nothing changed writes nothing, so it
    cannot fail.)"""
    step("open the own profile", open_profile, run)
    step("press 编辑资料", press_titled, run, "编辑资料", None)
    box = step("the profile editor with its introduction", lambda: run.wait(
        lambda s: editor_save_button(s) and introduction_box(s), "the profile editor", 30))
    step("tap the introduction", run.tap_view, box)
    step("type into it", run.type_text, " ok")
    step("the introduction holds what was typed", lambda: run.wait(
        lambda s: ((introduction_box(s) or {}).get("text") or "").endswith(" ok"), "the typed words", 30))
    fails_while_stopped_both_ways(run, step, save_fails_and_says_why)
    notice_gone_once_service_answers(run, step)
    step("press 保存 with the service back", lambda: run.tap_view(
        run.wait(editor_save_button, "保存 enabled", 30)[0]))
    step("保存成功, the editor goes", lambda: run.wait(
        lambda s: (run.saw("保存成功") or s.shows("保存成功")) and not s.has_controller("NREditProfileController"),
        "保存成功 and the editor gone", 90))
    step("Ctrl+R: landscape again", run.rotate)


# A notch moves a list by a few lines; a fling carries it thousands of points.
NOTCH_LEAST, NOTCH_MOST = 20, 150


def home_list(s):
    """The frame of the list that holds the home rows."""
    for row in message_rows(s):
        for a in s.ancestors(row):
            if class_matches(a["class"], "NRBasePageView"):
                return a["frame"]
    return None


def list_rows(s):
    """The home list's frame and its rows wholly in sight: their texts, each
    with the row's top measured from the list's top (the list's own frame
    changes as the page's top bar hides and shows)."""
    frame = home_list(s)
    if not frame:
        raise StepFailed("no home list on screen")
    rows = {}
    for row in message_rows(s):
        f = row["frame"]
        if visible_frame(row) == f and f[3] >= 40 and f[1] >= frame[1] and f[1] + f[3] <= frame[1] + frame[3]:
            texts = tuple(row_texts(s, row))
            if texts:
                rows[texts] = f[1] - frame[1]
    return frame, rows


def footer_shown(s, frame):
    """Whether the list's footer (获取更多, or 载入中 while it loads) is drawn inside it."""
    return any(word in t["text"] and inside(centre(t["frame"]), frame)
               for t in s.texts for word in ("获取更多", "载入中"))


def wheel_moves(run, notches):
    """Turns the wheel at the home list's centre; how far its rows moved, the
    way the wheel turned, once at rest (None: no row stayed in sight), and
    the screen then."""
    s = run.settled("the home list before the wheel")
    frame, before = list_rows(s)
    if not before:
        raise StepFailed("no whole row in the home list")
    run.wheel(centre(frame), notches)
    s = run.settled("the home list after the wheel")
    _frame, after = list_rows(s)
    shifts = sorted((y - after[texts]) * (1 if notches > 0 else -1) for texts, y in before.items() if texts in after)
    return (shifts[len(shifts) // 2] if shifts else None), s


def one_notch_moves_a_few_lines(run, notches):
    """One notch moves the list by a few lines, the way the wheel turned; the
    points it moved."""
    moved, _s = wheel_moves(run, notches)
    if moved is None:
        raise StepFailed("no row seen before the notch is in sight after it: the list went far")
    if not NOTCH_LEAST <= moved <= NOTCH_MOST:
        raise StepFailed("one notch %s moved the list by %d points, not a few lines (%d-%d)"
                         % ("down" if notches > 0 else "up", moved, NOTCH_LEAST, NOTCH_MOST))
    run.log.append("         (one notch: %d points)" % moved)
    return moved


def notches_reach_the_end(run, notch, batch=10):
    """Notches down the list, a batch at a time, until a batch moves it less
    than its notches do (it stands at the end of what is loaded) or its
    footer shows (获取更多, or 载入中 once the end reached asks for more)."""
    for _ in range(40):
        moved, s = wheel_moves(run, batch)
        frame, _rows = list_rows(s)
        seen = [w for w in ("获取更多", "载入中") if run.saw(w)]
        if footer_shown(s, frame) or seen or (moved is not None and moved < batch * notch - 2):
            run.log.append("         (the end: moved %s points; seen %s)" % (moved, " ".join(seen) or "no footer"))
            return
    raise StepFailed("%d notches down did not reach the end of the home list" % (40 * batch))


def more_rows_load(run, notch):
    """At the end, the wheel's push loads the next page: the footer leaves the
    sight as new rows come under the old ones, and the list goes on by whole
    notches past its old end."""
    s = run.settled("the home list at its end")
    frame, _rows = list_rows(s)
    if footer_shown(s, frame):
        run.wheel(centre(frame), 1)  # the end pushed
    settled_until(run, lambda s: not footer_shown(s, list_rows(s)[0]) and len(list_rows(s)[1]) >= 2,
                  "new rows below the old end, the footer out of sight", 60)
    for _ in range(3):
        moved, _s = wheel_moves(run, 1)
        if moved is None or moved < notch - 2:
            raise StepFailed("a notch past the old end moved the list by %s points, not %d: nothing more loaded"
                             % (moved, notch))


@journey
def wheel(run, step):
    """The wheel scrolls the home list as desktop programs do: a notch moves it
    a few lines, down and up, in portrait and landscape; enough notches reach
    the end of what is loaded, where the list loads more."""
    start_logged_in(run, step)
    notch = step("one notch down moves the list a few lines (portrait)", one_notch_moves_a_few_lines, run, 1)
    step("one notch up moves it back a few lines (portrait)", one_notch_moves_a_few_lines, run, -1)
    step("notches down reach the end (获取更多/载入中)", notches_reach_the_end, run, notch)
    step("the end pushed by the wheel loads more rows", more_rows_load, run, notch)
    step("one notch up from there moves a few lines", one_notch_moves_a_few_lines, run, -1)
    step("Ctrl+R: landscape", run.rotate)
    step("one notch down moves the list a few lines (landscape)", one_notch_moves_a_few_lines, run, 1)
    step("one notch up moves it back a few lines (landscape)", one_notch_moves_a_few_lines, run, -1)
