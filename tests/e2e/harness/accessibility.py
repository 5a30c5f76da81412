"""The test side of the accessibility agent: requests, and the tree it answers with."""
import json
import os
import select

from .waiting import EVENT_TIMEOUT


class AccessibilityAgent:
    def __init__(self, process):
        self._process = process
        self._buffer = b""

    def wait_ready(self, timeout):
        reply = self._read_reply(timeout)
        if not reply.get("ready"):
            raise RuntimeError("accessibility agent did not start: %r" % reply)

    def request(self, op, timeout=EVENT_TIMEOUT, **fields):
        self._process.stdin.write((json.dumps({"op": op, **fields}) + "\n").encode())
        self._process.stdin.flush()
        reply = self._read_reply(timeout)
        if not reply.pop("ok"):
            raise RuntimeError("accessibility agent: %s" % reply["error"])
        return reply

    def _read_reply(self, timeout):
        fd = self._process.stdout.fileno()
        while b"\n" not in self._buffer:
            ready, _, _ = select.select([fd], [], [], timeout)
            if not ready:
                raise RuntimeError("accessibility agent gave no answer within %.0f s" % timeout)
            chunk = os.read(fd, 65536)
            if not chunk:
                raise RuntimeError("accessibility agent ended")
            self._buffer += chunk
        line, self._buffer = self._buffer.split(b"\n", 1)
        return json.loads(line)

    def tree(self, pid, extents=False):
        """The application's tree, or None while the application is not on the bus."""
        found = self.request("tree", pid=pid, extents=extents)["tree"]
        return Node(found) if found is not None else None

    def do_action(self, pid, role, name, action="click"):
        return self.request("action", pid=pid, role=role, name=name, action=action)["done"]

    def history(self, pid):
        """Events recorded since the agent started: text, name and showing changes."""
        return self.request("history", pid=pid)["events"]

    def close(self):
        if self._process.poll() is None:
            self._process.stdin.close()


class Node:
    """One accessible object as the agent saw it. Truthiness is not overridden on purpose."""

    def __init__(self, entry):
        self.role = entry["role"]
        self.name = entry["name"]
        self.description = entry.get("description")
        self.text = entry["text"]
        self.states = frozenset(entry["states"])
        self.actions = entry["actions"]
        self.value = entry.get("value")
        self.extents = entry.get("extents")
        self.children = [Node(child) for child in entry["children"]]

    @property
    def showing(self):
        return "showing" in self.states

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()

    def find_all(self, role, name=None):
        return [node for node in self.walk() if node.role == role and (name is None or node.name == name)]

    def find(self, role, name=None):
        """The only node with this role (and name); fails when there is none or more than one."""
        found = self.find_all(role, name)
        if len(found) != 1:
            raise AssertionError("expected one %s%s, found %d in:\n%s"
                                 % (role, "" if name is None else " named %r" % name, len(found), self.dump()))
        return found[0]

    def label_texts(self):
        return [node.text for node in self.walk() if node.role == "label"]

    def dump(self, depth=0):
        line = "%s%s %r%s [%s]" % ("  " * depth, self.role, self.name,
                                  "" if self.text is None else " text=%r" % self.text, " ".join(sorted(self.states)))
        return "\n".join([line] + [child.dump(depth + 1) for child in self.children])

    def __repr__(self):
        return "<Node %s %r>" % (self.role, self.name)
