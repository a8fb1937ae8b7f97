"""Journeys of the private messages: a conversation, a message to a new receiver."""

import os

from moves import *  # noqa: F401,F403


@journey
def private_message(run, step):
    """Send a private message: it shows in the conversation."""
    start_logged_in(run, step)
    words = "旅途私信%d" % (os.getpid() % 1000)
    step("press the left bar's private-message tab", press_nav, run, NAV_MESSAGES, "private messages")
    step("the conversation list", lambda: run.wait(lambda s: s.has_controller("NRPrivateMessageViewController"),
                                                   "the conversation list", 30))
    cell = step("a conversation in the list", lambda: run.wait(
        lambda s: sorted(s.find(cls="NRPrivateMsgContactsCell"), key=lambda v: v["frame"][1]),
        "a conversation row", 30))[0]
    step("open it", run.tap_view, cell)
    step("the conversation's input takes the keyboard", open_conversation_input, run)
    step("type the message", run.type_text, words)
    step("the message is in the input", lambda: run.wait(lambda s: s.find(contains=words), "the typed message", 20))
    step("press 发送", press_titled, run, "发送", None)
    step("the message shows in the conversation", lambda: run.wait(
        lambda s: in_bubble(s, words) and not [v for v in text_inputs(s) if words in v["text"]],
        "the sent message in a bubble in sight (not clipped, not under the keyboard)", 40))
    step("Ctrl+R: landscape", run.rotate)
    step("the message still shows in landscape", lambda: run.wait(
        lambda s: in_bubble(s, words), "the sent message in a bubble in sight in landscape", 30))
    step("the conversation's input is in sight above the keyboard in landscape", lambda: run.wait(
        lambda s: [v for v in text_inputs(s) if v["id"] == (s.data.get("firstResponder") or {}).get("view") and
                   in_sight(s, centre(visible_frame(v)))], "the input with the keyboard up, not under it", 30))


def in_sight(s, point):
    """A point of the screen that the keyboard does not cover."""
    kb = s.keyboard.get("frame") if s.keyboard.get("visible") else None
    return not (kb and kb[0] <= point[0] <= kb[0] + kb[2] and kb[1] <= point[1] <= kb[1] + kb[3])


def in_bubble(s, words):
    """The words drawn inside the visible part of a conversation's message
    row, where the keyboard leaves them in sight (text is described as drawn,
    also where a scrolled list clips it: the row's visible part tells)."""
    rows = [visible_frame(v) for v in s.find(cls="NRPrivateMsgConversationCell")]
    for t in s.drawn(words):
        c = centre(t["frame"])
        if in_sight(s, c) and any(f[0] <= c[0] <= f[0] + f[2] and f[1] <= c[1] <= f[1] + f[3] for f in rows):
            return True
    return False


def text_inputs(s):
    """Views that take typed text: text fields and text views, also of the
    pages' own classes (the description names a view's own class only, as
    the conversation's growing input, UIExpandingTextViewInternal); those
    carry a `text` member, which a wrapper around them does not."""
    return [v for v in s.views if not v.get("hidden") and "text" in v and
            ("TextView" in v["class"] or "TextField" in v["class"])]


def open_conversation_input(run):
    def field(s):
        hits = [v for v in text_inputs(s) if v.get("interactive", True)]
        hits.sort(key=lambda v: -v["frame"][1])
        return hits
    hits = run.wait(field, "the conversation's input", 30)
    if not run.screen().keyboard.get("visible"):
        run.tap_view(hits[0])
    # View ids number one description only: the responder is known by being
    # one of the inputs, of the class tapped.
    run.wait(lambda s: s.keyboard.get("visible") and
             [v for v in text_inputs(s) if v["id"] == (s.data.get("firstResponder") or {}).get("view") and
              v["class"] == hits[0]["class"]],
             "the keyboard for the conversation's input", 30)


# The receiver picker of 写私信 lists the accounts that follow each other
# with the user; the sample service seeds a few for the sample account, one
# of them (海风, id haifeng) without a conversation yet.
NEW_RECEIVER_ID = "haifeng"
NEW_RECEIVER_NICK = "海风"


def picker_frame(s):
    """The receiver picker's popover on screen (its box), or None."""
    if not s.has_controller("NRPrivateMsgSelectedViewController"):
        return None
    boxes = s.find(cls="PopoverBox")
    return boxes[-1]["frame"] if boxes else None


def picker_placement_fault(s):
    """What is wrong with where the picker stands: outside the window, or
    (while the keyboard is up) under the keyboard; None when nothing is."""
    box = picker_frame(s)
    if box is None:
        return "no picker on screen"
    w, h = s.size
    pages = s.controller_frames("NRPrivateMsgSelectedViewController")
    for what, f in [("its box", box)] + [("its page", p) for p in pages]:
        if f[0] < -1 or f[1] < -1 or f[0] + f[2] > w + 1 or f[1] + f[3] > h + 1:
            return "%s %s reaches past the %dx%d window" % (what, f, w, h)
        kb = s.keyboard.get("frame") if s.keyboard.get("visible") else None
        if kb and f[1] + f[3] > kb[1] + 1:
            return "%s %s reaches under the keyboard %s" % (what, f, kb)
    return None


def picker_rows(s):
    """Receiver rows of the picker that show where the keyboard leaves them
    in sight."""
    pages = [c["view"] for c in s.data.get("controllers", [])
             if class_matches(c["class"], "NRPrivateMsgSelectedViewController")]
    return [v for page in pages for v in s.find(cls="NRAccountCacheCell", within=page)
            if in_sight(s, centre(visible_frame(v)))]


def wait_picker_in_place(run, what, keyboard):
    """Waits for the picker with receiver rows in sight, placed right, with
    the keyboard up or down (None: either)."""
    def ok(s):
        return picker_frame(s) and (keyboard is None or bool(s.keyboard.get("visible")) == keyboard) and \
            picker_placement_fault(s) is None and picker_rows(s)
    try:
        return run.wait(ok, what, 30)
    except StepFailed as e:
        s = run.screen()
        fault = picker_placement_fault(s) if s else None
        raise StepFailed("%s%s" % (e, "\n    the picker: " + fault if fault else ""))


def open_picker(run):
    run.settled("the conversation list")
    press_titled(run, "写私信", "NRPrivateMessageViewController")
    run.wait(lambda s: s.has_controller("NRPrivateMsgSelectedViewController") and s.shows("好友列表"),
             "the picker 好友列表", 30)


def picker_search(run):
    def fields(s):
        pages = [c["view"] for c in s.data.get("controllers", [])
                 if class_matches(c["class"], "NRPrivateMsgSelectedViewController")]
        return [v for page in pages for v in s.find(cls="TextField", within=page) if v.get("interactive", True)]
    run.tap_view(run.wait(fields, "the picker's search field", 30)[0])
    run.wait(lambda s: s.keyboard.get("visible") and [v for v in fields(s) if v.get("firstResponder")],
             "the keyboard for the picker's search field", 30)


@journey
def new_private_message(run, step):
    """私信 -> 写私信 lists receivers clear of the keyboard (both orientations);
    one is chosen and a message sent to it."""
    start_logged_in(run, step)
    words = "旅途新私信%d" % (os.getpid() % 1000)
    step("press the left bar's private-message tab", press_nav, run, NAV_MESSAGES, "private messages")
    step("the conversation list", lambda: run.wait(lambda s: s.has_controller("NRPrivateMessageViewController"),
                                                   "the conversation list", 30))
    step("press 写私信: the picker 好友列表", open_picker, run)
    step("the picker lists receivers, inside the window", wait_picker_in_place, run,
         "receiver rows in the picker, inside the window", False)
    step("tap the picker's search field", picker_search, run)
    step("the picker stands above the keyboard, rows in sight", wait_picker_in_place, run,
         "the picker above the keyboard with receiver rows in sight", True)
    step("type %s" % NEW_RECEIVER_ID[:3], run.type_text, NEW_RECEIVER_ID[:3])
    # The search's results lie over the picker's list, which keeps its rows
    # below them: the row on top is the one drawn last.
    hit = step("%s is found, in sight" % NEW_RECEIVER_NICK, lambda: run.wait(
        lambda s: [v for v in picker_rows(s) if NEW_RECEIVER_NICK in " ".join(row_texts(s, v))],
        "a row of %s in sight" % NEW_RECEIVER_NICK, 30))[-1]
    step("choose %s" % NEW_RECEIVER_NICK, run.tap_view, hit)
    step("the picker goes, the conversation with %s opens" % NEW_RECEIVER_NICK, lambda: run.wait(
        lambda s: not s.has_controller("NRPrivateMsgSelectedViewController") and
        s.has_controller("NRPrivateMessageDetailView") and s.shows(NEW_RECEIVER_NICK),
        "the conversation with %s" % NEW_RECEIVER_NICK, 30))
    step("the conversation's input takes the keyboard", open_conversation_input, run)
    step("type the message", run.type_text, words)
    step("press 发送", press_titled, run, "发送", None)
    step("the message shows in the conversation", lambda: run.wait(
        lambda s: in_bubble(s, words) and not [v for v in text_inputs(s) if words in v["text"]],
        "the sent message in a bubble in sight", 40))
    step("Ctrl+R: landscape", run.rotate)
    # The conversation's input may keep the keyboard up: the picker comes
    # with it up or down, and stands clear of it either way.
    step("press 写私信 in landscape", open_picker, run)
    step("the picker lists receivers inside the landscape window", wait_picker_in_place, run,
         "receiver rows in the picker, inside the landscape window (clear of the keyboard if up)", None)
    step("tap the picker's search field in landscape", picker_search, run)
    step("the picker stands above the landscape keyboard, rows in sight", wait_picker_in_place, run,
         "the picker above the landscape keyboard with receiver rows in sight", True)
