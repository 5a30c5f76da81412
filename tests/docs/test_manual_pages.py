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
    described = set(re.findall(r"^\s+(--[a-z-]+)(?: \w+)?$", render(page).stdout, re.MULTILINE))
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
