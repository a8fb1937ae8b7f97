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

The driver is driver.py (with driver_base.py), the moves the journeys share
moves.py, the journeys the *_journeys.py files, by the screens they drive.
This file runs them.

    journeys.py --app <microblog_pad> --service <nr_sample_service> [--client <nr_journey_client>] --out <folder>
                [--jobs N] [--list] [journey ...]
"""

import argparse
import concurrent.futures
import os
import shutil
import sys
import time
import traceback

import driver
from driver import JOURNEYS, Run, StepFailed, Steps
# The journey files register their journeys (@journey) as they are imported,
# in this order.
import login_journeys  # noqa: F401,E402
import writing_journeys  # noqa: F401,E402
import home_journeys  # noqa: F401,E402
import private_message_journeys  # noqa: F401,E402
import hall_journeys  # noqa: F401,E402
import settings_journeys  # noqa: F401,E402
import account_journeys  # noqa: F401,E402
import picture_journeys  # noqa: F401,E402
import mention_journeys  # noqa: F401,E402
import warm_cache_journeys  # noqa: F401,E402
import same_account_journeys  # noqa: F401,E402
import web_panel_journeys  # noqa: F401,E402
import send_kill_journeys  # noqa: F401,E402
import conversation_keys_journeys  # noqa: F401,E402
import detail_keys_journeys  # noqa: F401,E402


# Journeys whose subject is the login itself: they never start from the
# prepared one.
OWN_LOGIN = {"login_by_hand", "stored_login"}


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
        # The ends of the program and of the sample service are checked at
        # every end of a journey: one that passed and then ends badly (a
        # status other than an orderly end's, a sanitizer report) fails, its
        # logs kept.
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
        problem = run.stop()
        if problem:
            raise StepFailed(problem)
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
    parser.add_argument("--client", required=False,
                        help="the second client of the sample service (nr_journey_client), for journeys that need one")
    parser.add_argument("--out", default="journeys-out")
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--shots", action="store_true", default=os.environ.get("NR_JOURNEY_SHOTS") == "1",
                        help="keep a screenshot of every step, not only failed ones (also NR_JOURNEY_SHOTS=1)")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--prepare", action="store_true",
                        help="make the stored login that the journeys after it copy (<out>/template)")
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()
    driver.CLIENT["path"] = args.client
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
