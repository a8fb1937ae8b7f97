"""Journeys of the web panel a link of a message's detail page opens."""

import os

from moves import *  # noqa: F401,F403
from warm_cache_journeys import detail_words, home_row_saying


def detail_page(s):
    pages = s.find(cls="NRMsgDetailView")
    return pages[0] if pages else None


def web_panel(s):
    panels = s.find(cls="NRiPadWebView")
    return panels[0] if panels else None


def open_detail_of(run, words):
    """Taps the home row saying `words` on its time: its detail page shows them."""
    run.tap_view(home_row_saying(run, words))
    run.wait(lambda s: detail_shown(s) and "".join(words.split()) in detail_words(s),
             "the detail page of %r" % words, 60)


def tap_link(run):
    """Taps the link the detail page's message shows (its button, near its
    right end): the web panel slides in and comes to rest."""
    def link(s):
        page = detail_page(s)
        if not page or not any(inside(centre(t["frame"]), visible_frame(page)) for t in s.drawn("pelto.example")):
            return None
        hits = [v for v in s.find(cls="NRElementButtonView") if s.is_inside(v, page["id"])]
        return hits[0] if hits else None
    # Read at rest: the page flies in with a bounce, and a link read on its
    # way would be tapped where it no longer is.
    x, y, w, h = visible_frame(link(settled_until(run, link, "the link drawn on the detail page at rest", 30)))
    run.tap((x + w - min(20, w / 2), y + h / 2))
    settled_until(run, web_panel, "the web panel at rest", 60)


def close_web_panel(run):
    """The web panel's close button: the right-most button of its toolbar."""
    def close_button(s):
        panel = web_panel(s)
        if not panel:
            return None
        buttons = [v for v in s.find(cls="NRCombineButton") if s.is_inside(v, panel["id"]) and
                   v["frame"][1] < panel["frame"][1] + 44]
        return max(buttons, key=lambda v: v["frame"][0]) if buttons else None
    run.tap_view(run.wait(close_button, "the web panel's close button", 30))
    run.wait(lambda s: not web_panel(s) and not s.moving, "the web panel gone and nothing moving", 30)


def detail_whole(run, orientation):
    """The detail page and its head's buttons (转播, 评论, 收藏, 更多 and its
    ×) lie wholly inside the window, in `orientation`."""
    state = {}

    def whole(s):
        if s.orientation != orientation or s.moving:
            state["why"] = "not at rest in %s" % orientation
            return False
        page = detail_page(s)
        if not page:
            state["why"] = "no detail page"
            return False
        w, h = s.size
        x, y, pw, ph = page["frame"]
        if x < -1 or x + pw > w + 1 or y < -1 or y + ph > h + 1:
            state["why"] = "the detail page at %s in the %dx%d window" % (page["frame"], w, h)
            return False
        buttons = [v for v in s.find(cls="NRCombineButton") if s.is_inside(v, page["id"])]
        titles = [v.get("title") or "×" for v in buttons]
        for title in ("转播", "评论", "收藏", "更多"):
            if not any(t.startswith(title) for t in titles):
                state["why"] = "no %s button on the detail page in sight (%s)" % (title, titles)
                return False
        for v in buttons:
            bx, by, bw, bh = v["frame"]
            if bx < 0 or bx + bw > w or by < 0 or by + bh > h:
                state["why"] = "its button %s at %s" % (v.get("title") or "×", v["frame"])
                return False
        return True
    try:
        run.wait(whole, "the detail page whole in the %s window" % orientation, 30)
    except StepFailed as e:
        raise StepFailed("%s\n    (%s)" % (e, state.get("why", "")))


@journey
def web_panel_turns(run, step):
    """A message with a link opened on its detail page, in landscape: the
    link opens the web panel; Ctrl+R to portrait, the panel closed with its
    close button: the detail page and its head's buttons whole in the portrait
    window (screenshot `detail-after-web-panel-portrait` kept); the same from
    portrait to landscape (`detail-after-web-panel-landscape`)."""
    words = "这里有个链接%d" % (os.getpid() % 1000)
    step("linxi posts words with a link", run.as_other, "linxi", "post",
         "%s http://127.0.0.1:9/page%d" % (words, os.getpid() % 1000))
    start_logged_in(run, step)
    step("Ctrl+R: landscape", run.rotate)
    for start, turned in (("landscape", "portrait"), ("portrait", "landscape")):
        step("open the detail page (%s)" % start, open_detail_of, run, words)
        step("its link opens the web panel (%s)" % start, tap_link, run)
        step("Ctrl+R: %s" % turned, run.rotate)
        step("close the web panel (%s)" % turned, close_web_panel, run)
        step("the detail page whole in the window (%s)" % turned, detail_whole, run, turned)
        step("keep the picture (%s)" % turned, run.keep_evidence, "detail-after-web-panel-" + turned)
        step("close the detail page (%s)" % turned, close_detail, run)

