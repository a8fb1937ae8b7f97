#!/usr/bin/env python3
"""Checks of the journeys' harness itself: a journey fails when a sample
service it started ends badly, and its X server types a key held down once.

The service here is a small stand-in script that serves nothing but takes
the sample service's options, writes its port file and ends on SIGTERM the
way the case asks."""

import argparse
import ctypes
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import driver  # noqa: E402
import journeys  # noqa: E402

FAKE_SERVICE = textwrap.dedent('''\
    #!/usr/bin/env python3
    import os, signal, socket, sys, time
    args = dict(zip(sys.argv[1::2], sys.argv[2::2]))
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM})
    mode = os.environ["FAKE_SERVICE_MODE"]
    os.makedirs(args["--data"], exist_ok=True)
    starts = os.path.join(args["--data"], "starts")
    first = not os.path.exists(starts)
    open(starts, "a").write("x")
    sock = socket.socket()
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", int(args.get("--port", 0))))
    sock.listen()
    tmp = args["--port-file"] + ".tmp"
    open(tmp, "w").write(str(sock.getsockname()[1]))
    os.rename(tmp, args["--port-file"])
    print("listening", flush=True)
    if mode == "dies":
        os.abort()
    signal.sigwait({signal.SIGTERM})
    report = mode == "reports" or (mode == "first-reports" and first)
    if report:
        print("==4242==ERROR: AddressSanitizer: heap-use-after-free on address 0x6020", flush=True)
        print("SUMMARY: AddressSanitizer: heap-use-after-free", flush=True)
    sys.exit(1 if mode == "status" else 0)
''')

FAKE_PROGRAM = textwrap.dedent('''\
    #!/usr/bin/env python3
    import signal, sys
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM})
    print("started", flush=True)
    signal.sigwait({signal.SIGTERM})
    print("x.cpp:12:3: runtime error: signed integer overflow", flush=True)
    print("shut down", flush=True)
''')


def script(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)
    return path


def quiet(run, step):
    step("nothing", lambda: None)


def service_restarted(run, step):
    step("stop the sample service", run.stop_service)
    step("start it again", run.restart_service)


driver.JOURNEYS["harness_quiet"] = quiet
driver.JOURNEYS["harness_service_restarted"] = service_restarted


class ServiceEnd(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="harness-test-")
        self.args = argparse.Namespace(app=script(self.dir, "program", FAKE_PROGRAM),
                                       service=script(self.dir, "service", FAKE_SERVICE),
                                       out=os.path.join(self.dir, "out"), shots=False)
        self.mode = os.environ.get("FAKE_SERVICE_MODE")

    def tearDown(self):
        if self.mode is None:
            os.environ.pop("FAKE_SERVICE_MODE", None)
        else:
            os.environ["FAKE_SERVICE_MODE"] = self.mode
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_a_journey_fails_when_its_service_ends_badly(self):
        cases = [
            # journey, how the service behaves, passes, words the report holds
            ("harness_quiet", "orderly", True, None),
            ("harness_quiet", "reports", False, "the sample service printed a sanitizer report"),
            ("harness_quiet", "status", False, "the sample service ended with status 1"),
            ("harness_quiet", "dies", False, "the sample service ended with signal"),
            # The service the journey stopped reported; the one started again ended in order.
            ("harness_service_restarted", "first-reports", False, "heap-use-after-free"),
            ("harness_service_restarted", "orderly", True, None),
        ]
        for name, mode, passes, words in cases:
            with self.subTest(journey=name, mode=mode):
                os.environ["FAKE_SERVICE_MODE"] = mode
                ok, report = journeys.run_journey(name, self.args)
                self.assertEqual(ok, passes, report)
                logs = os.path.join(self.args.out, name)
                if passes:
                    self.assertNotIn("FAILED", report)
                    self.assertFalse([f for f in os.listdir(logs) if f.endswith(".log")])
                else:
                    self.assertIn("FAILED", report)
                    self.assertIn(words, report)
                    # The service's log is kept beside the report.
                    self.assertTrue([f for f in os.listdir(logs) if f.startswith("service")], report)

    def test_a_sanitizer_report_of_the_program_fails_its_orderly_end(self):
        os.environ["FAKE_SERVICE_MODE"] = "orderly"
        run = driver.Run("harness_program", self.args.app, self.args.service, self.args.out)
        try:
            run.app_out = os.path.join(run.work, "app-0.log")
            run.app = subprocess.Popen([self.args.app], stdout=open(run.app_out, "w"), stderr=subprocess.STDOUT)
            run.procs.append(run.app)
            run.poll(lambda: "started" in open(run.app_out).read(), "the program's start", 30, screen=False)
            problem = run.stop()
        finally:
            run.cleanup(keep=False)
        self.assertIsNotNone(problem)
        self.assertIn("runtime error: signed integer overflow", problem)


class KeyRepeat(unittest.TestCase):
    """A key held down past the repeat delay (a typing program descheduled
    between the press and the release) is typed once."""

    def test_a_key_held_down_types_once(self):
        run = driver.Run("harness_keys", None, None, tempfile.mkdtemp(prefix="harness-keys-"))
        try:
            run.start_x()
            presses = key_presses_while_held(run.display, 1.5)
        finally:
            run.stop()
            run.cleanup(keep=False)
            shutil.rmtree(os.path.dirname(run.out), ignore_errors=True)
        self.assertEqual(presses, 1)


def key_presses_while_held(display, seconds):
    """Maps a window of its own, gives it the focus, holds the key `a` down
    for `seconds` through the X server's test extension (xdotool) and counts
    the key presses the window received."""
    x11 = ctypes.CDLL("libX11.so.6")
    vp, ul = ctypes.c_void_p, ctypes.c_ulong
    x11.XOpenDisplay.restype = vp
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ul
    x11.XDefaultRootWindow.argtypes = [vp]
    x11.XCreateSimpleWindow.restype = ul
    x11.XCreateSimpleWindow.argtypes = [vp, ul, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                        ctypes.c_uint, ul, ul]
    x11.XSelectInput.argtypes = [vp, ul, ctypes.c_long]
    x11.XMapWindow.argtypes = [vp, ul]
    x11.XSetInputFocus.argtypes = [vp, ul, ctypes.c_int, ul]
    x11.XPending.argtypes = [vp]
    x11.XNextEvent.argtypes = [vp, vp]
    x11.XSync.argtypes = [vp, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [vp]
    key_press, map_notify = 2, 19
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise driver.StepFailed("cannot open the display %s" % display)
    event = (ctypes.c_long * 24)()

    def events():
        out = []
        while x11.XPending(dpy):
            x11.XNextEvent(dpy, event)
            out.append(ctypes.cast(event, ctypes.POINTER(ctypes.c_int))[0])
        return out
    try:
        window = x11.XCreateSimpleWindow(dpy, x11.XDefaultRootWindow(dpy), 0, 0, 200, 200, 0, 0, 0)
        x11.XSelectInput(dpy, window, (1 << 0) | (1 << 17))  # KeyPressMask, StructureNotifyMask
        x11.XMapWindow(dpy, window)
        until = time.monotonic() + 30
        while map_notify not in events():
            if time.monotonic() > until:
                raise driver.StepFailed("the window was not mapped")
            time.sleep(0.01)
        x11.XSetInputFocus(dpy, window, 2, 0)  # RevertToParent, CurrentTime
        x11.XSync(dpy, 0)
        subprocess.run(["xdotool", "keydown", "a", "sleep", str(seconds), "keyup", "a"],
                       env={**os.environ, "DISPLAY": display}, check=True, timeout=60)
        x11.XSync(dpy, 0)
        return events().count(key_press)
    finally:
        x11.XCloseDisplay(dpy)


if __name__ == "__main__":
    unittest.main()
