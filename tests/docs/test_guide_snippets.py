"""The guide's three ways to write a file atomically, run as an integrator would copy them."""
import os
import re
import subprocess
import threading
import time

import pytest

from conftest import DOCS

GUIDE = (DOCS / "integrators-guide.md").read_text(encoding="utf-8")
BLOCKS = re.findall(r"^```(\w+)\n(.*?)^```", GUIDE, re.MULTILINE | re.DOTALL)


def block(language, containing):
    found = [text for tag, text in BLOCKS if tag == language and containing in text]
    assert len(found) == 1, "the guide has one %s block with %r" % (language, containing)
    return found[0]


def shell_function():
    # Only the definition: the block's usage line names a variable of the reader's installer.
    lines = block("sh", "write_atomically() {").splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith("write_atomically() {"))
    end = next(i for i in range(start, len(lines)) if lines[i] == "}")
    return "\n".join(lines[start:end + 1])


@pytest.fixture(scope="module")
def cpp_writer(tmp_path_factory):
    """The C++ function, compiled with the project's warnings, behind a small command line."""
    directory = tmp_path_factory.mktemp("cpp")
    source = directory / "writer.cpp"
    source.write_text(block("cpp", "bool writeAtomically(") + """
int main(int argc, char** argv) {
    if (argc != 4) return 2;
    return writeAtomically(argv[1], argv[2], argv[3]) ? 0 : 1;
}
""")
    subprocess.run(["g++", "-std=c++20", "-Wall", "-Wextra", "-Wpedantic", "-Wshadow", "-Wconversion", "-Werror",
                    "-o", str(directory / "writer"), str(source)], check=True, timeout=120)
    return directory / "writer"


@pytest.fixture(params=["sh", "python", "cpp"])
def write(request):
    """A function (directory, name, text) that writes with the guide's code in one language."""
    if request.param == "sh":
        function = shell_function()
        return lambda directory, name, text: subprocess.run(
            ["/bin/sh", "-c", function + '\nwrite_atomically "$1" "$2" "$3"', "sh", str(directory), name, text],
            check=True, timeout=30)
    if request.param == "python":
        namespace = {}
        exec(block("python", "def write_atomically("), namespace)
        return namespace["write_atomically"]
    writer = request.getfixturevalue("cpp_writer")
    return lambda directory, name, text: subprocess.run([str(writer), str(directory), name, text], check=True,
                                                        timeout=30)


def test_writes_exactly_the_text_readable_by_others_and_leaves_nothing_else(write, tmp_path):
    text = '{"message": "磁盘空间不足，\\"请\\"清理后重试"}\n'
    write(tmp_path, "install-failed.json", text)
    write(tmp_path, "app-ready.json", "first")
    write(tmp_path, "app-ready.json", '{"version": "1.3.0"}')
    assert (tmp_path / "install-failed.json").read_text(encoding="utf-8") == text
    assert (tmp_path / "app-ready.json").read_text() == '{"version": "1.3.0"}'
    assert sorted(os.listdir(tmp_path)) == ["app-ready.json", "install-failed.json"]
    for name in os.listdir(tmp_path):
        assert os.stat(tmp_path / name).st_mode & 0o777 == 0o644


def test_a_reader_sees_the_old_file_or_the_whole_new_one(write, tmp_path):
    # Large enough for a reader to catch a half-written file, small enough for one argument word.
    versions = ["A" * 100000, "B" * 60000]
    write(tmp_path, "report.json", versions[0])
    seen = set()
    stop = threading.Event()

    def read():
        while not stop.is_set():
            seen.add((tmp_path / "report.json").read_text())

    reader = threading.Thread(target=read)
    reader.start()
    try:
        for turn in range(40):
            write(tmp_path, "report.json", versions[turn % 2])
    finally:
        stop.set()
        reader.join()
    assert seen <= set(versions), "a reader saw a part: %s" % sorted(len(s) for s in seen - set(versions))
    assert seen, "the reader read nothing"


def bounded_wait_function():
    lines = block("sh", "presenter_ended_within() {").splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith("presenter_ended_within() {"))
    end = next(i for i in range(start, len(lines)) if lines[i] == "}")
    return "\n".join(lines[start:end + 1])


@pytest.mark.parametrize("runs_for, limit, ended", [(0.3, 10, True), (600, 1, False)],
                         ids=["ends-in-time", "never-ends"])
def test_the_bounded_wait_returns_once_the_presenter_ended_or_the_time_is_up(runs_for, limit, ended):
    script = bounded_wait_function() + """
sleep %s &
presenter_pid=$!
if presenter_ended_within %d; then echo ended; else echo running; kill "$presenter_pid"; fi
""" % (runs_for, limit)
    started = time.monotonic()
    run = subprocess.run(["/bin/sh", "-c", script], capture_output=True, text=True, timeout=30, check=True)
    took = time.monotonic() - started
    assert run.stdout.strip() == ("ended" if ended else "running")
    assert took < (3 if ended else limit + 3), "took %.1f s" % took
    if not ended:
        assert took >= limit
