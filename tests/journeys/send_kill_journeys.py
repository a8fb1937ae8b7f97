"""Journeys of sends the service took while the program was killed before their answer arrived: a text and a
picture private message stand once on the service and are offered again nowhere after the restart."""

import os
import signal
import time

from moves import *  # noqa: F401,F403
from private_message_journeys import (PARTNER_ID, RESEND, SENT_COLOUR, bubble_hits, failed_words, failure_mark,
                                      in_sight, open_conversation_input, open_partner_conversation, partner_row,
                                      press_picture_button, put_sent_picture, second_client, wait_bubble_pictures)
from picture_journeys import open_album_share_editor
from small_home import SmallHome
from writing_journeys import (choose_draft, draft_rows_with, open_editor_draft_list, own_texts, send_and_kill,
                              wait_editor)


def wait_answer_queued(run, what):
    """Waits until an answer waits whole for the stopped program: unread
    bytes on its side, the same on two looks in a row."""
    last = [None]

    def whole_answer():
        now = client_unread_bytes(run)
        steady = now > 0 and now == last[0]
        last[0] = now
        return steady
    try:
        run.poll(whole_answer, what, 30, screen=False)
    except StepFailed:
        rows = []
        for table in ("/proc/net/tcp", "/proc/net/tcp6"):
            with open(table) as f:
                rows += [l.split()[1:5] for l in f.read().splitlines()[1:]]
        raise StepFailed("%s not seen; connections: %s" % (what, [r for r in rows if (":%04X" % run.port) in r[0] + r[1]]))


def own_pictures(run):
    """The ids of the user's picture messages in the conversation with the
    partner, as the service keeps it."""
    out = []
    for line in run.as_other(ACCOUNT, "private-list", PARTNER_ID).splitlines():
        fields = line.split(" ", 3)
        if len(fields) >= 3 and fields[1].lower() == ACCOUNT and fields[2] != "-":
            out.append(fields[0])
    return out


def has_pictures(run, count):
    got = len(own_pictures(run))
    if got != count:
        raise StepFailed("the service has %d pictures of the user, %d wanted" % (got, count))


@journey
def picture_killed_before_answer(run, step):
    """A picture private message (the picture button, a photo, 确定) goes up
    and is posted while the program waits at a paused service; the service
    takes the post and the program is killed (kill -9) before it reads the
    answer. Started again and the conversation opened: once its refresh came,
    nothing says 重新发送, the picture shows in the user's bubble, and the
    service has it exactly once; still so after another refresh."""
    step("put a picture into the photo library folder", put_sent_picture, run)
    start_logged_in(run, step)
    before = step("the user's pictures the service has", own_pictures, run)
    step("press the left bar's private-message tab", press_nav, run, NAV_MESSAGES, "private messages")
    step("open %s's conversation" % PARTNER_ID, open_partner_conversation, run)
    step("the conversation's input takes the keyboard", open_conversation_input, run)
    step("press the picture button", press_picture_button, run)
    step("choose the picture in the picture source", choose_library_picture, run, SENT_COLOUR)
    step("pause the sample service (kill -STOP)", run.pause_service)
    queued = service_unread_bytes(run)
    step("press 确定 on the preview", press_titled, run, "确定", None)
    step("the upload waits at the service", wait_request_queued, run, queued, "the upload queued at the paused service")
    # The upload's answer reaches the stopped program; the post it then
    # sends waits at the service paused again.
    step("stop the program (kill -STOP)", run.app.send_signal, signal.SIGSTOP)
    step("let the sample service go on (kill -CONT)", run.resume_service)
    step("the upload's answer waits for the program", wait_answer_queued, run, "the upload's answer at the program")
    step("pause the sample service again (kill -STOP)", run.pause_service)
    queued = service_unread_bytes(run)
    step("let the program go on (kill -CONT)", run.app.send_signal, signal.SIGCONT)
    step("the post waits at the service", wait_request_queued, run, queued, "the post queued at the paused service")
    step("stop the program again (kill -STOP)", run.app.send_signal, signal.SIGSTOP)
    step("let the sample service go on (kill -CONT)", run.resume_service)
    step("the service has the picture", run.poll, lambda: len(own_pictures(run)) == len(before) + 1,
         "one more picture of the user at the service", 60, False)
    step("kill the program (kill -9) before it reads the answer", run.kill_app)

    step("start the program again", run.start_app)
    step("the home page", lambda: run.wait(home_shown, "the home page", 90))
    step("press the left bar's private-message tab", press_nav, run, NAV_MESSAGES, "private messages")
    step("open %s's conversation" % PARTNER_ID, open_partner_conversation, run)
    # The conversation refreshes itself every 10 s; the service's copy takes
    # the place of the message that read failed after the restart.
    step("the refresh came: nothing says %s, the picture in the user's bubble" % RESEND, wait_bubble_pictures,
         run, "the picture in the user's bubble, no %s" % RESEND, [("own", SENT_COLOUR)], 90,
         lambda s: not failed_words(s) and not list_loading(s))
    step("the service has the picture once", has_pictures, run, len(before) + 1)
    t0 = time.monotonic()
    step("two refreshes later", run.poll, lambda: time.monotonic() > t0 + deadline(25), "25 s", 60, False)
    step("still nothing says %s, the picture in the user's bubble" % RESEND, wait_bubble_pictures,
         run, "the picture in the user's bubble, no %s" % RESEND, [("own", SENT_COLOUR)], 30,
         lambda s: not failed_words(s))
    step("the service still has the picture once", has_pictures, run, len(before) + 1)


def own_texts_to_partner(run, words):
    """How many of the user's messages to the partner the service holds with
    the words."""
    count = 0
    for line in run.as_other(ACCOUNT, "private-list", PARTNER_ID).splitlines():
        fields = line.split(" ", 3)
        if len(fields) == 4 and fields[1].lower() == ACCOUNT and words in fields[3]:
            count += 1
    return count


def text_once(run, words):
    got = own_texts_to_partner(run, words)
    if got != 1:
        raise StepFailed("the service has %s %d times, once wanted" % (words, got))


def never_offered(run, words, seconds):
    """Looks at the conversation for `seconds`: on every look nothing says
    重新发送 (so nothing could be tapped to send it again)."""
    t_end = time.monotonic() + seconds
    looks = 0
    while time.monotonic() < t_end:
        s = run.screen()
        looks += 1
        if failed_words(s):
            raise StepFailed("%s offered after %d looks (its bubble: %s)" % (
                RESEND, looks, [t["text"] for t in bubble_hits(s, words)]))
        time.sleep(0.2)


@journey
def text_killed_before_answer(run, step):
    """A text private message is sent while the service is paused; the
    program is stopped, the service takes the post and the program is killed
    (kill -9) before it reads the answer. Started again: 林夕's row shows no failure mark, and the
    conversation opened at once never says 重新发送 (looked at for 15 s); the
    message stands in the user's bubble and the service has it exactly once,
    also after the conversation's refreshes."""
    tag = os.getpid() % 1000
    words = "杀前私信%d" % tag
    start_logged_in(run, step)
    step("press the left bar's private-message tab", press_nav, run, NAV_MESSAGES, "private messages")
    step("open %s's conversation" % PARTNER_ID, open_partner_conversation, run)
    step("the conversation's input takes the keyboard", open_conversation_input, run)
    step("type the message", run.type_text, words)
    step("pause the sample service (kill -STOP)", run.pause_service)
    queued = service_unread_bytes(run)
    step("press 发送", press_titled, run, "发送", None)
    step("the post waits at the service", wait_request_queued, run, queued, "the post queued at the paused service")
    # The program stops while the service takes the post; it is killed
    # before it reads the answer.
    step("stop the program (kill -STOP)", run.app.send_signal, signal.SIGSTOP)
    step("let the sample service go on (kill -CONT)", run.resume_service)
    step("the service has the message", run.poll, lambda: own_texts_to_partner(run, words) == 1,
         "the message at the service", 60, False)
    step("kill the program (kill -9) before it reads the answer", run.kill_app)

    step("start the program again", run.start_app)
    step("the home page", lambda: run.wait(home_shown, "the home page", 90))
    step("press the left bar's private-message tab", press_nav, run, NAV_MESSAGES, "private messages")
    listed = step("%s's row with the message" % PARTNER_ID, settled_until, run,
                  lambda s: partner_row(s, words) and not list_loading(s), "the row with %s" % words, 60)
    step("the row shows no failure mark", lambda: not failure_mark(listed, partner_row(listed, words)) or (
        _ for _ in ()).throw(StepFailed("the row of %s is marked failed" % words)))
    step("open %s's conversation" % PARTNER_ID, open_partner_conversation, run)
    step("the message is in the user's bubble", lambda: run.wait(
        lambda s: bubble_hits(s, words), "%s in a bubble" % words, 30))
    step("nothing says %s, 15 s long" % RESEND, never_offered, run, words, deadline(15))
    step("the service has the message once", text_once, run, words)
    step("it stands in one bubble, nothing offered", settled_until, run,
         lambda s: len(bubble_hits(s, words)) == 1 and not failed_words(s), "%s in one bubble" % words, 30)
    step("the service still has the message once", text_once, run, words)


def share_words_fate(run, words, s):
    """Where an album share with `words` is: (times the service has it, whether
    草稿箱 on the screen `s` lists it)."""
    return sum(1 for t in own_texts(run) if words in t), bool(draft_rows_with(s, words))


def no_post_of(run, words):
    if any(words in t for t in own_texts(run)):
        raise StepFailed("the service has a post of %s" % words)


def once_sent_or_kept(run, shares, orientation):
    """Each share stands once on the service and not in 草稿箱, or not on the
    service and in 草稿箱: never lost, never twice. A share whose post may have
    reached the service is offered once the service's list was read."""
    wrong = []

    def settled_fates():
        s = run.settled("草稿箱 (%s)" % orientation)
        if not s.has_controller("NRDraftManageViewController"):
            raise StepFailed("草稿箱 is not shown (%s)" % orientation)
        wrong[:] = []
        for words in shares:
            posted, kept = share_words_fate(run, words, s)
            if not ((posted == 1 and not kept) or (posted == 0 and kept)):
                wrong.append("%s: %d on the service, %s in 草稿箱" % (words, posted, "listed" if kept else "not listed"))
        return not wrong
    try:
        run.poll(settled_fates, "each share once on the service or in 草稿箱", 60, False)
    except StepFailed:
        raise StepFailed("a share lost or doubled (%s): %s" % (orientation, "; ".join(wrong)))
    run.screenshot(os.path.join(run.out, "album-shares-after-ends-%s.png" % orientation))


def share_with_words(run, step, words, label):
    step("%s: open the own profile from the left bar" % label, open_profile, run)
    step("%s: the album, its panel folded, 分享: the share editor" % label, open_album_share_editor, run)
    step("%s: type its words" % label, run.type_text, words)
    step("%s: the words are in the editor" % label, lambda: run.wait(
        lambda s: s.find(cls="TextView", contains=words), "the typed words", 20))


def upload_answered_then_stopped(run, step, label):
    """发送 against the paused service; once the collage's upload waits whole
    there the program is stopped (kill -STOP) and the service goes on: its
    answer to the upload waits for the stopped program."""
    step("%s: pause the sample service (kill -STOP)" % label, run.pause_service)
    queued = service_unread_bytes(run)
    step("%s: press 发送" % label, press_titled, run, "发送", None)
    step("%s: the collage's upload waits at the service" % label, wait_request_queued, run, queued,
         "the upload queued at the paused service")
    step("%s: stop the program (kill -STOP)" % label, run.app.send_signal, signal.SIGSTOP)
    step("%s: let the sample service go on (kill -CONT)" % label, run.resume_service)
    step("%s: the upload's answer waits for the program" % label, wait_answer_queued, run,
         "the upload's answer at the program")


def start_again(run, step, label):
    step("%s: start the program again" % label, run.start_app)
    step("%s: the home page" % label, lambda: run.wait(home_shown, "the home page", 90))


@journey
def album_share_ended_in_send(run, step):
    """An album share (the own profile, its album, 分享, words typed, 发送) is
    never lost and never posted twice when the program ends during its send:
    (1) the service answered the collage's upload and took the post, the
    program killed (kill -9) before it read that answer; (2) the service
    answered the upload, the program stopped before it read the answer and
    killed before it posted; (3) sent to the paused service, the window
    closed (×) while it says 正在发送…, the service let go on once the program
    ended. Started again after each, then 草稿箱 (settings): each share is once
    on the service and not offered, or not on the service and offered
    (portrait and landscape)."""
    start_logged_in(run, step)
    tag = os.getpid() % 1000
    shares = ["贴出分享%d" % tag, "杀前分享%d" % tag, "关窗分享%d" % tag]

    label = "posted, then killed"
    share_with_words(run, step, shares[0], label)
    upload_answered_then_stopped(run, step, label)
    step("%s: pause the sample service again (kill -STOP)" % label, run.pause_service)
    queued = service_unread_bytes(run)
    step("%s: let the program go on (kill -CONT)" % label, run.app.send_signal, signal.SIGCONT)
    step("%s: the post waits at the service" % label, wait_request_queued, run, queued,
         "the post queued at the paused service")
    step("%s: stop the program again (kill -STOP)" % label, run.app.send_signal, signal.SIGSTOP)
    step("%s: let the sample service go on (kill -CONT)" % label, run.resume_service)
    step("%s: the service has the post" % label, run.poll, lambda: any(shares[0] in t for t in own_texts(run)),
         "the share's post at the service", 60, False)
    step("%s: kill the program (kill -9) before it reads the answer" % label, run.kill_app)
    start_again(run, step, label)

    label = "uploaded, killed before the post"
    share_with_words(run, step, shares[1], label)
    upload_answered_then_stopped(run, step, label)
    step("%s: kill the program (kill -9) before it reads the answer" % label, run.kill_app)
    step("%s: the service has no post of it" % label, no_post_of, run, shares[1])
    start_again(run, step, label)

    label = "window closed while sending"
    share_with_words(run, step, shares[2], label)
    step("%s: pause the sample service (kill -STOP)" % label, run.pause_service)
    step("%s: press 发送" % label, press_titled, run, "发送", None)
    step("%s: the program says 正在发送…" % label, lambda: run.wait(lambda s: s.shows("正在发送"), "正在发送…", 30))
    step("%s: close the window (×)" % label, run.close_window)
    step("%s: the program ends with 'shut down'" % label, wait_shut_down, run)
    step("%s: let the sample service go on (kill -CONT)" % label, run.resume_service)
    start_again(run, step, label)

    step("the left bar's settings, then 草稿箱", lambda: (
        press_nav(run, NAV_SETTINGS, "settings"), run.settled("the settings"), press_titled(run, "草稿箱", None),
        run.wait(lambda s: s.has_controller("NRDraftManageViewController"), "草稿箱", 30)))
    step("each share once on the service or offered in 草稿箱 (portrait)", once_sent_or_kept, run, shares,
         "portrait")
    step("Ctrl+R: landscape", run.rotate)
    step("each share once on the service or offered in 草稿箱 (landscape)", once_sent_or_kept, run, shares,
         "landscape")


# -- A private message cut after the service took it, then a page of replies --------------------------

EARLIER = "显示更早的私信"
REPLIES = 25


def conversation_lines(s, marks):
    """The lines drawn in the conversation's rows, top first, that hold one of
    `marks`, each told by the mark it holds."""
    rows = [visible_frame(v) for v in s.find(cls="NRPrivateMsgConversationCell")]
    hits = [t for t in s.texts
            if in_sight(s, centre(t["frame"])) and any(inside(centre(t["frame"]), f) for f in rows)]
    out = []
    for t in sorted(hits, key=lambda t: t["frame"][1]):
        found = [m for m in marks if m in t["text"]]
        if found:
            out.append(max(found, key=len))
    return out


def in_order_once(seen, marks):
    """None when the lines `seen` stand in the order of `marks`, each once;
    else what is wrong."""
    places = [marks.index(m) for m in seen]
    if any(b <= a for a, b in zip(places, places[1:])):
        return "out of order or twice: %s" % seen
    return None


def read_conversation_back(run, marks):
    """Scrolls the conversation up to its top, tapping 显示更早的私信 while it
    shows, then down to its end; every look: nothing says 重新发送 and the
    lines stand in the order of `marks`, each once. Answers every mark seen."""
    seen = set()

    def look(what):
        s = run.settled(what)
        if failed_words(s):
            raise StepFailed("%s offered (%s)" % (RESEND, what))
        lines = conversation_lines(s, marks)
        fault = in_order_once(lines, marks)
        if fault:
            raise StepFailed("the conversation (%s): %s" % (what, fault))
        seen.update(lines)
        return s

    def rows(s):
        return sorted((visible_frame(v) for v in s.find(cls="NRPrivateMsgConversationCell")), key=lambda f: f[1])

    def middle(s):
        found = rows(s)
        if not found:
            raise StepFailed("no conversation row in sight")
        return centre(found[len(found) // 2])

    def lines_drawn(s):
        return [t["text"] for t in s.texts if any(inside(centre(t["frame"]), f) for f in rows(s))]

    for direction, notches in (("up", -10), ("down", 10)):
        last = None
        for n in range(40):
            s = look("the conversation, look %d %s" % (n, direction))
            earlier = [t for t in s.drawn(exact=EARLIER) if in_sight(s, centre(t["frame"]))]
            if direction == "up" and earlier:
                run.tap(centre(earlier[0]["frame"]))
                run.wait(lambda s2: not list_loading(s2), "the earlier messages loaded", 60)
                last = None
                continue
            now = lines_drawn(s)
            if now == last:
                break  # the list's end: a turn of the wheel moved nothing
            last = now
            run.wheel(middle(s), notches)
        else:
            raise StepFailed("the conversation's %s end not reached" % direction)
    return seen


def all_seen(seen, marks):
    missing = [m for m in marks if m not in seen]
    if missing:
        raise StepFailed("never shown: %s" % missing)


@journey
def private_message_cut_then_replies(run, step):
    """A text private message is sent while the service is paused; the
    program is stopped, the service takes the post and the program is killed
    (kill -9) before it reads the answer. 林夕 then writes 25 messages from
    another device. Started again, the conversation opened: scrolled up to its
    top (显示更早的私信 tapped while it shows) and down to its end, nothing ever
    says 重新发送 and every line stands once, in order; the service has the
    message once. The same in landscape. Then: every message was shown, the
    message among them."""
    tag = os.getpid() % 1000
    words = "翻页前私信%d" % tag
    prefix = "回你%d-" % tag
    marks = [words] + ["%s%02d" % (prefix, i) for i in range(1, REPLIES + 1)]
    start_logged_in(run, step)
    step("press the left bar's private-message tab", press_nav, run, NAV_MESSAGES, "private messages")
    step("open %s's conversation" % PARTNER_ID, open_partner_conversation, run)
    step("the conversation's input takes the keyboard", open_conversation_input, run)
    step("type the message", run.type_text, words)
    step("pause the sample service (kill -STOP)", run.pause_service)
    queued = service_unread_bytes(run)
    step("press 发送", press_titled, run, "发送", None)
    step("the post waits at the service", wait_request_queued, run, queued, "the post queued at the paused service")
    step("stop the program (kill -STOP)", run.app.send_signal, signal.SIGSTOP)
    step("let the sample service go on (kill -CONT)", run.resume_service)
    step("the service has the message", run.poll, lambda: own_texts_to_partner(run, words) == 1,
         "the message at the service", 60, False)
    step("kill the program (kill -9) before it reads the answer", run.kill_app)
    step("%s writes %d messages from another device" % (PARTNER_ID, REPLIES), second_client, run,
         "private-many", ACCOUNT, REPLIES, prefix)

    step("start the program again", run.start_app)
    step("the home page", lambda: run.wait(home_shown, "the home page", 90))
    step("press the left bar's private-message tab", press_nav, run, NAV_MESSAGES, "private messages")
    step("open %s's conversation" % PARTNER_ID, open_partner_conversation, run)
    step("the newest reply in sight", lambda: run.wait(
        lambda s: marks[-1] in conversation_lines(s, marks) and not list_loading(s), "%s in a bubble" % marks[-1], 60))
    portrait = step("up to the top (显示更早的私信 while it shows) and down again: nothing offered again, every line "
                    "in order and once (portrait)", read_conversation_back, run, marks)
    step("the service has the message once", text_once, run, words)
    step("Ctrl+R: landscape", run.rotate)
    landscape = step("up to the top and down again (landscape)", read_conversation_back, run, marks)
    step("the service still has the message once", text_once, run, words)
    step("every message was shown, the message among them (portrait)", all_seen, portrait, marks)
    step("every message was shown, the message among them (landscape)", all_seen, landscape, marks)

# -- A draft kept through a full disk, then another send cut by a kill ---------------------------------

def write_post(run, step, words, label):
    step("%s: the editor" % label, lambda: (
        run.wait(lambda s: not s.find(cls="NRTipsView"), "no tip over the window", 30),
        press_compose(run), wait_editor(run, "the editor")))
    step("%s: type it" % label, run.type_text, words)
    step("%s: it is in the editor" % label, lambda: run.wait(
        lambda s: s.find(cls="TextView", contains=words), "the typed post", 20))


def posted_times(run, *texts):
    got = own_texts(run)
    return [sum(1 for t in got if t == w) for w in texts]


@journey
def draft_kept_through_full_disk(run, step):
    """The home on a disk of its own, filled: a post goes out (发送成功); the
    service stopped, another fails (发送失败, 存储空间已满). Room again, the
    editor's draft list lists it (and keeps it); the program is killed
    (kill -9), the service started again. A third post is cut by a kill after
    the service took it. Started again: the draft list lists the failed post
    and not the third; chosen and sent, it goes out; the service has each of
    the three posts once."""
    tag = os.getpid() % 1000
    sent, kept, cut = "满盘时发出%d" % tag, "满盘时留下%d" % tag, "有空后被杀%d" % tag
    step("log in once (headless run)", run.stored_login)
    small = step("the home on a small disk of its own", SmallHome, run)
    try:
        start_logged_in(run, step)
        step("fill the home's disk", small.fill)
        write_post(run, step, sent, "the post on the full disk")
        step("press 发送", press_titled, run, "发送", None)
        step("发送成功", lambda: run.wait(lambda s: s.shows("发送成功"), "the tip 发送成功", 60))
        step("stop the sample service", run.stop_service)
        write_post(run, step, kept, "the post with the service stopped")
        step("press 发送", press_titled, run, "发送", None)
        step("发送失败, 存储空间已满", lambda: run.wait(lambda s: s.shows("存储空间已满"),
                                                  "the tip that the draft is not kept on the device", 120))
        step("free the home's disk", small.free)
        step("the editor's draft list lists the failed post (and keeps it now)", lambda: (
            open_editor_draft_list(run), run.wait(lambda s: draft_rows_with(s, kept), "the failed post's row", 20)))
        step("kill the program (kill -9)", run.kill_app)
        step("start the sample service again", run.restart_service)
        step("start the program again", run.start_app)
        step("the home page", lambda: run.wait(home_shown, "the home page", 90))
        step("the home list at rest", settled_until, run,
             lambda s: len(message_rows(s)) >= 2 and not list_loading(s), "the home list at rest, loaded", 60)
        write_post(run, step, cut, "the post cut by a kill")
        send_and_kill(run, step, cut, "the post cut by a kill")
        step("the editor's draft list: the failed post, not the cut one", lambda: (
            open_editor_draft_list(run),
            run.wait(lambda s: draft_rows_with(s, kept) and not draft_rows_with(s, cut),
                     "the failed post listed, the cut one not", 60)))
        step("choose the failed post", choose_draft, run, kept)
        step("press 发送", press_titled, run, "发送", None)
        step("发送成功", lambda: run.wait(lambda s: s.shows("发送成功"), "the tip 发送成功", 60))
        step("the service has each post once", run.poll, lambda: posted_times(run, sent, kept, cut) == [1, 1, 1],
             "each of the three posts once at the service", 30, False)
    finally:
        small.close()
