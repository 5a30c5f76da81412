#!/usr/bin/python3
"""Answers questions about applications on the accessibility bus of one private session.

The test process cannot join a different accessibility bus per test (libatspi connects once per
process), so each test session runs one agent and talks to it with JSON lines on stdin/stdout.
Events are recorded while the agent runs, so a text that shows for a single tick is not missed
by polling.
"""
import json
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

RECORDED_EVENTS = (
    "object:text-changed:insert",
    "object:property-change:accessible-name",
    "object:state-changed:showing",
    "object:state-changed:indeterminate",
    "object:state-changed:focused",
    "object:property-change:accessible-value",
)

history = []

# How often a tree read is tried again when an object went while it was read.
TREE_ATTEMPTS = 5


def application_of(pid):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is None:
            continue
        try:
            if app.get_process_id() == pid:
                return app
        except GLib.Error:
            continue
    return None


def text_of(node):
    if node.get_text_iface() is None:
        return None
    return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))


def states_of(node):
    state_set = node.get_state_set()
    return sorted(Atspi.StateType(state).value_nick for state in state_set.get_states())


def actions_of(node):
    if node.get_action_iface() is None:
        return []
    return [Atspi.Action.get_action_name(node, i) for i in range(Atspi.Action.get_n_actions(node))]


def describe(node, with_extents):
    entry = {
        "role": node.get_role_name(),
        "name": node.get_name(),
        "description": node.get_description(),
        "text": text_of(node),
        "states": states_of(node),
        "actions": actions_of(node),
        "children": [],
    }
    if node.get_value_iface() is not None:
        entry["value"] = [Atspi.Value.get_minimum_value(node), Atspi.Value.get_current_value(node),
                          Atspi.Value.get_maximum_value(node)]
    if with_extents and node.get_component_iface() is not None:
        box = Atspi.Component.get_extents(node, Atspi.CoordType.WINDOW)
        entry["extents"] = [box.x, box.y, box.width, box.height]
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            entry["children"].append(describe(child, with_extents))
    return entry


def find(node, role, name):
    if node.get_role_name() == role and node.get_name() == name:
        return node
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            found = find(child, role, name)
            if found is not None:
                return found
    return None


def on_event(event):
    try:
        source = event.source
        history.append({
            "t": time.monotonic(),
            "type": event.type,
            "pid": source.get_process_id(),
            "role": source.get_role_name(),
            "name": source.get_name(),
            "text": text_of(source),
            # What was inserted: the live text may already have changed again when this runs.
            "inserted": event.any_data if isinstance(event.any_data, str) else None,
            "detail1": event.detail1,
            # A value change carries the new value.
            "number": event.any_data if isinstance(event.any_data, (int, float)) else None,
        })
    except GLib.Error:
        pass  # the source went away before it could be read


def read_again_if_objects_go(read, app):
    """Runs a walk of the tree again when an object went while it was walked.

    The announcements of text changes come and go, so a walk can meet a child that has just been
    removed; the answer should be one whole tree of a moment.
    """
    for attempt in range(TREE_ATTEMPTS):
        app.clear_cache()  # names and states are cached client-side; read them fresh
        try:
            return read()
        except GLib.Error as error:
            if "does not exist" not in str(error) or attempt == TREE_ATTEMPTS - 1:
                raise


def handle(request):
    op = request["op"]
    if op == "ping":
        return {}
    if op == "history":
        return {"events": [e for e in history if e["pid"] == request["pid"]]}
    app = application_of(request["pid"])
    if op == "tree":
        if app is None:
            return {"tree": None}
        return {"tree": read_again_if_objects_go(lambda: describe(app, request.get("extents", False)), app)}
    if op == "action":
        if app is None:
            raise LookupError("no application with pid %d" % request["pid"])
        node = read_again_if_objects_go(lambda: find(app, request["role"], request["name"]), app)
        if node is None:
            raise LookupError("no %s named %r" % (request["role"], request["name"]))
        names = actions_of(node)
        if request["action"] not in names:
            raise LookupError("%r has actions %r" % (request["name"], names))
        return {"done": Atspi.Action.do_action(node, names.index(request["action"]))}
    raise ValueError("unknown op %r" % op)


def on_request(channel, condition):
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    request = json.loads(line)
    try:
        reply = {"ok": True, **handle(request)}
    except Exception as error:  # every failure goes back to the caller, the agent keeps running
        reply = {"ok": False, "error": "%s: %s" % (type(error).__name__, error)}
    sys.stdout.write(json.dumps(reply, ensure_ascii=False) + "\n")
    sys.stdout.flush()
    return True


Atspi.init()
# A call to a dying application must not block the agent for the default 25 s.
Atspi.set_timeout(5000, 20000)
listener = Atspi.EventListener.new(on_event)
for event_type in RECORDED_EVENTS:
    listener.register(event_type)
loop = GLib.MainLoop()
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                  GLib.IOCondition.IN | GLib.IOCondition.HUP, on_request)
sys.stdout.write(json.dumps({"ok": True, "ready": True}) + "\n")
sys.stdout.flush()
loop.run()
