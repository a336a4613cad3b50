#!/usr/bin/env python3
"""End-to-end checks of Lumbra on a real X desktop (openbox + tint2).

Runs the program once per session, each session a file of its own
(*_session.py), in this order: what a person would see of the main window
and tint2's tray (main_session), the tray over D-Bus and the gauges against
the machine (tray_session), a bad machine registration value
(bad_machine_session), the settings kept between runs (settings_session),
the splash and about window (about_session), the window's commands
(commands_session), the program as installed (installed_session), a
network link (link_session), files another user planted
(hostile_files_session), and the window as a screen reader reads it
(accessibility_session).

Needs DISPLAY and a session bus (a desktop from scripts/desktop-lib.sh) and
prints one line per check:

    PASS name
    FAIL name: reason
    SKIP name: reason     (the machine cannot stage what the check needs)

and last "e2e: N passed, N failed". Exit status is 0 only when none failed.
Logs and screenshots go to --out (each later session's to a folder in it).
"""
import argparse
import os
import sys

from about_session import ABOUT_CHECKS, ABOUT_NEEDED_BY, AboutSession
from accessibility_session import ACCESSIBILITY_CHECKS, ACCESSIBILITY_NEEDED_BY, AccessibilitySession
from bad_machine_session import BAD_MACHINE_CHECKS, BAD_MACHINE_NEEDED_BY, BadMachineSession
from commands_session import COMMANDS_CHECKS, COMMANDS_NEEDED_BY, CommandsSession
from e2e_checks import run_session
from hostile_files_session import HOSTILE_CHECKS, HOSTILE_NEEDED_BY, HostileFilesSession
from installed_session import INSTALLED_CHECKS, INSTALLED_NEEDED_BY, InstalledSession
from link_session import LINK_CHECKS, LINK_NEEDED_BY, LinkSession
from main_session import MAIN_CHECKS, MAIN_NEEDED_BY, MainSession
from settings_session import SETTINGS_CHECKS, SETTINGS_NEEDED_BY, SettingsSession
from tray_session import SNI_CHECKS, SNI_NEEDED_BY, TraySession

# Each session: its class, its checks, and which checks need which.
SESSIONS = (
    (MainSession, MAIN_CHECKS, MAIN_NEEDED_BY),
    # The watcher starts only now: the checks above need tint2's XEmbed tray,
    # which Qt leaves alone while a watcher is on the bus.
    (TraySession, SNI_CHECKS, SNI_NEEDED_BY),
    (BadMachineSession, BAD_MACHINE_CHECKS, BAD_MACHINE_NEEDED_BY),
    (SettingsSession, SETTINGS_CHECKS, SETTINGS_NEEDED_BY),
    (AboutSession, ABOUT_CHECKS, ABOUT_NEEDED_BY),
    (CommandsSession, COMMANDS_CHECKS, COMMANDS_NEEDED_BY),
    (InstalledSession, INSTALLED_CHECKS, INSTALLED_NEEDED_BY),
    (LinkSession, LINK_CHECKS, LINK_NEEDED_BY),
    (HostileFilesSession, HOSTILE_CHECKS, HOSTILE_NEEDED_BY),
    (AccessibilitySession, ACCESSIBILITY_CHECKS, ACCESSIBILITY_NEEDED_BY),
)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True, help="the lumbra program")
    parser.add_argument("--out", required=True, help="logs and screenshots")
    parser.add_argument("--sanitizer-binary", help="the lumbra program of the sanitizer build, "
                        "for the checks that repeat a race")
    parser.add_argument("--watcher", help="the StatusNotifierItem watcher "
                        "(default: lumbra_sni_watcher beside --binary)")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    if not os.environ.get("DISPLAY"):
        print("FAIL e2e-setup: no DISPLAY; run under scripts/desktop.sh", flush=True)
        print("e2e: 0 passed, 1 failed")
        return 1

    built = os.access(args.binary, os.X_OK)
    sessions = [run_session(session(args), checks, needed_by, built)
                for session, checks, needed_by in SESSIONS]
    results = [r for session in sessions for r in session.results]
    passed = sum(1 for r in results if r)
    failed = len(results) - passed
    skipped = sum(session.skipped for session in sessions)
    print("e2e logs and screenshots: %s" % os.path.abspath(args.out))
    print("e2e: %d passed, %d failed%s" % (
        passed, failed, ", %d skipped" % skipped if skipped else ""), flush=True)
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
