"""Chinese typed right after 评论 or 转播 is pressed on a message's detail page, as xdotool types it (each
character through a key it maps for the moment and unmaps after): every character arrives."""

from moves import *  # noqa: F401,F403
from writing_journeys import close_editor_with, open_message_with_comments

WORDS = "评论内容"
TRIES = 20


def editor_texts(s):
    return [v.get("text") or "" for v in s.find(cls="TextView")
            if any("NREdit" in (a.get("controller") or a["class"]) for a in s.ancestors(v))]


def press_then_type(run, title):
    """A tap on the detail page's button and, in the same stroke of input, the
    words typed 300 ms apart (xdotool binds each character to a spare key,
    sends it and unbinds it, all while the editor opens)."""
    def find(s):
        return [v for v in s.find(title=title) + s.find(text=title)
                if v.get("enabled", True) and v.get("interactive", True) and
                any("NRMsgDetail" in (a.get("controller") or a["class"]) for a in s.ancestors(v))]
    button = run.wait(find, "the detail page's %s" % title, 30)[-1]
    run.clear_update_prompt()
    x, y = run.to_x(centre(visible_frame(button)))
    run.xdotool("mousemove", "--sync", x, y, "mousedown", 1, "sleep", 0.08, "mouseup", 1,
                "sleep", 0.3, "type", "--delay", 300, WORDS)
    run.sync()


def tries(run, step, title):
    lost = []
    for i in range(TRIES):
        label = "%s, try %d" % (title, i + 1)
        step("%s: press %s and type %s at once" % (label, title, WORDS), press_then_type, run, title)
        try:
            run.wait(lambda s: any(WORDS in t for t in editor_texts(s)), "%s whole in the editor" % WORDS, 6)
        except StepFailed:
            lost.append(" / ".join(editor_texts(run.settled("%s: the editor" % label))) or "(nothing)")
        step("%s: 关闭, then 放弃" % label, close_editor_with, run, "放弃")
    if lost:
        raise StepFailed("%s: characters lost in %d of %d tries: %s" % (title, len(lost), TRIES, "; ".join(lost)))


@journey
def chinese_after_comment_and_repost(run, step):
    """A message's detail page: 评论 pressed and 评论内容 typed at once (300 ms
    between keys, each Chinese character through a key bound for the moment),
    20 times; then 转播 the same way, 20 times: every character arrives."""
    start_logged_in(run, step)
    open_message_with_comments(run, step)
    step("评论: every character arrives", tries, run, step, "评论")
    step("转播: every character arrives", tries, run, step, "转播")
