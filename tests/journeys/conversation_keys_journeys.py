"""Keys typed right after a conversation closes (its × or the left bar's 首页): they never reach the closed
conversation's input, whose kept words stay whole."""

import os

from moves import *  # noqa: F401,F403
from private_message_journeys import PARTNER_NICK, input_text, open_conversation_input, open_partner, text_inputs


def close_button(s):
    """The conversation's × at the title area's right end."""
    w = s.size[0]
    hits = [v for v in s.find(cls="Button") if v.get("enabled", True) and v["frame"][1] < 40 and
            v["frame"][0] > w - 100 and abs(v["frame"][0] + v["frame"][2] - w) <= 1]
    return hits[0] if hits else None


def tap_then_type(run, view, keys):
    """A tap on the view and, in the same stroke of input (no wait between),
    the keys: xdotool key names ("a", "Return", "BackSpace")."""
    run.clear_update_prompt()
    x, y = run.to_x(centre(visible_frame(view)))
    args = ["mousemove", "--sync", x, y, "mousedown", 1, "sleep", 0.08, "mouseup", 1]
    for k in keys:
        args += ["sleep", 0.04, "key", k]
    run.xdotool(*args)
    run.sync()


def focused_input(s):
    fr = (s.data.get("firstResponder") or {}).get("view")
    return [v for v in text_inputs(s) if v["id"] == fr]


def input_holds_only(run, kept, where):
    """The conversation opened again: its input holds the kept words, nothing
    more, nothing less (read once at rest, the words loaded)."""
    run.wait(lambda s: kept in input_text(s), "%s in the conversation's input (%s)" % (kept, where), 30)
    s = run.settled("the conversation opened again (%s)" % where)
    inputs = [v.get("text", "") for v in text_inputs(s) if v.get("text")]
    if inputs != [kept]:
        raise StepFailed("the conversation's input holds %r, not only the kept words %r (%s)" % (inputs, kept, where))


def keys_after_closing(run, step, kept, closer, keys, where):
    """With the conversation open and its input holding the focus, a tap on
    the closer and keys at once; the conversation opened again holds only the
    kept words."""
    step("the conversation's input takes the keyboard (%s)" % where, open_conversation_input, run)
    step("the input holds the kept words (%s)" % where, lambda: run.wait(
        lambda s: [v for v in focused_input(s) if v.get("text") == kept], "%s in the focused input" % kept, 30))
    target = step("what closes it (%s)" % where, lambda: run.wait(closer, "the control that closes it", 30))
    step("tap it and type %s at once (%s)" % (" ".join(keys), where), tap_then_type, run, target, keys)
    step("the conversation closed (%s)" % where, lambda: run.wait(
        lambda s: not s.find(cls="NRPrivateMsgConversationCell"), "the conversation gone", 30))
    step("no input has the focus, no keyboard (%s)" % where, lambda: run.wait(
        lambda s: not focused_input(s) and not s.keyboard.get("visible"), "no focus and no keyboard", 30))
    open_partner(run, step)
    step("its input holds only the kept words (%s)" % where, input_holds_only, run, kept, where)


@journey
def keys_after_conversation_close(run, step):
    """林夕's conversation with words typed and not sent: its × tapped and keys
    typed at once ("abcd", a line break, "efg"), then (landscape) the × with
    three BackSpaces at once, then (landscape) the left bar's 首页 with keys:
    each time the conversation opened again holds only its words, whole."""
    kept = "你好再见%d" % (os.getpid() % 1000)
    start_logged_in(run, step)
    open_partner(run, step)
    step("the conversation's input takes the keyboard", open_conversation_input, run)
    step("type words, not sent", run.type_text, kept)
    keys_after_closing(run, step, kept, close_button,
                       ["a", "b", "c", "d", "Return", "e", "f", "g"], "portrait, ×")
    step("Ctrl+R: landscape", run.rotate)
    keys_after_closing(run, step, kept, close_button, ["BackSpace", "BackSpace", "BackSpace"], "landscape, ×")
    keys_after_closing(run, step, kept, lambda s: nav_button(s, NAV_HOME), ["x", "y", "z", "BackSpace"],
                       "landscape, 首页")
    step("Ctrl+R: portrait", run.rotate)
    keys_after_closing(run, step, kept, close_button, ["BackSpace", "Return", "h", "i"], "portrait, × again")
