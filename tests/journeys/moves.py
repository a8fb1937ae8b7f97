"""Moves the journeys share: the login, the home page and its list, the left
bar, titled buttons, a screen at rest."""

import os
import subprocess
import time

from driver import *  # noqa: F401,F403


def login_page(s):
    fields = s.find(cls="TextField")
    return len(fields) >= 2 and s.find(cls="Button", title="登录") and not s.dimmed


def fill_field(run, field_of, text, what):
    """Taps the field, waits until it takes the keyboard, empties it with its
    clear button when it holds text, types the text."""
    field = run.wait(field_of, what)
    run.tap_view(field)
    editing = run.wait(lambda s: s.keyboard.get("visible") and [v for v in s.find(cls="TextField")
                                                               if v.get("firstResponder") and v["id"] == field["id"]],
                       "the keyboard for %s" % what)[0]
    if editing.get("text"):
        if "clearButton" not in editing:
            raise StepFailed("%s holds text and shows no clear button" % what)
        run.tap(centre(editing["clearButton"]))
        run.wait(lambda s: [v for v in s.find(cls="TextField") if v["id"] == field["id"] and not v.get("text")],
                 "%s emptied by its clear button" % what)
    run.type_text(text)
    return field


def type_login(run, password):
    run.wait(login_page, "the login page", 90)
    s = run.screen()
    fields = sorted(s.find(cls="TextField"), key=lambda v: v["frame"][1])
    account, secret = fields[0], fields[1]
    fill_field(run, lambda s2: [v for v in s2.find(cls="TextField") if v["id"] == account["id"]][0], ACCOUNT,
               "the account field")
    run.wait(lambda s2: s2.find(cls="TextField", text=ACCOUNT), "the account typed")
    fill_field(run, lambda s2: [v for v in s2.find(cls="TextField") if v["id"] == secret["id"]][0], password,
               "the password field")
    run.wait(lambda s2: [v for v in s2.find(cls="TextField") if v.get("secure") and len(v.get("text", "")) ==
                         len(password)], "the password typed")
    button = run.wait(lambda s2: s2.find(cls="Button", title="登录"), "the login button")[0]
    run.tap_view(button)


def fills_window(frame, size, slack=2):
    return abs(frame[0]) <= slack and abs(frame[1]) <= slack + 20 and abs(frame[2] - size[0]) <= slack and \
        size[1] - 20 - slack <= frame[3] <= size[1] + slack


def home_shown(s):
    return s.has_controller("NRMajorViewController") and not s.has_controller("NRLoginViewController") and \
        not s.has_controller("NRUserGuideViewController")


def overflowing(s):
    """Views of the main window (outside scrolled content) that reach past
    the screen: a page not laid out to the window's size. A square made to
    cover the screen in both orientations is not counted."""
    w, h = s.size
    out = []
    for v in s.views:
        if v.get("hidden") or v["window"] != 0:
            continue
        f = v["frame"]
        if f[2] >= max(PORTRAIT) and f[3] >= max(PORTRAIT):
            continue
        if f[0] + f[2] <= w + 2 and f[1] + f[3] <= h + 2 and f[0] >= -2 and f[1] >= -2:
            continue
        if any("ScrollView" in a["class"] or "TableView" in a["class"] for a in s.ancestors(v)):
            continue
        out.append(v)
    return out


def check_fills(run, orientation):
    """The root page fills the window, and nothing of the pages on it reaches
    past the window's edges."""
    size = PORTRAIT if orientation == "portrait" else LANDSCAPE

    def ok(s):
        if s.orientation != orientation or tuple(s.size) != size:
            return False
        frames = s.controller_frames("NRMajorViewController")
        return frames and fills_window(frames[0], size) and not overflowing(s)

    try:
        return run.wait(ok, "the home page laid out to the %s window (%dx%d)" % ((orientation,) + size), 20)
    except StepFailed as e:
        s = run.screen()
        frames = s.controller_frames("NRMajorViewController") if s else []
        over = overflowing(s) if s else []
        raise StepFailed("%s; the root page's frame is %s%s" % (
            str(e).split("\n")[0], frames[:1],
            "; views past the window's edge: " + ", ".join("%s %s" % (v["class"], v["frame"]) for v in over[:6])
            if over else ""))


def pass_guide(run):
    """Swipes through the first-use guide when it shows."""
    def guide_or_home(s):
        if s.has_controller("NRUserGuideViewController"):
            return "guide"
        if home_shown(s):
            return "home"
        return None
    what = run.wait(guide_or_home, "the guide or the home page after the login", 120)
    for _ in range(6):
        if what == "home":
            return
        run.settled("the guide")
        if run.answer_update_prompt(run.screen()):
            run.settled("the guide without the prompt")
        # Across the X window as it is (the page may be laid out for another size).
        _x, _y, w, h = run.origin()
        run.drag((w * 0.9, h * 0.5), (w * 0.05, h * 0.5), steps=10)
        # The last page closes with a tap on its button, if it has one.
        try:
            what = run.wait(lambda s2: "home" if home_shown(s2) else None, "the home page after a swipe", 4)
        except StepFailed:
            s = run.screen()
            buttons = [b for b in s.find(cls="Button", controller="NRUserGuideViewController")]
            if buttons:
                run.tap_view(buttons[-1])
            what = guide_or_home(run.screen()) or "guide"
    run.wait(home_shown, "the home page after the guide", 30)


def start_logged_in(run, step):
    step("log in once (headless run)", run.stored_login)
    step("start the program", run.start_app)
    step("the home page", lambda: run.wait(home_shown, "the home page", 90))
    step("the home list shows messages", lambda: run.wait(lambda s: len(message_rows(s)) >= 2,
                                                          "rows of the home list", 60))
    # The stored list shows at once and is refreshed once per login: rows are
    # read once that refresh has brought its answer and the list is at rest.
    step("the home list's refresh at start is over", settled_until, run,
         lambda s: len(message_rows(s)) >= 2 and not list_loading(s), "the home list at rest, loaded", 60)


def list_loading(s):
    """A list's pull header says 正在加载 while it loads; once the list slides
    back over it the header is out of sight (its lines may keep their text)."""
    pages = [visible_frame(v) for v in s.find(cls="NRBasePageView")]
    return any(inside(centre(t["frame"]), f) for t in s.drawn("正在加载") for f in pages)


def message_rows(s):
    return [v for v in s.find(cls="PrimaryTimelineCell")]


def row_texts(s, row):
    """The lines of text drawn inside a row's frame on screen."""
    f = visible_frame(row)
    return [t["text"] for t in s.texts
            if f[0] <= centre(t["frame"])[0] <= f[0] + f[2] and f[1] <= centre(t["frame"])[1] <= f[1] + f[3]]


def row_with(s, predicate):
    for row in sorted(message_rows(s), key=lambda v: v["frame"][1]):
        if predicate(" ".join(row_texts(s, row))):
            return row
    return None


def detail_shown(s):
    return s.has_controller("NRMsgDetailViewController") or s.find(cls="NRMsgDetailView")


def settled_until(run, predicate, what, seconds):
    """The first screen at rest for which `predicate` holds. The update
    prompt a login may bring is answered on the way, as run.wait does: a
    screen at rest under it would otherwise be waited on until the deadline."""
    until = time.monotonic() + deadline(seconds)
    while True:
        s = run.settled(what)
        if predicate(s):
            return s
        run.answer_update_prompt(s)
        if time.monotonic() > until:
            raise StepFailed("%s: not seen on a screen at rest within %d s\n    last seen: %s" %
                             (what, deadline(seconds), s.summary()))
        time.sleep(0.2)


def press_titled(run, title, controller):
    """Presses the button (or the labelled area) titled so; prefers buttons."""
    def find(s):
        hits = [v for v in s.find(cls="Button") if (v.get("title") or "").startswith(title) and
                v.get("interactive", True) and v.get("enabled", True)]
        if controller:
            hits = [v for v in hits if any(controller in (a.get("controller") or a["class"]) for a in s.ancestors(v))
                    or controller in (v.get("controller") or "")] or hits
        if not hits:
            hits = s.find(text=title)
        if not hits:
            # Text a row draws itself.
            hits = [{"frame": t["frame"]} for t in s.drawn(exact=title)]
        return hits
    hits = run.wait(find, "a control titled %s" % title, 30)
    run.tap_view(hits[-1])


# The left bar's buttons, by their tags: the account's head picture (0), the
# tabs home (1), mentions (2), private messages (3), search (4), hall (5), and
# the tools refresh (7), new post (8), settings (9).
NAV_HEAD, NAV_HOME, NAV_MESSAGES, NAV_SEARCH, NAV_HALL, NAV_REFRESH, NAV_POST, NAV_SETTINGS = 0, 1, 3, 4, 5, 7, 8, 9


def nav_button(s, tag):
    bars = s.find(cls="NRNaviBar")
    if not bars:
        return None
    inside = [v for v in s.views if s.is_inside(v, bars[0]["id"]) and s.by_id[v["parent"]]["id"] == bars[0]["id"]]
    for v in inside:
        if v.get("tag", 0) == tag and ("Button" in v["class"]):
            return v
    return None


def press_nav(run, tag, what):
    button = run.wait(lambda s: nav_button(s, tag), "the left bar's %s button" % what, 30)
    if button.get("interactive") is False:
        raise StepFailed("the left bar's %s button takes no touches" % what)
    run.tap_view(button)


def open_profile(run):
    press_nav(run, NAV_HEAD, "head picture")
    run.wait(lambda s2: s2.has_controller("NRPersonalProfileRootController"), "the own profile page", 30)
    # In place before its controls are read: a counter read while the page
    # still comes in over the last one is tapped where it no longer is.
    run.settled("the own profile page")


def press_compose(run):
    press_nav(run, NAV_POST, "new post")


def wait_shut_down(run):
    try:
        status = run.app.wait(timeout=deadline(90))
    except subprocess.TimeoutExpired:
        raise StepFailed("the program did not end within %d s of the close" % deadline(90))
    run.procs.remove(run.app)
    out = open(run.app_out, encoding="utf-8", errors="replace").read()
    if status != 0 or "shut down" not in out:
        raise StepFailed("the program ended with status %s; 'shut down' %s printed (see %s)" %
                         (status, "was" if "shut down" in out else "was not", run.app_out))


# -- Requests held by the paused sample service.

def _unread_bytes(port, port_field, states):
    """The bytes unread in the kernel's receive queues of the TCP connections
    (/proc/net/tcp and tcp6) in one of `states` whose local (`port_field` 1)
    or far (2) end is `port`."""
    total = 0
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as f:
                lines = f.read().splitlines()[1:]
        except OSError:
            continue
        for line in lines:
            fields = line.split()
            if len(fields) > 4 and fields[3] in states and int(fields[port_field].rsplit(":", 1)[1], 16) == port:
                total += int(fields[4].split(":")[1], 16)
    return total


def service_unread_bytes(run):
    """The bytes the sample service's open connections hold unread: while the
    service is paused, a request sent to it waits there. Established
    connections only (state 01): a listening socket counts the connections
    waiting to be taken, not bytes."""
    return _unread_bytes(run.port, 1, ("01",))


def client_unread_bytes(run):
    """The bytes the program's connections to the sample service hold unread
    (established, or closed by the service after its answer: 08): while the
    program is stopped, an answer waits there."""
    return _unread_bytes(run.port, 2, ("01", "08"))


def wait_request_queued(run, queued, what):
    """Waits until a request sent to the paused service waits there whole:
    its connections hold more unread bytes than the `queued` read before it
    was sent, the same on two looks in a row (a request still being written
    grows between them)."""
    last = [None]

    def whole_request():
        now = service_unread_bytes(run)
        steady = now > queued and now == last[0]
        last[0] = now
        return steady
    run.poll(whole_request, what, 30, screen=False)


# -- Pictures on the screen: the window's pixels, and the picture source's
# thumbnails (the photo library of the editor and of a conversation).

def window_pixels(run):
    """The window's pixels now: width, height and RGB rows (points = pixels)."""
    data = subprocess.run(["xwd", "-silent", "-id", str(run.window)], env={**os.environ, "DISPLAY": run.display},
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=deadline(60)).stdout
    return xwd_to_rgb(data)


def samples(pixels, frame):
    """A 5 x 5 grid of colours over the middle of a frame of the window."""
    w, h, rows = pixels
    out = []
    for i in range(5):
        for j in range(5):
            x = int(frame[0] + frame[2] * (0.2 + 0.15 * i))
            y = int(frame[1] + frame[3] * (0.2 + 0.15 * j))
            if 0 <= x < w and 0 <= y < h:
                out.append(tuple(rows[y][3 * x:3 * x + 3]))
    return out


def shows_colour(pixels, frame, colour):
    got = samples(pixels, frame)
    near = [c for c in got if all(abs(a - b) <= 40 for a, b in zip(c, colour))]
    return len(got) == 25 and len(near) >= 20


def picker_views(s):
    """The views of the picture source's page."""
    pages = [v["id"] for v in s.views if class_matches(v.get("controller") or "", "ImagePickerController")]
    return [v for v in s.views if not v.get("hidden") and any(v["id"] == p or s.is_inside(v, p) for p in pages)]


def picker_thumbnails(s):
    """The picture source's thumbnails: picture views of its page, whole
    inside the window."""
    w, h = s.size
    out = []
    for v in picker_views(s):
        if "ImageView" not in v["class"]:
            continue
        f = visible_frame(v)
        if f[2] >= 40 and f[3] >= 40 and f[0] >= 0 and f[1] >= 0 and f[0] + f[2] <= w and f[1] + f[3] <= h:
            out.append(v)
    return out


def choose_library_picture(run, colour, thumbnails=picker_thumbnails, source="ImagePickerController"):
    """Taps the picture source's thumbnail that shows the picture (of a flat
    colour); `thumbnails` finds the source's thumbnails, `source` names its page."""
    def thumbnail(s):
        if s.moving:
            return None
        thumbs = thumbnails(s)
        if not thumbs:
            return None
        pixels = window_pixels(run)
        own = [t for t in thumbs if shows_colour(pixels, visible_frame(t), colour)]
        return own[0] if own else None
    run.tap_view(run.wait(thumbnail, "the picture source with the picture's thumbnail", 40))
    run.wait(lambda s: not s.has_controller(source), "the picture source gone", 30)


def close_detail(run):
    """The detail page's close button: the untitled button at the right end
    of its head."""
    def find(s):
        pages = s.find(cls="NRMsgDetailView")
        return pages and [v for v in s.find(cls="NRCombineButton") if not v.get("title") and
                          any(s.is_inside(v, p["id"]) for p in pages)]
    buttons = run.wait(find, "the detail page's close button", 30)
    run.tap_view(max(buttons, key=lambda v: v["frame"][0]))
    run.wait(lambda s: not s.find(cls="NRMsgDetailView"), "the detail page gone", 30)

