"""A home folder on a small disk of its own, for journeys of a full disk: a tmpfs mounted in a mount namespace
that a holder process keeps (unshare), the program started in it (nsenter), the disk filled and freed from
outside through the holder's view of the files (/proc/<holder>/root). The program's description of its screen
and its log lie outside the home, so the journey goes on seeing the screen while the disk is full."""

import errno
import os
import shutil
import signal
import subprocess

from driver_base import StepFailed, deadline


class SmallHome:
    def __init__(self, run, megabytes=64):
        """Copies the run's home (a stored login made first) onto the small disk; the program starts there from
        now on (Run.app_env, Run.app_prefix)."""
        self.path = os.path.join(run.work, "small-home")
        os.makedirs(self.path)
        script = 'mount -t tmpfs -o size=%dm tmpfs "$0" && echo ready && exec sleep 100000' % megabytes
        # A user namespace of its own where the machine offers one; as root,
        # where it does not, a mount namespace alone.
        ways = [["-Urm"], ["-m"]] if os.geteuid() == 0 else [["-Urm"]]
        for way in ways:
            self.holder = subprocess.Popen(["unshare"] + way + ["sh", "-c", script, self.path],
                                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            line = self.holder.stdout.readline().strip()
            if line == "ready":
                break
            self.close()
        if line != "ready":
            raise StepFailed("no small disk for the home (unshare and mount of a tmpfs): %s" % line)
        enter_user = ["-U", "--preserve-credentials"] if way == ["-Urm"] else []
        self.inside = "/proc/%d/root%s" % (self.holder.pid, self.path)
        shutil.copytree(run.home, self.inside, symlinks=True, dirs_exist_ok=True)
        run.app_env["NR_HOME"] = self.path
        run.app_prefix = ["nsenter", "-t", str(self.holder.pid)] + enter_user + ["-m", "--"]
        self.filler = os.path.join(self.inside, "filler")

    def fill(self):
        """Fills the disk to its last byte."""
        with open(self.filler, "ab", buffering=0) as f:
            for size in (1 << 20, 4096, 1):
                chunk = b"\0" * size
                try:
                    while f.write(chunk) == size:
                        pass
                except OSError as e:
                    if e.errno != errno.ENOSPC:
                        raise

    def free(self):
        os.remove(self.filler)

    def close(self):
        """Ends the holder (a program still started in the namespace keeps it)."""
        if self.holder.poll() is None:
            self.holder.send_signal(signal.SIGTERM)
            try:
                self.holder.wait(timeout=deadline(30))
            except subprocess.TimeoutExpired:
                self.holder.kill()
                self.holder.wait()
        self.holder.stdout.close()
