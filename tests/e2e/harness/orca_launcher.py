#!/usr/bin/python3
"""Runs Debian's /usr/bin/orca with two changes a test run needs.

- The debug file is line-buffered: Orca opens it block-buffered, so the last utterances would
  reach the file only when Orca exits.
- Other Orcas of the same user are not looked for: parallel test desktops each run their own
  Orca, and the stock launcher refuses to start beside another one (pgrep -x orca).
The arguments are Orca's own (-u PREFS_DIR, --debug-file FILE, ...).
"""
import builtins
import importlib.machinery
import importlib.util
import sys

ORCA = "/usr/bin/orca"


def line_buffered_open(file, mode="r", *args, **kwargs):
    if "w" in mode or "a" in mode:
        kwargs["buffering"] = 1
    return builtins.open(file, mode, *args, **kwargs)


def main():
    loader = importlib.machinery.SourceFileLoader("orca_launcher_stock", ORCA)
    spec = importlib.util.spec_from_loader(loader.name, loader)
    launcher = importlib.util.module_from_spec(spec)
    sys.argv[0] = ORCA
    loader.exec_module(launcher)
    # Names the stock main() looks up among the launcher's globals before the built-ins.
    launcher.open = line_buffered_open
    launcher.otherOrcas = lambda: []
    return launcher.main()


if __name__ == "__main__":
    sys.exit(main())
