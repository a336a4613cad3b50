"""What every end-to-end check uses: the outcomes besides passing, the
commands and files it reads, waiting for the desktop, and running a
session's checks in order."""
import subprocess
import time

START_TIMEOUT = 30.0
STEP_TIMEOUT = 10.0
POLL = 0.05


class CheckFailed(Exception):
    pass


class CheckSkipped(Exception):
    pass


def run(*cmd, check=False):
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       text=True, errors="replace")
    if check and p.returncode != 0:
        raise CheckFailed("%s failed: %s" % (" ".join(cmd), p.stderr.strip()))
    return p.stdout


def wait_for(probe, timeout):
    """Polls probe() until it returns something truthy or timeout passes."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= deadline:
            return value
        time.sleep(POLL)


def read_text(path):
    with open(path) as f:
        return f.read()


def run_checks(s, checks, needed_by):
    """Runs the checks in order. One that fails, or cannot run, takes those
    that need it along, naming the first failure as the reason."""
    blocked = {}
    for name, method in checks:
        if name in blocked:
            s.report(name, False, "not run: %s failed" % blocked[name])
            ok = False
        else:
            fn = getattr(s, method) if isinstance(method, str) else (lambda: method(s))
            ok = s.check(name, fn)
        if not ok:
            for dep in needed_by.get(name, ()):
                blocked.setdefault(dep, blocked.get(name, name))


def run_session(s, checks, needed_by, built):
    """Runs a session whose first check starts the program; stops it after."""
    try:
        if not built:
            for name, _ in checks:
                s.report(name, False, "not run: the program was not built")
        else:
            run_checks(s, checks, needed_by)
    finally:
        s.stop()
    return s
