"""The words libatspi has for the roles the tests look for, as the accessibility agent reports them.

They are libatspi's own and change between its releases (2.46's "push button" is "button" in
2.56); the role constants keep their names. Read once from Debian's Python, which has libatspi's
bindings, so that a script on another Python can use them too.
"""
import subprocess

from .desktop import SYSTEM_PYTHON

_CONSTANTS = ("PUSH_BUTTON", "TOGGLE_BUTTON", "CHECK_BOX")


def _names():
    probe = ("import gi; gi.require_version('Atspi', '2.0'); from gi.repository import Atspi; "
             "print('\\n'.join(Atspi.role_get_name(getattr(Atspi.Role, c)) for c in %r))" % (_CONSTANTS,))
    answer = subprocess.run([SYSTEM_PYTHON, "-c", probe], capture_output=True, text=True, check=True, timeout=60)
    return dict(zip(_CONSTANTS, answer.stdout.splitlines()))


_NAMES = _names()
PUSH_BUTTON = _NAMES["PUSH_BUTTON"]
TOGGLE_BUTTON = _NAMES["TOGGLE_BUTTON"]
CHECK_BOX = _NAMES["CHECK_BOX"]
