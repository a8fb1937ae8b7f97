"""Journeys of pictures: the picture source of the editor, the full-size
viewer's 保存, the original-picture pager."""

import os

from moves import *  # noqa: F401,F403


# The picture source: the photo library of the editor's picture button. The
# library is the folder Pictures of the program's home (where the viewer's
# 保存 writes too); the journey puts a picture of one flat colour there.
LIBRARY_PICTURE = "journey-library.png"
LIBRARY_COLOUR = (214, 38, 190)


def put_library_picture(run):
    folder = os.path.join(run.home, "Pictures")
    os.makedirs(folder, exist_ok=True)
    rows = [bytes(LIBRARY_COLOUR) * 320 for _ in range(240)]
    with open(os.path.join(folder, LIBRARY_PICTURE), "wb") as f:
        f.write(png_bytes(320, 240, rows))


def shows_a_picture(pixels, frame):
    """Not one flat fill (an empty thumbnail's ground): the colours differ."""
    got = samples(pixels, frame)
    return len(got) == 25 and max(max(c[k] for c in got) - min(c[k] for c in got) for k in range(3)) >= 30


def picker_inside_window(s):
    w, h = s.size
    frames = s.controller_frames("ImagePickerController")
    return frames and all(f[0] >= 0 and f[1] >= 0 and f[0] + f[2] <= w + 0.5 and f[1] + f[3] <= h + 0.5
                          for f in frames)


def caption_thumbnail(s, thumbs, caption):
    """The thumbnail right above a caption of the picture source."""
    cf = caption["frame"]
    best = None
    for t in thumbs:
        f = visible_frame(t)
        if f[0] - 2 <= centre(cf)[0] <= f[0] + f[2] + 2 and 0 <= cf[1] - (f[1] + f[3]) <= 30:
            best = t
    return best


def wait_library_shown(run, orientation):
    """Waits until the picture source, inside the window, shows the library
    picture's thumbnail in its colour and the saved picture's thumbnail
    (captioned IMG_…) as a picture."""
    state = {}

    def ok(s):
        if s.orientation != orientation or not picker_inside_window(s):
            return False
        thumbs = picker_thumbnails(s)
        if len(thumbs) < 2 or s.moving:
            state["why"] = "%d thumbnails whole inside the window" % len(thumbs)
            return False
        captions = [v for v in picker_views(s) if class_matches(v["class"], "Label") and
                    (v.get("text") or "").startswith("IMG_")]
        saved = [caption_thumbnail(s, thumbs, c) for c in captions]
        saved = [t for t in saved if t]
        if not saved:
            state["why"] = "no thumbnail above a caption IMG_…"
            return False
        pixels = window_pixels(run)
        own = [t for t in thumbs if shows_colour(pixels, visible_frame(t), LIBRARY_COLOUR)]
        if not own:
            state["why"] = "no thumbnail shows the library picture's colour"
            return False
        if not [t for t in saved if t not in own and shows_a_picture(pixels, visible_frame(t))]:
            state["why"] = "the saved picture's thumbnail shows no picture"
            return False
        return True
    try:
        run.wait(ok, "the picture source inside the %s window with both thumbnails" % orientation, 40)
    except StepFailed as e:
        raise StepFailed("%s\n    (%s)" % (e, state.get("why", "no picture source inside the window")))


def press_toolbar_picture(run):
    def find(s):
        for bar in s.find(cls="NREditToolBarView"):
            for v in s.find(cls="Button", within=bar["id"]):
                if v.get("tag") == 16 and v.get("enabled", True):
                    return v
        return None
    run.tap_view(run.wait(find, "the editor's picture button", 30))


def open_savable_picture(run, page):
    """Opens a picture of a message row of the page in the full-size
    viewer and waits until it has loaded there (its 保存 answers)."""
    def picture(s):
        rows = [r for r in s.views if r["class"].endswith("Cell") and not r.get("hidden") and
                any(class_matches(a.get("controller") or a["class"], page) for a in s.ancestors(r))]
        for row in sorted(rows, key=lambda v: v["frame"][1]):
            pics = [v for v in s.views if s.is_inside(v, row["id"]) and "Image" in v["class"] and
                    v["frame"][2] >= 40 and v["frame"][3] >= 40 and v["frame"][0] > row["frame"][0] + 60]
            if pics:
                return pics[0], row
        return None
    found = None
    for _ in range(10):
        s = run.settled("the list of %s" % page)
        found = picture(s)
        if found:
            break
        pages = [v for v in s.views if class_matches(v.get("controller") or v["class"], page)]
        if not pages:
            raise StepFailed("no %s on the screen" % page)
        run.wheel(centre(visible_frame(pages[0])), 5)
    if not found:
        raise StepFailed("no message with a picture on %s" % page)
    run.tap_view(found[0])
    # A row's picture opens the viewer, or the message's page first: its
    # picture opens the viewer then.
    def viewer_or_detail(s):
        if s.has_controller("NRLargerImageController"):
            return "viewer"
        return "detail" if detail_picture(s) else None

    def detail_picture(s):
        pics = [v for v in s.views if "Image" in v["class"] and v["frame"][2] >= 150 and v["frame"][3] >= 100 and
                any(class_matches(a["class"], "NRMsgDetailView") for a in s.ancestors(v))]
        return pics[0] if pics else None
    if run.wait(viewer_or_detail, "the picture viewer or the message's page", 30) == "detail":
        run.tap_view(detail_picture(run.settled("the message's page")))
    run.wait(lambda s: s.has_controller("NRLargerImageController") and (save_button(s) or s.shows("图片加载失败")),
             "the picture loaded full size (保存 enabled)", 60)
    if not save_button(run.screen()):
        raise StepFailed("the full-size viewer says 图片加载失败")


def save_button(s):
    hits = [v for v in s.views if "Button" in v["class"] and v.get("title") == "保存" and v.get("enabled")]
    return hits[0] if hits else None


@journey
def picture_source(run, step):
    """The picture source shows a picture's thumbnail inside the window, and
    a picture saved from the viewer is offered there."""
    step("put a picture into the photo library folder", put_library_picture, run)
    start_logged_in(run, step)

    # The stored home list names its pictures at the address of the service
    # of the prepared login; the own profile's messages come from this one.
    step("open the own profile from the left bar", open_profile, run)
    step("open a picture of the profile's messages full size: 保存 answers", open_savable_picture, run,
         "NRPersonalProfileRootController")
    step("press 保存: 图片已保存到相册", lambda: (
        run.tap_view(save_button(run.screen())),
        run.wait(lambda s: run.saw("图片已保存到相册") or s.shows("图片已保存到相册"), "the tip 图片已保存到相册", 30)))

    # The tip is modal while it shows; then a tap closes the viewer.
    def close_viewer():
        run.wait(lambda s: not s.find(cls="NRTipsView"), "the tip gone", 15)
        run.settled("the viewer")
        run.tap((run.screen().size[0] / 2, run.screen().size[1] / 2))
        run.wait(lambda s: home_shown(s) and not s.has_controller("NRLargerImageController") and
                 not s.has_controller("NRMidImageController") and nav_button(s, NAV_POST), "the viewer closed", 30)
    step("close the viewer", close_viewer)
    step("press the compose button", press_compose, run)
    step("the editor", lambda: run.wait(lambda s: s.has_controller("NREditViewController"), "the editor", 30))
    step("press the editor's picture button", lambda: (run.settled("the editor"), press_toolbar_picture(run)))
    step("the picture source shows both pictures inside the portrait window", wait_library_shown, run, "portrait")
    step("Ctrl+R: landscape", run.rotate)
    step("the picture source shows both pictures inside the landscape window", wait_library_shown, run,
         "landscape")


def grid(pixels, frame, n=6):
    """An n x n grid of colours over a frame (of the window, or of a whole
    picture when the frame is its size)."""
    w, h, rows = pixels
    out = []
    for i in range(n):
        for j in range(n):
            x = min(w - 1, max(0, int(frame[0] + frame[2] * (i + 0.5) / n)))
            y = min(h - 1, max(0, int(frame[1] + frame[3] * (j + 0.5) / n)))
            out.append(tuple(rows[y][3 * x:3 * x + 3]))
    return out


def same_picture(a, b, slack=40):
    """Two grids of one picture: nearly every sample agrees."""
    alike = [1 for p, q in zip(a, b) if all(abs(x - y) <= slack for x, y in zip(p, q))]
    return len(a) == len(b) and len(alike) >= len(a) * 0.9


def pager_shown(s):
    """The pager's page that fills the window, its picture (the largest
    image view in it, whole on screen) and the caption: the lines drawn on
    the banner, without its buttons."""
    pagers = s.find(cls="NRRawImageView")
    if not pagers:
        return None
    w, h = s.size
    pages = [v for v in s.find(cls="NRScrollImageView", within=pagers[0]["id"])
             if abs(visible_frame(v)[0]) <= 1 and visible_frame(v)[2] >= w - 1]
    if len(pages) != 1:
        return None
    pics = [v for v in s.find(cls="ImageView", within=pages[0]["id"]) if visible_frame(v)[2] >= 100]
    if not pics:
        return None
    pic = max(pics, key=lambda v: visible_frame(v)[2] * visible_frame(v)[3])
    banners = s.find(cls="NRRawImageContentBannerView", within=pagers[0]["id"])
    caption = []
    if banners:
        bf = visible_frame(banners[0])
        caption = [t["text"] for t in s.texts if inside(centre(t["frame"]), bf) and t["text"] not in
                   ("转播", "评论", "收藏", "保存")]
    return {"picture": visible_frame(pic), "caption": " ".join(caption)}


def open_own_album_pager(run):
    """From the own profile: the album, then its first picture in the pager,
    loaded (保存 answers)."""
    def album_button(s):
        for album in s.find(cls="NRProfileMicroAlbum"):
            for b in s.find(cls="Button", within=album["id"]):
                return b
        return None
    run.tap_view(run.wait(album_button, "the profile's album button", 30))

    def cards(s):
        if not s.has_controller("NRPhotoAlbumViewController"):
            return None
        w, h = s.size
        out = []
        for cell in s.find(cls="NRPhotoAlbumWaterfallViewCell"):
            for v in s.find(cls="ImageView", within=cell["id"]):
                f = visible_frame(v)
                if f[2] >= 60 and f[3] >= 60 and f[0] >= 0 and f[1] >= 0 and f[0] + f[2] <= w and f[1] + f[3] <= h:
                    out.append(v)
                    break
        return out if len(out) >= 3 else None
    found = run.wait(cards, "the album with three pictures or more", 60)
    run.settled("the album")
    run.tap_view(sorted(found, key=lambda v: (v["frame"][1], v["frame"][0]))[0])
    wait_pager_loaded(run)


def saved_button(s):
    """保存 shown but off: the picture shown was saved already."""
    hits = [v for v in s.views if "Button" in v["class"] and v.get("title") == "保存" and not v.get("enabled")]
    return hits[0] if hits else None


def wait_pager_loaded(run, saved=False):
    """The pager's picture loaded with its caption: 保存 answers, or, for a
    picture saved already, stays off (a picture is saved once)."""
    def ok(s):
        shown = pager_shown(s)
        ready = saved_button(s) and not save_button(s) if saved else save_button(s)
        return shown if shown and shown["caption"] and ready and not s.moving else None
    return run.wait(ok, "the pager's picture loaded with its caption (保存 %s)" % ("off: saved already" if saved
                                                                                 else "enabled"), 60)


def short_drag(run, towards):
    """A short quick drag across the pager's middle: 90 points in 0.6 s,
    let go at once (a finger that flicks). The X server stamps each move as
    it is sent; the program measures the stroke's speed on those stamps, so
    a program slowed by the sanitizers or a loaded machine still sees it."""
    run.clear_update_prompt()
    w, h = run.screen().size
    x, y = w / 2.0, h / 2.0 - 100
    x0, y0 = run.to_x((x - towards * 45, y))
    x1, _y1 = run.to_x((x + towards * 45, y))
    args = ["mousemove", "--sync", x0, y0, "mousedown", 1]
    steps = 6
    for i in range(1, steps + 1):
        args += ["sleep", 0.1, "mousemove", int(x0 + (x1 - x0) * i / steps), y0]
    args += ["mouseup", 1]
    run.xdotool(*args)
    run.sync()


def check_page_turned(run, before, before_pixels, orientation):
    """After the drag the pager rests on another picture (its colours differ
    from the one before), and the caption is that picture's: no longer the
    caption of the picture left behind."""
    run.settled("the pager after the drag")
    shown = wait_pager_loaded(run)
    if run.screen().orientation != orientation:
        raise StepFailed("the window is no longer %s" % orientation)
    if same_picture(grid(window_pixels(run), shown["picture"]), before_pixels):
        raise StepFailed("the short drag left the picture where it was")
    if shown["caption"] == before["caption"]:
        raise StepFailed("the picture turned but the caption stayed on the old message: %r" % shown["caption"])
    return shown


def newest_saved(run, known):
    folder = os.path.join(run.home, "Pictures")
    names = [n for n in os.listdir(folder) if n.startswith("IMG_") and n not in known] if os.path.isdir(folder) else []
    return names


def save_shown_picture(run, shown, left_behind, orientation):
    """保存 saves the picture shown: the new file's picture is the one on the
    page, not the one left behind."""
    folder = os.path.join(run.home, "Pictures")
    known = set(os.listdir(folder)) if os.path.isdir(folder) else set()
    pixels = window_pixels(run)
    on_screen = grid(pixels, shown["picture"])
    run.tap_view(save_button(run.screen()))
    run.wait(lambda s: run.saw("图片已保存到相册") or s.shows("图片已保存到相册"), "the tip 图片已保存到相册", 30)
    names = run.poll(lambda: newest_saved(run, known), "a new picture in the Pictures folder", 30)
    with open(os.path.join(folder, names[0]), "rb") as f:
        saved = png_pixels(f.read())
    got = grid(saved, (0, 0, saved[0], saved[1]))
    run.screenshot(os.path.join(run.out, "pager-saved-%s.png" % orientation))
    if not same_picture(got, on_screen):
        if same_picture(got, left_behind):
            raise StepFailed("保存 saved the picture left behind, not the one shown")
        raise StepFailed("保存 saved a picture other than the one shown")
    run.wait(lambda s: not s.find(cls="NRTipsView"), "the tip gone", 15)


@journey
def pager_short_drag(run, step):
    """In the original-picture pager a short quick drag turns the picture,
    and the caption and 保存 follow the picture shown, in both orientations
    (to the second picture in landscape, on to the third in portrait); the
    picture saved in landscape is not offered 保存 again."""
    start_logged_in(run, step)
    # In landscape the album's profile panel stands beside the pictures
    # (in portrait it lies over them until it slides away).
    step("Ctrl+R: landscape", run.rotate)
    step("open the own profile from the left bar", open_profile, run)
    step("open the album, then its first picture in the pager", open_own_album_pager, run)
    for orientation, towards in (("landscape", -1), ("portrait", -1)):
        if orientation == "portrait":
            step("Ctrl+R: portrait", run.rotate)
        state = {}

        def remember():
            # In portrait the picture shown is the one saved in landscape.
            state["before"] = wait_pager_loaded(run, saved=orientation == "portrait")
            state["pixels"] = grid(window_pixels(run), state["before"]["picture"])
        step("the picture and its caption (%s)" % orientation, remember)
        step("a short quick drag of 90 points (%s)" % orientation, short_drag, run, towards)
        step("the next picture shows with its own caption (%s)" % orientation,
             lambda: state.update(after=check_page_turned(run, state["before"], state["pixels"], orientation)))
        step("保存 saves the picture shown (%s)" % orientation,
             lambda: save_shown_picture(run, state["after"], state["pixels"], orientation))


def album_panel_handle(s):
    """The album's profile panel's handle: the narrow tall button on its edge."""
    for panel in s.find(cls="NRPhotoAlbumProfileView"):
        for b in s.find(cls="Button", within=panel["id"]):
            if b["frame"][2] < 40 and b["frame"][3] > 60:
                return b
    return None


def album_share_button(s):
    """The album's 分享 button, when no panel lies over its centre."""
    panels = [visible_frame(p) for p in s.find(cls="NRPhotoAlbumProfileView")]
    for b in s.find(cls="Button"):
        if b.get("title") == "分享" and b.get("interactive", True):
            x, y = centre(b["frame"])
            if not any(p[0] <= x <= p[0] + p[2] and p[1] <= y <= p[1] + p[3] for p in panels):
                return b
    return None


def open_album_share_editor(run):
    """From the own profile: the album, its panel folded with its handle, 分享:
    the share editor with its label and the keyboard."""
    def album_button(s):
        for album in s.find(cls="NRProfileMicroAlbum"):
            for b in s.find(cls="Button", within=album["id"]):
                return b
        return None
    run.tap_view(run.wait(album_button, "the profile's album button", 30))
    run.wait(lambda s: s.has_controller("NRPhotoAlbumViewController"), "the album", 30)
    run.settled("the album")
    run.tap_view(run.wait(album_panel_handle, "the album panel's handle", 30))
    share = run.wait(album_share_button, "the album's 分享 uncovered", 30)
    run.settled("the folded panel")
    run.tap_view(share)
    run.wait(lambda s: s.keyboard.get("visible") and s.find(cls="TextView") and s.shows("分享了相册图片"),
             "the share editor with its label", 30)


def close_question(s):
    """The editor's close question (放弃 / 保存草稿) over the open editor."""
    if not s.has_controller("NREditViewController"):
        return None
    titles = {b.get("title"): b for b in s.find(cls="Button")}
    return titles.get("保存草稿") if "放弃" in titles and "保存草稿" in titles else None


@journey
def album_share_kept(run, step):
    """Words typed into the album's share editor are not lost: 关闭 asks
    放弃 / 保存草稿 (still after a turn), and 保存草稿 keeps them in 草稿箱."""
    start_logged_in(run, step)
    words = "相册分享%d" % (os.getpid() % 1000)
    step("open the own profile from the left bar", open_profile, run)
    step("the album, its panel folded, 分享: the share editor", open_album_share_editor, run)
    step("type words", run.type_text, words)
    step("the words are in the editor", lambda: run.wait(lambda s: s.find(cls="TextView", contains=words),
                                                         "the typed words", 20))
    step("press 关闭", press_titled, run, "关闭", None)
    step("the editor asks 放弃 / 保存草稿 (portrait)", lambda: run.wait(
        close_question, "the close question over the share editor", 20))
    step("Ctrl+R: landscape", run.rotate)
    keep = step("the question is still asked (landscape)", lambda: run.wait(
        lambda s: s.orientation == "landscape" and close_question(s), "the close question in landscape", 30))
    step("press 保存草稿", lambda: run.tap_view(keep))
    step("the editor goes", lambda: run.wait(
        lambda s: not s.has_controller("NREditViewController") and not s.dimmed, "the editor gone", 30))
    step("close the album", lambda: run.tap_view(run.wait(
        lambda s: [b for b in s.find(cls="Button") if not b.get("title") and b.get("tag") == 8880],
        "the album's ✕", 30)[0]))
    step("the left bar's settings, then 草稿箱", lambda: (
        run.wait(lambda s: not s.has_controller("NRPhotoAlbumViewController"), "the album gone", 30),
        press_nav(run, NAV_SETTINGS, "settings"), run.settled("the settings"), press_titled(run, "草稿箱", None)))
    step("草稿箱 lists the kept words (landscape)", lambda: run.wait(
        lambda s: s.has_controller("NRDraftManageViewController") and
        [t for t in s.texts if words in t["text"]], "the draft with %r in 草稿箱" % words, 30))


# A very tall picture (600 x 1800) that linxi posts from the second client:
# three bands of colour, top to bottom.
TALL_PICTURE = (600, 1800)
TALL_BANDS = ((230, 60, 40), (40, 170, 70), (40, 80, 220))


def post_tall_picture(run, words):
    w, h = TALL_PICTURE
    rows = [bytes(TALL_BANDS[min(2, y * 3 // h)]) * w for y in range(h)]
    path = os.path.join(run.work, "tall-picture.png")
    with open(path, "wb") as f:
        f.write(png_bytes(w, h, rows))
    return run.as_other("linxi", "post-picture", words, path)


def fitted_frame(orientation, size, scale=None):
    """Where the full-size viewer puts a picture (window points): on the page
    below the status bar (768 x 1004, or 1024 x 748), a very tall one (4 x
    its width in portrait, 3 x in landscape) fitted to the width from its
    top, any other fitted whole, never enlarged, centred while smaller. With
    `scale` given: the picture at that zoom, its left edge only."""
    pw, ph = (768, 1004) if orientation == "portrait" else (1024, 748)
    w, h = size
    tall = h >= (4 if orientation == "portrait" else 3) * w
    if scale is None:
        scale = min(1.0, pw / w) if tall else min(1.0, pw / w, ph / h)
    x = max(0.0, (pw - w * scale) / 2)
    y = 20 + (0.0 if tall else max(0.0, (ph - h * scale) / 2))
    return (x, y, w * scale, h * scale)


def viewer_picture(s):
    """The full-size viewer's picture: the image view of its zoom view."""
    if not s.has_controller("NRLargerImageController"):
        return None
    for zoom in s.find(cls="ImageScrollView"):
        pics = s.find(cls="ImageView", within=zoom["id"])
        if pics:
            return max(pics, key=lambda v: v["frame"][2] * v["frame"][3])
    return None


def check_viewer_frame(run, orientation, want, what):
    """The viewer's picture at rest where `want` says (x, y, width, height;
    None for a side not checked), and drawn there: the top band's colour
    inside the frame's top, on the screenshot."""
    state = {}

    def ok(s):
        pic = viewer_picture(s)
        if s.orientation != orientation or not pic or s.moving:
            return False
        state["frame"] = f = pic["frame"]
        return all(w is None or abs(a - w) <= 2 for a, w in zip(f, want))
    try:
        run.wait(ok, "the viewer's picture %s at %s" % (what, tuple(None if v is None else round(v) for v in want)), 30)
    except StepFailed as e:
        raise StepFailed("%s\n    (the picture's frame: %s)" % (e, state.get("frame")))
    f = state["frame"]
    top = (max(f[0], 0) + 20, max(f[1], 20) + 10, min(f[2], 1024) - 40, 60)
    run.screenshot(os.path.join(run.out, "tall-picture-%s-%s.png" % (orientation, what.replace(" ", "-"))))
    if f[1] >= 20 - 1 and not shows_colour(window_pixels(run), top, TALL_BANDS[0]):
        raise StepFailed("the viewer's picture frame is %s, but its top is not drawn there" % (f,))


def double_tap(run, point):
    """Two taps in quick succession at one spot (a double tap)."""
    run.clear_update_prompt()
    x, y = run.to_x(point)
    run.xdotool("mousemove", "--sync", x, y, "click", "--repeat", 2, "--delay", 60, 1)
    run.sync()


def tall_picture_turned(run, step, words):
    """The home list's row with `words` (linxi's tall picture): the picture
    full size in portrait, fitted whole; Ctrl+R: fitted to the landscape
    page's width and shown from its top; Ctrl+R back: whole again; a double
    tap zooms it to its own size, centred in the page; a tap closes the
    viewer."""
    def tall_row_picture(s):
        row = row_with(s, lambda text: words in text)
        if not row:
            return None
        pics = [v for v in s.views if s.is_inside(v, row["id"]) and "Image" in v["class"] and
                v["frame"][2] >= 40 and v["frame"][3] >= 40 and v["frame"][0] > row["frame"][0] + 60]
        return pics[0] if pics else None
    pic = step("the home list's row of linxi's tall picture", lambda: settled_until(
        run, tall_row_picture, "the row with %r and its picture" % words, 60))
    step("tap its picture", lambda: run.tap_view(tall_row_picture(run.screen()) or pic))
    step("the full-size viewer shows it loaded", lambda: run.wait(
        lambda s: viewer_picture(s) and save_button(s), "the picture loaded full size (保存 enabled)", 60))
    step("the picture fits the portrait page whole", check_viewer_frame, run, "portrait",
         fitted_frame("portrait", TALL_PICTURE), "fitted whole")
    step("Ctrl+R: landscape", run.rotate)
    step("the picture fits the landscape page's width, from its top", check_viewer_frame, run, "landscape",
         fitted_frame("landscape", TALL_PICTURE), "fitted to the width")
    step("Ctrl+R: portrait", run.rotate)
    step("the picture fits the portrait page whole again", check_viewer_frame, run, "portrait",
         fitted_frame("portrait", TALL_PICTURE), "fitted whole again")
    step("double tap on the picture", lambda: double_tap(run, centre(viewer_picture(run.settled("the viewer"))["frame"])))
    want = fitted_frame("portrait", TALL_PICTURE, scale=1.0)
    step("the picture at its own size, centred across the page", check_viewer_frame, run, "portrait",
         (want[0], None, want[2], None), "at its own size")
    def close():
        run.tap(centre(visible_frame(viewer_picture(run.settled("the zoomed picture")))))
        run.wait(lambda s: not s.has_controller("NRLargerImageController"), "the viewer closed", 30)
    step("a tap closes the viewer", close)


def press_own_album(run):
    """The own profile's album button (its photo strip)."""
    def album_button(s):
        for album in s.find(cls="NRProfileMicroAlbum"):
            for b in s.find(cls="Button", within=album["id"]):
                return b
        return None
    run.tap_view(run.wait(album_button, "the profile's album button", 30))


def album_picture_cards(s):
    """The album's picture cards on screen (a picture in each)."""
    return [c for c in s.find(cls="NRPhotoAlbumWaterfallViewCell")
            if any(visible_frame(v)[2] >= 60 and visible_frame(v)[3] >= 60
                   for v in s.find(cls="ImageView", within=c["id"]))]


def album_topic_buttons(s):
    """The topic albums' buttons of the album's panel (its shown topic list)."""
    return [b for panel in s.find(cls="NRTopicPanel") for b in s.find(cls="NRTopicPhotoAlbumButton", within=panel["id"])]


def pull_album(run):
    """A pull on the album's pictures: a drag down from near their top."""
    lists = run.settled("the album").find(cls="NRWaterfallTableView")
    if not lists:
        raise StepFailed("no picture list on the album")
    f = visible_frame(lists[0])
    x = f[0] + f[2] / 2
    run.drag((x, f[1] + 60), (x, f[1] + 420), steps=12)


@journey
def album_after_service_back(run, step):
    """The own profile's album opened while the service is stopped (landscape):
    no pictures, no topic albums; the service started again, a pull on the
    pictures loads them and the panel's topic albums; a turn keeps them."""
    start_logged_in(run, step)
    step("Ctrl+R: landscape", run.rotate)
    step("open the own profile", open_profile, run)
    step("stop the sample service", run.stop_service)
    step("press the profile's album", press_own_album, run)
    step("the album lists no topic album", lambda: run.wait(
        lambda s: s.has_controller("NRPhotoAlbumViewController") and s.find(cls="NRPhotoAlbumProfileView") and
        not album_topic_buttons(s), "the album without topic albums", 60))
    step("the album at rest, still without topic albums", lambda: (
        run.settled("the album"), None if not album_topic_buttons(run.screen()) else
        (_ for _ in ()).throw(StepFailed("topic albums listed while the service is stopped"))))
    step("start the sample service again", run.restart_service)
    step("pull the album's pictures", pull_album, run)
    step("the pictures and the topic albums come (landscape)", lambda: run.wait(
        lambda s: len(album_picture_cards(s)) >= 3 and album_topic_buttons(s),
        "three picture cards or more and a topic album button", 60))
    step("Ctrl+R: portrait", run.rotate)
    step("the pictures still shown (portrait)", lambda: run.wait(
        lambda s: s.orientation == "portrait" and len(album_picture_cards(s)) >= 3, "the picture cards in portrait", 30))
