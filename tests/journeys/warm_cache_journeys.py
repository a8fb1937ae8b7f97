"""Journeys of a warm cache: pages and viewers opened again after the program
was closed and started anew, their pictures already stored by the last run."""

import os
import re

from moves import *  # noqa: F401,F403


# A picture lower than the detail page's stand-in for it (the page shrinks the
# message's row to it once it has it), in bands of strong colours.
PICTURE = (600, 300)
PICTURE_BANDS = ((220, 60, 50), (240, 190, 40), (40, 150, 80), (50, 90, 210))


def post_picture(run, words):
    """linxi (whom the user follows) posts `words` with the picture; answers its id."""
    w, h = PICTURE
    rows = [b"".join(bytes(PICTURE_BANDS[x * len(PICTURE_BANDS) // w]) for x in range(w))] * h
    path = os.path.join(run.work, "warm-picture.png")
    with open(path, "wb") as f:
        f.write(png_bytes(w, h, rows))
    return run.as_other("linxi", "post-picture", words, path)


def whole_in_list(s, row):
    """The row wholly inside the home list's sight."""
    f = visible_frame(row)
    return abs(f[3] - row["frame"][3]) <= 1 and f[3] >= 60


def row_lines(s, row):
    """The lines drawn inside a row's frame on screen, top down."""
    f = visible_frame(row)
    return sorted((t for t in s.texts if inside(centre(t["frame"]), f)), key=lambda t: (t["frame"][1], t["frame"][0]))


def tap_line(s, row):
    """Where a tap opens the row's message: its time (刚刚, 5分钟前, a date),
    left of 来自… (the words may hold names, topics and links, which open other
    pages)."""
    lines = row_lines(s, row)
    for source in (t for t in lines if t["text"].startswith("来自")):
        y = centre(source["frame"])[1]
        times = [t for t in lines if abs(centre(t["frame"])[1] - y) <= 3 and t["frame"][0] < source["frame"][0]]
        if times:
            return min(times, key=lambda t: t["frame"][0])
    return None


def home_row_saying(run, words):
    """The date line of the home row whose words hold `words`, at rest and
    wholly in sight (the wheel looks further down, then back up)."""
    for turn in list(range(6)) + [-1] * 3:
        s = run.settled("the home list")
        for row in message_rows(s):
            line = tap_line(s, row)
            if line and words in "".join(t["text"] for t in row_lines(s, row)) and whole_in_list(s, row):
                return line
        pages = [visible_frame(v) for v in s.find(cls="NRBasePageView")]
        if not pages:
            raise StepFailed("no list on the home page")
        run.wheel(centre(pages[0]), 3 if turn >= 0 else -12)
    raise StepFailed("no home row says %r" % words)


def detail_words(s):
    inside_detail = [t["text"] for t in s.texts if any(
        inside(t["frame"][:2], visible_frame(d)) and
        inside((t["frame"][0] + t["frame"][2], t["frame"][1] + t["frame"][3]), visible_frame(d))
        for d in s.find(cls="NRMsgDetailView"))]
    return "".join("".join(inside_detail).split())


def colourful(pixels, frame):
    """A picture drawn in the frame, not the grey stand-in shown while it
    loads: some of its samples are clearly coloured."""
    got = samples(pixels, frame)
    return len(got) == 25 and sum(1 for c in got if max(c) - min(c) >= 40) >= 3


def detail_picture(run, s):
    """The picture the detail page's message shows, drawn (coloured, not the
    grey stand-in)."""
    pics = [v for v in s.views if "ImageView" in v["class"] and not v.get("hidden") and
            visible_frame(v)[2] >= 60 and visible_frame(v)[3] >= 40 and
            any(class_matches(a["class"], "NRMsgDetailContentView") for a in s.ancestors(v))]
    if not pics:
        return None
    pixels = window_pixels(run)
    for v in pics:
        if colourful(pixels, visible_frame(v)):
            return v
    return None


def open_detail(run, words, picture, orientation):
    """Taps the home row saying `words`: its detail page shows its words (and,
    for a picture post, its picture drawn), in `orientation`."""
    line = home_row_saying(run, words)
    run.tap_view(line)
    state = {}

    def shown(s):
        if s.orientation != orientation or not detail_shown(s):
            state["why"] = "no detail page in %s" % orientation
            return False
        if "".join(words.split()) not in detail_words(s):
            state["why"] = "the detail page does not show %r" % words
            return False
        if picture and not detail_picture(run, s):
            state["why"] = "the detail page shows no picture drawn"
            return False
        return True
    try:
        run.wait(shown, "the detail page of %r%s (%s)" % (words, " with its picture" if picture else "",
                                                         orientation), 60)
    except StepFailed as e:
        raise StepFailed("%s\n    (%s)" % (e, state.get("why", "")))


def restart(run, step, orientation):
    """The window closed ("shut down", status 0), the program started again, the
    home list at rest after its refresh at start, turned to `orientation`."""
    step("close the window", run.close_window)
    step("the program ends in order", wait_shut_down, run)
    step("start the program again", run.start_app)
    step("the home page", lambda: run.wait(home_shown, "the home page", 90))
    step("the home list at rest, loaded", settled_until, run,
         lambda s: len(message_rows(s)) >= 2 and not list_loading(s), "the home list at rest, loaded", 60)
    if orientation == "landscape":
        step("Ctrl+R: landscape", run.rotate)


@journey
def picture_detail_again(run, step):
    """A picture post's detail page opened, the program closed and started
    again, the page opened again with the picture stored: three rounds, in
    portrait and landscape by turns; each time the page shows the message's
    words and its picture drawn, and the program ends in order."""
    words = "再看这张图%d" % (os.getpid() % 1000)
    step("linxi posts a picture", post_picture, run, words)
    start_logged_in(run, step)
    orientations = ("portrait", "landscape", "portrait", "landscape")
    for n, orientation in enumerate(orientations):
        if n:
            restart(run, step, orientation)
        step("open its detail page: words and picture (%s, run %d)" % (orientation, n + 1), open_detail, run, words,
             True, orientation)
        step("close the detail page (run %d)" % (n + 1), close_detail, run)


# -- Every kind of page and viewer, opened again after a restart --------------

def as_linxi(run, *args):
    return run.as_other("linxi", *args)


def in_micro_groups(s, v):
    return any("NRMicroGroup" in (a.get("controller") or a["class"]) for a in s.ancestors(v))


def group_row(run):
    """The date line and words of a post of the micro-group page's list, at rest."""
    s = settled_until(run, lambda s: s.has_controller("NRMicroGroupRootViewController") and not list_loading(s) and
                      [r for r in message_rows(s) if in_micro_groups(s, r) and tap_line(s, r)],
                      "the micro-group list at rest with posts", 60)
    for row in sorted(message_rows(s), key=lambda v: v["frame"][1]):
        lines = row_lines(s, row)
        if in_micro_groups(s, row) and tap_line(s, row) and len(lines) > 1 and whole_in_list(s, row):
            return tap_line(s, row), lines[1]["text"]
    raise StepFailed("no post of the micro-group list wholly in sight")


def open_group_post(run, state):
    """广场 -> 微群: a post of the group's list (the same one each run) opens
    its detail page, which shows its words; the page closed, then the
    micro-group page."""
    from hall_journeys import close_micro_groups
    press_nav(run, NAV_HALL, "hall")
    press_titled(run, "微群", None)
    line, words = group_row(run)
    if state.setdefault("group words", words) != words:
        s = run.screen()
        hits = [tap_line(s, r) for r in message_rows(s) if in_micro_groups(s, r) and
                state["group words"] in "".join(t["text"] for t in row_lines(s, r))]
        if not hits or not hits[0]:
            raise StepFailed("the group post %r is not in the list's sight" % state["group words"])
        line, words = hits[0], state["group words"]
    run.tap_view(line)
    run.wait(lambda s: detail_shown(s) and "".join(words.split()) in detail_words(s),
             "the group post's detail page showing %r" % words, 60)
    close_detail(run)
    close_micro_groups(run)


def conversation_with_pictures(run):
    """私信: 林夕's conversation shows the picture she sent in her bubble; a tap
    opens it full size; the viewer and the conversation closed."""
    import private_message_journeys as pm
    press_nav(run, NAV_MESSAGES, "private messages")
    pm.open_partner_conversation(run)
    pm.wait_bubble_pictures(run, "林夕's picture in her bubble", [("partner", pm.ARRIVED_COLOUR)], 90)
    pm.open_bubble_picture(run, pm.ARRIVED_COLOUR)
    pm.close_viewer(run)
    pm.close_conversation(run)


def pager_back_button(s):
    """The pager's back button: the 60-point square button at its top right."""
    for pager in s.find(cls="NRRawImageView"):
        hits = [b for b in s.find(cls="Button", within=pager["id"]) if abs(b["frame"][2] - 60) <= 1 and
                abs(b["frame"][3] - 60) <= 1 and b["frame"][1] <= 30]
        if hits:
            return max(hits, key=lambda b: b["frame"][0])
    return None


def profile_album_pager(run):
    """In landscape (where the album's profile panel stands beside its
    pictures): the own profile with its counts, its album and the album's
    first picture in the pager, loaded; the pager and the album closed, the
    window turned back to portrait."""
    from picture_journeys import open_own_album_pager
    run.rotate()
    open_profile(run)
    run.wait(lambda s: s.has_controller("NRPersonalProfileRootController") and
             [t for t in s.texts if re.match(r"^广播:\d+$", t["text"])], "the own profile with its counts (广播:n)", 60)
    open_own_album_pager(run)
    run.tap_view(run.wait(pager_back_button, "the pager's back button", 30))
    run.wait(lambda s: not s.find(cls="NRRawImageView") and s.has_controller("NRPhotoAlbumViewController"),
             "the pager closed, the album back", 30)
    run.settled("the album")
    run.tap_view(run.wait(lambda s: [b for b in s.find(cls="Button") if not b.get("title") and b.get("tag") == 8880],
                          "the album's ✕", 30)[0])
    run.wait(lambda s: not s.has_controller("NRPhotoAlbumViewController"), "the album closed", 30)
    run.rotate()


def every_page(run, step, posts, state, name):
    """Each kind of page and viewer opened once and closed."""
    for kind, words, picture in posts:
        step("the %s's detail page (%s)" % (kind, name), open_detail, run, words, picture, "portrait")
        step("close it (%s)" % name, close_detail, run)
    step("a micro-group post's detail page (%s)" % name, open_group_post, run, state)
    step("林夕's conversation, her picture full size (%s)" % name, conversation_with_pictures, run)
    step("the own profile, its album, the pager, in landscape (%s)" % name, profile_album_pager, run)
    step("back to the home list (%s)" % name, lambda: (
        press_nav(run, NAV_HOME, "home"), settled_until(run, lambda s: home_shown(s) and len(message_rows(s)) >= 2,
                                                        "the home list", 30)))


@journey
def every_viewer_again(run, step):
    """Every kind of page and viewer opened once, then again after the program
    was closed and started anew (their pictures stored): a text post's, a
    picture post's, a repost's and a micro-group post's detail pages, 林夕's
    conversation with a picture (shown full size), the own profile, its album
    and the pager."""
    tag = os.getpid() % 1000
    picture_words = "缓存里的图%d" % tag
    text_words = "只有文字%d" % tag
    repost_words = "转一下这张图%d" % tag
    import private_message_journeys as pm

    def post_all():
        picture_id = post_picture(run, picture_words)
        as_linxi(run, "post", text_words)
        as_linxi(run, "repost", picture_id, repost_words)
        pm.partner_sends_picture(run)
    step("linxi posts a picture, words, a repost of the picture and sends a picture", post_all)
    start_logged_in(run, step)
    posts = (("text post", text_words, False), ("picture post", picture_words, True),
             ("repost", repost_words, True))
    state = {}
    every_page(run, step, posts, state, "first run")
    restart(run, step, "portrait")
    every_page(run, step, posts, state, "after the restart")
