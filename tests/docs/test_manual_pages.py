"""The manual pages render cleanly and name every option and session file the programs know."""
import os
import re
import subprocess

import pytest

from conftest import DOCS, REPOSITORY

# The sources of the options each page describes; the replay's page refers to the presenter's
# for the options they share.
PAGES = {
    "KestrovaUpdatePresenter": "src/app/PresenterArguments.cpp",
    "KestrovaPresenterReplay": "src/replay/ReplayOptions.cpp",
    "kestrova-update-session": "src/kit/KitCommand.cpp",
}


def render(page):
    env = dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ="", MANWIDTH="80")
    return subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", str(DOCS / (page + ".1"))], env=env,
                          capture_output=True, text=True, timeout=60)


def section(rendered, title):
    """The lines of one section of the rendered page."""
    match = re.search(r"^%s\n(.*?)(?=^\S)" % re.escape(title), rendered, re.MULTILINE | re.DOTALL)
    assert match, "no %s section" % title
    return match.group(1)


def quoted_options(source):
    return set(re.findall(r'"(--[a-z-]+)"', (REPOSITORY / source).read_text()))


@pytest.mark.parametrize("page", sorted(PAGES))
def test_renders_without_warnings(page):
    rendered = render(page)
    assert rendered.returncode == 0
    assert rendered.stderr == ""
    for title in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "EXAMPLES", "SEE ALSO"):
        assert re.search("^%s$" % title, rendered.stdout, re.MULTILINE), title


@pytest.mark.parametrize("page", sorted(PAGES))
def test_every_option_the_program_parses_is_described(page):
    options = quoted_options(PAGES[page])
    assert len(options) >= 2
    # A tag line: the option and its value's name, alone or (when short) before its description.
    described = set(re.findall(r"^\s+(--[a-z-]+)(?: [a-z]+)?(?:$| +[A-Z])", render(page).stdout, re.MULTILINE))
    assert options <= described, "undocumented: %s" % sorted(options - described)


def test_the_presenters_page_tells_its_files_and_its_error_line():
    rendered = render("KestrovaUpdatePresenter").stdout
    names = re.findall(r'= "([^"]+)"', (REPOSITORY / "src/session/SessionFileNames.h").read_text())
    assert len(names) == 6
    files = section(rendered, "FILES")
    for name in names:
        assert re.search(r"^\s+%s\b" % re.escape(name), files, re.MULTILINE), name
    message = re.search(r'missingArgumentsMessage = "(.*)\\n"', (REPOSITORY / "src/app/UpdatePresenterMain.h").read_text())
    assert message.group(1) in " ".join(section(rendered, "EXIT STATUS").split())


def test_the_kits_page_tells_each_command_and_exit_status():
    rendered = render("kestrova-update-session").stdout
    header = (REPOSITORY / "src/kit/KitCommand.h").read_text()
    usage = re.search(r'usageText =(.*?);', header, re.DOTALL).group(1)
    commands = set(re.findall(r"\b([a-z]+-?[a-z]+) (?:\[?DIR)", usage))
    assert commands == {"wait-ready", "fail", "cancel", "app-ready", "outcome"}
    description = section(rendered, "DESCRIPTION")
    for command in commands:
        assert re.search(r"^\s+%s(?:$| +[A-Z])" % command, description, re.MULTILINE), command
    statuses = re.findall(r"constexpr int \w+ = (\d+);", header)
    assert len(statuses) == 5
    exit_status = section(rendered, "EXIT STATUS")
    for value in statuses:
        assert re.search(r"^\s+%s(?:$|\s)" % value, exit_status, re.MULTILINE), value
    variable = re.search(r'sessionDirectoryVariable = "(\w+)"', header).group(1)
    assert re.search(r"^\s+%s$" % variable, section(rendered, "ENVIRONMENT"), re.MULTILINE)
