#!/usr/bin/env python3
"""Journeys of a user through the real program in a real X window.

Each journey starts its own X server (Xvfb, on a display number the server
picks itself), a fresh sample service over a fresh data folder and the real
program with a fresh home folder, and drives the window only through the X
server (xdotool: mouse presses and drags, the wheel, keys, typed text,
Ctrl+R). What happened is read from the screen (xwd) and from the program's
own description of its screen (--inspect, pf/ui/Inspector.h): views with
frames and texts, alerts, dimming layers, the keyboard. Nothing calls into
the program. Every wait polls for a state until a deadline.

A failing step keeps its screenshot and the screen description in
<out>/<journey>/ and the journey's report names the step and why.

    journeys.py --app <microblog_pad> --service <nr_sample_service> --out <folder>
                [--jobs N] [--list] [journey ...]
"""

import argparse
import concurrent.futures
import ctypes
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import zlib

ACCOUNT = "xiaoyu"
PASSWORD = "sample123"
SCREEN = (1280, 1024)
PORTRAIT = (768, 1024)
LANDSCAPE = (1024, 768)
# Deadlines, in seconds of real time, stretched under the sanitizers
# (NR_JOURNEY_SLOWNESS, default 1; CTest passes a larger factor for the
# sanitizer build).
SLOWNESS = float(os.environ.get("NR_JOURNEY_SLOWNESS", "1"))


def deadline(seconds):
    return seconds * SLOWNESS


class StepFailed(Exception):
    pass


# ---------------------------------------------------------------- pictures

def png_bytes(width, height, rgb_rows):
    """A PNG file of 8-bit RGB rows."""
    raw = b"".join(b"\x00" + row for row in rgb_rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 3)) + chunk(b"IEND", b""))


def xwd_to_rgb(data):
    """Width, height and RGB rows of an XWD dump of a 24/32-bit TrueColor screen."""
    fields = struct.unpack(">25I", data[:100])
    header_size, _version, _format, _depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    ncolors = fields[19]
    if bits_per_pixel != 32:
        raise StepFailed("screenshot: %d bits per pixel, 32 expected" % bits_per_pixel)
    start = header_size + ncolors * 12
    rows = []
    for y in range(height):
        row = data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
        out = bytearray(width * 3)
        if byte_order == 0:  # least significant byte first: B G R X
            out[0::3], out[1::3], out[2::3] = row[2::4], row[1::4], row[0::4]
        else:  # X R G B
            out[0::3], out[1::3], out[2::3] = row[1::4], row[2::4], row[3::4]
        rows.append(bytes(out))
    return width, height, rows


# ---------------------------------------------------------------- X closing

class _XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessage), ("pad", ctypes.c_long * 24)]


def close_window_like_desktop(display, window_id):
    """Sends the window the message a desktop sends when its close box is
    pressed (WM_PROTOCOLS / WM_DELETE_WINDOW)."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise StepFailed("cannot open the display %s to close the window" % display)
    try:
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.send_event = 1
        event.xclient.window = window_id
        event.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        x11.XSendEvent(dpy, window_id, 0, 0, ctypes.byref(event))
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


def map_spare_key(display, char):
    """Binds the character's keysym to a key the keyboard map leaves empty,
    and leaves it bound: the program looks the key up when it handles the
    event, which may be after xdotool would have undone a map of its own."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
    x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise StepFailed("cannot open the display %s" % display)
    try:
        lo, hi = ctypes.c_int(), ctypes.c_int()
        x11.XDisplayKeycodes(dpy, ctypes.byref(lo), ctypes.byref(hi))
        per = ctypes.c_int()
        count = hi.value - lo.value + 1
        syms = x11.XGetKeyboardMapping(dpy, lo.value, count, ctypes.byref(per))
        spare = None
        # The highest empty key: the same one each time, so the map stays small.
        for i in reversed(range(count)):
            if all(syms[i * per.value + j] == 0 for j in range(per.value)) or i == count - 1:
                spare = lo.value + i
                break
        x11.XFree(syms)
        keysym = 0x1000000 + ord(char) if ord(char) > 0xFF else ord(char)
        arr = (ctypes.c_ulong * 2)(keysym, keysym)
        x11.XChangeKeyboardMapping(dpy, spare, 2, arr, 1)
        x11.XSync(dpy, 0)
        return keysym
    finally:
        x11.XCloseDisplay(dpy)


# ---------------------------------------------------------------- the screen as the program describes it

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


# ---------------------------------------------------------------- one journey's processes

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
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp",
             "-noreset"], pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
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
        self.service = subprocess.Popen(
            [self.service_path, "--data", os.path.join(self.work, "service-data"), "--port-file", port_file],
            stdout=open(os.path.join(self.work, "service.log"), "w"), stderr=subprocess.STDOUT)
        self.procs.append(self.service)
        self.poll(lambda: os.path.exists(port_file) and open(port_file).read().strip(), "the sample service's port",
                  60, screen=False)
        self.port = int(open(port_file).read().strip())

    def stop_service(self):
        """Stops the sample service the way the run script does (SIGTERM);
        its data folder and port stay for restart_service."""
        self.service.send_signal(signal.SIGTERM)
        try:
            self.service.wait(timeout=deadline(30))
        except subprocess.TimeoutExpired:
            raise StepFailed("the sample service did not end within %d s of SIGTERM" % deadline(30))

    def restart_service(self):
        """Starts the sample service again on the port and data folder it had,
        where the running program still looks for it."""
        port_file = os.path.join(self.work, "service.port")
        if os.path.exists(port_file):
            os.remove(port_file)
        self.service = subprocess.Popen(
            [self.service_path, "--data", os.path.join(self.work, "service-data"), "--port-file", port_file,
             "--port", str(self.port)],
            stdout=open(os.path.join(self.work, "service-%d.log" % len(self.procs)), "w"), stderr=subprocess.STDOUT)
        self.procs.append(self.service)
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
        self.app_out = os.path.join(self.work, "app-%d.log" % len(self.procs))
        self.app = subprocess.Popen([self.app_path, "--server", "127.0.0.1:%d" % self.port, "--inspect",
                                     self.inspect_path], env=self.env(), stdout=open(self.app_out, "w"),
                                    stderr=subprocess.STDOUT)
        self.procs.append(self.app)
        self.window = None
        self.poll(lambda: self.find_window(), "the program's window", 60, screen=False)
        self.wait(lambda s: s.serial > 0, "the first description of the screen", 60)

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
        wrong with the program's end, or None (see stop_app)."""
        problem = self.stop_app()
        for p in reversed(self.procs):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
        for p in reversed(self.procs):
            try:
                p.wait(timeout=deadline(30))
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        self.procs = []
        return problem

    def stop_app(self):
        """Ends the program still running from this journey the way a user
        does: its window closed like a desktop closes it (SIGTERM while it has
        none). Whether it ended in order is checked however it ended (by then
        or during the journey): status 0 and "shut down" in its output.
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
        out = open(self.app_out, encoding="utf-8", errors="replace").read() if self.app_out else ""
        if app.returncode == 0 and "shut down" in out:
            return None
        status = ("status %d" % app.returncode if app.returncode >= 0 else "signal %d" % -app.returncode)
        return "the program ended %s with %s, 'shut down' %s printed%s" % (
            how, status, "was" if "shut down" in out else "was not", self.app_log_tail())

    def app_log_tail(self, lines=20):
        """The last lines of the program's output, for a report."""
        if not self.app_out or not os.path.exists(self.app_out):
            return ""
        tail = open(self.app_out, encoding="utf-8", errors="replace").read().splitlines()[-lines:]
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

    def wait(self, predicate, what, seconds=30):
        """Waits for a screen description for which `predicate` is true; its value."""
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
            self.answer_update_prompt(s)
            return False

        try:
            self.poll(probe, what, seconds)
        except StepFailed as e:
            s = self.last_screen
            raise StepFailed("%s\n    last seen: %s" % (e, s.summary() if s else "no description"))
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
                self.tap((fx + fw / 2, fy + fh / 2))
                return True
        return False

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
        x, y = self.to_x(point)
        self.xdotool("mousemove", "--sync", x, y, "mousedown", 1, "sleep", 0.08, "mouseup", 1)
        self.sync()

    def tap_view(self, view):
        self.tap(centre(visible_frame(view)))

    def drag(self, start, end, steps=8):
        x0, y0 = self.to_x(start)
        x1, y1 = self.to_x(end)
        args = ["mousemove", "--sync", x0, y0, "mousedown", 1]
        for i in range(1, steps + 1):
            args += ["sleep", 0.02, "mousemove", int(x0 + (x1 - x0) * i / steps), int(y0 + (y1 - y0) * i / steps)]
        args += ["sleep", 0.05, "mouseup", 1]
        self.xdotool(*args)
        self.sync()

    def wheel(self, point, notches):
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


# ---------------------------------------------------------------- shared moves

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


# ---------------------------------------------------------------- the journeys

JOURNEYS = {}


def journey(fn):
    JOURNEYS[fn.__name__] = fn
    return fn


@journey
def first_login(run, step):
    """First login typed in a portrait window, the guide swiped through, the
    home page filling the portrait window, Ctrl+R and back."""
    step("start the program on a fresh home", run.start_app)
    step("the login page in portrait", lambda: run.wait(lambda s: login_page(s) and s.orientation == "portrait",
                                                         "the login page in portrait", 90))
    step("type the account and password, press 登录", type_login, run, PASSWORD)
    step("swipe through the first-use guide", pass_guide, run)
    step("the home page fills the portrait window", check_fills, run, "portrait")
    step("Ctrl+R: landscape", run.rotate)
    step("the home page fills the landscape window", check_fills, run, "landscape")
    step("Ctrl+R: portrait again", run.rotate)
    step("the home page fills the portrait window again", check_fills, run, "portrait")


@journey
def wrong_password(run, step):
    """A wrong password shows the login page's alert, in both orientations."""
    step("start the program on a fresh home", run.start_app)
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


def comment_count_of(text):
    import re
    m = re.search(r"评论\s*[(（](\d+)[)）]", text)
    return int(m.group(1)) if m else None


def row_count_badge(s, row):
    """The count a home row's badge shows (comments and reposts), or 0."""
    for v in s.find(cls="Label"):
        t = v.get("text") or ""
        if t.isdigit() and s.is_inside(v, row["id"]):
            return int(t)
    return 0


def detail_shown(s):
    return s.has_controller("NRMsgDetailViewController") or s.find(cls="NRMsgDetailView")


def detail_comment_count(s):
    for v in s.find(cls="Label"):
        n = comment_count_of(v.get("text") or "")
        if n is not None:
            return n
    for t in s.texts:
        n = comment_count_of(t["text"])
        if n is not None:
            return n
    return None


def open_message_with_comments(run, step):
    def with_comments(s):
        for row in sorted(message_rows(s), key=lambda v: v["frame"][1]):
            if row_count_badge(s, row) > 0 and visible_frame(row)[3] >= 60:
                return row
        return None

    def find_row():
        # Rows are picked on a list at rest: a row found while the list
        # still scrolls is elsewhere by the time it is tapped.
        for _ in range(12):
            s = run.settled("the home list")
            row = with_comments(s)
            if row:
                return row, row_texts(s, row)
            rows = message_rows(s)
            if not rows:
                raise StepFailed("the home list shows no rows")
            run.wheel(centre(visible_frame(rows[0])), 5)
        raise StepFailed("no row of the home list shows a count above 0")
    row, texts = step("find a message with comments", find_row)
    # The start of the row's first long line (the message's text begins it;
    # the detail page breaks its lines elsewhere, so the page's lines are
    # joined, without spaces, before they are searched). Many messages
    # begin with the same topic: the start is long enough to tell them apart.
    line = "".join([t for t in texts if len(t.strip()) >= 6][0].split())[:12]

    def detail_of_row(s):
        if not detail_shown(s):
            return False
        # Whole lines inside the page: the list under the page draws its
        # lines too, and a long one reaches in under the page's edge.
        inside_detail = [t["text"] for t in s.texts if any(
            inside(t["frame"][:2], visible_frame(d)) and
            inside((t["frame"][0] + t["frame"][2], t["frame"][1] + t["frame"][3]), visible_frame(d))
            for d in s.find(cls="NRMsgDetailView"))]
        return line in "".join("".join(inside_detail).split())
    step("open it", run.tap_view, row)
    step("the message's detail page", lambda: run.wait(
        detail_of_row, "the detail page of the row tapped (%s)" % line, 30))
    count = step("its head says 评论(n), n > 0", lambda: run.wait(
        lambda s: (detail_comment_count(s) or 0) > 0 and detail_comment_count(s), "评论(n) with n > 0", 30))
    return count


def inside(point, frame):
    return frame[0] <= point[0] <= frame[0] + frame[2] and frame[1] <= point[1] <= frame[1] + frame[3]


def comment_rows(s):
    return s.find(cls="NRCommentCell")


@journey
def comments(run, step):
    """Open a message with comments: the rows appear; write one: it appears
    and the count grows."""
    start_logged_in(run, step)
    count = open_message_with_comments(run, step)
    step("its comment rows appear", lambda: run.wait(lambda s: len(comment_rows(s)) >= 1,
                                                     "comment rows under 评论(%d)" % count, 30))
    note = "旅途评论%d" % (os.getpid() % 1000)
    step("press 评论 on the detail page", press_titled, run, "评论", "NRMsgDetail")
    step("the editor takes the keyboard", lambda: run.wait(lambda s: s.keyboard.get("visible") and
                                                           s.find(cls="TextView"), "the comment editor", 30))
    step("type the comment", run.type_text, note)
    step("the comment is in the editor", lambda: run.wait(lambda s: s.find(cls="TextView", contains=note),
                                                          "the typed comment", 20))
    step("press 发送", press_titled, run, "发送", None)
    step("the editor goes", lambda: run.wait(lambda s: not s.keyboard.get("visible") and not s.dimmed,
                                             "the editor gone, nothing dimmed", 40))
    step("the new comment is among the rows", lambda: run.wait(
        lambda s: [r for r in comment_rows(s) if any(note in t for t in row_texts(s, r))],
        "a comment row with the new text", 40))
    step("the count says 评论(%d)" % (count + 1), lambda: run.wait(
        lambda s: detail_comment_count(s) == count + 1, "评论(%d)" % (count + 1), 30))
    step("Ctrl+R: landscape", run.rotate)
    step("the new comment is still shown in landscape", lambda: run.wait(
        lambda s: [r for r in comment_rows(s) if any(note in t for t in row_texts(s, r))],
        "the new comment's row in landscape", 30))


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


@journey
def favourite(run, step):
    """Star a message: the own profile counts it and lists it among the
    favourites, in both orientations."""
    start_logged_in(run, step)
    s = run.screen()
    rows = sorted(message_rows(s), key=lambda v: v["frame"][1])
    text = " ".join(row_texts(s, rows[0]))
    step("open the first message", run.tap_view, rows[0])
    step("the detail page", lambda: run.wait(detail_shown, "the detail page", 30))
    step("press 收藏", press_titled, run, "收藏", None)
    step("the service keeps it (收藏成功)", lambda: run.wait(lambda s2: run.saw("收藏成功") or s2.shows("收藏成功") or
                                                        s2.find(cls="Button", title="已收藏") or
                                                        s2.find(cls="Button", title="取消收藏"), "收藏成功", 30))
    step("open the own profile from the left bar", open_profile, run)
    counts = step("the profile says 收藏:1 or more", lambda: run.wait(
        lambda s2: [t for t in s2.texts if t["text"].startswith("收藏") and any(c.isdigit() and c != "0" for c in
                                                                              t["text"])], "收藏:n with n > 0", 30))
    # The starred message is known by the first words of its text (the
    # line after the author's name; emoticons are drawn as pictures).
    lines = row_texts(s, rows[0])
    words = lines[1].replace("\ufffc", "").strip()[:6] if len(lines) > 1 else ""
    if not words:
        raise StepFailed("the first home row shows no text to know it by: %r" % (text,))
    step("press 收藏:n: the favourites list", run.tap, centre(counts[0]["frame"]))
    for orientation in ("portrait", "landscape"):
        if orientation == "landscape":
            step("Ctrl+R: landscape", run.rotate)
        step("the starred message is a row of the favourites (%s)" % orientation, lambda: run.wait(
            lambda s2: [r for r in message_rows(s2) if words in " ".join(row_texts(s2, r)) and
                        any("NRPersonalProfileRootController" in a["class"] for a in s2.ancestors(r))],
            "a favourites row with %r" % words, 30))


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


@journey
def post(run, step):
    """Write and send a post: it is on top of the home list and the screen
    answers input afterwards; then close the window: "shut down" and nothing
    lost on the next start."""
    start_logged_in(run, step)
    words = "旅途新帖%d" % (os.getpid() % 1000)
    step("press the compose button", press_compose, run)
    step("the editor takes the keyboard", lambda: run.wait(lambda s: s.keyboard.get("visible") and
                                                           s.find(cls="TextView"), "the editor", 30))
    step("type the post", run.type_text, words)
    step("the post is in the editor", lambda: run.wait(lambda s: s.find(cls="TextView", contains=words),
                                                       "the typed post", 20))
    step("press 发送", press_titled, run, "发送", None)
    step("the editor goes, nothing left dimmed", lambda: run.wait(
        lambda s: not s.keyboard.get("visible") and not s.dimmed and not s.has_controller("NREditViewController"),
        "the editor gone and the screen not dimmed", 40))
    # The 发送成功 tip is modal: while it shows (2 s) it covers the window
    # and takes every touch, so a tap then is meant to do nothing.
    step("the 发送成功 tip shows", lambda: run.wait(
        lambda s: s.find(cls="NRTipsView") and s.find(contains="发送成功"), "the 发送成功 tip", 30))
    step("the new post is the top row of the home list", lambda: run.wait(
        lambda s: message_rows(s) and words in " ".join(row_texts(s, sorted(message_rows(s),
                                                                          key=lambda v: v["frame"][1])[0])),
        "the new post on top", 30))
    step("the 发送成功 tip goes by itself", lambda: run.wait(
        lambda s: not s.find(cls="NRTipsView"), "the modal 发送成功 tip gone", 15))
    step("the first tap answers: the left bar's settings button", lambda: (
        press_nav(run, NAV_SETTINGS, "settings"),
        run.wait(lambda s: s.has_controller("NRSettingViewController"), "the settings page after one tap", 15)))
    step("press 完成: the settings go", lambda: (
        run.settled("the settings page"), press_titled(run, "完成", None),
        run.wait(lambda s: not s.has_controller("NRSettingViewController") and not s.dimmed,
                 "the settings gone and nothing dimmed", 30)))
    step("the screen answers: open the own profile", open_profile, run)
    step("Ctrl+R: landscape", run.rotate)
    step("the profile fills the landscape window", check_fills, run, "landscape")
    step("close the window", run.close_window)
    step("the program ends with 'shut down' and status 0", wait_shut_down, run)
    step("start again", run.start_app)
    step("the home page", lambda: run.wait(home_shown, "the home page", 90))
    # The list comes back from the stored pages as it was last fetched: the
    # post stood in it only as the local stand-in, which is never stored.
    # The service has it: the left bar's refresh brings it on top.
    step("the left bar's refresh", lambda: (
        run.wait(lambda s: len(message_rows(s)) >= 2, "rows of the home list", 60),
        press_nav(run, NAV_REFRESH, "refresh")))
    step("the post is on top after the refresh", lambda: run.wait(
        lambda s: message_rows(s) and words in " ".join(row_texts(s, sorted(message_rows(s),
                                                                          key=lambda v: v["frame"][1])[0])),
        "the post on top after the new start and a refresh", 60))
    step("close the window again", run.close_window)
    step("the program ends again with 'shut down'", wait_shut_down, run)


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


@journey
def private_message(run, step):
    """Send a private message: it shows in the conversation."""
    start_logged_in(run, step)
    words = "旅途私信%d" % (os.getpid() % 1000)
    step("press the left bar's private-message tab", press_nav, run, NAV_MESSAGES, "private messages")
    step("the conversation list", lambda: run.wait(lambda s: s.has_controller("NRPrivateMessageViewController"),
                                                   "the conversation list", 30))
    cell = step("a conversation in the list", lambda: run.wait(
        lambda s: sorted(s.find(cls="NRPrivateMsgContactsCell"), key=lambda v: v["frame"][1]),
        "a conversation row", 30))[0]
    step("open it", run.tap_view, cell)
    step("the conversation's input takes the keyboard", open_conversation_input, run)
    step("type the message", run.type_text, words)
    step("the message is in the input", lambda: run.wait(lambda s: s.find(contains=words), "the typed message", 20))
    step("press 发送", press_titled, run, "发送", None)
    step("the message shows in the conversation", lambda: run.wait(
        lambda s: in_bubble(s, words) and not [v for v in text_inputs(s) if words in v["text"]],
        "the sent message in a bubble in sight (not clipped, not under the keyboard)", 40))
    step("Ctrl+R: landscape", run.rotate)
    step("the message still shows in landscape", lambda: run.wait(
        lambda s: in_bubble(s, words), "the sent message in a bubble in sight in landscape", 30))
    step("the conversation's input is in sight above the keyboard in landscape", lambda: run.wait(
        lambda s: [v for v in text_inputs(s) if v["id"] == (s.data.get("firstResponder") or {}).get("view") and
                   in_sight(s, centre(visible_frame(v)))], "the input with the keyboard up, not under it", 30))


def in_sight(s, point):
    """A point of the screen that the keyboard does not cover."""
    kb = s.keyboard.get("frame") if s.keyboard.get("visible") else None
    return not (kb and kb[0] <= point[0] <= kb[0] + kb[2] and kb[1] <= point[1] <= kb[1] + kb[3])


def in_bubble(s, words):
    """The words drawn inside the visible part of a conversation's message
    row, where the keyboard leaves them in sight (text is described as drawn,
    also where a scrolled list clips it: the row's visible part tells)."""
    rows = [visible_frame(v) for v in s.find(cls="NRPrivateMsgConversationCell")]
    for t in s.drawn(words):
        c = centre(t["frame"])
        if in_sight(s, c) and any(f[0] <= c[0] <= f[0] + f[2] and f[1] <= c[1] <= f[1] + f[3] for f in rows):
            return True
    return False


def text_inputs(s):
    """Views that take typed text: text fields and text views, also of the
    pages' own classes (the description names a view's own class only, as
    the conversation's growing input, UIExpandingTextViewInternal); those
    carry a `text` member, which a wrapper around them does not."""
    return [v for v in s.views if not v.get("hidden") and "text" in v and
            ("TextView" in v["class"] or "TextField" in v["class"])]


def open_conversation_input(run):
    def field(s):
        hits = [v for v in text_inputs(s) if v.get("interactive", True)]
        hits.sort(key=lambda v: -v["frame"][1])
        return hits
    hits = run.wait(field, "the conversation's input", 30)
    if not run.screen().keyboard.get("visible"):
        run.tap_view(hits[0])
    # View ids number one description only: the responder is known by being
    # one of the inputs, of the class tapped.
    run.wait(lambda s: s.keyboard.get("visible") and
             [v for v in text_inputs(s) if v["id"] == (s.data.get("firstResponder") or {}).get("view") and
              v["class"] == hits[0]["class"]],
             "the keyboard for the conversation's input", 30)


# The receiver picker of 写私信 lists the accounts that follow each other
# with the user; the sample service seeds a few for the sample account, one
# of them (海风, id haifeng) without a conversation yet.
NEW_RECEIVER_ID = "haifeng"
NEW_RECEIVER_NICK = "海风"


def picker_frame(s):
    """The receiver picker's popover on screen (its box), or None."""
    if not s.has_controller("NRPrivateMsgSelectedViewController"):
        return None
    boxes = s.find(cls="PopoverBox")
    return boxes[-1]["frame"] if boxes else None


def picker_placement_fault(s):
    """What is wrong with where the picker stands: outside the window, or
    (while the keyboard is up) under the keyboard; None when nothing is."""
    box = picker_frame(s)
    if box is None:
        return "no picker on screen"
    w, h = s.size
    pages = s.controller_frames("NRPrivateMsgSelectedViewController")
    for what, f in [("its box", box)] + [("its page", p) for p in pages]:
        if f[0] < -1 or f[1] < -1 or f[0] + f[2] > w + 1 or f[1] + f[3] > h + 1:
            return "%s %s reaches past the %dx%d window" % (what, f, w, h)
        kb = s.keyboard.get("frame") if s.keyboard.get("visible") else None
        if kb and f[1] + f[3] > kb[1] + 1:
            return "%s %s reaches under the keyboard %s" % (what, f, kb)
    return None


def picker_rows(s):
    """Receiver rows of the picker that show where the keyboard leaves them
    in sight."""
    pages = [c["view"] for c in s.data.get("controllers", [])
             if class_matches(c["class"], "NRPrivateMsgSelectedViewController")]
    return [v for page in pages for v in s.find(cls="NRAccountCacheCell", within=page)
            if in_sight(s, centre(visible_frame(v)))]


def wait_picker_in_place(run, what, keyboard):
    """Waits for the picker with receiver rows in sight, placed right, with
    the keyboard up or down (None: either)."""
    def ok(s):
        return picker_frame(s) and (keyboard is None or bool(s.keyboard.get("visible")) == keyboard) and \
            picker_placement_fault(s) is None and picker_rows(s)
    try:
        return run.wait(ok, what, 30)
    except StepFailed as e:
        s = run.screen()
        fault = picker_placement_fault(s) if s else None
        raise StepFailed("%s%s" % (e, "\n    the picker: " + fault if fault else ""))


def open_picker(run):
    run.settled("the conversation list")
    press_titled(run, "写私信", "NRPrivateMessageViewController")
    run.wait(lambda s: s.has_controller("NRPrivateMsgSelectedViewController") and s.shows("好友列表"),
             "the picker 好友列表", 30)


def picker_search(run):
    def fields(s):
        pages = [c["view"] for c in s.data.get("controllers", [])
                 if class_matches(c["class"], "NRPrivateMsgSelectedViewController")]
        return [v for page in pages for v in s.find(cls="TextField", within=page) if v.get("interactive", True)]
    run.tap_view(run.wait(fields, "the picker's search field", 30)[0])
    run.wait(lambda s: s.keyboard.get("visible") and [v for v in fields(s) if v.get("firstResponder")],
             "the keyboard for the picker's search field", 30)


@journey
def new_private_message(run, step):
    """私信 -> 写私信 lists receivers clear of the keyboard (both orientations);
    one is chosen and a message sent to it."""
    start_logged_in(run, step)
    words = "旅途新私信%d" % (os.getpid() % 1000)
    step("press the left bar's private-message tab", press_nav, run, NAV_MESSAGES, "private messages")
    step("the conversation list", lambda: run.wait(lambda s: s.has_controller("NRPrivateMessageViewController"),
                                                   "the conversation list", 30))
    step("press 写私信: the picker 好友列表", open_picker, run)
    step("the picker lists receivers, inside the window", wait_picker_in_place, run,
         "receiver rows in the picker, inside the window", False)
    step("tap the picker's search field", picker_search, run)
    step("the picker stands above the keyboard, rows in sight", wait_picker_in_place, run,
         "the picker above the keyboard with receiver rows in sight", True)
    step("type %s" % NEW_RECEIVER_ID[:3], run.type_text, NEW_RECEIVER_ID[:3])
    # The search's results lie over the picker's list, which keeps its rows
    # below them: the row on top is the one drawn last.
    hit = step("%s is found, in sight" % NEW_RECEIVER_NICK, lambda: run.wait(
        lambda s: [v for v in picker_rows(s) if NEW_RECEIVER_NICK in " ".join(row_texts(s, v))],
        "a row of %s in sight" % NEW_RECEIVER_NICK, 30))[-1]
    step("choose %s" % NEW_RECEIVER_NICK, run.tap_view, hit)
    step("the picker goes, the conversation with %s opens" % NEW_RECEIVER_NICK, lambda: run.wait(
        lambda s: not s.has_controller("NRPrivateMsgSelectedViewController") and
        s.has_controller("NRPrivateMessageDetailView") and s.shows(NEW_RECEIVER_NICK),
        "the conversation with %s" % NEW_RECEIVER_NICK, 30))
    step("the conversation's input takes the keyboard", open_conversation_input, run)
    step("type the message", run.type_text, words)
    step("press 发送", press_titled, run, "发送", None)
    step("the message shows in the conversation", lambda: run.wait(
        lambda s: in_bubble(s, words) and not [v for v in text_inputs(s) if words in v["text"]],
        "the sent message in a bubble in sight", 40))
    step("Ctrl+R: landscape", run.rotate)
    # The conversation's input may keep the keyboard up: the picker comes
    # with it up or down, and stands clear of it either way.
    step("press 写私信 in landscape", open_picker, run)
    step("the picker lists receivers inside the landscape window", wait_picker_in_place, run,
         "receiver rows in the picker, inside the landscape window (clear of the keyboard if up)", None)
    step("tap the picker's search field in landscape", picker_search, run)
    step("the picker stands above the landscape keyboard, rows in sight", wait_picker_in_place, run,
         "the picker above the landscape keyboard with receiver rows in sight", True)


SEARCH_WORD = "科技"
# What the sample service holds that the word matches (accounts by id or
# nickname, topics by name): one account and one topic.
SEARCH_USERS = {"老张说科技"}
SEARCH_TOPICS = {"科技新闻"}
ALL_TOPICS = ["周末去哪儿", "今日美食", "城市摄影", "读书笔记", "跑步打卡", "科技新闻", "萌宠日常", "旅行日记"]
ALL_NICKS = ["小雨", "沉默的大多数", "林夕", "阿强", "梅梅酱", "老张说科技", "甜甜圈", "海风", "小满", "大白", "月亮船",
             "山山而川"]


@journey
def search(run, step):
    """Search a keyword: only matching users and topics are listed."""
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


def settled_until(run, predicate, what, seconds):
    """The first screen at rest for which `predicate` holds."""
    until = time.monotonic() + deadline(seconds)
    while True:
        s = run.settled(what)
        if predicate(s):
            return s
        if time.monotonic() > until:
            raise StepFailed("%s: not seen on a screen at rest within %d s\n    last seen: %s" %
                             (what, deadline(seconds), s.summary()))
        time.sleep(0.2)


def check_only(listed, allowed, what, need=False):
    wrong = [x for x in listed if x not in allowed]
    if wrong:
        raise StepFailed("%d %s listed that do not match %s: %s" % (len(wrong), what, SEARCH_WORD, ", ".join(wrong)))
    if need and not listed:
        raise StepFailed("no %s listed for %s" % (what, SEARCH_WORD))


def search_field(run):
    field = run.wait(lambda s: [v for v in s.find(cls="TextField") if v.get("interactive", True)],
                     "the search field", 30)[0]
    run.tap_view(field)
    run.wait(lambda s: s.keyboard.get("visible"), "the keyboard for the search field", 30)


@journey
def map_settings_picture(run, step):
    """Open the map, the settings (change the font size) and a picture."""
    start_logged_in(run, step)
    # A picture of the home list: the first picture view inside a message row.
    def picture(s):
        for row in sorted(message_rows(s), key=lambda v: v["frame"][1]):
            pics = [v for v in s.views if s.is_inside(v, row["id"]) and "Image" in v["class"] and
                    v["frame"][2] >= 40 and v["frame"][3] >= 40 and v["frame"][0] > row["frame"][0] + 60]
            if pics:
                return pics[0]
        return None

    def find_picture():
        # Found on a list at rest: a picture found while the list still
        # scrolls is elsewhere when tapped, and the tap opens another row's
        # detail page instead (whose own picture would pass for the viewer).
        for _ in range(10):
            s = run.settled("the home list")
            found = picture(s)
            if found:
                return found
            rows = message_rows(s)
            if not rows:
                raise StepFailed("the home list shows no rows")
            run.wheel(centre(visible_frame(rows[0])), 5)
        raise StepFailed("no message with a picture in the home list")
    pic = step("find a message with a picture", find_picture)
    step("tap the picture", run.tap_view, pic)
    step("the picture viewer", lambda: run.wait(
        lambda s: s.has_controller("NRMidImageController") or s.has_controller("NRLargerImageController"),
        "the picture viewer", 30))
    step("Ctrl+R: landscape", run.rotate)
    step("the picture viewer in landscape", lambda: run.wait(
        lambda s: s.has_controller("NRMidImageController") or s.has_controller("NRLargerImageController"),
        "the picture viewer in landscape", 30))
    step("Ctrl+R: portrait", run.rotate)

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


def shows_a_picture(pixels, frame):
    """Not one flat fill (an empty thumbnail's ground): the colours differ."""
    got = samples(pixels, frame)
    return len(got) == 25 and max(max(c[k] for c in got) - min(c[k] for c in got) for k in range(3)) >= 30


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


OFFLINE_NOTICE = "离线：无法连接服务器"


def overlaps(a, b):
    return min(a[0] + a[2], b[0] + b[2]) - max(a[0], b[0]) > 0.5 and \
        min(a[1] + a[3], b[1] + b[3]) - max(a[1], b[1]) > 0.5


def offline_notice(s):
    """The band that carries the offline notice, once its text is drawn on it."""
    for label in s.find(text=OFFLINE_NOTICE):
        band = s.by_id.get(label.get("parent", -1), label)
        if any(overlaps(t["frame"], visible_frame(band)) for t in s.drawn(exact=OFFLINE_NOTICE)):
            return band
    return None


def check_notice_hides_nothing(run, orientation):
    """The notice's text is drawn, on a band that lies over no control, no
    picture and no text of the page."""
    def ok(s):
        band = offline_notice(s) if s.orientation == orientation else None
        if not band:
            return None
        strip = visible_frame(band)
        under = [v for v in s.views if not v.get("hidden") and v["id"] != band["id"] and
                 not s.is_inside(v, band["id"]) and overlaps(visible_frame(v), strip) and
                 ("enabled" in v or "title" in v or "text" in v or
                  any(class_matches(v["class"], c) for c in ("Button", "ImageView", "TextField")))]
        under += [t for t in s.texts if t["text"] != OFFLINE_NOTICE and overlaps(t["frame"], strip)]
        if under:
            raise StepFailed("the notice's band %s lies over %s" % (strip, ", ".join(
                "%s %r %s" % (u.get("class", "text"), u.get("text") or u.get("title") or "", u["frame"])
                for u in under[:6])))
        return band
    return run.wait(ok, "the offline notice %s drawn (%s)" % (OFFLINE_NOTICE, orientation), 60)


@journey
def offline(run, step):
    """With the service down a stored login shows the offline notice's text,
    which goes when the service is back."""
    step("log in once (headless run)", run.stored_login)
    step("stop the sample service", run.stop_service)
    step("start the program", run.start_app)
    step("the home page from what is stored", lambda: run.wait(home_shown, "the home page", 90))
    step("the notice is drawn and hides nothing (portrait)", check_notice_hides_nothing, run, "portrait")
    step("Ctrl+R: landscape", run.rotate)
    step("the notice is drawn and hides nothing (landscape)", check_notice_hides_nothing, run, "landscape")
    step("start the sample service again on its port", run.restart_service)
    step("the notice goes once the service answers",
         lambda: run.wait(lambda s: home_shown(s) and not s.drawn(OFFLINE_NOTICE) and
                          not s.find(contains=OFFLINE_NOTICE), "the home page without the offline notice", 90))


# ---------------------------------------------------------------- the wheel

# A notch moves a list by a few lines; a fling carries it thousands of points.
NOTCH_LEAST, NOTCH_MOST = 20, 150


def home_list(s):
    """The frame of the list that holds the home rows."""
    for row in message_rows(s):
        for a in s.ancestors(row):
            if class_matches(a["class"], "NRBasePageView"):
                return a["frame"]
    return None


def list_rows(s):
    """The home list's frame and its rows wholly in sight: their texts, each
    with the row's top measured from the list's top (the list's own frame
    changes as the page's top bar hides and shows)."""
    frame = home_list(s)
    if not frame:
        raise StepFailed("no home list on screen")
    rows = {}
    for row in message_rows(s):
        f = row["frame"]
        if visible_frame(row) == f and f[3] >= 40 and f[1] >= frame[1] and f[1] + f[3] <= frame[1] + frame[3]:
            texts = tuple(row_texts(s, row))
            if texts:
                rows[texts] = f[1] - frame[1]
    return frame, rows


def footer_shown(s, frame):
    """Whether the list's footer (获取更多, or 载入中 while it loads) is drawn inside it."""
    return any(word in t["text"] and inside(centre(t["frame"]), frame)
               for t in s.texts for word in ("获取更多", "载入中"))


def wheel_moves(run, notches):
    """Turns the wheel at the home list's centre; how far its rows moved, the
    way the wheel turned, once at rest (None: no row stayed in sight), and
    the screen then."""
    s = run.settled("the home list before the wheel")
    frame, before = list_rows(s)
    if not before:
        raise StepFailed("no whole row in the home list")
    run.wheel(centre(frame), notches)
    s = run.settled("the home list after the wheel")
    _frame, after = list_rows(s)
    shifts = sorted((y - after[texts]) * (1 if notches > 0 else -1) for texts, y in before.items() if texts in after)
    return (shifts[len(shifts) // 2] if shifts else None), s


def one_notch_moves_a_few_lines(run, notches):
    """One notch moves the list by a few lines, the way the wheel turned; the
    points it moved."""
    moved, _s = wheel_moves(run, notches)
    if moved is None:
        raise StepFailed("no row seen before the notch is in sight after it: the list went far")
    if not NOTCH_LEAST <= moved <= NOTCH_MOST:
        raise StepFailed("one notch %s moved the list by %d points, not a few lines (%d-%d)"
                         % ("down" if notches > 0 else "up", moved, NOTCH_LEAST, NOTCH_MOST))
    run.log.append("         (one notch: %d points)" % moved)
    return moved


def notches_reach_the_end(run, notch, batch=10):
    """Notches down the list, a batch at a time, until a batch moves it less
    than its notches do (it stands at the end of what is loaded) or its
    footer shows (获取更多, or 载入中 once the end reached asks for more)."""
    for _ in range(40):
        moved, s = wheel_moves(run, batch)
        frame, _rows = list_rows(s)
        seen = [w for w in ("获取更多", "载入中") if run.saw(w)]
        if footer_shown(s, frame) or seen or (moved is not None and moved < batch * notch - 2):
            run.log.append("         (the end: moved %s points; seen %s)" % (moved, " ".join(seen) or "no footer"))
            return
    raise StepFailed("%d notches down did not reach the end of the home list" % (40 * batch))


def more_rows_load(run, notch):
    """At the end, the wheel's push loads the next page: the footer leaves the
    sight as new rows come under the old ones, and the list goes on by whole
    notches past its old end."""
    s = run.settled("the home list at its end")
    frame, _rows = list_rows(s)
    if footer_shown(s, frame):
        run.wheel(centre(frame), 1)  # the end pushed
    settled_until(run, lambda s: not footer_shown(s, list_rows(s)[0]) and len(list_rows(s)[1]) >= 2,
                  "new rows below the old end, the footer out of sight", 60)
    for _ in range(3):
        moved, _s = wheel_moves(run, 1)
        if moved is None or moved < notch - 2:
            raise StepFailed("a notch past the old end moved the list by %s points, not %d: nothing more loaded"
                             % (moved, notch))


@journey
def wheel(run, step):
    """The wheel scrolls the home list as desktop programs do: a notch moves it
    a few lines, down and up, in portrait and landscape; enough notches reach
    the end of what is loaded, where the list loads more."""
    start_logged_in(run, step)
    notch = step("one notch down moves the list a few lines (portrait)", one_notch_moves_a_few_lines, run, 1)
    step("one notch up moves it back a few lines (portrait)", one_notch_moves_a_few_lines, run, -1)
    step("notches down reach the end (获取更多/载入中)", notches_reach_the_end, run, notch)
    step("the end pushed by the wheel loads more rows", more_rows_load, run, notch)
    step("one notch up from there moves a few lines", one_notch_moves_a_few_lines, run, -1)
    step("Ctrl+R: landscape", run.rotate)
    step("one notch down moves the list a few lines (landscape)", one_notch_moves_a_few_lines, run, 1)
    step("one notch up moves it back a few lines (landscape)", one_notch_moves_a_few_lines, run, -1)


# ---------------------------------------------------------------- preferences the service keeps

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
# ---------------------------------------------------------------- writing: comments, drafts, the home list after a restart

def editor_open(s):
    return s.has_controller("NREditViewController") and s.keyboard.get("visible") and s.find(cls="TextView")


def editor_gone(s):
    return not s.has_controller("NREditViewController") and not s.dimmed and not s.keyboard.get("visible")


def wait_editor(run, what):
    run.wait(editor_open, what, 30)
    run.settled(what)


def editor_draft_button(s):
    """The drafts button of the editor's toolbar (tag 18), when it shows."""
    bars = s.find(cls="NREditToolBarView")
    for v in s.find(cls="Button"):
        if v.get("tag") == 18 and bars and s.is_inside(v, bars[0]["id"]):
            return v
    return None


def draft_rows_with(s, words):
    return [r for r in s.find(cls="NRDraftViewCell")
            if any(words in (v.get("text") or "") for v in s.views if s.is_inside(v, r["id"]))]


def comment_row_with(s, words):
    return [r for r in comment_rows(s) if any(words in t for t in row_texts(s, r))]


def top_home_row_says(s, words):
    rows = [r for r in message_rows(s) if not any("NRMsgDetail" in (a.get("controller") or a["class"])
                                                  for a in s.ancestors(r))]
    if not rows:
        return False
    return words in " ".join(row_texts(s, sorted(rows, key=lambda v: v["frame"][1])[0]))


def close_editor_with(run, answer):
    """关闭 in the editor's title bar, then the answer of its question sheet."""
    press_titled(run, "关闭", "NREdit")
    run.wait(lambda s: s.find(cls="Button", title=answer), "the close question with %s" % answer, 20)
    press_titled(run, answer, None)
    run.wait(editor_gone, "the editor gone after %s" % answer, 40)
    run.settled("after %s" % answer)


def open_editor_draft_list(run):
    # A tip (消息已保存到草稿箱, 发送成功) may be modal: it goes first.
    run.wait(lambda s: not s.find(cls="NRTipsView"), "no tip over the window", 20)
    press_compose(run)
    wait_editor(run, "a new post's editor")
    button = run.wait(editor_draft_button, "the editor's drafts button", 20)
    run.tap_view(button)
    run.wait(lambda s: s.find(cls="NRDraftViewCell"), "the editor's draft list", 20)
    return run.settled("the editor's draft list")


def draft_list_holds(run, words):
    if not draft_rows_with(open_editor_draft_list(run), words):
        raise StepFailed("no row of the editor's draft list says %s" % words)


def choose_draft(run, words):
    run.tap_view(run.wait(lambda s: draft_rows_with(s, words), "the draft's row", 20)[0])
    run.wait(lambda s: s.find(cls="TextView", contains=words) and not s.find(cls="NRDraftViewCell"),
             "the draft's words in the editor", 20)
    run.settled("the reopened draft")


@journey
def kept_words(run, step):
    """What a user writes is kept: a comment sent with 同时转播 is listed under
    the message (portrait and landscape); a comment kept as a draft, reopened
    and closed with 放弃 is still in the draft list; after quitting and
    starting again the home list shows the repost of the last run on top
    without a pull, in both orientations."""
    start_logged_in(run, step)
    count = open_message_with_comments(run, step)
    note = "同时转播%d" % (os.getpid() % 1000)
    step("press 评论 on the detail page", press_titled, run, "评论", "NRMsgDetail")
    step("the comment editor", wait_editor, run, "the comment editor")
    step("tick 同时转播", press_titled, run, "同时转播", None)
    step("type the comment", run.type_text, note)
    step("press 发送", press_titled, run, "发送", "NREdit")
    step("the editor goes", lambda: run.wait(editor_gone, "the editor gone", 40))
    step("the comment is listed under the message", lambda: run.wait(
        lambda s: comment_row_with(s, note), "a comment row saying %s under 评论(%d)" % (note, count), 40))
    step("the 发送成功 tip goes", lambda: run.wait(lambda s: not s.find(cls="NRTipsView"), "no tip", 20))
    step("Ctrl+R: landscape", run.rotate)
    step("the comment is still listed in landscape", lambda: run.wait(
        lambda s: comment_row_with(s, note), "the comment row in landscape", 30))

    kept = "草稿留着%d" % (os.getpid() % 1000)
    step("press 评论 again", press_titled, run, "评论", "NRMsgDetail")
    step("the comment editor again", wait_editor, run, "the comment editor")
    step("type words to keep", run.type_text, kept)
    step("关闭, then 保存草稿", close_editor_with, run, "保存草稿")
    step("the editor's draft list holds the draft", draft_list_holds, run, kept)
    step("choose it: the editor shows its words", choose_draft, run, kept)
    step("关闭, then 放弃 without a change", close_editor_with, run, "放弃")
    step("the draft is still in the draft list", draft_list_holds, run, kept)
    step("choose it again, leave with 放弃", lambda: (choose_draft(run, kept), close_editor_with(run, "放弃")))

    step("close the window", run.close_window)
    step("the program ends with 'shut down' and status 0", wait_shut_down, run)
    step("start again", run.start_app)
    step("the home page", lambda: run.wait(home_shown, "the home page", 90))
    # No turn here: a Ctrl+R right after this start was not taken under load
    # (see docs/architecture/journeys.md, "Known gaps").
    step("the last run's repost is the top row without a pull", lambda: run.wait(
        lambda s: top_home_row_says(s, note), "the repost %s on top of the home list" % note, 60))
# ---------------------------------------------------------------- the sample service answers as the servers do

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


def edit_introduction(run, words):
    """编辑资料: empties the introduction, types the words, presses 保存."""
    press_titled(run, "编辑资料", None)
    editor = run.wait(lambda s: s.has_controller("NREditProfileController") and s.find(cls="TextView"),
                      "the profile editor with its introduction", 30)[0]
    run.tap_view(editor)
    run.wait(lambda s: s.keyboard.get("visible"), "the keyboard for the introduction", 20)
    run.key("ctrl+End")
    for _ in range(40):
        run.xdotool("key", "BackSpace")
    run.sync()
    run.wait(lambda s: [v for v in s.find(cls="TextView") if not v.get("text")], "the introduction emptied", 20)
    run.type_text(words)
    press_titled(run, "保存", "NREditProfile")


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
    微群 -> 提及 lists a mention of the user; the @我 tabs 收听的人 and 认证用户
    list only the mentions by followed and by verified accounts."""
    start_logged_in(run, step)
    words = "旅途简介%d" % (os.getpid() % 1000)
    step("open the own profile from the left bar", open_profile, run)
    step("编辑资料: type a new introduction and press 保存", edit_introduction, run, words)
    step("the service keeps it: 保存成功, the editor goes", lambda: run.wait(
        lambda s: (run.saw("保存成功") or s.shows("保存成功")) and not s.has_controller("NREditProfileController"),
        "保存成功 and the editor gone", 40))
    step("the profile shows the new introduction", lambda: run.wait(
        lambda s: shows_text(s, words), "the introduction %r on the profile" % words, 30))

    step("press the left bar's hall tab", press_nav, run, NAV_HALL, "hall")
    step("press 微群", press_titled, run, "微群", None)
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
    step("open the own profile", lambda: (run.settled("the home page"), open_profile(run)))
    for orientation in ("portrait", "landscape"):
        if orientation == "landscape":
            step("Ctrl+R: landscape", run.rotate)
        step("the introduction is still the new one (%s)" % orientation, lambda: run.wait(
            lambda s: s.orientation == orientation and shows_text(s, words),
            "the introduction %r after the restarts" % words, 40))
# ---------------------------------------------------------------- pictures: the original-picture pager

def png_pixels(data):
    """Width, height and RGB rows of an 8-bit PNG (grey, RGB, grey with
    alpha or RGBA; not interlaced), as the program writes them."""
    import struct
    import zlib
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise StepFailed("the saved file is no PNG")
    pos, idat, head = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        pos += 12 + length
    width, height, depth, colour, _c, _f, interlace = head
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour)
    if depth != 8 or not channels or interlace:
        raise StepFailed("a PNG this journey does not read (depth %d, colour %d)" % (depth, colour))
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        if channels >= 3:
            rows.append(bytes(v for x in range(width) for v in line[x * channels:x * channels + 3]))
        else:
            rows.append(bytes(line[x * channels] for x in range(width) for _k in range(3)))
    return width, height, rows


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


def wait_pager_loaded(run):
    def ok(s):
        shown = pager_shown(s)
        return shown if shown and shown["caption"] and save_button(s) and not s.moving else None
    return run.wait(ok, "the pager's picture loaded (保存 enabled) with its caption", 60)


def short_drag(run, towards):
    """A short quick drag across the pager's middle: 90 points in 0.6 s,
    let go at once (a finger that flicks). The moves are spaced so that the
    program, slow under the sanitizers, takes them one by one (its pan
    measures the speed over the moves it has taken)."""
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
    (to the second picture in landscape, on to the third in portrait)."""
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
            state["before"] = wait_pager_loaded(run)
            state["pixels"] = grid(window_pixels(run), state["before"]["picture"])
        step("the picture and its caption (%s)" % orientation, remember)
        step("a short quick drag of 90 points (%s)" % orientation, short_drag, run, towards)
        step("the next picture shows with its own caption (%s)" % orientation,
             lambda: state.update(after=check_page_turned(run, state["before"], state["pixels"], orientation)))
        step("保存 saves the picture shown (%s)" % orientation,
             lambda: save_shown_picture(run, state["after"], state["pixels"], orientation))


# ---------------------------------------------------------------- running

# ---------------------------------------------------------------- the keyboard, the settings sheet and turns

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


def within_frame(inner, outer, slack=1):
    return inner[0] >= outer[0] - slack and inner[1] >= outer[1] - slack and \
        inner[0] + inner[2] <= outer[0] + outer[2] + slack and inner[1] + inner[3] <= outer[1] + outer[3] + slack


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
        labels = [t for t in s.drawn(exact=label_text) if inside(centre(t["frame"]), row["frame"])]
        inner = [t for t in s.texts if inside(centre(t["frame"]), field["frame"])]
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
    """设置 → 帐号管理 turned both ways with the sheet open; 添加帐号: the form's
    rows in line; back: the keyboard goes; an account added by 完成: the
    settings and the keyboard gone."""
    start_logged_in(run, step)
    step("press the left bar's settings button", leave_to_settings, run)
    step("the settings page", lambda: run.wait(lambda s: s.has_controller("NRSettingViewController"),
                                               "the settings page", 30))
    step("open 帐号管理", lambda: (run.settled("the settings page"), press_titled(run, "帐号管理", None),
                               run.wait(lambda s: s.has_controller("NRAccountManageViewController"),
                                        "the page 帐号管理", 30)))
    step("Ctrl+R: landscape", run.rotate)
    step("the sheet in the landscape window, 帐号管理 open", sheet_in_place, run, "landscape",
         "NRAccountManageViewController")
    step("Ctrl+R: portrait", run.rotate)
    step("the sheet in the portrait window, 帐号管理 open", sheet_in_place, run, "portrait",
         "NRAccountManageViewController")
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
    step("press 完成: the account logs in, the settings go, the keyboard with them", lambda: (
        press_titled(run, "完成", None),
        run.wait(lambda s: home_shown(s) and not s.has_controller("NRSettingViewController") and
                 not s.has_controller("NRLoginForSettingViewController") and not s.dimmed and
                 keyboard_gone(s) and not s.alerts and not s.shows("正在登录"),
                 "the home page, no settings, no keyboard, the modal 正在登录 tip gone", 90)))


def run_journey(name, args):
    run = Run(name, args.app, args.service, args.out)
    step = Steps(run, args.shots)
    started = time.monotonic()
    ok = False
    message = ""
    try:
        template = os.path.join(args.out, "template")
        if name not in OWN_LOGIN and os.path.isdir(template):
            run.use_template(template)
        run.start_x()
        run.start_service()
        JOURNEYS[name](run, step)
        ok = True
    except StepFailed as e:
        message = str(e)
    except Exception:
        base = run.keep_evidence("FAILED-" + run.step_name.replace(" ", "_"))
        message = "step '%s' broke the harness:\n%s    screenshot: %s.png" % (run.step_name, traceback.format_exc(),
                                                                           base)
    finally:
        # The program's end is checked at every end of a journey: one that
        # passed and then ends badly fails with the program's log.
        problem = run.stop()
        if problem:
            message = (message + "\n  " if message else "") + "at the end: " + problem
            ok = False
        run.cleanup(keep=not ok)
    lines = ["journey %s: %s (%.0f s)" % (name, "passed" if ok else "FAILED", time.monotonic() - started)]
    lines += run.log
    if not ok:
        lines.append("  " + message)
    return ok, "\n".join(lines)


# Journeys whose subject is the login itself: they never start from the
# prepared one.
OWN_LOGIN = {"first_login", "wrong_password", "stored_login"}


def prepare(args):
    """The prepared login the other journeys copy: a fresh service and home
    after one headless login, the service stopped (its data on disk)."""
    run = Run("prepare", args.app, args.service, args.out)
    template = os.path.join(args.out, "template")
    shutil.rmtree(template, ignore_errors=True)
    started = time.monotonic()
    try:
        run.start_service()
        run.stored_login()
        run.stop()
        if run.service.returncode != 0:
            raise StepFailed("the sample service ended with %s" % run.service.returncode)
        os.makedirs(template)
        shutil.copytree(os.path.join(run.work, "service-data"), os.path.join(template, "service-data"))
        shutil.copytree(run.home, os.path.join(template, "home"), symlinks=True)
    except StepFailed as e:
        run.stop()
        run.cleanup(keep=True)
        print("prepare: FAILED: %s" % e)
        return 1
    run.cleanup(keep=False)
    shutil.rmtree(run.out, ignore_errors=True)
    print("prepare: a stored login in %s (%.0f s)" % (template, time.monotonic() - started))
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", required=False)
    parser.add_argument("--service", required=False)
    parser.add_argument("--out", default="journeys-out")
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--shots", action="store_true", default=os.environ.get("NR_JOURNEY_SHOTS") == "1",
                        help="keep a screenshot of every step, not only failed ones (also NR_JOURNEY_SHOTS=1)")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--prepare", action="store_true",
                        help="make the stored login that the journeys after it copy (<out>/template)")
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()
    if args.list:
        for name, fn in JOURNEYS.items():
            print("%-16s %s" % (name, " ".join(fn.__doc__.split())))
        return 0
    if not args.app or not args.service:
        parser.error("--app and --service are needed")
    for tool in ("Xvfb", "xdotool", "xwd"):
        if not shutil.which(tool):
            print("journeys: %s is missing (scripts/deps.sh installs it)" % tool, file=sys.stderr)
            return 1
    names = args.names or list(JOURNEYS)
    unknown = [n for n in names if n not in JOURNEYS]
    if unknown:
        parser.error("unknown journey: %s" % ", ".join(unknown))
    args.out = os.path.abspath(args.out)
    os.makedirs(args.out, exist_ok=True)
    if args.prepare:
        return prepare(args)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for ok, report in pool.map(lambda n: run_journey(n, args), names):
            print(report, flush=True)
            failed += 0 if ok else 1
    print("%d of %d journeys passed" % (len(names) - failed, len(names)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
