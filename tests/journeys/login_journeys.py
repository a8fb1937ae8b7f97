"""Journeys of the login page: a login by hand (a wrong password first, then the first login), a stored
login."""

from moves import *  # noqa: F401,F403


def first_login(run, step):
    """First login typed in a portrait window, the guide swiped through, the
    home page filling the portrait window, Ctrl+R and back."""
    step("the login page in portrait", lambda: run.wait(lambda s: login_page(s) and s.orientation == "portrait",
                                                         "the login page in portrait", 90))
    step("type the account and password, press 登录", type_login, run, PASSWORD)
    step("swipe through the first-use guide", pass_guide, run)
    step("the home page fills the portrait window", check_fills, run, "portrait")
    step("Ctrl+R: landscape", run.rotate)
    step("the home page fills the landscape window", check_fills, run, "landscape")
    step("Ctrl+R: portrait again", run.rotate)
    step("the home page fills the portrait window again", check_fills, run, "portrait")


def login_alert(s):
    """The alert 登录失败 / 密码错误 when it is on screen."""
    a = s.alert()
    return a if a and a.get("title") == "登录失败" and "密码错误" in a.get("message", "") else None


def alert_fault(s):
    """What is wrong with the alert in the window as it is now: placed for
    another orientation (off centre, past the window's edge), a button off the
    alert, or the screen not dimmed all over; None when nothing is."""
    a = login_alert(s)
    if a is None or "frame" not in a:
        return "no alert 登录失败 / 密码错误 on screen"
    w, h = s.size
    f = a["frame"]
    if not within_frame(f, (0, 0, w, h)):
        return "the alert %s reaches past the %dx%d window" % (f, w, h)
    cx, cy = centre(f)
    if abs(cx - w / 2.0) > 2 or abs(cy - (20 + (h - 20) / 2.0)) > 2:
        return "the alert %s is not centred in the %dx%d window below the status bar" % (f, w, h)
    for b in a["buttons"]:
        if not within_frame(b["frame"], f):
            return "the button %s %s lies off the alert %s" % (b["title"], b["frame"], f)
    whole = [d for d in s.data.get("dimming", []) if within_frame((0, 0, w, h), d["frame"])]
    if not s.dimmed or not whole:
        return "the %dx%d screen is not dimmed all over (dimming: %s)" % (w, h, s.data.get("dimming"))
    return None


def alert_in_place(run, orientation, keep=None):
    """The alert 登录失败 / 密码错误, laid out for the window in `orientation`;
    the alert's description."""
    def ok(s):
        return s.orientation == orientation and alert_fault(s) is None and login_alert(s)
    try:
        alert = run.wait(ok, "the alert 登录失败 / 密码错误 centred in the %s window, the screen dimmed" % orientation, 60)
    except StepFailed as e:
        s = run.screen()
        raise StepFailed("%s\n    the alert: %s" % (e, alert_fault(s) if s else "no screen"))
    if keep:
        run.keep_evidence(keep)
    return alert


def wrong_password(run, step):
    """A wrong password shows the login page's alert, in portrait, then in
    landscape; each alert, while it shows, is turned to the other orientation
    with Ctrl+R: it stays centred in the turned window, the screen dimmed all
    over, and its 确定 closes it there. Starts and ends on the login page in
    portrait."""
    for orientation, turned in (("portrait", "landscape"), ("landscape", "portrait")):
        step("type a wrong password (%s)" % orientation, type_login, run, "wrong-password")
        step("the alert 登录失败 / 密码错误 shows (%s)" % orientation, alert_in_place, run, orientation)
        step("Ctrl+R with the alert up: %s" % turned, run.rotate)
        alert = step("the alert centred in the %s window, the screen dimmed" % turned, alert_in_place, run, turned,
                     "login-alert-turned-" + turned)
        step("press its button 确定 (%s)" % turned, lambda: run.tap(centre(alert["buttons"][0]["frame"])))
        step("the alert goes, the login page answers (%s)" % turned,
             lambda: run.wait(lambda s: not s.alerts and login_page(s), "the login page without the alert", 30))


@journey
def login_by_hand(run, step):
    """The login typed on a fresh home: a wrong password shows the alert
    登录失败 / 密码错误 in portrait and in landscape, each turned with Ctrl+R
    while it shows (centred in the turned window, the screen dimmed all over)
    and closed there; back in portrait the right one logs in, the guide is
    swiped through and the home page fills the window both ways."""
    step("start the program on a fresh home", run.start_app)
    wrong_password(run, step)
    first_login(run, step)


@journey
def stored_login(run, step):
    """A stored login starts on the home page, filling the window both ways."""
    step("log in once (headless run)", run.stored_login)
    step("start the program", run.start_app)
    step("the home page, no login page", lambda: run.wait(home_shown, "the home page", 90))
    step("the home page fills the portrait window", check_fills, run, "portrait")
    step("Ctrl+R: landscape", run.rotate)
    step("the home page fills the landscape window", check_fills, run, "landscape")
    step("Ctrl+R: portrait again", run.rotate)
    step("the home page fills the portrait window again", check_fills, run, "portrait")
