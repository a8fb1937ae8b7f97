"""Journeys of sends the service took while the program was killed before their answer arrived: a picture
private message stands once on the service and is offered again nowhere after the restart."""

import signal
import time

from moves import *  # noqa: F401,F403
from private_message_journeys import (PARTNER_ID, RESEND, SENT_COLOUR, failed_words, open_conversation_input,
                                      open_partner_conversation, press_picture_button, put_sent_picture,
                                      wait_bubble_pictures)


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
