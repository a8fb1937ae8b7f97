"""Journeys of the editor and a message's page: comments, a post, drafts, and
what is written kept over a restart."""

import os
import signal

from home_journeys import favourite
from moves import *  # noqa: F401,F403


def comment_count_of(text):
    import re
    m = re.search(r"评论\s*[(（](\d+)[)）]", text)
    return int(m.group(1)) if m else None


def row_count_badge(s, row):
    """The count a home row's badge shows (comments and reposts), or 0."""
    for v in s.find(cls="Label"):
        t = v.get("text") or ""
        if t.isdigit() and s.is_inside(v, row["id"]):
            return int(t)
    return 0


def detail_comment_count(s):
    for v in s.find(cls="Label"):
        n = comment_count_of(v.get("text") or "")
        if n is not None:
            return n
    for t in s.texts:
        n = comment_count_of(t["text"])
        if n is not None:
            return n
    return None


def open_message_with_comments(run, step):
    def with_comments(s):
        for row in sorted(message_rows(s), key=lambda v: v["frame"][1]):
            if row_count_badge(s, row) > 0 and visible_frame(row)[3] >= 60:
                return row
        return None

    def find_row():
        # Rows are picked on a list at rest: a row found while the list
        # still scrolls is elsewhere by the time it is tapped.
        for _ in range(12):
            s = run.settled("the home list")
            row = with_comments(s)
            if row:
                return row, row_texts(s, row)
            rows = message_rows(s)
            if not rows:
                raise StepFailed("the home list shows no rows")
            run.wheel(centre(visible_frame(rows[0])), 5)
        raise StepFailed("no row of the home list shows a count above 0")
    row, texts = step("find a message with comments", find_row)
    # The start of the row's first long line (the message's text begins it;
    # the detail page breaks its lines elsewhere, so the page's lines are
    # joined, without spaces, before they are searched). Many messages
    # begin with the same topic: the start is long enough to tell them apart.
    line = "".join([t for t in texts if len(t.strip()) >= 6][0].split())[:12]

    def detail_of_row(s):
        if not detail_shown(s):
            return False
        # Whole lines inside the page: the list under the page draws its
        # lines too, and a long one reaches in under the page's edge.
        inside_detail = [t["text"] for t in s.texts if any(
            inside(t["frame"][:2], visible_frame(d)) and
            inside((t["frame"][0] + t["frame"][2], t["frame"][1] + t["frame"][3]), visible_frame(d))
            for d in s.find(cls="NRMsgDetailView"))]
        return line in "".join("".join(inside_detail).split())
    step("open it", run.tap_view, row)
    step("the message's detail page", lambda: run.wait(
        detail_of_row, "the detail page of the row tapped (%s)" % line, 30))
    count = step("its head says 评论(n), n > 0", lambda: run.wait(
        lambda s: (detail_comment_count(s) or 0) > 0 and detail_comment_count(s), "评论(n) with n > 0", 30))
    return count, line


def home_row_count(s, line):
    """The count drawn on the home list's row of the message whose text
    begins with `line` (None while no such row is in sight): the row's line
    of digits alone, 0 when it draws none."""
    lists = [visible_frame(v) for v in s.find(cls="NRBasePageView")
             if not any("NRMsgDetail" in (a.get("controller") or a["class"]) for a in s.ancestors(v))]
    for row in message_rows(s):
        if not any(inside(centre(visible_frame(row)), f) for f in lists):
            continue
        texts = row_texts(s, row)
        if line in "".join("".join(texts).split()):
            digits = [int(t) for t in texts if t.strip().isdigit()]
            return digits[0] if digits else 0
    return None


def comment_rows(s):
    return s.find(cls="NRCommentCell")


def comments(run, step):
    """Open a message with comments: the rows appear; write one: it appears
    and the count grows. Starts on the home list at rest."""
    count, line = open_message_with_comments(run, step)
    step("its comment rows appear", lambda: run.wait(lambda s: len(comment_rows(s)) >= 1,
                                                     "comment rows under 评论(%d)" % count, 30))
    note = "旅途评论%d" % (os.getpid() % 1000)
    step("press 评论 on the detail page", press_titled, run, "评论", "NRMsgDetail")
    step("the editor takes the keyboard", lambda: run.wait(lambda s: s.keyboard.get("visible") and
                                                           s.find(cls="TextView"), "the comment editor", 30))
    step("type the comment", run.type_text, note)
    step("the comment is in the editor", lambda: run.wait(lambda s: s.find(cls="TextView", contains=note),
                                                          "the typed comment", 20))
    step("press 发送", press_titled, run, "发送", None)
    step("the editor goes", lambda: run.wait(lambda s: not s.keyboard.get("visible") and not s.dimmed,
                                             "the editor gone, nothing dimmed", 40))
    step("the new comment is among the rows", lambda: run.wait(
        lambda s: [r for r in comment_rows(s) if any(note in t for t in row_texts(s, r))],
        "a comment row with the new text", 40))
    step("the count says 评论(%d)" % (count + 1), lambda: run.wait(
        lambda s: detail_comment_count(s) == count + 1, "评论(%d)" % (count + 1), 30))
    step("Ctrl+R: landscape", run.rotate)
    step("the new comment is still shown in landscape", lambda: run.wait(
        lambda s: [r for r in comment_rows(s) if any(note in t for t in row_texts(s, r))],
        "the new comment's row in landscape", 30))
    # The home list beside the page follows the count, with no refresh.
    step("its home row says %d (landscape)" % (count + 1), lambda: run.wait(
        lambda s: home_row_count(s, line) == count + 1, "the home row of %s saying %d" % (line, count + 1), 30))
    step("Ctrl+R: portrait", run.rotate)
    step("close the detail page", close_detail, run)
    step("its home row says %d (portrait)" % (count + 1), settled_until, run,
         lambda s: s.orientation == "portrait" and home_row_count(s, line) == count + 1,
         "the home row of %s saying %d in portrait" % (line, count + 1), 30)


@journey
def star_and_comment(run, step):
    """A message's page, twice from one start: a message starred, the own
    profile counts it and lists it among the favourites, in both
    orientations; back on the home list in portrait, a message with comments
    opened: its rows appear; one written: it appears and the count grows, and
    the message's home row draws the new count without a refresh (landscape,
    beside the page; portrait, the page closed)."""
    start_logged_in(run, step)
    favourite(run, step)
    step("Ctrl+R: portrait, for the comments", run.rotate)
    step("back to 首页", press_nav, run, NAV_HOME, "home")
    step("the home list at rest", settled_until, run,
         lambda s: home_shown(s) and not s.has_controller("NRPersonalProfileRootController") and
         len(message_rows(s)) >= 2 and not list_loading(s), "the home list at rest, the profile gone", 60)
    comments(run, step)


@journey
def post(run, step):
    """Write and send a post, with faces of the emoticon keyboard's second and
    third pages (turned by strokes, the wheel and the dots, kept across
    turns): it is on top of the
    home list and the screen answers input afterwards; then close the window: "shut down" and nothing
    lost on the next start; there, a post sent over the own profile's 广播
    heads that list after a tap on the shown 广播 counter (both orientations)."""
    start_logged_in(run, step)
    words = "旅途新帖%d" % (os.getpid() % 1000)
    step("press the compose button", press_compose, run)
    step("the editor takes the keyboard", lambda: run.wait(lambda s: s.keyboard.get("visible") and
                                                           s.find(cls="TextView"), "the editor", 30))
    step("type the post", run.type_text, words)
    step("the post is in the editor", lambda: run.wait(lambda s: s.find(cls="TextView", contains=words),
                                                       "the typed post", 20))
    face_pages(run, step, words)
    step("press 发送", press_titled, run, "发送", None)
    step("the editor goes, nothing left dimmed", lambda: run.wait(
        lambda s: not s.keyboard.get("visible") and not s.dimmed and not s.has_controller("NREditViewController"),
        "the editor gone and the screen not dimmed", 40))
    # The 发送成功 tip is modal: while it shows (2 s) it covers the window
    # and takes every touch, so a tap then is meant to do nothing.
    step("the 发送成功 tip shows", lambda: run.wait(
        lambda s: s.find(cls="NRTipsView") and s.find(contains="发送成功"), "the 发送成功 tip", 30))
    step("the new post is the top row of the home list", lambda: run.wait(
        lambda s: message_rows(s) and words in " ".join(row_texts(s, sorted(message_rows(s),
                                                                          key=lambda v: v["frame"][1])[0])),
        "the new post on top", 30))
    step("the 发送成功 tip goes by itself", lambda: run.wait(
        lambda s: not s.find(cls="NRTipsView"), "the modal 发送成功 tip gone", 15))
    step("the first tap answers: the left bar's settings button", lambda: (
        press_nav(run, NAV_SETTINGS, "settings"),
        run.wait(lambda s: s.has_controller("NRSettingViewController"), "the settings page after one tap", 15)))
    step("press 完成: the settings go", lambda: (
        run.settled("the settings page"), press_titled(run, "完成", None),
        run.wait(lambda s: not s.has_controller("NRSettingViewController") and not s.dimmed,
                 "the settings gone and nothing dimmed", 30)))
    step("the screen answers: open the own profile", open_profile, run)
    step("Ctrl+R: landscape", run.rotate)
    step("the profile fills the landscape window", check_fills, run, "landscape")
    step("close the window", run.close_window)
    step("the program ends with 'shut down' and status 0", wait_shut_down, run)
    step("start again", run.start_app)
    step("the home page", lambda: run.wait(home_shown, "the home page", 90))
    # The list comes back from the stored pages as it was last fetched: the
    # post stood in it only as the local stand-in, which is never stored.
    # The service has it: the left bar's refresh brings it on top.
    step("the left bar's refresh", lambda: (
        run.wait(lambda s: len(message_rows(s)) >= 2, "rows of the home list", 60),
        press_nav(run, NAV_REFRESH, "refresh")))
    step("the post is on top after the refresh", lambda: run.wait(
        lambda s: message_rows(s) and words in " ".join(row_texts(s, sorted(message_rows(s),
                                                                          key=lambda v: v["frame"][1])[0])),
        "the post on top after the new start and a refresh", 60))
    post_from_profile(run, step)
    step("close the window again", run.close_window)
    step("the program ends again with 'shut down'", wait_shut_down, run)


def posts_count(s):
    """The number the own profile's 广播 counter shows, or None."""
    for t in s.texts:
        text = t["text"].replace("\uff1a", ":")
        if text.startswith("广播:") and text[3:].isdigit():
            return int(text[3:])
    return None


def profile_post_rows(s, words):
    return [r for r in s.find(cls="GuestBroadcastCell") if words in " ".join(row_texts(s, r)) and
            any("NRPersonalProfileRootController" in a["class"] for a in s.ancestors(r))]


def post_from_profile(run, step):
    """A post sent from the left bar's compose button while the own profile
    shows its 广播: a tap on the shown 广播 counter raises the count and the
    post is the list's top row, in both orientations."""
    words = "资料页新帖%d" % (os.getpid() % 1000)
    step("open the own profile (its 广播)", open_profile, run)
    before = step("the profile's 广播 count", lambda: run.wait(
        lambda s: [posts_count(s)] if posts_count(s) is not None else None, "广播:n on the profile", 30)[0])
    step("compose from the profile", press_compose, run)
    step("the editor takes the keyboard (profile)", lambda: run.wait(
        lambda s: s.keyboard.get("visible") and s.find(cls="TextView"), "the editor", 30))
    step("type the profile's post", run.type_text, words)
    step("press 发送 (profile)", press_titled, run, "发送", None)
    # The send is over once its 发送成功 tip has come (and gone): before it,
    # no tip shows either, while the post is still on its way.
    step("the editor goes and the 发送成功 tip after it", lambda: run.wait(
        lambda s: not s.has_controller("NREditViewController") and run.saw("发送成功") and
        not s.find(cls="NRTipsView") and s.has_controller("NRPersonalProfileRootController"),
        "the editor gone, the 发送成功 tip come and gone, the profile", 60))
    counter = step("the 广播 counter", lambda: run.wait(
        lambda s: [t for t in s.texts if t["text"].replace("\uff1a", ":").startswith("广播:")], "广播:n", 30))
    step("press the shown 广播 counter", run.tap, centre(counter[0]["frame"]))
    for turn in (False, True):
        if turn:
            step("Ctrl+R (profile)", run.rotate)
        orientation = run.screen().orientation
        step("the count grew by one and the post heads the 广播 list (%s)" % orientation, lambda: run.wait(
            lambda s: posts_count(s) == before + 1 and profile_post_rows(s, words) and
            profile_post_rows(s, words)[0]["frame"][1] == min(r["frame"][1]
                                                             for r in s.find(cls="GuestBroadcastCell")),
            "广播:%d and a 广播 row with %r on top" % (before + 1, words), 60))


# The first face of each page of the emoticon keyboard (9 x 4 faces a page).
FIRST_FACE_OF_PAGE = {1: "/微笑", 2: "/衰", 3: "/足球"}


def face_board(s):
    boards = s.find(cls="NRFaceKeyBoard")
    return boards[0] if boards else None


def face_page(s):
    """The page (1 to 3) that fills the editor's emoticon keyboard at rest, or None."""
    board = face_board(s)
    if board is None or s.moving:
        return None
    bx, _, bw, _ = board["frame"]
    for v in s.find(cls="ImageView", within=board["id"]):
        tag, f = v.get("tag", 0), v["frame"]
        if 1 <= tag <= 3 and abs(f[0] - bx) < 1 and abs(f[2] - bw) < 1 and visible_frame(v)[2] > bw - 1:
            return tag
    return None


def swipe_face_page(run, towards, want):
    """A quick stroke across the faces (begun on a face), to the next (+1) or the last (-1) page."""
    board = face_board(run.settled("the emoticon keyboard"))
    x, y, w, h = board["frame"]
    row = y + h * 0.3
    a, b = (x + w * 0.8, x + w * 0.2) if towards > 0 else (x + w * 0.2, x + w * 0.8)
    run.drag((a, row), (b, row))
    run.wait(lambda s: face_page(s) == want, "the emoticon keyboard at rest on its page %d" % want, 20)


def wheel_face_page(run, want):
    """One notch of the mouse's wheel down over the faces: the next page."""
    board = face_board(run.settled("the emoticon keyboard"))
    x, y, w, h = board["frame"]
    run.wheel((x + w / 2.0, y + h * 0.3), 1)
    run.wait(lambda s: face_page(s) == want, "the emoticon keyboard at rest on its page %d" % want, 20)


def tap_face_dots(run, want):
    """A tap on the page dots' control left of its middle: the page before."""
    s = run.settled("the emoticon keyboard")
    board = face_board(s)
    dots = [v for v in s.find(cls="JoloPageControl") if s.is_inside(v, board["id"])][0]
    x, y, w, h = visible_frame(dots)
    run.tap((x + w * 0.25, y + h / 2.0))
    run.wait(lambda s: face_page(s) == want, "the emoticon keyboard at rest on its page %d" % want, 20)


def tap_first_face(run, page, text_before):
    board = face_board(run.settled("the emoticon keyboard"))
    x, y, w, h = board["frame"]
    run.tap((x + w / 18.0, y + h / 8.0))
    want = text_before + FIRST_FACE_OF_PAGE[page]
    run.wait(lambda s: s.find(cls="TextView", contains=want), "%r in the editor" % want, 20)
    return want


def face_pages(run, step, words):
    """A part of `post`: the editor's emoticon keyboard turns its pages by a
    stroke across the faces, the mouse's wheel and its dots; the third page's
    first face goes into the text; the page is kept across a turn, and turned
    back in landscape. Ends in
    portrait with the keyboard up and the faces after the words."""
    step("the editor's face button: the emoticon keyboard", lambda: (
        run.tap_view(run.wait(lambda s: [v for bar in s.find(cls="NREditToolBarView")
                                         for v in s.find(cls="Button", within=bar["id"]) if v.get("tag") == 14],
                              "the face button of the editor's toolbar", 20)[0]),
        run.wait(lambda s: face_page(s) == 1, "the emoticon keyboard on its first page", 20)))
    step("a stroke across the faces: the second page", swipe_face_page, run, +1, 2)
    step("a notch of the wheel down: the third page", wheel_face_page, run, 3)
    text = step("the third page's first face goes into the text", tap_first_face, run, 3, words)
    step("Ctrl+R: landscape", run.rotate)
    step("the emoticon keyboard keeps its third page in landscape",
         lambda: run.wait(lambda s: face_page(s) == 3, "the third page after the turn", 20))
    step("a stroke back: the second page (landscape)", swipe_face_page, run, -1, 2)
    step("a tap on the dots before the current one: the first page", tap_face_dots, run, 1)
    step("a stroke on: the second page again", swipe_face_page, run, +1, 2)
    step("its first face follows the first", tap_first_face, run, 2, text)
    step("Ctrl+R: portrait", run.rotate)
    step("the second page kept in portrait",
         lambda: run.wait(lambda s: face_page(s) == 2, "the second page after the turn back", 20))


def editor_open(s):
    return s.has_controller("NREditViewController") and s.keyboard.get("visible") and s.find(cls="TextView")


def editor_gone(s):
    return not s.has_controller("NREditViewController") and not s.dimmed and not s.keyboard.get("visible")


def wait_editor(run, what):
    run.wait(editor_open, what, 30)
    run.settled(what)


def editor_draft_button(s):
    """The drafts button of the editor's toolbar (tag 18), when it shows."""
    bars = s.find(cls="NREditToolBarView")
    for v in s.find(cls="Button"):
        if v.get("tag") == 18 and bars and s.is_inside(v, bars[0]["id"]):
            return v
    return None


def draft_rows_with(s, words):
    return [r for r in s.find(cls="NRDraftViewCell")
            if any(words in (v.get("text") or "") for v in s.views if s.is_inside(v, r["id"]))]


def comment_row_with(s, words):
    return [r for r in comment_rows(s) if any(words in t for t in row_texts(s, r))]


def top_home_row_says(s, words):
    rows = [r for r in message_rows(s) if not any("NRMsgDetail" in (a.get("controller") or a["class"])
                                                  for a in s.ancestors(r))]
    if not rows:
        return False
    return words in " ".join(row_texts(s, sorted(rows, key=lambda v: v["frame"][1])[0]))


def close_editor_with(run, answer):
    """关闭 in the editor's title bar, then the answer of its question sheet."""
    press_titled(run, "关闭", "NREdit")
    run.wait(lambda s: s.find(cls="Button", title=answer), "the close question with %s" % answer, 20)
    press_titled(run, answer, None)
    run.wait(editor_gone, "the editor gone after %s" % answer, 40)
    run.settled("after %s" % answer)


def open_editor_draft_list(run):
    # A tip (消息已保存到草稿箱, 发送成功) may be modal: it goes first.
    run.wait(lambda s: not s.find(cls="NRTipsView"), "no tip over the window", 20)
    press_compose(run)
    wait_editor(run, "a new post's editor")
    button = run.wait(editor_draft_button, "the editor's drafts button", 20)
    run.tap_view(button)
    run.wait(lambda s: s.find(cls="NRDraftViewCell"), "the editor's draft list", 20)
    return run.settled("the editor's draft list")


def draft_list_holds(run, words):
    if not draft_rows_with(open_editor_draft_list(run), words):
        raise StepFailed("no row of the editor's draft list says %s" % words)


def choose_draft(run, words):
    run.tap_view(run.wait(lambda s: draft_rows_with(s, words), "the draft's row", 20)[0])
    run.wait(lambda s: s.find(cls="TextView", contains=words) and not s.find(cls="NRDraftViewCell"),
             "the draft's words in the editor", 20)
    run.settled("the reopened draft")


@journey
def kept_words(run, step):
    """What a user writes is kept: a comment sent with 同时转播 is listed under
    the message (portrait and landscape); a comment kept as a draft, reopened
    and closed with 放弃 is still in the draft list; after quitting and
    starting again the home list shows the repost of the last run on top
    without a pull, in both orientations (turned while its refresh at start
    is under way)."""
    start_logged_in(run, step)
    count, _line = open_message_with_comments(run, step)
    note = "同时转播%d" % (os.getpid() % 1000)
    step("press 评论 on the detail page", press_titled, run, "评论", "NRMsgDetail")
    step("the comment editor", wait_editor, run, "the comment editor")
    step("tick 同时转播", press_titled, run, "同时转播", None)
    step("type the comment", run.type_text, note)
    step("press 发送", press_titled, run, "发送", "NREdit")
    step("the editor goes", lambda: run.wait(editor_gone, "the editor gone", 40))
    step("the comment is listed under the message", lambda: run.wait(
        lambda s: comment_row_with(s, note), "a comment row saying %s under 评论(%d)" % (note, count), 40))
    step("the 发送成功 tip goes", lambda: run.wait(lambda s: not s.find(cls="NRTipsView"), "no tip", 20))
    step("Ctrl+R: landscape", run.rotate)
    step("the comment is still listed in landscape", lambda: run.wait(
        lambda s: comment_row_with(s, note), "the comment row in landscape", 30))

    kept = "草稿留着%d" % (os.getpid() % 1000)
    step("press 评论 again", press_titled, run, "评论", "NRMsgDetail")
    step("the comment editor again", wait_editor, run, "the comment editor")
    step("type words to keep", run.type_text, kept)
    step("关闭, then 保存草稿", close_editor_with, run, "保存草稿")
    step("the editor's draft list holds the draft", draft_list_holds, run, kept)
    step("choose it: the editor shows its words", choose_draft, run, kept)
    step("关闭, then 放弃 without a change", close_editor_with, run, "放弃")
    step("the draft is still in the draft list", draft_list_holds, run, kept)
    step("choose it again, leave with 放弃", lambda: (choose_draft(run, kept), close_editor_with(run, "放弃")))

    step("close the window", run.close_window)
    step("the program ends with 'shut down' and status 0", wait_shut_down, run)
    step("start again", run.start_app)
    step("the home page", lambda: run.wait(home_shown, "the home page", 90))
    # Turned at once, while the home list's refresh at start is under way,
    # and back once it is over.
    step("Ctrl+R while the refresh at start is under way", run.rotate)
    step("the last run's repost is the top row without a pull (turned)", lambda: run.wait(
        lambda s: top_home_row_says(s, note), "the repost %s on top of the home list" % note, 60))
    step("the home list's refresh at start is over", settled_until, run,
         lambda s: not list_loading(s), "the home list at rest, loaded", 60)
    step("Ctrl+R back", run.rotate)
    step("the last run's repost is still the top row (turned back)", lambda: run.wait(
        lambda s: top_home_row_says(s, note), "the repost %s on top of the home list" % note, 60))


def own_texts(run):
    """The texts of the account's own messages as the service lists them."""
    return [line.split(" ", 1)[1] for line in run.as_other(ACCOUNT, "texts").splitlines() if " " in line]


def send_and_kill(run, step, words, label):
    """The post reaches the service, whose answer the program never reads:
    发送 pressed while the service is paused; once the request waits whole at
    the service the program is stopped (kill -STOP) and the service goes on;
    once the service lists the post the program is killed (kill -9).
    Started again: the home page."""
    step("%s: pause the sample service (kill -STOP)" % label, run.pause_service)
    queued = service_unread_bytes(run)
    step("%s: press 发送" % label, press_titled, run, "发送", None)
    step("%s: the request waits at the service" % label, wait_request_queued, run, queued,
         "the post's request queued at the paused service")
    step("%s: stop the program (kill -STOP)" % label, run.app.send_signal, signal.SIGSTOP)
    step("%s: let the sample service go on (kill -CONT)" % label, run.resume_service)
    step("%s: the service lists the post" % label, run.poll, lambda: words in own_texts(run),
         "%s listed by the service" % words, 60, False)
    step("%s: kill the program (kill -9) before it reads the answer" % label, run.kill_app)
    step("%s: start the program again" % label, run.start_app)
    step("%s: the home page" % label, lambda: run.wait(home_shown, "the home page", 90))
    step("%s: the home list at rest" % label, settled_until, run,
         lambda s: len(message_rows(s)) >= 2 and not list_loading(s), "the home list at rest, loaded", 60)


def drafts_hold_none_of(run, posted, orientation):
    s = run.settled("草稿箱 (%s)" % orientation)
    if not s.has_controller("NRDraftManageViewController"):
        raise StepFailed("草稿箱 is not shown (%s)" % orientation)
    left = [w for w in posted if draft_rows_with(s, w)]
    if left:
        raise StepFailed("草稿箱 still offers posts the service has (%s): %s" % (orientation, ", ".join(left)))
    run.screenshot(os.path.join(run.out, "drafts-after-kills-%s.png" % orientation))


@journey
def sent_before_kill(run, step):
    """A post the service took just before the program was killed is not
    offered again: three text posts and three micro-group posts, each killed
    (kill -9) once the service has it and before the program read its
    answer; started again each time, the program sends none of them again:
    the service has every post exactly once and 草稿箱 lists none of them
    (portrait and landscape)."""
    start_logged_in(run, step)
    tag = os.getpid() % 1000
    posted = []
    for n in (1, 2, 3):
        words = "杀前发帖%d-%d" % (tag, n)
        label = "text post %d" % n
        step("%s: the editor" % label, lambda: (press_compose(run), wait_editor(run, "the editor")))
        step("%s: type it" % label, run.type_text, words)
        step("%s: it is in the editor" % label, lambda: run.wait(
            lambda s: s.find(cls="TextView", contains=words), "the typed post", 20))
        send_and_kill(run, step, words, label)
        posted.append(words)
    for n in (1, 2, 3):
        words = "杀前群帖%d-%d" % (tag, n)
        label = "group post %d" % n
        step("%s: the hall's 微群" % label, lambda: (
            press_nav(run, NAV_HALL, "hall"), press_titled(run, "微群", None),
            run.wait(lambda s: s.has_controller("NRMicroGroupRootViewController"), "the micro-group page", 30),
            run.settled("the micro-group page")))
        step("%s: 发言, the group post's editor" % label, lambda: (
            press_titled(run, "发言", None),
            run.wait(lambda s: s.keyboard.get("visible") and s.find(cls="TextView") and s.shows("发微群话题"),
                     "the group post's editor (发微群话题)", 30)))
        step("%s: type it" % label, run.type_text, words)
        step("%s: it is in the editor" % label, lambda: run.wait(
            lambda s: s.find(cls="TextView", contains=words), "the typed group post", 20))
        send_and_kill(run, step, words, label)
        posted.append(words)

    def each_once():
        texts = own_texts(run)
        counts = {w: sum(1 for t in texts if t == w) for w in posted}
        wrong = ["%s: %d" % (w, c) for w, c in counts.items() if c != 1]
        if wrong:
            raise StepFailed("the service does not have every post exactly once: %s" % ", ".join(wrong))
    step("the service has every post exactly once", each_once)
    step("the left bar's settings, then 草稿箱", lambda: (
        press_nav(run, NAV_SETTINGS, "settings"), run.settled("the settings"), press_titled(run, "草稿箱", None),
        run.wait(lambda s: s.has_controller("NRDraftManageViewController"), "草稿箱", 30)))
    step("草稿箱 offers none of the posts (portrait)", drafts_hold_none_of, run, posted, "portrait")
    step("Ctrl+R: landscape", run.rotate)
    step("草稿箱 offers none of the posts (landscape)", drafts_hold_none_of, run, posted, "landscape")



@journey
def words_at_end(run, step):
    """Words left in the editor are kept when the program ends: a new post
    typed and the window closed is in the editor's draft list after the next
    start; chosen from it, added to and the program sent SIGTERM, it is there
    again with the added words, once."""
    start_logged_in(run, step)
    tag = os.getpid() % 1000
    words = "没发的字%d" % tag
    step("the editor", lambda: (press_compose(run), wait_editor(run, "the editor")))
    step("type words, send nothing", run.type_text, words)
    step("the words are in the editor", lambda: run.wait(
        lambda s: s.find(cls="TextView", contains=words), "the typed words", 20))
    step("close the window with the editor open", run.close_window)
    step("the program ends with 'shut down' and status 0", wait_shut_down, run)
    step("start again", run.start_app)
    step("the home page", lambda: run.wait(home_shown, "the home page", 90))
    step("the editor's draft list holds the words", draft_list_holds, run, words)

    more = "又加%d" % tag
    step("choose the draft: the editor shows its words", choose_draft, run, words)
    step("add to it", run.type_text, more)
    step("the added words are in the editor", lambda: run.wait(
        lambda s: s.find(cls="TextView", contains=words + more), "the words with the added ones", 20))
    step("SIGTERM with the editor open", run.app.send_signal, signal.SIGTERM)
    step("the program ends with 'shut down' and status 0 (SIGTERM)", wait_shut_down, run)
    step("start again (after SIGTERM)", run.start_app)
    step("the home page (after SIGTERM)", lambda: run.wait(home_shown, "the home page", 90))

    def kept_once():
        s = open_editor_draft_list(run)
        if len(draft_rows_with(s, words + more)) != 1:
            raise StepFailed("the editor's draft list does not hold %s once" % (words + more))
        if len(draft_rows_with(s, words)) != 1:
            raise StepFailed("the draft of the first run is listed beside its new version")
        run.screenshot(os.path.join(run.out, "words-at-end.png"))
    step("the editor's draft list holds the added words, once", kept_once)
