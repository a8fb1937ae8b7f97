"""The driver of the journeys: one journey's processes (its own X server, the
sample service, the program), the screen as the program describes it
(--inspect), input through the X server and the steps that keep their
evidence. The journey files import it whole (from driver import *).

The window, the processes and the input: Run. The description: Screen.
A journey is a function of (run, step) marked @journey; journeys.py runs it.
"""

import json
import os
import shutil
import signal
import subprocess
import tempfile
import time

from driver_base import (LANDSCAPE, PORTRAIT, SCREEN, SLOWNESS, StepFailed, close_window_like_desktop,  # noqa: F401
                         deadline, map_spare_key, png_bytes, png_pixels, sanitizer_report, xwd_to_rgb)


ACCOUNT = "xiaoyu"
PASSWORD = "sample123"
# The second client of the sample service (nr_journey_client, journeys.py
# --client): another device of another user, sending while the program runs.
CLIENT = {"path": None}


def class_matches(name, wanted):
    """A class name matches its full name or its last component(s)."""
    return name == wanted or name.endswith("::" + wanted)


class Screen:
    """One description written by the program (its --inspect file)."""

    def __init__(self, data):
        self.data = data
        self.views = data.get("views", [])
        self.by_id = {v["id"]: v for v in self.views}
        self.texts = data.get("texts", [])
        self.alerts = data.get("alerts", [])
        self.keyboard = data.get("keyboard", {})

    @property
    def serial(self):
        return self.data.get("serial", 0)

    @property
    def size(self):
        s = self.data["screen"]
        return (s["width"], s["height"])

    @property
    def orientation(self):
        return self.data["screen"]["orientation"]

    @property
    def dimmed(self):
        return bool(self.data.get("dimmed"))

    @property
    def moving(self):
        """A list scrolls or an animation runs that will end by itself."""
        return bool(self.data.get("moving"))

    def controllers(self):
        return [c["class"] for c in self.data.get("controllers", [])]

    def has_controller(self, name):
        """A page of that class: a view controller, or a page that is a view."""
        return any(class_matches(c, name) for c in self.controllers()) or \
            any(class_matches(v["class"], name) for v in self.views if not v.get("hidden"))

    def controller_frames(self, name):
        return [c["frame"] for c in self.data.get("controllers", []) if class_matches(c["class"], name)]

    def find(self, cls=None, text=None, title=None, contains=None, controller=None, within=None, visible=True):
        """Views by class, exact text or title, text containing a word, the
        page that owns them or an ancestor's id."""
        out = []
        for v in self.views:
            if visible and v.get("hidden"):
                continue
            if cls and not class_matches(v["class"], cls):
                continue
            if text is not None and v.get("text") != text:
                continue
            if title is not None and v.get("title") != title:
                continue
            if contains is not None and contains not in (v.get("text") or "") + (v.get("title") or ""):
                continue
            if controller and not class_matches(v.get("controller", ""), controller):
                continue
            if within is not None and not self.is_inside(v, within):
                continue
            out.append(v)
        return out

    def is_inside(self, view, ancestor_id):
        p = view.get("parent", -1)
        while p is not None and p >= 0:
            if p == ancestor_id:
                return True
            p = self.by_id.get(p, {}).get("parent", -1)
        return False

    def ancestors(self, view):
        out = []
        p = view.get("parent", -1)
        while p is not None and p >= 0 and p in self.by_id:
            out.append(self.by_id[p])
            p = self.by_id[p].get("parent", -1)
        return out

    def drawn(self, word=None, exact=None):
        """Lines of text drawn on the screen."""
        return [t for t in self.texts
                if (word is None or word in t["text"]) and (exact is None or t["text"] == exact)]

    def shows(self, word):
        return bool(self.drawn(word)) or bool(self.find(contains=word))

    def alert(self):
        return self.alerts[-1] if self.alerts else None

    def summary(self):
        lines = ["screen %dx%d %s, keyboard %s, dimmed %s" % (self.size[0], self.size[1], self.orientation,
                                                              "up" if self.keyboard.get("visible") else "down",
                                                              self.dimmed)]
        lines.append("pages: " + ", ".join("%s %s" % (c["class"], c["frame"])
                                          for c in self.data.get("controllers", [])))
        if self.alerts:
            lines.append("alerts: " + json.dumps(self.alerts, ensure_ascii=False))
        words = [t["text"] for t in self.texts][:40]
        lines.append("texts: " + " | ".join(words))
        return "\n    ".join(lines)


def centre(frame):
    return (frame[0] + frame[2] / 2.0, frame[1] + frame[3] / 2.0)


def visible_frame(view):
    return view.get("visible", view["frame"])


def inside(point, frame):
    return frame[0] <= point[0] <= frame[0] + frame[2] and frame[1] <= point[1] <= frame[1] + frame[3]


def overlaps(a, b):
    return min(a[0] + a[2], b[0] + b[2]) - max(a[0], b[0]) > 0.5 and \
        min(a[1] + a[3], b[1] + b[3]) - max(a[1], b[1]) > 0.5


def within_frame(inner, outer, slack=1):
    return inner[0] >= outer[0] - slack and inner[1] >= outer[1] - slack and \
        inner[0] + inner[2] <= outer[0] + outer[2] + slack and inner[1] + inner[3] <= outer[1] + outer[3] + slack


class Run:
    """The processes of one journey and the means to drive and read them."""

    def __init__(self, name, app, service, out_root):
        self.name = name
        self.app_path = app
        self.service_path = service
        self.out = os.path.join(out_root, name)
        shutil.rmtree(self.out, ignore_errors=True)
        os.makedirs(self.out)
        self.work = tempfile.mkdtemp(prefix="journey-%s-" % name)
        self.home = os.path.join(self.work, "home")
        os.makedirs(self.home)
        self.inspect_path = os.path.join(self.work, "screen.json")
        self.procs = []
        self.xvfb = None
        self.display = None
        self.service = None
        # Every sample service started (a restart starts another) with its
        # log: each one's end is checked when the journey stops.
        self.services = []
        # Logs whose sanitizer report was told already.
        self.reported = set()
        self.service_paused = False
        self.port = None
        self.app = None
        self.app_out = None
        self.window = None
        self.step_name = "start"
        self.syncs = 0
        self.seen_texts = set()
        self.step_count = 0
        self.log = []
        self.last_screen = None
        self.logged_in = False
        self.app_env = {}  # what a journey adds to the program's environment before it starts it
        self.app_prefix = []  # a command the program is started through (small_home.py)

    # -- processes

    def start_x(self):
        """Starts an X server of this journey's own. Journeys run side by
        side: their servers are started one at a time (a lock shared by the
        journeys), so that two never race for one display number."""
        import fcntl
        with open(os.path.join(tempfile.gettempdir(), "nr-journeys-xvfb.lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            for _attempt in range(5):
                if self.start_x_once():
                    return
            raise StepFailed("Xvfb did not get a display of its own (see %s/xvfb.log)" % self.work)

    def start_x_once(self):
        read_fd, write_fd = os.pipe()
        # No key repeat (-r): a key typed is pressed and released by two
        # requests, and on a loaded machine the X server may see the release
        # only after its repeat delay, which would type the key again and again.
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp",
             "-noreset", "-r"], pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.work, "xvfb.log"), "a"))
        self.procs.append(xvfb)
        os.close(write_fd)
        number = b""
        until = time.monotonic() + deadline(30)
        while not number.endswith(b"\n"):
            if time.monotonic() > until or xvfb.poll() is not None:
                raise StepFailed("Xvfb did not start (see %s/xvfb.log)" % self.work)
            chunk = os.read(read_fd, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_fd)
        display = number.decode().strip()
        if not display or xvfb.poll() is not None:
            return False
        self.xvfb = xvfb
        self.display = ":" + display
        return True

    def use_template(self, template):
        """Starts from a copy of a prepared login (the service's data and the
        client's home after one headless login), made once per run by
        --prepare: the same state the headless login gives, without its time."""
        shutil.copytree(os.path.join(template, "service-data"), os.path.join(self.work, "service-data"))
        shutil.rmtree(self.home)
        shutil.copytree(os.path.join(template, "home"), self.home, symlinks=True)
        self.logged_in = True

    def start_service(self):
        port_file = os.path.join(self.work, "service.port")
        log = os.path.join(self.work, "service.log")
        self.service = subprocess.Popen(
            [self.service_path, "--data", os.path.join(self.work, "service-data"), "--port-file", port_file],
            stdout=open(log, "w"), stderr=subprocess.STDOUT)
        self.procs.append(self.service)
        self.services.append((self.service, log))
        self.poll(lambda: os.path.exists(port_file) and open(port_file).read().strip(), "the sample service's port",
                  60, screen=False)
        self.port = int(open(port_file).read().strip())

    def as_other(self, account, *args):
        """Sends one command to the sample service as `account` from a second
        client (signed in over HTTP): "post" text, "post-picture" text file, "repost" id text, "comment"
        id text, "private" account text, "private-many" account count text, "private-picture" account file,
        "delete" id (its own message), "newest". Answers what it printed
        (the new message's id)."""
        if not CLIENT["path"]:
            raise StepFailed("no second client (journeys.py --client)")
        r = subprocess.run([CLIENT["path"], "--port", str(self.port), "--account", account, "--password", PASSWORD] +
                           [str(a) for a in args], capture_output=True, text=True, timeout=deadline(60))
        if r.returncode != 0:
            raise StepFailed("the second client (%s) %s: status %d %s" % (account, " ".join(map(str, args)),
                                                                        r.returncode, r.stderr.strip()))
        report = sanitizer_report(r.stderr)
        if report:
            raise StepFailed("the second client (%s) %s printed a sanitizer report:\n%s" % (
                account, " ".join(map(str, args)), report))
        return r.stdout.strip()

    def stop_service(self):
        """Stops the sample service the way the run script does (SIGTERM);
        its data folder and port stay for restart_service. How it ended is
        checked when the journey stops (see service_problems)."""
        self.service.send_signal(signal.SIGTERM)
        try:
            self.service.wait(timeout=deadline(30))
        except subprocess.TimeoutExpired:
            raise StepFailed("the sample service did not end within %d s of SIGTERM" % deadline(30))

    def pause_service(self):
        """Stops the sample service in its tracks (SIGSTOP): connections are
        still taken by the system but nothing answers them, as a service that
        hangs; resume_service lets it go on."""
        self.service.send_signal(signal.SIGSTOP)
        self.service_paused = True

    def resume_service(self):
        self.service.send_signal(signal.SIGCONT)
        self.service_paused = False

    def restart_service(self):
        """Starts the sample service again on the port and data folder it had,
        where the running program still looks for it."""
        port_file = os.path.join(self.work, "service.port")
        if os.path.exists(port_file):
            os.remove(port_file)
        log = os.path.join(self.work, "service-%d.log" % len(self.procs))
        self.service = subprocess.Popen(
            [self.service_path, "--data", os.path.join(self.work, "service-data"), "--port-file", port_file,
             "--port", str(self.port)],
            stdout=open(log, "w"), stderr=subprocess.STDOUT)
        self.procs.append(self.service)
        self.services.append((self.service, log))
        got = self.poll(lambda: os.path.exists(port_file) and open(port_file).read().strip(),
                        "the sample service's port after its restart", 60, screen=False)
        if int(got) != self.port:
            raise StepFailed("the sample service came back on port %s, not %d" % (got, self.port))

    def env(self):
        env = dict(os.environ)
        env.pop("WAYLAND_DISPLAY", None)
        env["NR_HOME"] = self.home
        env.pop("DISPLAY", None)
        if self.display:
            env["DISPLAY"] = self.display
        env.pop("SDL_VIDEODRIVER", None)
        env.update(self.app_env)
        return env

    def stored_login(self):
        """Logs in once the way the program's own headless run does, so that
        the window starts with a stored login."""
        if self.logged_in:
            return
        env = self.env()
        env.pop("DISPLAY", None)
        env["NR_PASSWORD"] = PASSWORD
        log = os.path.join(self.work, "headless.log")
        p = subprocess.run([self.app_path, "--server", "127.0.0.1:%d" % self.port, "--headless", "--account",
                            ACCOUNT, "--pages", "home", "--out", os.path.join(self.work, "pages")], env=env,
                           stdout=open(log, "w"), stderr=subprocess.STDOUT, timeout=deadline(180))
        if p.returncode != 0:
            raise StepFailed("the headless login ended with %d (see %s)" % (p.returncode, log))
        self.logged_in = True

    def start_app(self):
        if os.path.exists(self.inspect_path):
            os.remove(self.inspect_path)
        # What an earlier run of the program showed is no description of
        # this one: until the new program writes its own there is none (a
        # restarted program starts in portrait, whatever the last one showed).
        self.last_screen = None
        self.seen_texts = set()
        self.app_out = os.path.join(self.work, "app-%d.log" % len(self.procs))
        command = self.app_prefix + [self.app_path, "--server", "127.0.0.1:%d" % self.port, "--inspect",
                                     self.inspect_path]
        self.app = subprocess.Popen(command, env=self.env(), stdout=open(self.app_out, "w"), stderr=subprocess.STDOUT)
        self.procs.append(self.app)
        self.window = None
        self.poll(lambda: self.find_window(), "the program's window", 60, screen=False)
        self.wait(lambda s: s.serial > 0, "the first description of the screen", 60)

    def kill_app(self):
        """Ends the program at once (SIGKILL, as kill -9): nothing of its own
        end runs, so only what it wrote before is kept. Its end is not checked."""
        app = self.app
        if app is None:
            raise StepFailed("no program to kill")
        app.send_signal(signal.SIGKILL)
        try:
            app.wait(timeout=deadline(30))
        except subprocess.TimeoutExpired:
            raise StepFailed("the program did not end within %d s of SIGKILL" % deadline(30))
        if app in self.procs:
            self.procs.remove(app)
        self.app = None
        self.window = None

    def find_window(self):
        if self.app.poll() is not None:
            raise StepFailed("the program ended with %s before its window showed (see %s)" %
                             (self.app.returncode, self.app_out))
        r = self.xdotool("search", "--name", "^Microblog Pad$", check=False)
        ids = [int(w) for w in r.split()] if r else []
        if not ids:
            return False
        self.window = ids[-1]
        return True

    def stop(self):
        """Stops everything started, the program first, while its X server is
        still there (as a desktop ends its programs before the server): what is
        wrong with the ends of the processes, or None: the program's (see
        stop_app), each sample service's (see service_problems) and a
        sanitizer report in any other log of the journey (a program killed
        on purpose, the headless login)."""
        problems = [self.stop_app()]
        if self.service_paused and self.service.poll() is None:
            self.resume_service()  # a stopped process would not take SIGTERM
        for p in reversed(self.procs):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
        killed = set()
        for p in reversed(self.procs):
            try:
                p.wait(timeout=deadline(30))
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
                killed.add(p)
        self.procs = []
        problems += self.service_problems(killed)
        problems += self.reports_in_logs()
        problems = [p for p in problems if p]
        return "\n  ".join(problems) if problems else None

    def service_problems(self, killed=()):
        """What went wrong with the ends of the sample services that have
        ended: the harness ends each with SIGTERM (stop_service or stop), on
        which an orderly service ends with status 0 and no sanitizer report
        in its log. A service that ended by itself during the journey ended
        badly too."""
        problems, running = [], []
        for proc, log in self.services:
            if proc.poll() is None:
                running.append((proc, log))
                continue
            report = sanitizer_report(self.read_log(log))
            self.reported.add(log)
            if proc in killed:
                how = "did not end within %d s of SIGTERM (killed)" % deadline(30)
            elif proc.returncode != 0:
                how = "ended with " + ("status %d" % proc.returncode if proc.returncode > 0
                                       else "signal %d" % -proc.returncode)
            elif report:
                how = "printed a sanitizer report"
            else:
                continue
            problems.append("the sample service %s%s" % (how, self.log_lines(log, report)))
        self.services = running
        return problems

    def reports_in_logs(self):
        """A sanitizer report in a log of the journey not told yet."""
        problems = []
        for name in sorted(os.listdir(self.work)):
            path = os.path.join(self.work, name)
            if not name.endswith(".log") or name == "xvfb.log" or path in self.reported:
                continue
            report = sanitizer_report(self.read_log(path))
            if report:
                self.reported.add(path)
                problems.append("a sanitizer report%s" % self.log_lines(path, report))
        return problems

    @staticmethod
    def read_log(path):
        if not path or not os.path.exists(path):
            return ""
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def log_lines(self, path, report, lines=20):
        """Where a log is kept and its report, or else its last lines."""
        shown = report.splitlines() if report else self.read_log(path).splitlines()[-lines:]
        kept = os.path.join(self.out, os.path.basename(path))  # where cleanup keeps it
        return " (%s, %s:)\n" % (kept, "the report" if report else "last lines") + \
            "\n".join("      | " + line for line in shown)

    def stop_app(self):
        """Ends the program still running from this journey the way a user
        does: its window closed like a desktop closes it (SIGTERM while it has
        none). Whether it ended in order is checked however it ended (by then
        or during the journey): status 0 and "shut down" in its output, no
        sanitizer report in it.
        Returns what went wrong, with the end of its log, or None."""
        app = self.app
        if app is None or app not in self.procs:
            return None
        self.procs.remove(app)
        how = "during the journey"
        if app.poll() is None:
            closed = False
            if self.window is not None and self.xvfb and self.xvfb.poll() is None:
                try:
                    self.close_window()
                    closed = True
                except Exception:  # the display is gone or refuses: the signal then
                    pass
            if not closed:
                app.send_signal(signal.SIGTERM)
            how = "after its window was closed" if closed else "after SIGTERM"
            try:
                app.wait(timeout=deadline(60))
            except subprocess.TimeoutExpired:
                app.kill()
                app.wait()
                return "the program did not end within %d s %s%s" % (deadline(60), how, self.app_log_tail())
        out = self.read_log(self.app_out)
        report = sanitizer_report(out)
        self.reported.add(self.app_out)
        if app.returncode == 0 and "shut down" in out:
            if not report:
                return None
            return "the program ended %s printing a sanitizer report%s" % (how, self.log_lines(self.app_out, report))
        status = ("status %d" % app.returncode if app.returncode >= 0 else "signal %d" % -app.returncode)
        return "the program ended %s with %s, 'shut down' %s printed%s" % (
            how, status, "was" if "shut down" in out else "was not", self.app_log_tail())

    def app_log_tail(self, lines=20):
        """The last lines of the program's output, for a report."""
        if not self.app_out or not os.path.exists(self.app_out):
            return ""
        tail = self.read_log(self.app_out).splitlines()[-lines:]
        kept = os.path.join(self.out, os.path.basename(self.app_out))  # where cleanup keeps it
        return " (%s, last lines:)\n" % kept + "\n".join("      | " + line for line in tail)

    def cleanup(self, keep):
        if keep:
            for f in os.listdir(self.work):
                if f.endswith(".log"):
                    shutil.copy(os.path.join(self.work, f), self.out)
        shutil.rmtree(self.work, ignore_errors=True)

    # -- reading

    def screen(self):
        try:
            with open(self.inspect_path, encoding="utf-8") as f:
                s = Screen(json.load(f))
        except (OSError, ValueError):
            return self.last_screen
        self.last_screen = s
        self.seen_texts.update(t["text"] for t in s.texts)
        return s

    def saw(self, word):
        """Whether a line holding `word` was on any screen read since the last
        input was sent (a tip may come and go while the input is handled)."""
        return any(word in t for t in self.seen_texts)

    def poll(self, probe, what, seconds, screen=True):
        """Polls `probe` until it gives something true; fails at the deadline."""
        until = time.monotonic() + deadline(seconds)
        while True:
            got = probe()
            if got:
                return got
            if self.app is not None and self.app.poll() is not None and screen:
                raise StepFailed("%s: the program ended (status %s) while waiting" % (what, self.app.returncode))
            if time.monotonic() > until:
                raise StepFailed("%s: not seen within %d s" % (what, deadline(seconds)))
            time.sleep(0.1)

    def wait(self, predicate, what, seconds=30, answer_prompt=True):
        """Waits for a screen description for which `predicate` is true; its
        value. The update prompt is answered on the way unless answer_prompt
        is False (a journey that waits for the prompt itself)."""
        result = {}

        def probe():
            s = self.screen()
            if s is None:
                return False
            v = predicate(s)
            if v:
                result["v"] = v
                return True
            # The service offers a newer version some time after a login; a
            # user answers the prompt and goes on.
            if answer_prompt:
                self.answer_update_prompt(s)
            return False

        try:
            self.poll(probe, what, seconds)
        except StepFailed as e:
            s = self.last_screen
            # Lines that came and went since the last input (a tip that said
            # why a tap did nothing) are not on the last screen.
            gone = sorted(self.seen_texts - {t["text"] for t in s.texts}) if s else []
            raise StepFailed("%s\n    last seen: %s%s" % (e, s.summary() if s else "no description",
                                                          "\n    seen since the last input, gone since: " +
                                                          " | ".join(gone) if gone else ""))
        return result["v"]

    def settled(self, what, seconds=30):
        """Waits until nothing moves (the program says no list scrolls and no
        animation runs) and the description has stopped changing for a moment."""
        state = {"serial": -1, "since": time.monotonic()}

        def probe():
            s = self.screen()
            if s is None:
                return False
            now = time.monotonic()
            if s.serial != state["serial"]:
                state["serial"], state["since"] = s.serial, now
                return False
            return not s.moving and now - state["since"] >= 0.8
        self.poll(probe, what + " (settled)", seconds)
        return self.screen()

    # -- input through the X server

    def xdotool(self, *args, check=True):
        self.seen_texts = set()
        p = subprocess.run(["xdotool"] + [str(a) for a in args], env={**os.environ, "DISPLAY": self.display},
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=deadline(60))
        if check and p.returncode != 0:
            raise StepFailed("xdotool %s: %s" % (" ".join(map(str, args)), p.stderr.decode().strip()))
        return p.stdout.decode().strip()

    def origin(self):
        out = self.xdotool("getwindowgeometry", "--shell", self.window)
        g = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])

    def to_x(self, point):
        x, y, _w, _h = self.origin()
        return int(round(x + point[0])), int(round(y + point[1]))

    def answer_update_prompt(self, s):
        """Answers the update prompt (升级提示) with 忽略 when it shows; whether it did."""
        a = s.alert() if s else None
        if not a or a.get("title") != "升级提示":
            return False
        for b in a.get("buttons", []):
            if b.get("title") == "忽略" and b.get("frame"):
                fx, fy, fw, fh = b["frame"]
                self.press((fx + fw / 2, fy + fh / 2))
                return True
        return False

    def clear_update_prompt(self):
        """Answers the update prompt when it shows and waits until it has
        gone, as a user does before touching the page: while the alert shows
        it takes every touch, so a tap meant for the page under it (a screen
        at rest read just before it came) would be lost."""
        s = self.screen()
        if not self.answer_update_prompt(s):
            return
        self.poll(lambda: not [a for a in (self.screen() or s).alerts if a.get("title") == "升级提示"],
                  "the update prompt gone after 忽略", 30)

    def sync(self):
        """Returns once the program has handled every input sent before. The
        X server hands input over in order: the pointer is moved to a spot of
        its own (alternating, in the status bar's corner, where a pointer
        without a pressed button does nothing) and the description is awaited
        that says the program saw it there. A screen read before that may
        predate a tap or a wheel the loaded program has not taken yet."""
        self.syncs += 1
        spot = [1 + self.syncs % 2, 1]
        x, y, _w, _h = self.origin()
        self.xdotool("mousemove", "--sync", x + spot[0], y + spot[1])
        def seen():
            s = self.screen()
            return s is not None and s.data.get("pointer") == spot
        self.poll(seen, "the program to take the input sent", 60)

    def tap(self, point):
        self.clear_update_prompt()
        self.press(point)

    def press(self, point):
        """A tap where the point is, whatever shows there."""
        x, y = self.to_x(point)
        self.xdotool("mousemove", "--sync", x, y, "mousedown", 1, "sleep", 0.08, "mouseup", 1)
        self.sync()

    def tap_view(self, view):
        self.tap(centre(visible_frame(view)))

    def drag(self, start, end, steps=8):
        self.clear_update_prompt()
        x0, y0 = self.to_x(start)
        x1, y1 = self.to_x(end)
        args = ["mousemove", "--sync", x0, y0, "mousedown", 1]
        for i in range(1, steps + 1):
            args += ["sleep", 0.02, "mousemove", int(x0 + (x1 - x0) * i / steps), int(y0 + (y1 - y0) * i / steps)]
        args += ["sleep", 0.05, "mouseup", 1]
        self.xdotool(*args)
        self.sync()

    def wheel(self, point, notches):
        self.clear_update_prompt()
        x, y = self.to_x(point)
        button = 5 if notches > 0 else 4
        self.xdotool("mousemove", "--sync", x, y, "click", "--repeat", abs(notches), "--delay", 30, button)
        self.sync()

    def key(self, name):
        x, y, w, h = self.origin()
        self.xdotool("mousemove", "--sync", x + w // 2, y + 2, "key", "--clearmodifiers", name)
        self.sync()

    def type_text(self, text):
        """Types through the X server. A character the keyboard map lacks is
        typed by xdotool through a key it maps for the moment; the program
        reads the map when it handles the key, so such characters go one at
        a time, each waited for in the field that takes them."""
        x, y, w, h = self.origin()
        self.xdotool("mousemove", "--sync", x + w // 2, y + 2)
        chunks = []
        for ch in text:
            if ord(ch) < 128 and chunks and all(ord(c) < 128 for c in chunks[-1]):
                chunks[-1] += ch
            else:
                chunks.append(ch)
        typed = ""
        for chunk in chunks:
            if len(chunk) == 1 and ord(chunk) >= 128:
                keysym = map_spare_key(self.display, chunk)
                self.xdotool("key", "0x%x" % keysym)
            else:
                self.xdotool("type", "--delay", 30, chunk)
            typed += chunk
            # Handled before the spare key is bound to the next character.
            self.sync()
            self.wait(lambda s: typed in self.responder_text(s, typed), "the typed text %r in the field" % typed, 20)

    @staticmethod
    def responder_text(s, typed):
        fr = s.data.get("firstResponder") or {}
        view = s.by_id.get(fr.get("view", -1))
        if view is not None and view.get("secure"):
            # A password shows as dots: as many as it has characters.
            return typed if len(view.get("text", "")) >= len(typed) else ""
        if view is not None and "text" in view:
            return view["text"]
        # A responder that shows its text otherwise: any text on screen.
        return typed if s.shows(typed) else ""

    def rotate(self):
        before = self.screen().orientation
        self.key("ctrl+r")
        want = "landscape" if before == "portrait" else "portrait"
        self.wait(lambda s: s.orientation == want, "the turn to %s" % want)
        self.poll(lambda: self.origin()[2:] == (LANDSCAPE if want == "landscape" else PORTRAIT),
                  "the X window at %s size" % want, 30)
        return self.settled("after the turn to %s" % want)

    def close_window(self):
        close_window_like_desktop(self.display, self.window)

    # -- evidence

    def screenshot(self, path):
        data = subprocess.run(["xwd", "-silent", "-id", str(self.window)], env={**os.environ, "DISPLAY": self.display},
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=deadline(60)).stdout
        w, h, rows = xwd_to_rgb(data)
        with open(path, "wb") as f:
            f.write(png_bytes(w, h, rows))

    def keep_evidence(self, tag):
        self.step_count += 1
        base = os.path.join(self.out, "%02d-%s" % (self.step_count, tag))
        try:
            if self.window is not None and self.xvfb and self.xvfb.poll() is None:
                self.screenshot(base + ".png")
        except Exception as e:  # the evidence is best effort: the step's own failure is what counts
            self.log.append("    (no screenshot: %s)" % e)
        if os.path.exists(self.inspect_path):
            shutil.copy(self.inspect_path, base + ".json")
        return base


class Steps:
    """Runs named steps; a failing one keeps its evidence and ends the journey."""

    def __init__(self, run, shots):
        self.run = run
        self.shots = shots

    def __call__(self, name, fn, *args):
        r = self.run
        r.step_name = name
        started = time.monotonic()
        try:
            value = fn(*args)
        except StepFailed as e:
            base = r.keep_evidence("FAILED-" + name.replace(" ", "_").replace("/", "_"))
            raise StepFailed("step '%s' failed: %s\n    screenshot: %s.png\n    screen description: %s.json" %
                             (name, e, base, base))
        if self.shots:
            r.keep_evidence(name.replace(" ", "_").replace("/", "_"))
        r.log.append("  ok   %-58s %5.1f s" % (name, time.monotonic() - started))
        return value


JOURNEYS = {}


def journey(fn):
    JOURNEYS[fn.__name__] = fn
    return fn
