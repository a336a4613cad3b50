#!/usr/bin/python3
"""Reads a program's accessible tree over AT-SPI and prints it as JSON, or
runs an object's action; run with Debian's python3, whose gi bindings
(python3-gi, gir1.2-atspi-2.0) the session's own interpreter may lack.

    atspi_tree.py dump PID            the tree of the application of PID
    atspi_tree.py act PID ROLE NAME   runs the first action of that object
"""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# The states a check reads.
STATES = {
    "showing": Atspi.StateType.SHOWING,
    "visible": Atspi.StateType.VISIBLE,
    "enabled": Atspi.StateType.ENABLED,
    "checked": Atspi.StateType.CHECKED,
    "editable": Atspi.StateType.EDITABLE,
    "read_only": Atspi.StateType.READ_ONLY,
}


def application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def node(obj):
    states = obj.get_state_set()
    out = {
        "role": obj.get_role_name(),
        "name": obj.get_name(),
        "description": obj.get_description(),
        "states": sorted(k for k, v in STATES.items() if states.contains(v)),
        "children": [],
    }
    value = obj.get_value_iface()
    if value is not None:
        out["value"] = value.get_current_value()
    text = obj.get_text_iface()
    if text is not None:
        out["text"] = text.get_text(0, text.get_character_count())
    action = obj.get_action_iface()
    if action is not None:
        out["actions"] = [action.get_action_name(i) for i in range(action.get_n_actions())]
    for i in range(obj.get_child_count()):
        child = obj.get_child_at_index(i)
        if child is not None:
            out["children"].append(node(child))
    return out


def find_actionable(obj, role, name):
    """The first object of that role and name that has an action."""
    if obj.get_role_name() == role and obj.get_name() == name and obj.get_action_iface() is not None:
        return obj
    for i in range(obj.get_child_count()):
        child = obj.get_child_at_index(i)
        found = find_actionable(child, role, name) if child is not None else None
        if found is not None:
            return found
    return None


def main():
    what, pid = sys.argv[1], int(sys.argv[2])
    app = application(pid)
    if app is None:
        print(json.dumps(None))
        return 1
    if what == "dump":
        print(json.dumps(node(app)))
        return 0
    target = find_actionable(app, sys.argv[3], sys.argv[4])
    if target is None:
        print("no object %r named %r with an action" % (sys.argv[3], sys.argv[4]), file=sys.stderr)
        return 1
    target.get_action_iface().do_action(0)
    return 0


if __name__ == "__main__":
    sys.exit(main())
