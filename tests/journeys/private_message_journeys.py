"""Journeys of the private messages: a conversation, a message to a new receiver, a failed message and one
from another device; a picture both ways, also after a restart; failed messages and typed words kept across a
kill of the program; the settings sheet over a conversation with words typed."""

import os

from moves import *  # noqa: F401,F403


def private_message(run, step):
    """Send a private message: it shows in the conversation. Ends in the
    conversation in landscape."""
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


def new_private_message(run, step):
    """私信 -> 写私信 lists receivers clear of the keyboard (both orientations);
    one is chosen and a message sent to it. Ends with the picker open over
    the conversation in landscape."""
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


# -- A failed message, and one from another device ------------------------

PARTNER_ID = "linxi"
PARTNER_NICK = "林夕"
RESEND = "重新发送"


def conversation_rows(s):
    """The conversation list's rows on screen, top first, each with the
    lines drawn in it."""
    rows = sorted(s.find(cls="NRPrivateMsgContactsCell"), key=lambda v: v["frame"][1])
    return [(v, row_texts(s, v)) for v in rows]


def row_names(s):
    """The partner's name of every conversation row (its first line)."""
    return [texts[0] for _v, texts in conversation_rows(s) if texts]


def partner_row(s, words=None):
    """The row of the partner's conversation, drawn with the words if given."""
    for v, texts in conversation_rows(s):
        if PARTNER_NICK in texts and (words is None or any(words in t for t in texts)):
            return v
    return None


def list_fault(s, names_before):
    """What is wrong with the conversation list: a conversation twice, or
    one of those listed before missing; None when nothing is."""
    names = row_names(s)
    twice = sorted({n for n in names if names.count(n) > 1})
    if twice:
        return "listed twice: %s (rows %s)" % (", ".join(twice), names)
    missing = [n for n in names_before if n not in names]
    if missing:
        return "missing: %s (rows %s)" % (", ".join(missing), names)
    return None


def wait_list_whole(run, names_before, what):
    def ok(s):
        return row_names(s) and list_fault(s, names_before) is None
    try:
        return run.wait(ok, what, 30)
    except StepFailed as e:
        s = run.screen()
        raise StepFailed("%s\n    the list: %s" % (e, list_fault(s, names_before) if s else "no screen"))


def failed_words(s):
    """The 重新发送 words drawn in a conversation row, where a tap reaches."""
    rows = [visible_frame(v) for v in s.find(cls="NRPrivateMsgConversationCell")]
    return [t for t in s.drawn(exact=RESEND)
            if in_sight(s, centre(t["frame"])) and any(inside(centre(t["frame"]), f) for f in rows)]


def second_client(run, *args):
    """Sends one command as the partner from another device (the journeys'
    own second client of the sample service)."""
    run.as_other(PARTNER_ID, *args)


def tap_resend_words(run):
    """Taps the words where they are drawn now (the list may still move under
    a screen read a moment before: then the tap is made again where they
    went) until the bubble leaves its failed state."""
    for _attempt in range(3):
        s = settled_until(run, failed_words, "%s in sight on a list at rest" % RESEND, 30)
        run.tap(centre(failed_words(s)[0]["frame"]))
        try:
            run.wait(lambda s2: not failed_words(s2), "the bubble leaving its failed state", 10)
            return
        except StepFailed:
            continue
    raise StepFailed("three taps on the words %s did not send the message again" % RESEND)


def scroll_conversation_down(run):
    rows = [visible_frame(v) for v in run.settled("the conversation").find(cls="NRPrivateMsgConversationCell")]
    if not rows:
        raise StepFailed("no conversation row to scroll")
    middle = sorted(rows, key=lambda f: f[1])[len(rows) // 2]
    run.wheel(centre(middle), 15)


def close_conversation(run):
    def close(s):
        # The × at the title area's right end.
        w = s.size[0]
        return [v for v in s.find(cls="Button") if v.get("enabled", True) and v["frame"][1] < 40 and
                v["frame"][0] > w - 100 and abs(v["frame"][0] + v["frame"][2] - w) <= 1]
    run.tap_view(run.wait(close, "the conversation's close button", 30)[0])
    run.wait(lambda s: not s.find(cls="NRPrivateMsgConversationCell"), "the conversation closed", 30)


def close_picker(run):
    """A tap outside the picker's box (and above the keyboard) dismisses it."""
    box = run.wait(picker_frame, "the picker", 30)
    s = run.screen()
    w, _h = s.size
    # Beside its top, on the list's top row (the conversation open now).
    x = box[0] + box[2] + 30 if box[0] + box[2] + 40 < w else box[0] - 30
    point = (x, box[1] + 40)
    if inside(point, box) or not in_sight(s, point):
        raise StepFailed("no place outside the picker %s and the keyboard to tap" % (box,))
    run.tap(point)
    run.wait(lambda s2: not picker_frame(s2), "the picker gone", 30)


def close_keyboard_by_list_tap(run):
    if not run.screen().keyboard.get("visible"):
        return
    lists = [visible_frame(v) for v in run.screen().find(cls="NRPrivateMsgConversationCell")]
    if not lists:
        raise StepFailed("no conversation row to tap")
    middle = sorted(lists, key=lambda f: f[1])[len(lists) // 2]
    run.tap((middle[0] + 20, middle[1] + middle[3] / 2))
    run.wait(lambda s: not s.keyboard.get("visible"), "the keyboard gone", 30)


def private_message_failed_and_arrived(run, step):
    """A message sent while the service is stopped fails in its own row only
    and its words 重新发送 send it again; a message from the partner's other
    device reaches the refreshed list and the conversation, in both
    orientations. Stops and starts the service: it comes last."""
    words = "服务停了%d" % (os.getpid() % 1000)
    step("press the left bar's private-message tab", press_nav, run, NAV_MESSAGES, "private messages")
    # Read on the list at rest and loaded: a row found while the list still
    # loads (the tab pressed again refreshes it) moves before it is tapped.
    listed = step("the conversation list with %s" % PARTNER_NICK, settled_until, run,
                  lambda s: s.has_controller("NRPrivateMessageViewController") and partner_row(s) and
                  not list_loading(s), "%s's row on the list at rest" % PARTNER_NICK, 30)
    names = row_names(listed)
    step("open %s's conversation" % PARTNER_NICK, run.tap_view, partner_row(listed))
    step("the conversation's input takes the keyboard", open_conversation_input, run)
    step("type the message", run.type_text, words)
    step("stop the sample service", run.stop_service)
    step("press 发送", press_titled, run, "发送", None)
    step("the bubble fails: %s" % RESEND, lambda: run.wait(failed_words, "%s in a bubble" % RESEND, 60))
    step("the list keeps every conversation once, %s's too" % PARTNER_NICK, wait_list_whole, run, names,
         "each conversation listed once, none missing, after the failure")
    step("start the sample service again", run.restart_service)
    step("the list is still whole with the service back", wait_list_whole, run, names,
         "each conversation listed once, none missing, with the service back")
    step("the keyboard goes (a tap on the list while writing only closes it)", close_keyboard_by_list_tap, run)
    step("tap the words %s: the message is being sent" % RESEND, tap_resend_words, run)
    step("the message is sent", lambda: run.wait(
        lambda s: in_bubble(s, words) and not failed_words(s), "the message sent, no %s left" % RESEND, 60))
    step("the list shows it on %s's row, every conversation once" % PARTNER_NICK, lambda: run.wait(
        lambda s: partner_row(s, words) and list_fault(s, names) is None, "%s's row with the message" % PARTNER_NICK,
        30))

    # The conversation is closed (its own refresh would set the list right);
    # the partner writes from another device; the list is refreshed.
    step("close the conversation", close_conversation, run)
    arrived = "另一台设备%d" % (os.getpid() % 1000)
    step("%s sends a message from another device" % PARTNER_NICK, second_client, run, "private", "xiaoyu", arrived)
    step("press the left bar's refresh", press_nav, run, NAV_REFRESH, "refresh")
    step("the refreshed list shows it on %s's row" % PARTNER_NICK, lambda: run.wait(
        lambda s: partner_row(s, arrived) and list_fault(s, names) is None,
        "%s's row with the new message" % PARTNER_NICK, 20))
    step("open %s's conversation" % PARTNER_NICK, lambda: run.tap_view(partner_row(run.screen(), arrived)))
    step("the conversation shows it", lambda: run.wait(lambda s: in_bubble(s, arrived),
                                                       "the new message in a bubble", 30))
    step("Ctrl+R: landscape", run.rotate)
    step("in landscape the row shows it", lambda: run.wait(
        lambda s: s.orientation == "landscape" and partner_row(s, arrived), "the new message on the row", 30))
    # The turned conversation may stand at its top: the reader scrolls down.
    step("scroll the conversation to its end", scroll_conversation_down, run)
    step("in landscape the conversation shows it", lambda: run.wait(
        lambda s: in_bubble(s, arrived), "the new message in a bubble in landscape", 30))


@journey
def private_messages(run, step):
    """One start on the 私信 tab: a message sent in a conversation shows in a
    bubble, also in landscape; 写私信's picker lists receivers clear of the
    keyboard in both orientations, one is chosen and a message sent to it;
    then, last as it stops the service, a message that fails keeps the other
    rows and is sent again with 重新发送, and one from the partner's other
    device reaches the refreshed list and the conversation."""
    start_logged_in(run, step)
    private_message(run, step)
    step("Ctrl+R: portrait, for 写私信", run.rotate)
    step("close the conversation, for 写私信", close_conversation, run)
    new_private_message(run, step)
    step("tap beside the picker: it goes", close_picker, run)
    step("close the conversation with %s" % NEW_RECEIVER_NICK, close_conversation, run)
    step("Ctrl+R: portrait, for the failed message", run.rotate)
    private_message_failed_and_arrived(run, step)


# -- A picture, both ways ---------------------------------------------------

# The picture the user sends from the photo library (the folder Pictures of
# the program's home), and the one the partner sends from another device:
# flat colours that a thumbnail shows as they are.
SENT_PICTURE = "journey-private.png"
SENT_COLOUR = (236, 122, 24)
ARRIVED_COLOUR = (28, 96, 226)


def flat_png(colour, width=300, height=200):
    return png_bytes(width, height, [bytes(colour) * width for _ in range(height)])


def put_sent_picture(run):
    folder = os.path.join(run.home, "Pictures")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, SENT_PICTURE), "wb") as f:
        f.write(flat_png(SENT_COLOUR))


def partner_sends_picture(run):
    path = os.path.join(run.work, "arrived.png")
    with open(path, "wb") as f:
        f.write(flat_png(ARRIVED_COLOUR))
    second_client(run, "private-picture", "xiaoyu", path)


def press_picture_button(run):
    """The input bar's picture button: the right-most of its row of picture
    buttons (42 points square, no title), shown while the keyboard is up."""
    def find(s):
        bars = s.find(cls="YLPrivateMessageInputView")
        if not bars:
            return None
        row = [v for v in s.find(cls="Button", within=bars[-1]["id"]) if not v.get("title") and
               abs(v["frame"][2] - 42) <= 1 and abs(v["frame"][3] - 42) <= 1 and v.get("interactive", True)]
        return max(row, key=lambda v: v["frame"][0]) if row else None
    run.settled("the conversation with the keyboard up")
    run.tap_view(run.wait(find, "the conversation's picture button", 30))


def bubble_pictures(s):
    """The picture views of the conversation's rows wholly in sight (not
    clipped away, clear of the keyboard), each with the side it stands on:
    "own" (right half of the conversation) or "partner" (left half)."""
    # The conversation is a page that is a view (of the right panel).
    pages = s.find(cls="NRPrivateMessageDetailView")
    if not pages:
        return []
    page = visible_frame(pages[-1])
    out = []
    for row in s.find(cls="NRPrivateMsgConversationCell"):
        for v in s.views:
            if "ImageView" not in v["class"] or v.get("hidden") or not s.is_inside(v, row["id"]):
                continue
            f = visible_frame(v)
            if f[2] < 30 or f[3] < 30 or f[2] > 200 or f[3] > 200:
                continue
            corners = [(f[0] + 1, f[1] + 1), (f[0] + f[2] - 1, f[1] + f[3] - 1)]
            if not all(in_sight(s, c) for c in corners):
                continue
            out.append(("own" if centre(f)[0] > page[0] + page[2] / 2 else "partner", f))
    return out


def bubble_picture_shown(run, s, side, colour, state):
    if s.moving:
        state["why"] = "the screen still moves"
        return False
    found = [f for sd, f in bubble_pictures(s) if sd == side]
    if not found:
        state["why"] = "no picture in a bubble on the %s side in sight" % side
        return False
    pixels = window_pixels(run)
    hits = [f for f in found if shows_colour(pixels, f, colour)]
    if not hits:
        state["why"] = "%d pictures in bubbles on the %s side, none showing the picture's colour %s" % (
            len(found), side, colour)
        return False
    return hits[0]


def wait_bubble_pictures(run, what, wanted, seconds=40, also=None):
    """Waits until each (side, colour) of `wanted` shows as a picture in a
    bubble on that side (and `also` holds for the screen)."""
    state = {}

    def ok(s):
        if also and not also(s):
            state["why"] = "not yet: %s" % also.__doc__
            return False
        got = [bubble_picture_shown(run, s, side, colour, state) for side, colour in wanted]
        return got if all(got) else False
    try:
        return run.wait(ok, what, seconds)
    except StepFailed as e:
        raise StepFailed("%s\n    (%s)" % (e, state.get("why", "")))


def not_sending(s):
    """nothing in the conversation says 正在发送…"""
    return not s.shows("正在发送")


def open_partner_conversation(run):
    listed = settled_until(run, lambda s: s.has_controller("NRPrivateMessageViewController") and partner_row(s) and
                           not list_loading(s), "%s's row on the list at rest" % PARTNER_NICK, 30)
    run.tap_view(partner_row(listed))
    run.wait(lambda s: s.has_controller("NRPrivateMessageDetailView") and s.shows(PARTNER_NICK),
             "the conversation with %s" % PARTNER_NICK, 30)


def open_bubble_picture(run, colour):
    """Taps the partner's picture (the keyboard down: a tap while writing only
    closes it): the viewer opens and shows it full size."""
    close_keyboard_by_list_tap(run)
    state = {}
    hit = wait_bubble_pictures(run, "the partner's picture in sight, the list at rest", [("partner", colour)])[0]
    run.tap(centre(hit))

    def shown(s):
        if not s.has_controller("NRLargerImageController"):
            state["why"] = "no viewer"
            return False
        # The viewer covers the window: its picture is the large one.
        pictures = [v for v in s.find(cls="ImageView") if visible_frame(v)[2] >= 150 and visible_frame(v)[3] >= 100]
        if not pictures:
            state["why"] = "no picture of 150 x 100 points or more in the viewer"
            return False
        pixels = window_pixels(run)
        if not [v for v in pictures if shows_colour(pixels, visible_frame(v), colour)]:
            state["why"] = "the viewer's picture does not show the picture's colour"
            return False
        return True
    try:
        run.wait(shown, "the viewer showing the picture full size", 40)
    except StepFailed as e:
        raise StepFailed("%s\n    (%s)" % (e, state.get("why", "")))


def close_viewer(run):
    run.settled("the viewer")
    run.tap((run.screen().size[0] / 2, run.screen().size[1] / 2))
    run.wait(lambda s: not s.has_controller("NRLargerImageController") and
             s.has_controller("NRPrivateMessageDetailView"), "the viewer closed, the conversation back", 30)


@journey
def private_picture(run, step):
    """A picture sent in 林夕's conversation (the picture button, a photo,
    确定) shows in the user's bubble, sent and after the conversation's
    refresh; one 林夕 sends from another device shows in its bubble and a tap
    opens it full size; both in landscape, and both again after the program
    is started anew and the conversation refreshed. Then 林夕's conversation,
    open, is deleted from its row (portrait), 沉默的大多数's too (landscape):
    both stay deleted after the refresh and after another restart."""
    both = [("own", SENT_COLOUR), ("partner", ARRIVED_COLOUR)]
    step("put a picture into the photo library folder", put_sent_picture, run)
    start_logged_in(run, step)
    step("press the left bar's private-message tab", press_nav, run, NAV_MESSAGES, "private messages")
    step("open %s's conversation" % PARTNER_NICK, open_partner_conversation, run)
    step("the conversation's input takes the keyboard", open_conversation_input, run)
    step("press the picture button", press_picture_button, run)
    step("choose the picture in the picture source", choose_library_picture, run, SENT_COLOUR)
    step("press 确定 on the preview", press_titled, run, "确定", None)
    step("the picture shows in the user's bubble", wait_bubble_pictures, run,
         "the sent picture in a bubble of the user", [("own", SENT_COLOUR)])
    step("the picture is sent and still shows", wait_bubble_pictures, run,
         "the sent picture in a bubble of the user, nothing being sent", [("own", SENT_COLOUR)], 60, not_sending)
    step("%s sends a picture from another device" % PARTNER_NICK, partner_sends_picture, run)
    # The conversation refreshes itself every 10 s: the refresh that brings
    # the partner's picture also puts the service's copy of the user's in
    # place of the one sent here.
    step("the refresh brings it as a picture; the user's is still a picture", wait_bubble_pictures, run,
         "both pictures in their bubbles", both, 90)
    step("tap %s's picture: the viewer shows it" % PARTNER_NICK, open_bubble_picture, run, ARRIVED_COLOUR)
    step("close the viewer", close_viewer, run)
    step("Ctrl+R: landscape", run.rotate)
    step("scroll the conversation to its end", scroll_conversation_down, run)
    step("both pictures in landscape", wait_bubble_pictures, run, "both pictures in landscape", both)

    step("close the window", run.close_window)
    step("the program ends in order", wait_shut_down, run)
    step("start the program again", run.start_app)
    step("the home page", lambda: run.wait(home_shown, "the home page", 90))
    step("press the left bar's private-message tab again", press_nav, run, NAV_MESSAGES, "private messages")
    step("open %s's conversation again" % PARTNER_NICK, open_partner_conversation, run)
    step("both pictures after the restart", wait_bubble_pictures, run, "both pictures after the restart", both)
    words = "图片之后%d" % (os.getpid() % 1000)
    step("%s writes from another device" % PARTNER_NICK, second_client, run, "private", "xiaoyu", words)
    step("the refresh brings the words", lambda: run.wait(lambda s: in_bubble(s, words), "the words in a bubble", 90))
    step("scroll the conversation to its end", scroll_conversation_down, run)
    step("both pictures after that refresh too", wait_bubble_pictures, run, "both pictures after the refresh", both)
    step("tap %s's picture after the restart: the viewer shows it" % PARTNER_NICK, open_bubble_picture, run,
         ARRIVED_COLOUR)
    step("close the viewer", close_viewer, run)
    # The part lives in its own file (it names this file's helpers).
    from private_message_deletion import deleted_while_open
    deleted_while_open(run, step)


# -- Failed messages and the input kept across a kill of the program ----------

def bubble_hits(s, words):
    """The lines drawn with the words inside the conversation's rows."""
    rows = [visible_frame(v) for v in s.find(cls="NRPrivateMsgConversationCell")]
    return [t for t in s.drawn(words) if any(inside(centre(t["frame"]), f) for f in rows)]


def failure_mark(s, row):
    """The row's failure mark: a 16-point picture in the right half of the
    row (the time's side; the face and its VIP mark stand at the left)."""
    f = row["frame"]
    return [v for v in s.views if "ImageView" in v["class"] and not v.get("hidden") and s.is_inside(v, row["id"]) and
            abs(v["frame"][2] - 16) <= 1 and abs(v["frame"][3] - 16) <= 1 and v["frame"][0] > f[0] + f[2] / 2]


def has_failure_mark(s, words):
    """Read on the list with no conversation over it."""
    row = partner_row(s, words)
    if not row or not failure_mark(s, row):
        raise StepFailed("%s's row with %s shows no failure mark (rows: %s)" % (
            PARTNER_NICK, words or "its message", [t for _v, t in conversation_rows(s)]))


def tap_lowest_resend_words(run):
    """Taps the lowest (newest) bubble's 重新发送 where it is drawn on a list at
    rest, again where it went if the list still moved, until one fewer shows."""
    for _attempt in range(3):
        s = settled_until(run, failed_words, "%s in sight on a list at rest" % RESEND, 30)
        before = len(failed_words(s))
        run.tap(centre(max(failed_words(s), key=lambda t: t["frame"][1])["frame"]))
        try:
            run.wait(lambda s2: len(failed_words(s2)) < before, "one %s fewer" % RESEND, 10)
            return
        except StepFailed:
            continue
    raise StepFailed("three taps on the lowest %s did not send the message again" % RESEND)


def words_top_down(s, *words):
    """The words of the conversation's bubbles, top first."""
    hits = [(min(t["frame"][1] for t in bubble_hits(s, w)), w) for w in words if bubble_hits(s, w)]
    return [w for _y, w in sorted(hits)]


def input_text(s):
    return " ".join(v.get("text", "") for v in text_inputs(s))


def open_partner(run, step, words=None):
    step("press the left bar's private-message tab", press_nav, run, NAV_MESSAGES, "private messages")
    listed = step("the conversation list with %s" % PARTNER_NICK, settled_until, run,
                  lambda s: s.has_controller("NRPrivateMessageViewController") and partner_row(s, words) and
                  not list_loading(s), "%s's row on the list at rest" % PARTNER_NICK, 60)
    step("open %s's conversation" % PARTNER_NICK, run.tap_view, partner_row(listed, words))
    return listed


@journey
def failed_message_kept(run, step):
    """Two messages fail with the service stopped (重新发送), 林夕's row on the
    list shows the newer one with its failure mark; words typed and not sent
    are still in the input when the conversation is opened again; the newer
    failed message is tapped to be sent again and the program killed at once
    (kill -9). Started again with the service back: both messages are in the
    conversation, the older with 重新发送 (the newer, asked about at the start,
    stands in as the service's copy or reads failed), the words still in the
    input; what still says 重新发送 is sent again and, in the conversation read
    again from the service, each stands once (portrait and landscape)."""
    tag = os.getpid() % 1000
    first, second, kept = "失败一%d" % tag, "失败二%d" % tag, "没发的字%d" % tag
    start_logged_in(run, step)
    open_partner(run, step)
    step("the conversation's input takes the keyboard", open_conversation_input, run)
    step("stop the sample service", run.stop_service)
    for words in (first, second):
        step("type %s" % words, run.type_text, words)
        step("press 发送 for %s" % words, press_titled, run, "发送", None)
        step("%s fails: %s in its bubble" % (words, RESEND), lambda: run.wait(
            lambda s: bubble_hits(s, words) and not words in input_text(s), "%s in a bubble" % words, 90))
    step("both bubbles say %s" % RESEND, lambda: run.wait(lambda s: len(failed_words(s)) >= 2,
                                                          "two bubbles with %s" % RESEND, 90))
    step("type words not to be sent", run.type_text, kept)
    step("close the conversation", close_conversation, run)
    listed = open_partner(run, step, second)
    step("%s's row showed the newer message with the failure mark" % PARTNER_NICK, has_failure_mark, listed, second)
    step("the unsent words are in the input again", lambda: run.wait(
        lambda s: kept in input_text(s), "%s in the conversation's input" % kept, 30))
    step("the keyboard goes", close_keyboard_by_list_tap, run)
    # The newer message is sent again into a service that takes the request
    # and answers nothing; the program is killed while it waits.
    step("start the sample service again", run.restart_service)
    step("pause the sample service (kill -STOP)", run.pause_service)
    queued = service_unread_bytes(run)
    step("tap the newer message's %s: it is being sent" % RESEND, tap_lowest_resend_words, run)
    step("its request waits at the service", wait_request_queued, run, queued,
         "the message's request queued at the paused service")
    step("kill the program (kill -9)", run.kill_app)
    step("let the sample service go on (kill -CONT)", run.resume_service)

    step("start the program again", run.start_app)
    step("the home page", lambda: run.wait(home_shown, "the home page", 90))
    # The newer message's answer never came: it is asked about at the start
    # (its request may not have reached the service before the kill); the
    # row shows it failed only once the service answered without it.
    open_partner(run, step)
    step("both messages are back, the older one with %s" % RESEND, lambda: run.wait(
        lambda s: bubble_hits(s, first) and bubble_hits(s, second) and failed_words(s),
        "%s and %s in bubbles, %s shown" % (first, second, RESEND), 60))
    step("the unsent words are in the input", lambda: run.wait(
        lambda s: kept in input_text(s), "%s in the conversation's input after the restart" % kept, 30))
    step("Ctrl+R: landscape", run.rotate)
    step("scroll the conversation to its end", scroll_conversation_down, run)
    step("in landscape the failed one still says %s" % RESEND, lambda: run.wait(
        lambda s: failed_words(s) and bubble_hits(s, first), "%s with %s in landscape" % (first, RESEND), 30))
    step("Ctrl+R: portrait", run.rotate)
    step("the keyboard goes", close_keyboard_by_list_tap, run)
    # The newer one reached the service before the kill: the conversation's
    # refresh (every 10 s while it is open) shows the service's copy in its
    # place. Whatever still says 重新发送 is sent again.
    for _attempt in range(3):
        if not step("what still says %s" % RESEND, lambda: failed_words(run.settled("the conversation"))):
            break
        step("send it again with %s" % RESEND, tap_resend_words, run)
    step("both are sent", lambda: run.wait(
        lambda s: bubble_hits(s, first) and bubble_hits(s, second) and not failed_words(s),
        "both sent, no %s left" % RESEND, 90))
    shown = step("the order they stand in once sent again", lambda: words_top_down(
        run.settled("the conversation"), first, second))
    step("close the conversation", close_conversation, run)
    listed = open_partner(run, step)
    step("the row showed its message without the failure mark", lambda: not failure_mark(
        listed, partner_row(listed)) or (_ for _ in ()).throw(StepFailed("%s's row still marked failed" %
                                                                         PARTNER_NICK)))
    for words in (first, second):
        step("%s stands once in the conversation read from the service" % words, settled_until, run,
             lambda s: len(bubble_hits(s, words)) == 1 and not failed_words(s) and not list_loading(s),
             "%s in one bubble, nothing failed" % words, 60)
    step("read from the service they stand as they stood right after the resend", lambda: run.wait(
        lambda s: words_top_down(s, first, second) == shown, "%s top to bottom" % " / ".join(shown), 30))
    step("Ctrl+R: landscape", run.rotate)
    step("scroll the conversation to its end", scroll_conversation_down, run)
    for words in (first, second):
        step("in landscape %s stands once" % words, settled_until, run,
             lambda s: len(bubble_hits(s, words)) == 1 and not failed_words(s),
             "%s in one bubble in landscape" % words, 60)


def settings_over_typing(run, step, orientation):
    """Words typed into a conversation, then the settings sheet: the
    conversation's keyboard goes with its focus, 帮助 is in sight, a key
    typed then does not reach the conversation's hidden input."""
    step("the conversation's input takes the keyboard (%s)" % orientation, open_conversation_input, run)
    # Words typed before (and not sent) stay in the input; the new ones follow.
    s0 = run.screen()
    focused = [v for v in text_inputs(s0) if v["id"] == (s0.data.get("firstResponder") or {}).get("view")]
    typed = "说到一半%d" % (os.getpid() % 1000)
    words = (focused[0].get("text") or "" if focused else "") + typed
    step("type words, not sent (%s)" % orientation, run.type_text, typed)
    step("the words are in the input (%s)" % orientation, lambda: run.wait(
        lambda s: [v for v in text_inputs(s) if v.get("text") == words], "the typed words", 20))
    step("press the left bar's settings button (%s)" % orientation, press_nav, run, NAV_SETTINGS, "settings")

    def sheet_clear(s):
        helps = [t for t in s.drawn("帮助") if within_frame(t["frame"], (0, 0, s.size[0], s.size[1]))]
        return (s.has_controller("NRSettingViewController") and not s.keyboard.get("visible") and
                not s.data.get("firstResponder") and helps and not s.moving)
    step("the settings sheet, no keyboard, no input with the focus, 帮助 in sight (%s)" % orientation,
         lambda: run.wait(sheet_clear, "the settings sheet clear of the keyboard", 30))
    step("a key typed over the sheet (%s)" % orientation, run.key, "x")
    step("the conversation's input holds only the words (%s)" % orientation, lambda: run.wait(
        lambda s: [v for v in text_inputs(s) if v.get("text") == words] and
        not [v for v in text_inputs(s) if (v.get("text") or "").startswith(words) and v.get("text") != words],
        "the conversation's words unchanged", 20))
    step("press 完成: the settings go (%s)" % orientation, lambda: (
        run.settled("the settings sheet"), press_titled(run, "完成", None),
        run.wait(lambda s: not s.has_controller("NRSettingViewController"), "the settings gone", 30)))


@journey
def settings_over_conversation(run, step):
    """A conversation with words typed and not sent, then the left bar's
    settings: the sheet shows without the conversation's keyboard over it
    (帮助 in sight) and keys no longer go into the hidden input; in portrait
    and in landscape."""
    start_logged_in(run, step)
    step("press the left bar's private-message tab", press_nav, run, NAV_MESSAGES, "private messages")
    cell = step("a conversation in the list", lambda: run.wait(
        lambda s: sorted(s.find(cls="NRPrivateMsgContactsCell"), key=lambda v: v["frame"][1]),
        "a conversation row", 30))[0]
    step("open it", run.tap_view, cell)
    settings_over_typing(run, step, "portrait")
    step("Ctrl+R: landscape", run.rotate)
    settings_over_typing(run, step, "landscape")
    step("Ctrl+R: portrait", run.rotate)

