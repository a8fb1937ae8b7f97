"""Journeys of the settings (their pages, the preferences the service keeps, the
settings sheet turned, an account added) and of the map."""

import os
import time

from moves import *  # noqa: F401,F403
from picture_journeys import post_tall_picture, tall_picture_turned


@journey
def map_settings_picture(run, step):
    """Open a very tall picture (turned, double-tapped), the settings (change the font size) and the map."""
    words = "长图%d" % (os.getpid() % 1000)
    step("linxi posts a very tall picture", post_tall_picture, run, words)
    start_logged_in(run, step)
    tall_picture_turned(run, step, words)

    step("press the left bar's settings button", leave_to_settings, run)
    step("the settings page", lambda: run.wait(lambda s: s.has_controller("NRSettingViewController"),
                                               "the settings page", 30))
    step("open 字号和图片", press_titled, run, "字号和图片", None)
    step("the text and picture page", lambda: (run.wait(
        lambda s: s.has_controller("NRSettingFontAndPicViewController") and s.shows("正文字号"), "the row 正文字号", 30),
        run.settled("the text and picture page"))[1])
    step("open the choice of sizes (正文字号)", press_titled, run, "正文字号", None)
    step("the choice 大号字", lambda: (run.wait(
        lambda s: s.has_controller("NRFontSettingViewController") and s.shows("大号字"), "the choice 大号字", 30),
        run.settled("the size page"))[1])
    step("choose 大号字", press_titled, run, "大号字", "NRFontSettingViewController")
    step("press 保存", press_titled, run, "保存", None)
    # Saving keeps the size page; the page it came from shows the stored size.
    step("back to 字号和图片", lambda: (run.settled("the size being applied"),
                                    press_titled(run, "字号和图片", None)))
    step("the row 正文字号 says 大号字", lambda: run.wait(
        lambda s: s.has_controller("NRSettingFontAndPicViewController") and
        not s.has_controller("NRFontSettingViewController") and row_value(s, "正文字号") == "大号字",
        "正文字号 … 大号字 on the text and picture page", 30))
    step("back to 设置", lambda: (run.settled("the text and picture page"), press_titled(run, "设置", None),
                                 run.wait(lambda s: s.find(cls="Button", title="完成") and
                                          not s.has_controller("NRSettingFontAndPicViewController"),
                                          "the settings page with 完成", 30)))
    step("press 完成: the settings go, nothing dimmed", lambda: (
        run.settled("the settings page"), press_titled(run, "完成", None),
        run.wait(lambda s: not s.has_controller("NRSettingViewController") and not s.dimmed,
                 "the settings gone and nothing dimmed", 30)))

    # The operation area's 我的周边 opens the map around the device. (The
    # hall's 身边的人 section has a 地图 button too, but with no position its
    # list is empty and the button does nothing, as that section means it.)
    step("press 我的周边", lambda: (run.settled("the home page"), press_labelled(run, "我的周边")))
    step("the map page", lambda: run.wait(lambda s: any("Map" in c for c in s.controllers()), "the map page", 40))
    step("the map says the position is unknown, or its guide shows first", lambda: run.wait(
        lambda s: s.shows("无法定位") or s.controller_frames("MapGuide") or
        any("Guide" in c and "Map" in c for c in s.controllers()),
        "无法定位 on the map (or the map's first-use guide)", 60))
    # The map's first-use guide allows only landscape: it turns the window
    # itself (and Ctrl+R is refused while it shows); the map page too fills
    # the window in the orientation the window has.
    step("the map page fills the window", lambda: run.wait(
        lambda s: [f for f in (s.controller_frames("NRiPadMapViewController") or
                               s.controller_frames("NRMapUserGuideController"))
                   if fills_window(f, s.size)], "the map filling the window", 30))


def press_labelled(run, text):
    """Presses the picture button that a label names: the button beside the
    label in the same cell (the label itself takes no touches)."""
    def find(s):
        for label in s.find(text=text):
            buttons = [v for v in s.views if v.get("parent") == label.get("parent") and "Button" in v["class"] and
                       not v.get("hidden") and v.get("interactive", True) and v.get("enabled", True)]
            if len(buttons) == 1:
                return buttons
        return [v for v in s.find(cls="Button") if (v.get("title") or "") == text]
    run.tap_view(run.wait(find, "the button labelled %s" % text, 30)[0])


def press_map_button(run):
    """The 身边的人 section's tool row: 地图, 清除位置, the gender filter. The
    first two carry their captions painted into their pictures (no title,
    no text to find them by): 地图 is the row's first button."""
    def find(s):
        for section in s.find(cls="NRHallAroundUserView"):
            for row in [v for v in s.views if v.get("parent") == section["id"] and class_matches(v["class"], "View")]:
                buttons = sorted([v for v in s.views if v.get("parent") == row["id"] and
                                  class_matches(v["class"], "Button") and not v.get("hidden")],
                                 key=lambda v: v["frame"][0])
                if len(buttons) == 3:
                    return buttons[0]
        return None
    run.tap_view(run.wait(find, "the 身边的人 tool row's 地图 button", 30))


def row_value(s, title):
    """The text drawn on the same line as a row's title, right of it (a
    settings row's value)."""
    for t in s.drawn(exact=title):
        y = centre(t["frame"])[1]
        right = [u for u in s.texts if u is not t and abs(centre(u["frame"])[1] - y) < 6 and
                 u["frame"][0] > t["frame"][0] + t["frame"][2]]
        if right:
            return sorted(right, key=lambda u: u["frame"][0])[0]["text"]
    return None


def leave_to_settings(run):
    # Whatever is shown over the home page goes first (a tap outside a
    # picture viewer closes it).
    # A slow program may not have taken a tap yet when the screen has not
    # changed for a moment: the next tap is sent only after a long wait for
    # the viewer to go, or it would land on the list under the viewer.
    def clear(s):
        return nav_button(s, NAV_SETTINGS) and not s.has_controller("NRMidImageController") and \
            not s.has_controller("NRLargerImageController")
    for _ in range(3):
        s = run.screen()
        if clear(s):
            break
        run.tap((s.size[0] / 2, s.size[1] / 2))
        try:
            run.wait(clear, "the viewer closing", 20)
        except StepFailed:
            continue
        run.settled("the viewer closed")
    press_nav(run, NAV_SETTINGS, "settings")


def switch_of(s, title):
    """The switch on the line of a row titled so, and whether it is on."""
    for t in s.drawn(exact=title):
        y = centre(t["frame"])[1]
        for v in s.views:
            if class_matches(v["class"], "Switch") and not v.get("hidden") and \
                    abs(centre(visible_frame(v))[1] - y) < 20:
                return v
    return None


def switch_turns_on(run, title):
    """Turns the row's switch on; it stays on once the service answered."""
    sw = run.wait(lambda s: switch_of(s, title), "the switch of %s" % title, 30)
    if sw.get("on"):
        raise StepFailed("the switch of %s is on before it was touched" % title)
    run.tap_view(sw)
    run.settled("the answer of the change")
    run.wait(lambda s: (switch_of(s, title) or {}).get("on"), "the switch of %s staying on" % title, 30)


def open_settings_page(run, row, controller):
    press_titled(run, row, None)
    run.wait(lambda s: s.has_controller(controller), "the page %s" % row, 30)
    run.settled("the page %s" % row)


def back_to_settings(run, title_of_back):
    run.settled("the page")
    press_titled(run, title_of_back, None)
    run.wait(lambda s: s.find(cls="Button", title="完成"), "the settings page with 完成", 30)


@journey
def kept_preferences(run, step):
    """The picture watermark and the hiding of reposts without text are turned
    on, stay on, and are on again after the program and the service restart;
    the hall's 清除位置 clears the position."""
    start_logged_in(run, step)
    step("press the left bar's settings button", leave_to_settings, run)
    step("the settings page", lambda: run.wait(lambda s: s.has_controller("NRSettingViewController"),
                                               "the settings page", 30))
    step("open 字号和图片", open_settings_page, run, "字号和图片", "NRSettingFontAndPicViewController")
    step("turn 图片加水印 on: it stays on", switch_turns_on, run, "图片加水印")
    step("back to 设置", back_to_settings, run, "设置")
    step("open 提醒和推送", open_settings_page, run, "提醒和推送", "NRSettingRemindAndPushViewController")
    step("turn @我的列表中隐藏无内容的转发 on: it stays on", switch_turns_on, run, "@我的列表中隐藏无内容的转发")
    step("back to 设置 (2)", back_to_settings, run, "设置")
    step("press 完成: the settings go", lambda: (
        run.settled("the settings page"), press_titled(run, "完成", None),
        run.wait(lambda s: not s.has_controller("NRSettingViewController") and not s.dimmed,
                 "the settings gone", 30)))

    def restart_both():
        problem = run.stop_app()
        if problem:
            raise StepFailed(problem)
        run.stop_service()
        run.restart_service()
        run.start_app()
        run.wait(home_shown, "the home page", 90)
    step("the program and the service restart", restart_both)
    step("the home list shows messages (after the restart)", lambda: (
        run.wait(lambda s: len(message_rows(s)) >= 2, "rows of the home list", 60), run.settled("the home page")))
    step("press the left bar's settings button (after the restart)", leave_to_settings, run)
    step("the settings page (after the restart)", lambda: run.wait(
        lambda s: s.has_controller("NRSettingViewController"), "the settings page", 30))
    step("open 字号和图片 (after the restart)", open_settings_page, run, "字号和图片",
         "NRSettingFontAndPicViewController")
    step("图片加水印 is on", lambda: run.wait(lambda s: (switch_of(s, "图片加水印") or {}).get("on"),
                                          "the switch of 图片加水印 on", 30))
    step("back to 设置 (3)", back_to_settings, run, "设置")
    step("open 提醒和推送 (after the restart)", open_settings_page, run, "提醒和推送",
         "NRSettingRemindAndPushViewController")
    step("@我的列表中隐藏无内容的转发 is on", lambda: run.wait(
        lambda s: (switch_of(s, "@我的列表中隐藏无内容的转发") or {}).get("on"),
        "the switch of @我的列表中隐藏无内容的转发 on", 30))
    step("back to 设置 (4)", back_to_settings, run, "设置")
    step("press 完成 (after the restart)", lambda: (
        run.settled("the settings page"), press_titled(run, "完成", None),
        run.wait(lambda s: not s.has_controller("NRSettingViewController") and not s.dimmed,
                 "the settings gone", 30)))

    def press_clear_position():
        def find(s):
            for section in s.find(cls="NRHallAroundUserView"):
                for row in [v for v in s.views if v.get("parent") == section["id"] and
                            class_matches(v["class"], "View")]:
                    buttons = sorted([v for v in s.views if v.get("parent") == row["id"] and
                                      class_matches(v["class"], "Button") and not v.get("hidden")],
                                     key=lambda v: v["frame"][0])
                    if len(buttons) == 3:
                        return buttons[1]
            return None
        run.tap_view(run.wait(find, "the 身边的人 tool row's 清除位置 button", 30))
    step("open the hall", lambda: (run.settled("the home page"), press_nav(run, NAV_HALL, "hall")))
    step("open 身边的人", lambda: (run.wait(lambda s: s.shows("身边的人"), "the hall's 身边的人", 30),
                                 run.settled("the hall"), press_labelled(run, "身边的人"),
                                 run.wait(lambda s: s.find(cls="NRHallAroundUserView"), "the 身边的人 section", 30)))
    step("press 清除位置", press_clear_position)
    step("confirm 清除我的位置", press_titled, run, "清除我的位置", None)
    step("the tip 已清除你的位置, never 清除位置失败", lambda: (
        run.wait(lambda s: run.saw("已清除你的位置") or run.saw("清除位置失败"), "a tip of 清除位置", 30),
        None if run.saw("已清除你的位置") and not run.saw("清除位置失败") else
        (_ for _ in ()).throw(StepFailed("清除位置 ended in 清除位置失败"))))

    # The map's own 清除我的位置 (its first-use guide goes first).
    step("press 我的周边", lambda: (run.settled("the hall"), press_labelled(run, "我的周边")))
    step("the map page, past its guide", pass_map_guide, run)
    step("press the map's clear button", press_map_clear, run)
    step("confirm 清除我的位置 on the map", press_titled, run, "清除我的位置", None)
    step("the map's tip 已清除你的位置, never 清除位置失败", lambda: (
        run.wait(lambda s: run.saw("已清除你的位置") or run.saw("清除位置失败"), "a tip of 清除位置", 30),
        None if run.saw("已清除你的位置") and not run.saw("清除位置失败") else
        (_ for _ in ()).throw(StepFailed("the map's 清除我的位置 ended in 清除位置失败"))))


def pass_map_guide(run):
    run.wait(lambda s: s.has_controller("NRiPadMapViewController") or s.has_controller("NRMapUserGuideController"),
             "the map page or its guide", 40)
    if run.settled("the map page or its guide").has_controller("NRMapUserGuideController"):
        # Its 马上试试 is drawn in its picture: the button's place on the guide.
        f = run.screen().controller_frames("NRMapUserGuideController")[0]
        run.tap((f[0] + 645 + 287 / 2, f[1] + 313 + 62 / 2))
        run.wait(lambda s: not s.has_controller("NRMapUserGuideController") and
                 s.has_controller("NRiPadMapViewController"), "the map page after its guide", 40)
    run.settled("the map page")


def press_map_clear(run):
    """The map's tool column: refresh, locate, clear (top to bottom)."""
    def find(s):
        for bar in s.find(cls="NRMapToolbarExt"):
            buttons = sorted([v for v in s.views if v.get("parent") == bar["id"] and
                              class_matches(v["class"], "Button") and not v.get("hidden")],
                             key=lambda v: v["frame"][1])
            if len(buttons) == 3:
                return buttons[2]
        return None
    run.tap_view(run.wait(find, "the map's clear button", 30))


# One of the accounts the sample service seeds besides the sample account
# (same password).
ADDED_ACCOUNT = "chenmo"
ADDED_NICK = "沉默的大多数"


def keyboard_gone(s):
    """The keyboard down and nothing taking typed text."""
    return not s.keyboard.get("visible") and not s.data.get("firstResponder")


def settings_sheet(s):
    """The frame of the settings sheet: the presented navigation controller
    that holds the settings pages."""
    for c in s.data.get("controllers", []):
        if c.get("presented") and class_matches(c["class"], "NavigationController"):
            return c["frame"]
    return None


def sheet_fault(s):
    """What is wrong with the settings sheet in the window as it is now:
    placed for another orientation (past the window's edge, off centre), its
    bar's buttons cut off, or the window not dimmed all over; None when
    nothing is."""
    sheet = settings_sheet(s)
    if sheet is None:
        return "no settings sheet on screen"
    w, h = s.size
    if not within_frame(sheet, (0, 0, w, h)):
        return "the sheet %s reaches past the %dx%d window" % (sheet, w, h)
    cx, cy = centre(sheet)
    if abs(cx - w / 2.0) > 2 or abs(cy - (20 + (h - 20) / 2.0)) > 2:
        return "the sheet %s is not centred in the %dx%d window" % (sheet, w, h)
    for b in s.find(cls="Button"):
        if b.get("title") and inside(centre(b["frame"]), sheet[:2] + [sheet[2], 44]):
            if visible_frame(b) != b["frame"] or not within_frame(b["frame"], sheet):
                return "the bar's button %s %s is cut off (shown: %s)" % (b["title"], b["frame"], visible_frame(b))
    if not s.dimmed:
        return "the window is not dimmed all over around the sheet (dimming: %s)" % s.data.get("dimming")
    return None


def update_prompt(s):
    return [a for a in s.alerts if a.get("title") == "升级提示"]


def other_alerts(s):
    return [a for a in s.alerts if a.get("title") != "升级提示"]


def main_window_dimmed(s):
    """A dimming layer over the program's main window (an alert's window
    dims itself)."""
    return [d for d in s.data.get("dimming", []) if s.by_id.get(d.get("view"), {}).get("window") == 0]


def sheet_in_place(run, orientation, page):
    """The settings sheet with a page open, laid out for the window after a turn."""
    def ok(s):
        return s.orientation == orientation and s.has_controller(page) and sheet_fault(s) is None
    try:
        s = run.wait(ok, "the settings sheet with %s in place in the %s window" % (page, orientation), 30)
    except StepFailed as e:
        s = run.screen()
        raise StepFailed("%s\n    the sheet: %s" % (e, sheet_fault(s) if s else "no screen"))
    run.keep_evidence("settings-sheet-" + orientation)
    return s


def form_table(s):
    tables = [v for v in s.find(cls="TableView") if class_matches(v.get("controller", ""), "NRLoginForSettingViewController")]
    return tables[0] if tables else None


def form_field(s, tag):
    table = form_table(s)
    if table is None:
        return None
    hits = [v for v in s.find(cls="TextField", within=table["id"]) if v.get("tag") == tag]
    return hits[0] if hits else None


def form_fault(s):
    """What is wrong with the add-account form's rows: a label off its
    field's line (the lines of text they draw), a field or its clear button
    past its row or the sheet; None when nothing is."""
    sheet = settings_sheet(s)
    table = form_table(s)
    if sheet is None or table is None:
        return "no add-account form in a sheet"
    for tag, label_text in ((889, "帐号"), (888, "密码")):
        field = form_field(s, tag)
        if field is None:
            return "no field %s" % label_text
        row = s.by_id.get(field["parent"])
        if not within_frame(field["frame"], row["frame"]) or not within_frame(field["frame"], sheet):
            return "the %s field %s reaches past its row %s or the sheet %s" % (label_text, field["frame"],
                                                                             row["frame"], sheet)
        if "clearButton" in field and not within_frame(field["clearButton"], sheet):
            return "the %s field's clear button %s lies outside the sheet %s" % (label_text, field["clearButton"],
                                                                               sheet)
        # The texts come in drawing order: the last in the field is the
        # field's own (a line of the page under the sheet can fall there too).
        labels = [t for t in s.drawn(exact=label_text) if inside(centre(t["frame"]), row["frame"])][-1:]
        inner = [t for t in s.texts if inside(centre(t["frame"]), field["frame"])][-1:]
        if not labels or not inner:
            return "the %s row draws no label or no text in its field" % label_text
        dy = centre(labels[0]["frame"])[1] - centre(inner[0]["frame"])[1]
        if abs(dy) > 1.5:
            return "the label %s stands %.1f points off its field's line" % (label_text, dy)
        if labels[0]["frame"][0] + labels[0]["frame"][2] > inner[0]["frame"][0] - 4:
            return "the label %s runs into its field's text" % label_text
    return None


def open_add_account(run):
    press_titled(run, "添加帐号", None)
    run.wait(lambda s: s.has_controller("NRLoginForSettingViewController") and s.keyboard.get("visible") and
             (form_field(s, 889) or {}).get("firstResponder"), "the form 添加帐号 with the account field typing", 30)
    return run.settled("the form 添加帐号")


def check_form(run, what):
    try:
        return run.wait(lambda s: form_fault(s) is None, what, 20)
    except StepFailed as e:
        s = run.screen()
        raise StepFailed("%s\n    the form: %s" % (e, form_fault(s) if s else "no screen"))


@journey
def settings_sheet_turns(run, step):
    """设置 → 帐号管理 → 添加帐号: the form's rows in line; back: the keyboard
    goes; an account added by 完成: the settings and the keyboard gone; with
    the update prompt the service then offers over the page, the left bar's
    settings button answers; the settings sheet with 帐号管理 open turned both
    ways."""
    start_logged_in(run, step)
    step("press the left bar's settings button", leave_to_settings, run)
    step("the settings page", lambda: run.wait(lambda s: s.has_controller("NRSettingViewController"),
                                               "the settings page", 30))
    step("open 帐号管理", lambda: (run.settled("the settings page"), press_titled(run, "帐号管理", None),
                               run.wait(lambda s: s.has_controller("NRAccountManageViewController"),
                                        "the page 帐号管理", 30)))
    step("open 添加帐号: the account field takes the keyboard", open_add_account, run)
    step("the form's labels on their fields' lines, the fields inside the sheet", check_form, run,
         "the add-account form's rows in line and inside the sheet")
    step("back to 帐号管理: the keyboard goes with the form", lambda: (
        press_titled(run, "帐号管理", None),
        run.wait(lambda s: s.has_controller("NRAccountManageViewController") and
                 not s.has_controller("NRLoginForSettingViewController") and keyboard_gone(s),
                 "帐号管理 with the keyboard down and nothing typing", 30)))
    step("open 添加帐号 again", lambda: (run.settled("帐号管理"), open_add_account(run)))
    step("type the account %s" % ADDED_ACCOUNT, fill_field, run, lambda s: form_field(s, 889), ADDED_ACCOUNT,
         "the account field")
    step("type the password", fill_field, run, lambda s: form_field(s, 888), PASSWORD, "the password field")
    step("the password's clear button inside the sheet, the rows in line", check_form, run,
         "the password field's clear button inside the sheet, the rows in line")
    # The service offers the new account a newer version once, some time
    # after its login: the prompt is left up here, and the settings button
    # is pressed with it over the page, as a user who answers it first.
    step("press 完成: the account logs in, the settings go, the keyboard with them", lambda: (
        press_titled(run, "完成", None),
        run.wait(lambda s: home_shown(s) and not s.has_controller("NRSettingViewController") and
                 not s.has_controller("NRLoginForSettingViewController") and not main_window_dimmed(s) and
                 keyboard_gone(s) and not other_alerts(s) and not s.shows("正在登录"),
                 "the home page, no settings, no keyboard, the modal 正在登录 tip gone", 90, answer_prompt=False)))
    step("the update prompt over the new account's home page", lambda: run.wait(
        lambda s: home_shown(s) and update_prompt(s), "the prompt 升级提示 for the new account", 60,
        answer_prompt=False))
    step("the left bar's settings button answers: the settings again", lambda: (
        run.settled("the new account's home page"), leave_to_settings(run),
        run.wait(lambda s: s.has_controller("NRSettingViewController") and keyboard_gone(s) and
                 not update_prompt(s), "the settings page over the new account's home page", 30)))
    step("帐号管理 lists the added account", lambda: (
        run.settled("the settings page"), press_titled(run, "帐号管理", None),
        run.wait(lambda s: s.has_controller("NRAccountManageViewController") and
                 (s.shows(ADDED_NICK) or s.shows(ADDED_ACCOUNT)), "帐号管理 with %s" % ADDED_NICK, 30)))
    step("Ctrl+R: landscape", run.rotate)
    step("the sheet in the landscape window, 帐号管理 open", sheet_in_place, run, "landscape",
         "NRAccountManageViewController")
    step("Ctrl+R: portrait", run.rotate)
    step("the sheet in the portrait window, 帐号管理 open", sheet_in_place, run, "portrait",
         "NRAccountManageViewController")


def press_map_refresh(run):
    """The map's tool column's first button: its refresh (↻)."""
    def find(s):
        for bar in s.find(cls="NRMapToolbarExt"):
            buttons = sorted([v for v in s.views if v.get("parent") == bar["id"] and
                              class_matches(v["class"], "Button") and not v.get("hidden")],
                             key=lambda v: v["frame"][1])
            if len(buttons) == 3:
                return buttons[0]
        return None
    run.tap_view(run.wait(find, "the map's refresh button", 30))


# Beijing, where the sample service's user and its neighbours are.
DEVICE_POSITION = "39.915,116.404,50"
MAP_PIN_VIEWS = ("NRMapSimpleTweetView", "NRMapPicTweetView", "NRMapNeighbourTweetView", "NRMapNeighbourUserView")


def map_pins(s):
    """The annotation views of messages or people on the map."""
    return [v for v in s.views if any(class_matches(v["class"], c) for c in MAP_PIN_VIEWS)]


@journey
def nearby_after_service_back(run, step):
    """我的周边 opened while the service is stopped, the device's position
    known, says that the load failed (加载失败, never 无法定位) and shows no
    pin; the service started again, the map's own refresh (↻) locates and
    brings the pins around the place found."""
    # The device stands where the user's messages were posted; the place it
    # names is had from the service (which the stopped one cannot give).
    run.app_env["NR_POSITION"] = DEVICE_POSITION
    start_logged_in(run, step)
    step("stop the sample service", run.stop_service)
    step("press 我的周边", lambda: (run.settled("the home page"), press_labelled(run, "我的周边")))
    step("the map page, past its guide", pass_map_guide, run)
    step("the map says 加载失败 (not 无法定位) and shows no pin", lambda: run.wait(
        lambda s: s.has_controller("NRiPadMapViewController") and s.shows("加载失败") and
        not s.shows("无法定位") and not map_pins(s),
        "加载失败 on a map without pins", 90))
    step("start the sample service again", run.restart_service)
    step("press the map's refresh", press_map_refresh, run)
    step("the pins come and 加载失败 goes", lambda: run.wait(
        lambda s: map_pins(s) and not s.shows("加载失败") and not s.shows("无法定位"),
        "pins on the map, 加载失败 gone", 90))
    step("Ctrl+R", run.rotate)
    step("the pins stay after the turn", lambda: (run.settled("the map after the turn"), run.wait(
        lambda s: map_pins(s) and not s.shows("加载失败") and not s.shows("无法定位"),
        "pins on the map after the turn", 30)))


WATERMARK_NOT_SAVED_WHOLE = "图片加水印的设置未能保存到服务器，已在本机保留，下次连接时再发送"


def service_watermark(run):
    """The watermark bit of the account's flag word as the service keeps it
    (read by the second client signed in as the user)."""
    return int(run.as_other(ACCOUNT, "user-flags")) & 1


def settings_closed(run):
    run.settled("the settings page")
    press_titled(run, "完成", None)
    run.wait(lambda s: not s.has_controller("NRSettingViewController") and not s.dimmed, "the settings gone", 30)


def open_watermark_page(run):
    leave_to_settings(run)
    run.wait(lambda s: s.has_controller("NRSettingViewController"), "the settings page", 30)
    open_settings_page(run, "字号和图片", "NRSettingFontAndPicViewController")


def watermark_shown(run, on, what):
    return run.wait(lambda s: (switch_of(s, "图片加水印") or {}).get("on", None) is not None and
                    bool(switch_of(s, "图片加水印").get("on")) == on, what, 30)


@journey
def watermark_while_paused(run, step):
    """图片加水印 on (set by the account's other program); switched off here
    while the service is paused, then 完成: the failed send is told (its tip
    whole), the page opened again still shows it off, and once the service
    goes on it keeps the watermark off."""
    start_logged_in(run, step)
    step("the other program turns 图片加水印 on", run.as_other, ACCOUNT, "user-flag", 0, "on")
    step("settings → 字号和图片", open_watermark_page, run)
    step("图片加水印 shows on", watermark_shown, run, True, "the switch of 图片加水印 on")
    step("the service paused", run.pause_service)

    def switch_off():
        run.tap_view(switch_of(run.screen(), "图片加水印"))
        watermark_shown(run, False, "the switch of 图片加水印 off")
    step("turn 图片加水印 off", switch_off)
    step("back to 设置", back_to_settings, run, "设置")
    step("press 完成", settings_closed, run)
    # The send waits for the transport's time-outs (about a minute).
    # Its lines drawn one after another make the whole text.
    step("the failed send is told, whole", lambda: run.wait(
        lambda s: WATERMARK_NOT_SAVED_WHOLE in "".join(t["text"] for t in s.texts),
        "the tip %s" % WATERMARK_NOT_SAVED_WHOLE, 150))
    step("settings → 字号和图片 again, the service still paused", open_watermark_page, run)
    step("图片加水印 still shows off", watermark_shown, run, False, "the switch of 图片加水印 off (kept)")
    step("the service goes on", run.resume_service)
    # The opening above sent the change; on a slow machine that send may have
    # ended unanswered before the service went on: the next opening sends it.
    step("back to 设置 (1)", back_to_settings, run, "设置")
    step("settings → 字号和图片 with the service back", open_settings_page, run, "字号和图片",
         "NRSettingFontAndPicViewController")

    def service_takes_it():
        end = time.time() + deadline(90)
        while service_watermark(run) and time.time() < end:
            time.sleep(1)
        if service_watermark(run):
            raise StepFailed("the service still keeps 图片加水印 on after it went on")
    step("the service keeps 图片加水印 off", service_takes_it)
    step("图片加水印 shows off", watermark_shown, run, False, "the switch of 图片加水印 off")
    step("back to 设置 (2)", back_to_settings, run, "设置")
    step("press 完成 (2)", settings_closed, run)
    step("settings → 字号和图片 (3)", open_watermark_page, run)
    step("图片加水印 off, as the service keeps it", watermark_shown, run, False, "the switch of 图片加水印 off")
    step("no tip of a failed send", lambda: None if WATERMARK_NOT_SAVED_WHOLE not in "".join(
        t["text"] for t in run.screen().texts) else
        (_ for _ in ()).throw(StepFailed("a failed send is told after the service took the change")))
