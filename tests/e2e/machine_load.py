"""The machine's load as the program reads it from /proc, the colour band a
gauge shows for it, and a helper process that raises it."""
import subprocess
import sys
import threading

from e2e_checks import CheckSkipped, STEP_TIMEOUT, read_text

# The resource gauges' colour bands (used percentage below 33, 66, 100).
BANDS = ((33, "00FF00"), (66, "FFFF00"), (100, "FF0000"))


def free_percent(used, limit):
    """Free share of a table in whole percent, rounded down."""
    if limit <= 0 or used >= limit:
        return 0
    return (limit - used) * 100 // limit


def table_load():
    """(User, GDI) used percentages as the program derives them from /proc:
    threads in use against the smaller of threads-max and pid_max, and file
    handles in use (allocated less unused) against the file-handle maximum."""
    threads = int(read_text("/proc/loadavg").split()[3].split("/")[1])
    limit = min(int(read_text("/proc/sys/kernel/threads-max")),
                int(read_text("/proc/sys/kernel/pid_max")))
    allocated, unused, file_max = (int(v) for v in
                                   read_text("/proc/sys/fs/file-nr").split()[:3])
    return (100 - free_percent(threads, limit),
            100 - free_percent(allocated - unused, file_max))


def meminfo():
    """(MemTotal, MemAvailable) in kB."""
    fields = {}
    for line in read_text("/proc/meminfo").splitlines():
        key, _, value = line.partition(":")
        fields[key] = int(value.split()[0]) if value.split() else 0
    return fields["MemTotal"], fields["MemAvailable"]


def band_colour(used):
    for bound, colour in BANDS:
        if used < bound:
            return colour
    return None  # at 100 the gauge keeps whatever colour it had


class Load:
    """A helper process that holds a load on the machine until released.

    threads N: N idle threads (each one an entry of the kernel's task table);
    memory N: N bytes, every page written so that it is really taken."""

    SCRIPT = r"""
import sys, threading
kind, n = sys.argv[1], int(sys.argv[2])
if kind == "threads":
    threading.stack_size(64 * 1024)
    gate = threading.Event()
    for _ in range(n):
        threading.Thread(target=gate.wait, daemon=True).start()
else:
    block = bytearray(n)
    block[::4096] = b"\1" * len(range(0, n, 4096))
print("ready", flush=True)
sys.stdin.read()
"""

    def __init__(self, kind, amount):
        self.proc = subprocess.Popen([sys.executable, "-c", self.SCRIPT, kind, str(amount)],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        # Generous: touching gigabytes or starting thousands of threads on a
        # busy machine takes a while.
        timer = threading.Timer(60, self.proc.kill)
        timer.start()
        line = self.proc.stdout.readline()
        timer.cancel()
        if line.strip() != "ready":
            err = self.proc.stderr.read().strip().splitlines()
            self.release()
            raise CheckSkipped("could not hold %s %s: %s" % (
                amount, kind, err[-1] if err else "no answer"))

    def release(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.close()
                self.proc.wait(timeout=STEP_TIMEOUT)
            except (OSError, subprocess.TimeoutExpired):
                self.proc.kill()
                self.proc.wait()
        for stream in (self.proc.stdout, self.proc.stderr):
            stream.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.release()
