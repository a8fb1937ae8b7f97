"""Journeys of the search, the hall, the micro-groups, @我 and the own
profile's editor: the sample service answering past the main road."""

import os

from moves import *  # noqa: F401,F403


SEARCH_WORD = "科技"
# A word searched while the service hangs.
HANG_WORD = "樱花"
# What the sample service holds that the word matches (accounts by id or
# nickname, topics by name): one account and one topic.
SEARCH_USERS = {"老张说科技"}
SEARCH_TOPICS = {"科技新闻"}
ALL_TOPICS = ["周末去哪儿", "今日美食", "城市摄影", "读书笔记", "跑步打卡", "科技新闻", "萌宠日常", "旅行日记"]
ALL_NICKS = ["小雨", "沉默的大多数", "林夕", "阿强", "梅梅酱", "老张说科技", "甜甜圈", "海风", "小满", "大白", "月亮船",
             "山山而川"]


@journey
def search(run, step):
    """Search a keyword: only matching users and topics are listed; then, with
    the service hanging, a search for another word fails without them."""
    start_logged_in(run, step)
    step("press the left bar's search tab", press_nav, run, NAV_SEARCH, "search")
    step("the search page", lambda: run.wait(lambda s: s.has_controller("NRSearchViewController"),
                                             "the search page", 30))
    step("the search field takes the keyboard", search_field, run)
    step("type %s and Return" % SEARCH_WORD, lambda: (run.type_text(SEARCH_WORD), run.key("Return")))

    def users_listed(s):
        return [n for n in ALL_NICKS if s.drawn(exact=n)]

    def topics_listed(s):
        return [t for t in ALL_TOPICS if s.drawn(t)]

    def result_tab(s, word):
        return [v for v in s.find(cls="Button") if word in (v.get("title") or "")] or \
            [v for v in s.views if word == (v.get("text") or "")]

    step("the results with their tabs", lambda: run.wait(
        lambda s: result_tab(s, "用户") and not s.keyboard.get("visible"), "the results with a 用户 tab", 40))
    # Read on a screen at rest whose list has loaded: while the tabs change
    # the old list's rows (messages, with their authors' names) still show.
    def loaded(listed):
        return lambda s: listed(s) and not list_loading(s)

    step("press the 用户 tab", run.tap_view, result_tab(run.screen(), "用户")[0])
    s = step("the user results", settled_until, run, loaded(users_listed), "users listed", 40)
    listed = users_listed(s)
    step("only matching users are listed", lambda: check_only(listed, SEARCH_USERS, "users", need=True))
    step("press the 话题 tab", lambda: run.tap_view(run.wait(lambda s2: result_tab(s2, "话题"), "the 话题 tab")[0]))
    s = step("the topic results", settled_until, run, loaded(topics_listed), "topics listed", 40)
    topics = topics_listed(s)
    step("only matching topics are listed", lambda: check_only(topics, SEARCH_TOPICS, "topics", need=True))
    search_while_the_service_hangs(run, step, topics_listed)
    new_search_while_the_last_hangs(run, step, users_listed, lambda s: result_tab(s, "用户"))


def search_while_the_service_hangs(run, step, topics_listed):
    """Last, as it stops the service: with the service hanging a search for
    another word ends in the list's 加载失败 (after the transport's time-outs
    and its one resend) and shows none of the last word's topics under the
    new word, in portrait and in landscape."""
    step("pause the sample service (it takes the request and never answers)", run.pause_service)
    step("search %s" % HANG_WORD, search_again, run, HANG_WORD)

    def failed_without_old_rows(orientation):
        def probe(s):
            if s.orientation != orientation or not s.drawn(exact="加载失败"):
                return None
            if topics_listed(s):
                raise StepFailed("under %s the list shows %s of the last search" % (HANG_WORD, topics_listed(s)))
            return True
        return probe

    step("加载失败 and no topic of %s (portrait)" % SEARCH_WORD, lambda: run.wait(
        failed_without_old_rows("portrait"), "the list's 加载失败 under %s" % HANG_WORD, 150))
    step("Ctrl+R: landscape", run.rotate)
    step("加载失败 and no topic of %s (landscape)" % SEARCH_WORD, lambda: run.wait(
        failed_without_old_rows("landscape"), "the list's 加载失败 in landscape", 30))
    step("let the sample service go on", run.resume_service)


def new_search_while_the_last_hangs(run, step, users_listed, users_tab):
    """With the service hanging again, on the 用户 tab: a search for another
    word, then, before any answer, one for the first word; once the service
    goes on the list shows the users of the first word, not the answer to the
    other one."""
    # The failure's tip holds the screen a while: the tab is pressed once it went.
    step("press the 用户 tab", lambda: run.tap_view(run.wait(
        lambda s: not s.find(cls="NRTipsView") and users_tab(s), "the 用户 tab, no tip over it", 20)[0]))
    step("the user list at rest, no tip", settled_until, run,
         lambda s: not list_loading(s) and not s.find(cls="NRTipsView"), "the user list at rest, no tip", 40)
    step("pause the sample service", run.pause_service)
    step("search %s" % HANG_WORD, search_again, run, HANG_WORD)
    step("the list loads", lambda: run.wait(list_loading, "the list's 正在加载", 20))
    step("search %s before any answer" % SEARCH_WORD, search_again, run, SEARCH_WORD)
    step("let the sample service go on", run.resume_service)
    s = step("the users of %s" % SEARCH_WORD, settled_until, run,
             lambda s: users_listed(s) and not list_loading(s), "users of %s listed" % SEARCH_WORD, 60)
    step("only matching users are listed", lambda: check_only(users_listed(s), SEARCH_USERS, "users", need=True))


def check_only(listed, allowed, what, need=False):
    wrong = [x for x in listed if x not in allowed]
    if wrong:
        raise StepFailed("%d %s listed that do not match %s: %s" % (len(wrong), what, SEARCH_WORD, ", ".join(wrong)))
    if need and not listed:
        raise StepFailed("no %s listed for %s" % (what, SEARCH_WORD))


def search_again(run, word):
    """The search field emptied (its clear button, else erased), the word typed
    and searched with Return."""
    search_field(run)
    editing = [v for v in run.screen().find(cls="TextField") if v.get("clearButton")]
    if editing:
        run.tap(centre(editing[0]["clearButton"]))
    else:
        for _ in range(max(len(SEARCH_WORD), len(HANG_WORD))):
            run.key("BackSpace")
    run.wait(lambda s: not [v for v in s.find(cls="TextField")
                            if any(w in (v.get("text") or "") for w in (SEARCH_WORD, HANG_WORD))],
             "the search field emptied")
    run.type_text(word)
    run.key("Return")


def search_field(run):
    """Taps the search field until it takes the keyboard. A failed search's
    tip (搜索失败) is modal: while it shows (2 s) it takes every touch, and it
    may come between the screen read at rest and the tap (the failure of a
    list loading out of sight): the tap is then lost and made again."""
    for _attempt in range(3):
        field = run.wait(lambda s: not s.find(cls="NRTipsView") and
                         [v for v in s.find(cls="TextField") if v.get("interactive", True)],
                         "the search field, no tip over the window", 30)[0]
        run.tap_view(field)
        try:
            run.wait(lambda s: s.keyboard.get("visible"), "the keyboard for the search field", 10)
            return
        except StepFailed:
            continue
    raise StepFailed("three taps on the search field did not bring the keyboard (a tip seen: %s)" %
                     (run.saw("失败") or "no"))


# The mentions the sample service seeds for the sample account, each by one
# kind of account: 阿强 (followed), 山山而川 (verified, not followed) and
# 甜甜圈 (neither); and the newest mention of it in a micro-group.
MENTION_BY_FOLLOWED = "周末一起去喝早茶"
MENTION_BY_VERIFIED = "山景照片"
MENTION_BY_OTHER = "新烤的面包"
GROUP_MENTION = "下次探店一起去吧"
NAV_MENTIONS = 2


def shows_text(s, words):
    """Whether the words are on screen: a view's text or text drawn by a row."""
    return bool(s.find(contains=words) or [t for t in s.texts if words in t["text"]])


# The new face chosen in the profile editor: a picture of one flat colour in
# the photo library folder (Pictures of the program's home), far from the
# colours of the seeded faces.
FACE_PICTURE = "journey-face.png"
FACE_COLOUR = (240, 150, 30)
OWN_NICK = "小雨"


def put_face_picture(run):
    folder = os.path.join(run.home, "Pictures")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, FACE_PICTURE), "wb") as f:
        f.write(png_bytes(320, 240, [bytes(FACE_COLOUR) * 320 for _ in range(240)]))


def choose_face(run):
    """The editor's face (an 80-point button): the picture source, the face
    picture's thumbnail tapped; the editor then shows it as its face."""
    def face_button(s):
        return [v for v in s.find(cls="Button") if abs(v["frame"][2] - 80) <= 1 and abs(v["frame"][3] - 80) <= 1 and
                any("NREditProfile" in (a.get("controller") or a["class"]) for a in s.ancestors(v))]
    run.tap_view(run.wait(face_button, "the editor's face button", 30)[0])

    def thumbnails(s):
        if not s.has_controller("OverlayViewController"):
            return []
        return [v for v in s.views if "ImageView" in v["class"] and not v.get("hidden") and
                60 <= v["frame"][2] <= 200 and 60 <= v["frame"][3] <= 200]
    choose_library_picture(run, FACE_COLOUR, thumbnails, "OverlayViewController")
    run.wait(lambda s: face_button(s) and shows_colour(window_pixels(run), visible_frame(face_button(s)[0]),
                                                       FACE_COLOUR), "the editor showing the new face", 30)


def own_rows_show_new_face(run, s, state):
    """The home list's rows by the user, in sight and at rest, all draw the
    new face (a row draws its author's face at its top left, 50 points)."""
    if s.moving or not home_shown(s) or list_loading(s):
        state["why"] = "the home list not at rest"
        return False
    def face(row):
        return [row["frame"][0] + 20, row["frame"][1] + 20, 40, 40]

    def whole(f, sight):
        return inside((f[0], f[1]), sight) and inside((f[0] + f[2], f[1] + f[3]), sight)
    own = [r for r in message_rows(s) if row_texts(s, r)[:1] == [OWN_NICK] and whole(face(r), visible_frame(r))]
    if not own:
        state["why"] = "no row by %s with its face in sight" % OWN_NICK
        return False
    pixels = window_pixels(run)
    old = [r for r in own if not shows_colour(pixels, face(r), FACE_COLOUR)]
    state["why"] = "%d of %d rows by %s draw another face" % (len(old), len(own), OWN_NICK)
    return not old


def scroll_to_own_row(run):
    """Turns the wheel over the home list until a row by the user shows its
    face (the user's posts are a little below the newest ones)."""
    for _ in range(20):
        s = run.settled("the home list")
        if [r for r in message_rows(s) if row_texts(s, r)[:1] == [OWN_NICK] and
                r["frame"][1] >= 60 and r["frame"][1] + 80 <= s.size[1]]:
            return
        lists = s.find(cls="NRBasePageView")
        if not lists:
            raise StepFailed("no home list")
        run.wheel(centre(visible_frame(lists[0])), 3)
    raise StepFailed("no row by %s after 60 notches of the wheel" % OWN_NICK)


def wait_own_rows_new_face(run, what):
    scroll_to_own_row(run)
    state = {}
    try:
        return run.wait(lambda s: own_rows_show_new_face(run, s, state), what, 60)
    except StepFailed as e:
        raise StepFailed("%s (%s)" % (e, state.get("why")))


def edit_introduction(run, words, face=False):
    """编辑资料: (a new face chosen,) the introduction emptied, the words typed, 保存."""
    press_titled(run, "编辑资料", None)
    # The introduction takes typing once the service's record has filled it.
    editor = run.wait(lambda s: s.has_controller("NREditProfileController") and
                      [v for v in s.find(cls="TextView") if v.get("editable", True)],
                      "the profile editor with its introduction", 30)[0]
    if face:
        choose_face(run)
    run.tap_view(editor)
    run.wait(lambda s: s.keyboard.get("visible"), "the keyboard for the introduction", 20)
    run.key("ctrl+End")
    for _ in range(40):
        run.xdotool("key", "BackSpace")
    run.sync()
    run.wait(lambda s: [v for v in s.find(cls="TextView") if not v.get("text")], "the introduction emptied", 20)
    run.type_text(words)
    press_titled(run, "保存", "NREditProfile")


def post_in_group(run, words):
    """The micro-group page's 发言: the group post's editor, the words typed, 发送."""
    press_titled(run, "发言", None)
    run.wait(lambda s: s.keyboard.get("visible") and s.find(cls="TextView") and s.shows("发微群话题"),
             "the group post's editor (发微群话题)", 30)
    run.type_text(words)
    run.wait(lambda s: s.find(cls="TextView", contains=words), "the typed group post", 20)
    press_titled(run, "发送", None)
    run.wait(lambda s: not s.keyboard.get("visible") and not s.has_controller("NREditViewController"),
             "the editor gone", 40)


def group_list_shows_in_sight(s, words):
    """The words drawn by a row of the group's list, inside the list's sight
    (a row scrolled above it is drawn too, but outside)."""
    if not s.has_controller("NRMicroGroupRootViewController"):
        return False
    for page in s.find(cls="NRBasePageView"):
        sight = visible_frame(page)
        for t in s.texts:
            f = t["frame"]
            if words in t["text"] and f[1] >= sight[1] - 1 and f[1] + f[3] <= sight[1] + sight[3] + 1 and \
                    f[0] >= sight[0] - 1 and f[0] + f[2] <= sight[0] + sight[2] + 1:
                return True
    return False


def press_group_mentions(run):
    """The micro-group page's side bar: its second button (tag 1), 提及 drawn in its picture."""
    def find(s):
        bars = s.find(cls="NRMicroGroupNaviBar")
        return bars and [v for v in s.find(cls="NRNavigationButton") if v.get("tag") == 1 and
                         s.is_inside(v, bars[0]["id"])]
    run.tap_view(run.wait(find, "the side bar's 提及 button", 30)[0])


def close_micro_groups(run):
    button = run.wait(lambda s: [v for v in s.find(cls="Button") if v.get("tag") == 800 and
                                 any("NRMicroGroupRootViewController" in (a.get("controller") or a["class"])
                                     for a in s.ancestors(v))] or
                      [v for v in s.find(cls="Button") if v.get("tag") == 800], "the micro-group page's ✕", 30)
    run.tap_view(button[0])
    run.wait(lambda s: not s.has_controller("NRMicroGroupRootViewController") and nav_button(s, NAV_MENTIONS),
             "the micro-group page gone", 30)


def at_me_tab(run, title, shown, hidden, orientation):
    """Presses a tab of the @我 page; the list shows the one mention and none of the others."""
    press_titled(run, title, None)
    run.wait(lambda s: shows_text(s, shown) and not any(shows_text(s, h) for h in hidden),
             "%s (%s): %r listed, none of %r" % (title, orientation, shown, hidden), 40)


@journey
def service_answers(run, step):
    """The sample service answers past the main road: the own introduction
    edited, saved and shown again after the service and the program restart;
    a post written with 微群's 发言 shows at once in the group's list (both
    orientations); 微群 -> 提及 lists a mention of the user; the @我 tabs 收听的人 and 认证用户
    list only the mentions by followed and by verified accounts."""
    step("put a face picture into the photo library folder", put_face_picture, run)
    start_logged_in(run, step)
    words = "旅途简介%d" % (os.getpid() % 1000)
    step("open the own profile from the left bar", open_profile, run)
    step("编辑资料: choose a new face, type a new introduction and press 保存", edit_introduction, run, words, True)
    step("the service keeps it: 保存成功, the editor goes", lambda: run.wait(
        lambda s: (run.saw("保存成功") or s.shows("保存成功")) and not s.has_controller("NREditProfileController"),
        "保存成功 and the editor gone", 40))
    step("the profile shows the new introduction", lambda: run.wait(
        lambda s: shows_text(s, words), "the introduction %r on the profile" % words, 30))
    step("press the left bar's home tab", press_nav, run, NAV_HOME, "home")
    step("the left bar's refresh", press_nav, run, NAV_REFRESH, "refresh")
    step("the home list's rows by the user draw the new face", wait_own_rows_new_face, run,
         "the new face on the rows by %s after the refresh" % OWN_NICK)

    step("press the left bar's hall tab", press_nav, run, NAV_HALL, "hall")
    step("press 微群", press_titled, run, "微群", None)
    group_words = "群里发言%d" % (os.getpid() % 1000)
    step("the group's list at rest", lambda: run.settled("the micro-group page"))
    step("发言: type a group post and press 发送", post_in_group, run, group_words)
    step("the post shows at once in the group's list, in sight (portrait)", lambda: run.wait(
        lambda s: group_list_shows_in_sight(s, group_words), "the group post %r in the list's sight" % group_words, 30))
    step("Ctrl+R: landscape", run.rotate)
    step("the post still in the group's list's sight (landscape)", lambda: run.wait(
        lambda s: s.orientation == "landscape" and group_list_shows_in_sight(s, group_words),
        "the group post %r in sight in landscape" % group_words, 30))
    step("Ctrl+R: portrait", run.rotate)
    step("press 提及", press_group_mentions, run)
    for orientation in ("portrait", "landscape"):
        if orientation == "landscape":
            step("Ctrl+R: landscape", run.rotate)
        step("提及 lists the mention in a micro-group (%s)" % orientation, lambda: run.wait(
            lambda s: shows_text(s, GROUP_MENTION) and not shows_text(s, "加载失败"),
            "the micro-group mention %r" % GROUP_MENTION, 40))
    step("Ctrl+R: portrait", run.rotate)
    step("close the micro-group page (its ✕)", close_micro_groups, run)

    step("press the left bar's @我 tab", press_nav, run, NAV_MENTIONS, "mentions")
    step("全部 lists every mention", lambda: run.wait(
        lambda s: shows_text(s, MENTION_BY_OTHER) and shows_text(s, MENTION_BY_FOLLOWED),
        "the mentions by %r and %r" % (MENTION_BY_OTHER, MENTION_BY_FOLLOWED), 40))
    for orientation in ("portrait", "landscape"):
        if orientation == "landscape":
            step("Ctrl+R: landscape", run.rotate)
        step("收听的人: only mentions by followed accounts (%s)" % orientation, at_me_tab, run, "收听的人",
             MENTION_BY_FOLLOWED, (MENTION_BY_OTHER, MENTION_BY_VERIFIED), orientation)
        step("认证用户: only mentions by verified accounts (%s)" % orientation, at_me_tab, run, "认证用户",
             MENTION_BY_VERIFIED, (MENTION_BY_OTHER, MENTION_BY_FOLLOWED), orientation)
        step("全部 again (%s)" % orientation, press_titled, run, "全部", None)

    step("close the window", run.close_window)
    step("the program ends with 'shut down'", wait_shut_down, run)
    step("stop the sample service", run.stop_service)
    step("start the sample service again", run.restart_service)
    step("start the program again", run.start_app)
    step("the home page", lambda: run.wait(home_shown, "the home page", 90))
    step("the home list shows messages", lambda: run.wait(lambda s: len(message_rows(s)) >= 2,
                                                          "rows of the home list", 60))
    step("the home list's rows by the user still draw the new face", wait_own_rows_new_face, run,
         "the new face on the rows by %s after the restart" % OWN_NICK)
    step("open the own profile", lambda: (run.settled("the home page"), open_profile(run)))
    for orientation in ("portrait", "landscape"):
        if orientation == "landscape":
            step("Ctrl+R: landscape", run.rotate)
        step("the introduction is still the new one (%s)" % orientation, lambda: run.wait(
            lambda s: s.orientation == orientation and shows_text(s, words),
            "the introduction %r after the restarts" % words, 40))


# The new face of face_everywhere: a 640 x 480 picture whose middle square is
# FACE_COLOUR and whose side bands (80 pixels each) are SIDE_COLOUR. The face
# is the middle square: a face squeezed from the whole picture shows the side
# colour at its left and right edges.
WIDE_FACE_PICTURE = "journey-wide-face.png"
SIDE_COLOUR = (20, 60, 220)


def put_wide_face_picture(run):
    folder = os.path.join(run.home, "Pictures")
    os.makedirs(folder, exist_ok=True)
    row = bytes(SIDE_COLOUR) * 80 + bytes(FACE_COLOUR) * 480 + bytes(SIDE_COLOUR) * 80
    with open(os.path.join(folder, WIDE_FACE_PICTURE), "wb") as f:
        f.write(png_bytes(640, 480, [row for _ in range(480)]))


def near(c, colour):
    return all(abs(a - b) <= 40 for a, b in zip(c, colour))


def face_patch(pixels, area):
    """The box of FACE_COLOUR pixels inside the area of the window, and how
    many SIDE_COLOUR pixels lie in that box grown by 3 pixels: (box, side);
    box is None without any."""
    w, h, rows = pixels
    x0, y0 = max(0, int(area[0])), max(0, int(area[1]))
    x1, y1 = min(w, int(area[0] + area[2])), min(h, int(area[1] + area[3]))
    xs, ys = [], []
    for y in range(y0, y1):
        line = rows[y]
        for x in range(x0, x1):
            if near(line[3 * x:3 * x + 3], FACE_COLOUR):
                xs.append(x)
                ys.append(y)
    if len(xs) < 100:
        return None, 0
    box = (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)
    side = 0
    for y in range(max(0, box[1] - 3), min(h, box[1] + box[3] + 3)):
        line = rows[y]
        for x in range(max(0, box[0] - 3), min(w, box[0] + box[2] + 3)):
            side += near(line[3 * x:3 * x + 3], SIDE_COLOUR)
    return box, side


def square_new_face(run, area, state):
    """Whether the area draws the new face: a square patch of its colour
    (round corners allowed) with none of the side bands' colour."""
    box, side = face_patch(window_pixels(run), area)
    if box is None:
        state["why"] = "no new face drawn in %s" % (area,)
        return False
    state["box"] = box
    if abs(box[2] - box[3]) > 2 or side > 0:
        raise StepFailed("the face drawn at %s is not the middle square of the picture (%d x %d, %d pixels of the "
                         "side bands)" % (box[:2], box[2], box[3], side))
    return True


def editor_face(run, s, state):
    """The editor's face button, at rest, drawing the new face unsqueezed."""
    if s.moving or not s.has_controller("NREditProfileController"):
        return False
    buttons = [v for v in s.find(cls="Button") if abs(v["frame"][2] - 80) <= 1 and abs(v["frame"][3] - 80) <= 1 and
               any("NREditProfile" in (a.get("controller") or a["class"]) for a in s.ancestors(v))]
    return bool(buttons) and square_new_face(run, visible_frame(buttons[0]), state)


def own_account_row(s):
    """The area of the user's row in the account search results: the line of
    its nickname and what lies left of it in the list."""
    if s.moving or list_loading(s) or not s.has_controller("NRSearchViewController"):
        return None
    lines = s.drawn(exact=OWN_NICK)
    lists = s.find(cls="NRBasePageView")
    for t in lines:
        f = t["frame"]
        for page in lists:
            sight = visible_frame(page)
            if inside((f[0], f[1]), sight):
                return [sight[0], max(sight[1], f[1] - 40), f[0] - sight[0], 100]
    return None


def wait_face_in(run, find_area, what):
    state = {}

    def probe(s):
        area = find_area(s)
        if area is None:
            state["why"] = "not at rest or not shown"
            return False
        return square_new_face(run, area, state)
    try:
        run.wait(probe, what, 60)
    except StepFailed as e:
        raise StepFailed("%s (%s)" % (e, state.get("why")))


def keep_shot(run, name):
    run.settled(name)
    run.screenshot(os.path.join(run.out, "%s.png" % name))


def search_own_account(run):
    press_nav(run, NAV_SEARCH, "search")
    run.wait(lambda s: s.has_controller("NRSearchViewController"), "the search page", 30)
    search_field(run)
    run.type_text(OWN_NICK)
    run.key("Return")

    def users_tab(s):
        return [v for v in s.find(cls="Button") if "用户" in (v.get("title") or "")] or \
            [v for v in s.views if (v.get("text") or "") == "用户"]
    run.tap_view(run.wait(lambda s: not s.keyboard.get("visible") and users_tab(s), "the 用户 tab", 40)[0])
    run.wait(lambda s: own_account_row(s) is not None, "%s among the users found" % OWN_NICK, 40)


@journey
def face_everywhere(run, step):
    """The user's accounts found by a search are listed; then 编辑资料 with a
    new face picked from a 640 x 480 picture (the middle square, in portrait
    and landscape) and 保存: without any refresh the user's rows of the home
    list and the user's row among the accounts found draw the new face, square
    and unsqueezed, in both orientations (screenshots kept)."""
    step("put a 640 x 480 picture into the photo library folder", put_wide_face_picture, run)
    start_logged_in(run, step)
    step("search the user's nickname, the 用户 tab", search_own_account, run)
    step("the user's row draws the old face", lambda: run.wait(
        lambda s: own_account_row(s) and face_patch(window_pixels(run), own_account_row(s))[0] is None,
        "the old face on the user's row", 30))
    step("open the own profile from the left bar", open_profile, run)
    step("press 编辑资料", press_titled, run, "编辑资料", None)
    step("the profile editor", lambda: run.wait(lambda s: s.has_controller("NREditProfileController"),
                                                "the profile editor", 30))
    step("choose the picture as the new face", choose_face, run)
    state = {}
    step("the editor's face is the picture's middle square (portrait)", lambda: run.wait(
        lambda s: editor_face(run, s, state), "the editor's new face", 30))
    step("keep the editor's screenshot (portrait)", keep_shot, run, "face-editor-portrait")
    step("Ctrl+R: landscape", run.rotate)
    step("the editor's face is the picture's middle square (landscape)", lambda: run.wait(
        lambda s: s.orientation == "landscape" and editor_face(run, s, state), "the editor's new face", 30))
    step("keep the editor's screenshot (landscape)", keep_shot, run, "face-editor-landscape")
    step("press 保存", press_titled, run, "保存", "NREditProfile")
    step("保存成功, the editor goes", lambda: run.wait(
        lambda s: (run.saw("保存成功") or s.shows("保存成功")) and not s.has_controller("NREditProfileController"),
        "保存成功 and the editor gone", 40))
    step("press the left bar's home tab", press_nav, run, NAV_HOME, "home")
    for orientation in ("landscape", "portrait"):
        if orientation == "portrait":
            step("Ctrl+R: portrait", run.rotate)
        step("the home list's rows by the user draw the new face, no refresh (%s)" % orientation,
             wait_own_rows_new_face, run, "the new face on the rows by %s" % OWN_NICK)
        step("keep the home list's screenshot (%s)" % orientation, keep_shot, run, "face-home-rows-%s" % orientation)
    step("back to the search results (the left bar's search tab)", press_nav, run, NAV_SEARCH, "search")
    for orientation in ("portrait", "landscape"):
        if orientation == "landscape":
            step("Ctrl+R: landscape", run.rotate)
        step("the user's row among the accounts found draws the new face (%s)" % orientation, wait_face_in, run,
             own_account_row, "the new face on the user's account row")
        step("keep the account row's screenshot (%s)" % orientation, keep_shot, run,
             "face-account-row-%s" % orientation)


# The sample service's micro-groups, in the order it lists them; 林夕 (linxi)
# founded the second and the user is a member of each.
GROUP_NAMES = ["北京跑友会", "周末读书会", "摄影爱好者", "美食探店小分队"]
LINXI_GROUP = (2, "周末读书会")


def group_names_shown(s):
    return [n for n in GROUP_NAMES if [v for v in s.find(cls="NRMicroGroupNameButton") if (v.get("title") or "") == n]]


def press_group_name(run, name):
    """The label wall's button of the group."""
    run.tap_view(run.wait(lambda s: [v for v in s.find(cls="NRMicroGroupNameButton") if v.get("title") == name],
                          "the wall's button %s" % name, 30)[0])


def press_group_refresh(run):
    """The micro-group page's side bar: its refresh button (tag 3)."""
    def find(s):
        bars = s.find(cls="NRMicroGroupNaviBar")
        return bars and [v for v in s.find(cls="Button") if v.get("tag") == 3 and s.is_inside(v, bars[0]["id"])]
    run.tap_view(run.wait(find, "the side bar's refresh button", 30)[0])


def press_group_tab(run):
    """The micro-group page's side bar: its first button (tag 0), the groups."""
    def find(s):
        bars = s.find(cls="NRMicroGroupNaviBar")
        return bars and [v for v in s.find(cls="NRNavigationButton") if v.get("tag", 0) == 0 and
                         s.is_inside(v, bars[0]["id"])]
    run.tap_view(run.wait(find, "the side bar's group button", 30)[0])


@journey
def groups_after_turn(run, step):
    """微群 opened while the service is stopped (portrait) says it could not load
    its groups; turned to landscape, the service started again: the side bar's
    refresh loads the groups and the first group's list there, and 提及 loads
    its mentions; turned back, all of it still shows."""
    start_logged_in(run, step)
    step("stop the sample service", run.stop_service)
    step("press the left bar's hall tab", press_nav, run, NAV_HALL, "hall")
    step("press 微群", press_titled, run, "微群", None)
    step("微群 says its groups could not be loaded (portrait)", lambda: run.wait(
        lambda s: s.has_controller("NRMicroGroupRootViewController") and s.orientation == "portrait" and
        s.find(cls="Label", contains="无法连接服务器") and not group_names_shown(s),
        "the wall's failure text and no group", 60))
    step("Ctrl+R: landscape", run.rotate)
    step("start the sample service again", run.restart_service)
    step("press the side bar's refresh (landscape)", press_group_refresh, run)
    step("the groups are listed on the wall (landscape)", lambda: run.wait(
        lambda s: s.orientation == "landscape" and len(group_names_shown(s)) >= 2, "the group names on the wall", 20))
    step("the chosen group's list shows its posts (landscape)", lambda: run.wait(
        lambda s: len(message_rows(s)) >= 1 and not list_loading(s), "rows of the group's list", 30))
    step("press 提及", press_group_mentions, run)
    step("提及 lists the mention in a micro-group (landscape)", lambda: run.wait(
        lambda s: shows_text(s, GROUP_MENTION) and not shows_text(s, "加载失败"),
        "the micro-group mention %r" % GROUP_MENTION, 30))
    step("Ctrl+R: portrait", run.rotate)
    step("提及 still lists it (portrait)", lambda: run.wait(
        lambda s: s.orientation == "portrait" and shows_text(s, GROUP_MENTION), "the mention in portrait", 30))
    step("back to the groups", press_group_tab, run)
    step("the groups still listed (portrait)", lambda: run.wait(
        lambda s: len(group_names_shown(s)) >= 2, "the group names on the wall in portrait", 30))


def group_list_drops(run, words, what, other=None):
    """The words leave the list on screen while it still shows rows (and
    `other`, a post that stays)."""
    run.wait(lambda s: not shows_text(s, words) and not list_loading(s) and len(message_rows(s)) >= 1 and
             (other is None or shows_text(s, other)),
             "%s: %r gone, other posts still listed" % (what, words), 30)


@journey
def group_post_deleted(run, step):
    """林夕 posts in her micro-group mentioning the user, from another program:
    the group's list and 提及 show it; she deletes it there: 提及's refresh
    (the side bar's) drops it, and so does the group's list at its refresh,
    while their other posts stay; also in landscape after 微群 is opened again."""
    start_logged_in(run, step)
    words = "群里要删的话%d" % (os.getpid() % 1000)
    group_id, group_name = LINXI_GROUP
    msg_id = step("林夕 posts in %s from the second client" % group_name, run.as_other, "linxi", "group-post",
                  group_id, "@xiaoyu %s" % words)
    step("press the left bar's hall tab", press_nav, run, NAV_HALL, "hall")
    step("press 微群", press_titled, run, "微群", None)
    step("the groups are listed", lambda: run.wait(lambda s: group_names_shown(s), "the group names", 40))
    step("press %s on the wall" % group_name, press_group_name, run, group_name)
    step("the group's list shows the post", lambda: run.wait(
        lambda s: shows_text(s, words) and not list_loading(s), "the post %r in the group's list" % words, 40))
    step("press 提及", press_group_mentions, run)
    step("提及 lists the post", lambda: run.wait(
        lambda s: shows_text(s, words) and not list_loading(s), "the post %r in 提及" % words, 40))
    step("林夕 deletes it from the second client", run.as_other, "linxi", "delete", msg_id)
    step("the side bar's refresh on 提及", press_group_refresh, run)
    step("提及 drops it at its refresh", group_list_drops, run, words, "提及", GROUP_MENTION)
    step("back to the groups", press_group_tab, run)
    step("the side bar's refresh on the group's list", press_group_refresh, run)
    step("the group's list drops it at its refresh", group_list_drops, run, words, "the group's list")
    step("close the micro-group page (its ✕)", close_micro_groups, run)
    step("Ctrl+R: landscape", run.rotate)
    step("press 微群 again", press_titled, run, "微群", None)
    step("the groups are listed (landscape)", lambda: run.wait(lambda s: group_names_shown(s), "the group names", 40))
    step("press %s on the wall (landscape)" % group_name, press_group_name, run, group_name)
    step("the group's list does not show it (landscape)", group_list_drops, run, words,
         "the group's list in landscape")
    step("press 提及 (landscape)", press_group_mentions, run)
    step("提及 does not show it (landscape)", group_list_drops, run, words, "提及 in landscape",
         GROUP_MENTION)


# The channels the sample service defines for the hall's panel.
SERVER_CHANNELS = ["美食", "旅行", "摄影", "科技", "读书", "运动"]


def channel_titles(s):
    """The titles of the hall panel's channel entries on screen."""
    titles = []
    for row in s.find(cls="NRHallChannelRowView"):
        titles += [v.get("text") for v in s.find(cls="Label", within=row["id"]) if v.get("text")]
    return titles


@journey
def hall_channels_after_service_back(run, step):
    """广场 opened the first time while the service is stopped lists only its
    fixed entries; the service started again, the left bar's refresh adds the
    service's channels to the panel, and they stay after a turn."""
    start_logged_in(run, step)
    step("stop the sample service", run.stop_service)
    step("press the left bar's hall tab", press_nav, run, NAV_HALL, "hall")
    step("the panel lists its fixed entries only, its list failed", lambda: run.wait(
        lambda s: "热门话题" in channel_titles(s) and not set(SERVER_CHANNELS) & set(channel_titles(s)) and
        shows_text(s, "加载失败") and not list_loading(s), "the fixed entries, 加载失败 and no channel of the service", 90))
    step("start the sample service again", run.restart_service)
    step("press the left bar's refresh", press_nav, run, NAV_REFRESH, "refresh")
    step("the panel lists the service's channels", lambda: run.wait(
        lambda s: "美食" in channel_titles(s), "the channel 美食 among %s" % SERVER_CHANNELS, 60))
    step("Ctrl+R: landscape", run.rotate)
    step("the channels still listed (landscape)", lambda: run.wait(
        lambda s: s.orientation == "landscape" and "美食" in channel_titles(s), "美食 in the panel in landscape", 30))


def profile_rows(s):
    """The message rows of the open group profile's 广播 tab."""
    pages = s.find(cls="NRMicroGroupProfileRootView")
    return pages and [v for v in s.find(cls="GuestTimelineCell") if s.is_inside(v, pages[0]["id"])] or []


def profile_row_saying(s, words):
    rows = [r for r in profile_rows(s) if words in " ".join(row_texts(s, r))]
    return rows[0] if rows else None


def broadcast_count(s):
    """The number the profile's 广播 tab shows (its label tagged 101), or None."""
    pages = s.find(cls="NRMicroGroupProfileRootView")
    labels = pages and [v for v in s.find(cls="Label") if v.get("tag") == 101 and s.is_inside(v, pages[0]["id"])]
    text = labels and (labels[0].get("text") or "").strip()
    return int(text) if text and text.isdigit() else None


def open_group_profile(run, name):
    """The chosen group's card: its name opens the group's profile."""
    def find(s):
        cards = s.find(cls="NRMicroGroupSimpleInfoView")
        return cards and [t for t in s.texts if t["text"].strip() == name and inside(centre(t["frame"]),
                                                                                     visible_frame(cards[0]))]
    run.tap(centre(run.wait(find, "the group's name on its card", 30)[0]["frame"]))
    run.wait(lambda s: s.find(cls="NRMicroGroupProfileRootView"), "the group's profile", 30)


def press_profile_broadcasts(run):
    """The profile's 广播 tab, tapped once the page has come to rest (it slides in)."""
    def find(s):
        briefs = s.find(cls="NRMgProfileBriefView")
        return briefs and [t for t in s.texts if t["text"].strip() == "广播" and
                           inside(centre(t["frame"]), visible_frame(briefs[0]))]
    s = settled_until(run, find, "the profile's 广播 tab at rest", 30)
    run.tap(centre(find(s)[0]["frame"]))
    run.wait(lambda s: not s.find(cls="NRFriendInfoCell") or profile_rows(s), "the 广播 rows in place of the members", 30)


def profile_lists(run, shown, gone, orientation, count=None):
    """The profile's 广播 at rest in `orientation`: a row says `shown`, none says
    `gone`, and (when given) the tab counts `count`."""
    def ok(s):
        return (s.orientation == orientation and profile_row_saying(s, shown) and
                (gone is None or not [r for r in profile_rows(s) if gone in " ".join(row_texts(s, r))]) and
                (count is None or broadcast_count(s) == count))
    return settled_until(run, ok, "广播 listing %r%s%s (%s)" % (
        shown, "" if gone is None else " without %r" % gone, "" if count is None else ", counting %d" % count,
        orientation), 60)


def open_profile_row(run, words, orientation):
    """A tap on the 广播 row saying `words` opens that message's detail."""
    s = profile_lists(run, words, None, orientation)
    run.tap_view(profile_row_saying(s, words))
    run.wait(lambda s: [d for d in s.find(cls="NRMsgDetailView")
                        if any(words in t["text"] and inside(centre(t["frame"]), visible_frame(d)) for t in s.texts)],
             "the detail page of %r (%s)" % (words, orientation), 30)
    close_detail(run)


@journey
def group_profile_post_deleted(run, step):
    """林夕 posts three times in her micro-group from another program; 微群 →
    that group → its card's name → the profile's 广播 lists them; she deletes
    the newest there: the group screen's refresh drops it from 广播 too, whose
    count falls by one, and a tap on the next post's row opens that post
    (portrait); after Ctrl+R, still dropped, and a tap on the oldest one's row
    opens it (landscape)."""
    start_logged_in(run, step)
    mark = os.getpid() % 1000
    older, kept, dropped = "更早的群话%d" % mark, "留着的群话%d" % mark, "要删的群话%d" % mark
    group_id, group_name = LINXI_GROUP
    step("林夕 posts in %s" % group_name, run.as_other, "linxi", "group-post", group_id, older)
    step("林夕 posts there again", run.as_other, "linxi", "group-post", group_id, kept)
    msg_id = step("林夕 posts a third time", run.as_other, "linxi", "group-post", group_id, dropped)
    step("press the left bar's hall tab", press_nav, run, NAV_HALL, "hall")
    step("press 微群", press_titled, run, "微群", None)
    step("the groups are listed", lambda: run.wait(lambda s: group_names_shown(s), "the group names", 40))
    step("press %s on the wall" % group_name, press_group_name, run, group_name)
    step("the group's list shows both posts", lambda: run.wait(
        lambda s: shows_text(s, dropped) and shows_text(s, kept) and not list_loading(s), "both posts", 40))
    step("open the group's profile from its card", open_group_profile, run, group_name)
    step("press 广播", press_profile_broadcasts, run)
    s = step("广播 lists both", profile_lists, run, dropped, None, "portrait")
    s = step("广播 lists the older too", profile_lists, run, kept, None, "portrait")
    before = broadcast_count(s)
    if before is None:
        raise StepFailed("the 广播 tab shows no count")
    step("林夕 deletes the newer from the second client", run.as_other, "linxi", "delete", msg_id)
    step("the group screen's refresh", press_group_refresh, run)
    step("广播 drops it and counts one less (portrait)", profile_lists, run, kept, dropped, "portrait", before - 1)
    step("a tap on the older post's row opens it (portrait)", open_profile_row, run, kept, "portrait")
    step("Ctrl+R: landscape", run.rotate)
    step("广播 still without it (landscape)", profile_lists, run, kept, dropped, "landscape", before - 1)
    step("a tap on the oldest post's row opens it (landscape)", open_profile_row, run, older, "landscape")
