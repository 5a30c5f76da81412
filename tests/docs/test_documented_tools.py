"""What the guide and the manual pages say about the scenario driver and the replay matches the tools."""
import re
import subprocess
import sys

from conftest import DOCS, REPOSITORY
from harness.session_files import write_atomically

GUIDE = (DOCS / "integrators-guide.md").read_text(encoding="utf-8")
DRIVER = REPOSITORY / "scripts" / "scenario-driver"


def driver_help(*words):
    return subprocess.run([sys.executable, str(DRIVER), *words, "--help"], capture_output=True, text=True,
                          check=True, timeout=30).stdout


def guide_section(title):
    return GUIDE.split("## " + title, 1)[1].split("\n## ", 1)[0]


def test_the_scenario_drivers_scenarios_and_options_are_the_ones_it_has():
    section = guide_section("Rehearsing with the scenario driver")
    rows = re.findall(r"^\| `(\w+)([^`]*)` \|", section, re.MULTILINE)
    assert {name for name, _ in rows} == {"succeed", "fail", "cancel", "silent"}
    assert set(re.findall(r"\{(\w+(?:,\w+)+)\}", driver_help())[0].split(",")) == {name for name, _ in rows}
    for name, options in rows:
        for option in re.findall(r"--[a-z-]+", options):
            assert option in driver_help("--session-dir", "unused", name), "%s %s" % (name, option)
    for option in re.findall(r"`(--[a-z-]+)", section.split("|")[-1]):
        assert option in driver_help(), option


def sample_lines(text, after):
    """The replay's sample output in a document: the first run of output lines after `after`."""
    lines = [line.strip() for line in text.split(after, 1)[1].splitlines()]
    is_output = lambda line: re.match(r"^(\d+\.\d{3} |exit )", line)
    start = next(i for i, line in enumerate(lines) if is_output(line))
    end = next((i for i in range(start, len(lines)) if not is_output(lines[i])), len(lines))
    return lines[start:end]


def without_times(lines):
    return [re.sub(r"^\d+\.\d{3} |\d+\.\d{3}$", "", line) for line in lines]


def test_the_replays_sample_output_is_what_it_prints(replay, tmp_path):
    session = tmp_path / "session"
    program = subprocess.Popen([str(replay), "--session-dir", str(session), "--app-path", str(tmp_path / "app"),
                                "--source-version", "1.2.0", "--target-version", "1.3.0", "--time-scale", "10",
                                "--stop-after", "100"], stdout=subprocess.PIPE, text=True, encoding="utf-8")
    printed = []
    for line in program.stdout:
        printed.append(line.rstrip("\n"))
        # As in the samples: success reported once the installing text is up.
        if line.startswith("1.250 detail "):
            write_atomically(session / "app-ready.json", '{"version": "1.3.0"}')
    assert program.wait(timeout=60) == 0

    manual = subprocess.run(["man", "-l", str(DOCS / "KestrovaPresenterReplay.1")], capture_output=True, text=True,
                            check=True, env={"LC_ALL": "C.UTF-8", "MANWIDTH": "120", "PATH": "/usr/bin:/bin"}).stdout
    for sample in (sample_lines(GUIDE, "```text"), sample_lines(manual, "DESCRIPTION")):
        assert without_times(sample) == without_times(printed)
