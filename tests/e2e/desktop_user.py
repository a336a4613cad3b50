"""A desktop of the kind people run, started headless as an ordinary user
that the test makes, and the way to start programs in its session.

The desktop itself is tests/e2e/desktop_session.sh under dbus-run-session,
run as that user. GNOME wants a system bus and no trace of a running
systemd: it runs in private mount and network namespaces, with empty
/run/systemd and /run/dbus and a system bus of its own; the session's
programs are started in the same namespaces. Needs root.
"""
import ctypes
import os
import pwd
import re
import shutil
import signal
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SESSION_SCRIPT = os.path.join(HERE, "desktop_session.sh")
USER = "lumbra-e2e"
# How long a desktop may take to come up: GNOME takes the longest.
READY_TIMEOUT = 120.0
STOP_TIMEOUT = 10.0
X11_SOCKET_DIR = "/tmp/.X11-unix"

# Run as root inside the new namespaces before the session starts: the
# loopback up, no systemd to be found, and a system bus there.
NAMESPACE_PRELUDE = (
    "set -e; ip link set lo up; "
    "mount -t tmpfs -o mode=755 tmpfs /run/systemd; "
    "mount -t tmpfs -o mode=755 tmpfs /run/dbus; "
    "dbus-daemon --system --fork --nopidfile --print-pid=3 3>\"$0/system-bus.pid\"; "
    "exec \"$@\"")


CLONE_NEWNET = 0x40000000


class DesktopError(Exception):
    pass


def set_network_namespace(path):
    """Moves this process into the network namespace at path: X and D-Bus
    clients find abstract sockets there."""
    libc = ctypes.CDLL(None, use_errno=True)
    fd = os.open(path, os.O_RDONLY)
    try:
        if libc.setns(fd, CLONE_NEWNET) != 0:
            raise DesktopError("setns %s: %s" % (path, os.strerror(ctypes.get_errno())))
    finally:
        os.close(fd)


def ensure_user():
    """The ordinary user the desktops run as, made on first use."""
    try:
        return pwd.getpwnam(USER)
    except KeyError:
        pass
    if os.geteuid() != 0:
        raise DesktopError("not root: cannot make the user %s" % USER)
    subprocess.run(["useradd", "--system", "--user-group", "--shell", "/bin/sh",
                    "--home-dir", "/nonexistent", "--no-create-home", USER],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return pwd.getpwnam(USER)


def give(path, user):
    """Makes path (a directory tree) the user's."""
    for root, dirs, files in os.walk(path):
        for name in [root] + [os.path.join(root, n) for n in dirs + files]:
            os.lchown(name, user.pw_uid, user.pw_gid)


def ensure_x11_socket_dir():
    """/tmp/.X11-unix as every booted system has it (root's, 1777): an X
    server started by an ordinary user can't make it so, and mutter refuses
    to start XWayland in one it made itself under the usual umask."""
    os.makedirs(X11_SOCKET_DIR, exist_ok=True)
    os.chown(X11_SOCKET_DIR, 0, 0)
    os.chmod(X11_SOCKET_DIR, 0o1777)


def open_path_to(path):
    """Lets every user pass through the directories above path."""
    d = os.path.dirname(os.path.abspath(path))
    while d != "/":
        mode = os.stat(d).st_mode
        if mode & 0o001 == 0:
            os.chmod(d, mode | 0o011)
        d = os.path.dirname(d)


class Desktop:
    def __init__(self, name, state_dir, namespaced):
        self.name = name
        self.state = os.path.abspath(state_dir)
        self.namespaced = namespaced
        self.proc = None
        self.env = {}

    def as_user(self):
        u = self.user
        return ["setpriv", "--reuid=%d" % u.pw_uid, "--regid=%d" % u.pw_gid, "--init-groups"]

    def in_namespaces(self):
        # The session bus may be an abstract socket: the network namespace's.
        return ["nsenter", "-t", str(self.proc.pid), "-n"] if self.namespaced else []

    def start(self):
        self.user = ensure_user()
        ensure_x11_socket_dir()
        shutil.rmtree(self.state, ignore_errors=True)
        self.home = os.path.join(self.state, "home")
        os.makedirs(os.path.join(self.home, ".config"))
        # A short path, as a login's /run/user/UID is: socket addresses hold
        # 107 bytes, and mutter puts its Wayland socket here.
        self.runtime = tempfile.mkdtemp(prefix="lumbra-e2e-run-")
        give(self.state, self.user)
        give(self.runtime, self.user)
        open_path_to(self.state)
        self.base_env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "HOME": self.home,
            "USER": USER,
            "LOGNAME": USER,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "LANG": "C.UTF-8",
        }
        cmd = self.as_user() + ["env", "-i"] + ["%s=%s" % kv for kv in self.base_env.items()] + [
            "dbus-run-session", "--", "sh", SESSION_SCRIPT, self.state, self.name]
        # No process namespace: X servers tell a stale display lock by its
        # process, which must be visible to them.
        if self.namespaced:
            cmd = ["unshare", "--mount", "--net", "--propagation", "private",
                   "sh", "-c", NAMESPACE_PRELUDE, self.state] + cmd
        log = open(os.path.join(self.state, "session.log"), "w")
        self.proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                     start_new_session=True)
        env_file = os.path.join(self.state, "session.env")
        deadline = time.monotonic() + READY_TIMEOUT
        while not os.path.exists(env_file):
            if self.proc.poll() is not None:
                raise DesktopError("%s ended with status %d before it was ready (see %s)" % (
                    self.name, self.proc.returncode, self.state))
            if time.monotonic() > deadline:
                raise DesktopError("%s not ready within %ds (see %s)" % (self.name, READY_TIMEOUT, self.state))
            time.sleep(0.1)
        with open(env_file) as f:
            self.env = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        self.display = self.env["DISPLAY"]

    def popen(self, argv, env=None, **kw):
        """Starts argv as the user, in the session (the process is argv)."""
        full = dict(self.base_env, **self.env)
        full.update(env or {})
        cmd = self.in_namespaces() + self.as_user() + ["env", "-i"] + [
            "%s=%s" % kv for kv in full.items()] + list(argv)
        return subprocess.Popen(cmd, **kw)

    def enter(self):
        """The checks run in the desktop's network namespace, where its X
        display's abstract socket is (mutter numbers its displays from 0,
        and the same number may name another server outside)."""
        if not self.namespaced:
            return
        self.home_namespace = os.open("/proc/self/ns/net", os.O_RDONLY)
        set_network_namespace("/proc/%d/ns/net" % self.proc.pid)

    def leave(self):
        if getattr(self, "home_namespace", None) is None:
            return
        set_network_namespace("/proc/self/fd/%d" % self.home_namespace)
        os.close(self.home_namespace)
        self.home_namespace = None

    def stop(self):
        self.leave()
        if not self.proc:
            return
        for pid in self.session_processes():
            kill(pid, signal.SIGTERM)
        deadline = time.monotonic() + STOP_TIMEOUT
        while self.session_processes() and time.monotonic() < deadline:
            time.sleep(0.1)
        for pid in self.session_processes():
            kill(pid, signal.SIGKILL)
        self.proc.wait()
        self.proc = None
        remove_stale_displays(self.user.pw_uid)
        shutil.rmtree(self.runtime, ignore_errors=True)

    def session_processes(self):
        """The session's processes: those of its process group, those that
        left it but carry its runtime directory, and its system bus."""
        self.proc.poll()  # a leader that ended is no longer counted
        found = set()
        mark = ("XDG_RUNTIME_DIR=%s" % self.runtime).encode()
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            pid = int(entry)
            try:
                if os.getpgid(pid) == self.proc.pid:
                    found.add(pid)
                    continue
                with open("/proc/%d/environ" % pid, "rb") as f:
                    if mark in f.read().split(b"\0"):
                        found.add(pid)
            except OSError:
                continue
        try:
            with open(os.path.join(self.state, "system-bus.pid")) as f:
                bus = int(f.read().split()[0])
            if os.path.exists("/proc/%d" % bus):
                found.add(bus)
        except (OSError, ValueError, IndexError):
            pass
        found.discard(os.getpid())
        return found


def remove_stale_displays(uid):
    """The display locks and sockets of the session's X servers that were
    killed before they could remove them (the user's alone)."""
    for name in os.listdir("/tmp"):
        m = re.match(r"^\.X(\d+)-lock$", name)
        if not m:
            continue
        lock = os.path.join("/tmp", name)
        try:
            if os.stat(lock).st_uid != uid:
                continue
            with open(lock) as f:
                pid = int(f.read().strip() or 0)
        except (OSError, ValueError):
            continue
        if pid and os.path.exists("/proc/%d" % pid):
            continue
        socket = os.path.join(X11_SOCKET_DIR, "X%s" % m.group(1))
        for path in (lock, socket):
            try:
                if os.stat(path).st_uid == uid:
                    os.remove(path)
            except OSError:
                pass


def kill(pid, sig):
    try:
        os.kill(pid, sig)
    except ProcessLookupError:
        pass
