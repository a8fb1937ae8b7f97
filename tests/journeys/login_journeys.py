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


def wrong_password(run, step):
    """A wrong password shows the login page's alert, in both orientations.
    Ends on the login page in landscape."""
    for orientation in ("portrait", "landscape"):
        if orientation == "landscape":
            step("Ctrl+R: landscape", run.rotate)
        step("type a wrong password (%s)" % orientation, type_login, run, "wrong-password")

        def alert_shown(s):
            a = s.alert()
            return a if a and a.get("title") == "登录失败" and "密码错误" in a.get("message", "") else None
        alert = step("the alert 登录失败 / 密码错误 shows (%s)" % orientation,
                     lambda: run.wait(alert_shown, "the alert 登录失败 / 密码错误", 60))
        step("press its button 确定 (%s)" % orientation, lambda: run.tap(centre(alert["buttons"][0]["frame"])))
        step("the alert goes, the login page answers (%s)" % orientation,
             lambda: run.wait(lambda s: not s.alerts and login_page(s), "the login page without the alert", 30))


@journey
def login_by_hand(run, step):
    """The login typed on a fresh home: a wrong password shows the alert
    登录失败 / 密码错误 in portrait and in landscape; back in portrait the
    right one logs in, the guide is swiped through and the home page fills
    the window both ways."""
    step("start the program on a fresh home", run.start_app)
    wrong_password(run, step)
    step("Ctrl+R: portrait, for the right password", run.rotate)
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
