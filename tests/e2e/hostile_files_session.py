"""Files and places another user can plant: the program runs as an ordinary
user while another one (nobody) has put things in its way. A link of hers in
a shared directory beside the program lends its target's text to no file; a
pipe at the settings files' names holds up no start; a directory she made
first in /tmp does not switch the single instance off. Needs root, to be two
users."""
import argparse
import os
import pwd
import shutil
import signal
import subprocess
import time

from desktop_user import ensure_user, give, open_path_to
from e2e_checks import CheckFailed, CheckSkipped, START_TIMEOUT, STEP_TIMEOUT, read_text, wait_for
from e2e_session import Session, TITLE
from x_queries import client_list, screenshot, window_name, window_pid, wininfo

SECRET = "the user's private text, never to be copied"
ATTACKER = "nobody"


class HostileFilesSession(Session):
    def __init__(self, args):
        args = argparse.Namespace(**vars(args))
        args.out = os.path.join(args.out, "hostile")
        super().__init__(args)
        self.procs = []
        self.squat = None
        self.unable = None  # why the checks can't run here

    def ready(self):
        if self.unable:
            raise CheckSkipped(self.unable)

    def setup(self):
        if os.geteuid() != 0 or not shutil.which("setpriv"):
            self.unable = "needs root and setpriv to run as one user and plant as another"
            raise CheckSkipped(self.unable)
        shutil.rmtree(self.out, ignore_errors=True)
        os.makedirs(self.out)
        open_path_to(os.path.join(self.out, "x"))
        os.chmod(self.out, 0o755)
        self.user = ensure_user()
        self.attacker = pwd.getpwnam(ATTACKER)
        # The user's own home: a private file to steal, and the settings.
        self.home = self.make_home("home")
        self.secret = os.path.join(self.home, "private.txt")
        with open(self.secret, "w") as f:
            f.write("[TPosSave]\nTop=5\n; %s\n" % SECRET)
        os.chmod(self.secret, 0o600)
        give(self.home, self.user)

    def make_home(self, name):
        """A home of the user's own: each check starts from a first run."""
        home = os.path.join(self.out, name)
        os.makedirs(os.path.join(home, ".config"))
        os.chmod(home, 0o700)
        give(home, self.user)
        return home

    def user_env(self, home, runtime=True):
        env = dict(os.environ)
        env.pop("QT_QPA_PLATFORM", None)
        env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   USER=self.user.pw_name, LOGNAME=self.user.pw_name)
        env.pop("XDG_CACHE_HOME", None)
        if runtime:
            path = os.path.join(home, "runtime")
            os.makedirs(path, mode=0o700, exist_ok=True)
            os.chown(path, self.user.pw_uid, self.user.pw_gid)
            env["XDG_RUNTIME_DIR"] = path
        else:
            env.pop("XDG_RUNTIME_DIR", None)
        return env

    def start_as(self, who, binary, env, cwd, name):
        """The program started as `who` (setpriv execs it: the process is the
        program)."""
        log = os.path.join(self.out, name + ".stderr.log")
        proc = subprocess.Popen(
            ["setpriv", "--reuid=%d" % who.pw_uid, "--regid=%d" % who.pw_gid, "--init-groups", binary],
            cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=open(log, "w"))
        proc.log = log
        self.procs.append(proc)
        return proc

    def main_windows(self, proc):
        found = []
        for w in client_list():
            if window_name(w) == TITLE and window_pid(w) == proc.pid:
                info = wininfo(w)
                if info and info["map_state"] == "IsViewable":
                    found.append(w)
        return found

    def wait_window(self, proc, what):
        def probe():
            if proc.poll() is not None:
                raise CheckFailed("%s ended with %d: %s" % (what, proc.returncode, read_text(proc.log)[-300:]))
            return self.main_windows(proc)
        if not wait_for(probe, START_TIMEOUT):
            screenshot(os.path.join(self.out, "no-window.png"))
            raise CheckFailed("%s showed no window in %ds (stderr: %s)" % (
                what, START_TIMEOUT, read_text(proc.log)[-300:]))

    def end(self, proc, what):
        """Ends it as the session's end does; its settings are saved."""
        proc.send_signal(signal.SIGTERM)
        try:
            code = proc.wait(timeout=STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise CheckFailed("%s still running %ds after SIGTERM" % (what, STEP_TIMEOUT))
        if code != 0:
            raise CheckFailed("%s ended with %d: %s" % (what, code, read_text(proc.log)[-300:]))

    def lay_out_in(self, directory, owner):
        """The program and its pictures copied into `directory`, `owner`'s."""
        binary = os.path.abspath(self.args.binary)
        src = os.path.dirname(binary)
        copy = os.path.join(directory, "lumbra")
        shutil.copy2(binary, copy)
        for name in sorted(os.listdir(src)):
            if name.endswith(".ico") or name.endswith(".html"):
                shutil.copy2(os.path.join(src, name), directory)
        for name in os.listdir(directory):
            os.lchown(os.path.join(directory, name), owner.pw_uid, owner.pw_gid)
        return copy

    def own_copy(self, name):
        """A copy in a directory of the user's own: (directory, program)."""
        app = os.path.join(self.out, name)
        os.makedirs(app)
        os.chown(app, self.user.pw_uid, self.user.pw_gid)
        return app, self.lay_out_in(app, self.user)

    def check_link_in_shared_directory(self):
        self.ready()
        # A copy unpacked into a sticky directory open to all, as /tmp is;
        # she plants its position file as a link to the user's private file.
        shared = os.path.join(self.out, "shared")
        os.makedirs(shared)
        os.chmod(shared, 0o1777)
        binary = self.lay_out_in(shared, self.user)
        planted = os.path.join(shared, "lumbra.ini")
        os.symlink(self.secret, planted)
        os.lchown(planted, self.attacker.pw_uid, self.attacker.pw_gid)
        proc = self.start_as(self.user, binary, self.user_env(self.home), shared, "shared")
        self.wait_window(proc, "the copy in the shared directory")
        screenshot(os.path.join(self.out, "shared.png"))
        self.end(proc, "the copy in the shared directory")
        leaked = []
        for root, _, files in os.walk(self.out):
            for name in files:
                path = os.path.join(root, name)
                if path == self.secret or os.path.islink(path) or not os.path.isfile(path):
                    continue
                with open(path, "rb") as f:
                    if SECRET.encode() in f.read():
                        leaked.append(os.path.relpath(path, self.out))
        if leaked:
            raise CheckFailed("the private text was copied into %s" % ", ".join(leaked))
        if not os.path.islink(planted) or os.readlink(planted) != self.secret:
            raise CheckFailed("her link was replaced: the file was kept in the shared directory")
        own = os.path.join(self.home, ".config", "lumbra", "lumbra.ini")
        if not os.path.isfile(own):
            raise CheckFailed("the position was not saved in the user's configuration (%s)" % own)

    def check_pipes_hold_up_nothing(self):
        self.ready()
        # Pipes at the registry file's and the note's names: the window
        # comes, the user is told, and the close saves a new registry file.
        home = self.make_home("home-pipes")
        env = self.user_env(home)
        config = os.path.join(home, ".config", "lumbra")
        note_dir = os.path.join(env["XDG_RUNTIME_DIR"], "lumbra")
        for d in (config, note_dir):
            os.makedirs(d, mode=0o700, exist_ok=True)
            os.chown(d, self.user.pw_uid, self.user.pw_gid)
        pipes = [os.path.join(config, "registry.reg"), os.path.join(note_dir, "hidden-windows")]
        for p in pipes:
            if os.path.lexists(p):
                os.unlink(p)
            os.mkfifo(p, 0o600)
            os.chown(p, self.user.pw_uid, self.user.pw_gid)
        app, binary = self.own_copy("app-pipes")
        proc = self.start_as(self.user, binary, env, app, "pipes")
        self.wait_window(proc, "the copy with pipes at its files' names")
        said = read_text(proc.log)
        if "registry.reg is a pipe, a socket or a device, not a file" not in said:
            raise CheckFailed("standard error does not say what registry.reg is: %s" % said[-300:])
        self.end(proc, "the copy with pipes at its files' names")
        reg = pipes[0]
        if not os.path.isfile(reg) or os.path.islink(reg):
            raise CheckFailed("no new registry file was saved at the close")
        if '"title"=' not in read_text(reg):
            raise CheckFailed("the saved registry file lacks the settings: %r" % read_text(reg)[:200])

    def check_squatted_fallback(self):
        self.ready()
        # No runtime directory in the environment, no login session: she
        # made the old fallback's name in /tmp first. One copy still runs.
        if os.path.exists("/run/user/%d" % self.user.pw_uid):
            raise CheckSkipped("the user has a login session's directory")
        self.squat = "/tmp/lumbra-%d" % self.user.pw_uid
        if not os.path.lexists(self.squat):
            os.mkdir(self.squat, 0o755)
            os.chown(self.squat, self.attacker.pw_uid, self.attacker.pw_gid)
        else:
            self.squat = None  # not ours to make or remove
        env = self.user_env(self.make_home("home-squat"), runtime=False)
        app, binary = self.own_copy("app-squat")
        first = self.start_as(self.user, binary, env, app, "squat-first")
        self.wait_window(first, "the first copy")
        second = self.start_as(self.user, binary, env, app, "squat-second")
        try:
            code = second.wait(timeout=START_TIMEOUT)
        except subprocess.TimeoutExpired:
            screenshot(os.path.join(self.out, "squat-two-copies.png"))
            raise CheckFailed("a second copy runs beside the first: the single instance is off (%s)" %
                              read_text(second.log)[-300:])
        if code != 0:
            raise CheckFailed("the second copy ended with %d: %s" % (code, read_text(second.log)[-300:]))
        time.sleep(0.5)
        if first.poll() is not None or not self.main_windows(first):
            raise CheckFailed("the first copy's window is gone")
        self.end(first, "the first copy")

    def stop(self):
        for proc in self.procs:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        if self.squat:
            shutil.rmtree(self.squat, ignore_errors=True)


HOSTILE_CHECKS = [
    ("hostile-setup", "setup"),
    ("hostile-link-in-shared-directory-discloses-nothing", "check_link_in_shared_directory"),
    ("hostile-pipes-at-settings-names-hold-up-no-start", "check_pipes_hold_up_nothing"),
    ("hostile-squatted-tmp-keeps-one-copy", "check_squatted_fallback"),
]

HOSTILE_NEEDED_BY = {
    "hostile-setup": {name for name, _ in HOSTILE_CHECKS[1:]},
}
