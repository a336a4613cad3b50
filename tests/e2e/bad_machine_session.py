"""The third run: a bad value in the machine registration file is reported,
and the program goes on."""
import argparse
import os
import shutil
import subprocess
import time

from e2e_checks import CheckFailed, CheckSkipped, START_TIMEOUT, STEP_TIMEOUT, read_text, run, wait_for
from e2e_session import Session, TITLE
from x_queries import client_list, screenshot, window_name, window_pid, wininfo

# The machine registration file an administrator may install, with a value of
# the wrong type: the first reading at start-up must be reported, not fatal.
BAD_MACHINE_REG = (
    "REGEDIT4\n\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion]\n"
    "\"RegisteredOrganization\"=\"Soci\u00e9t\u00e9 G\u00e9n\u00e9rale\"\n"
    "\"RegisteredOwner\"=dword:00000001\n")
BAD_VALUE_REPORT = "Invalid data type for 'RegisteredOwner'."


class BadMachineSession(Session):
    """Runs the program in a mount namespace of its own whose /etc is an
    overlay holding the bad machine file: the machine's own /etc is never
    written. Needs root for the namespace."""

    def __init__(self, args):
        args = argparse.Namespace(**vars(args))
        args.out = os.path.join(args.out, "badreg")
        super().__init__(args)

    def start(self):
        if os.geteuid() != 0 or not shutil.which("unshare"):
            raise CheckSkipped("needs root and unshare for a private /etc")
        layer = os.path.join(self.out, "etc-layer")
        shutil.rmtree(layer, ignore_errors=True)
        for d in ("upper", "work", "file"):
            os.makedirs(os.path.join(layer, d))
        machine_reg = os.path.join(layer, "file", "machine.reg")
        with open(machine_reg, "w", encoding="utf-8") as f:
            f.write(BAD_MACHINE_REG)
        script = ('mount -t overlay overlay -o lowerdir=/etc,upperdir="$1",workdir="$2" /etc '
                  '&& mkdir -p /etc/lumbra && cp "$3" /etc/lumbra/machine.reg && exec "$4"')
        self.stdout = open(os.path.join(self.out, "lumbra.stdout.log"), "w")
        self.stderr_path = os.path.join(self.out, "lumbra.stderr.log")
        self.stderr = open(self.stderr_path, "w")
        # unshare and sh exec: the process is the program itself.
        self.proc = subprocess.Popen(
            ["unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh",
             os.path.join(layer, "upper"), os.path.join(layer, "work"), machine_reg,
             self.binary],
            cwd=self.workdir, env=self.env, stdin=subprocess.DEVNULL,
            stdout=self.stdout, stderr=self.stderr)

    def report_box(self):
        """A viewable window of the program other than its main window."""
        for w in client_list():
            if window_pid(w) == self.proc.pid and window_name(w) != TITLE:
                info = wininfo(w)
                if info and info["map_state"] == "IsViewable":
                    return w
        return None

    def check_error_reported(self):
        def probe():
            if self.proc.poll() is not None:
                raise CheckFailed("the program ended with %d (stderr: %s)" % (
                    self.proc.returncode, read_text(self.stderr_path).strip()[-300:]))
            return self.report_box()
        box = wait_for(probe, START_TIMEOUT)
        if not box:
            raise CheckFailed("no error report appeared")
        screenshot(os.path.join(self.out, "report.png"))
        if BAD_VALUE_REPORT not in read_text(self.stderr_path):
            raise CheckFailed("the report does not say %r" % BAD_VALUE_REPORT)
        self.box = box

    def check_goes_on_after_report(self):
        # The main window is up behind the report, with what could be read.
        self.check_window_appears()
        def closed():
            return not wininfo(self.box) or wininfo(self.box)["map_state"] != "IsViewable"

        def focused():
            return run("xdotool", "getwindowfocus").strip() == str(self.box)
        # As a person does: the report in front and taking keys, then Return;
        # on a loaded machine the splash may take the focus back first.
        deadline = time.monotonic() + STEP_TIMEOUT
        while not closed() and time.monotonic() < deadline:
            run("xdotool", "windowactivate", "--sync", str(self.box))
            if wait_for(focused, 1.0):
                run("xdotool", "key", "--clearmodifiers", "Return")
            wait_for(closed, 1.0)
        if not closed():
            raise CheckFailed("the report did not close on Return")
        # Each sampling tick reads again and fails again: the reports come
        # one at a time, and the program goes on.
        time.sleep(1.0)
        if self.proc.poll() is not None:
            raise CheckFailed("the program ended with %d" % self.proc.returncode)
        if not self.find_main_window():
            raise CheckFailed("the main window is gone")
        screenshot(os.path.join(self.out, "after-report.png"))


BAD_MACHINE_CHECKS = [
    ("badreg-program-starts", lambda s: (s.prepare(), s.start())),
    ("badreg-error-reported", "check_error_reported"),
    ("badreg-window-after-report", "check_goes_on_after_report"),
]

BAD_MACHINE_NEEDED_BY = {
    "badreg-program-starts": {"badreg-error-reported", "badreg-window-after-report"},
    "badreg-error-reported": {"badreg-window-after-report"},
}
