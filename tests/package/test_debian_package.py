"""The Debian package: its fields and files, its programs run from the unpacked files, and a real install."""
import gzip
import os
import re
import shutil
import subprocess

import pytest

from conftest import REPOSITORY
from harness.desktop import Desktop
from harness.presenter import run_success_scenario
from texts import USAGE_ERROR as MISSING_ARGUMENTS

PACKAGE = "kestrova-update-presenter"
PROGRAMS = ("usr/bin/KestrovaUpdatePresenter", "usr/bin/KestrovaPresenterReplay")
KIT = "usr/bin/kestrova-update-session"
MANUAL_PAGES = ("usr/share/man/man1/KestrovaUpdatePresenter.1.gz", "usr/share/man/man1/KestrovaPresenterReplay.1.gz",
                "usr/share/man/man1/kestrova-update-session.1.gz")
ICON = "usr/share/icons/hicolor/scalable/apps/kestrova-icon.svg"
DESKTOP_ENTRY = "usr/share/applications/KestrovaUpdatePresenter.desktop"
DOC = "usr/share/doc/kestrova-update-presenter/"
UTF8PROC_NOTICE = DOC + "utf8proc-copyright"
COPYRIGHT = DOC + "copyright"
# The guide, and the example installer where the guide's link finds it.
DOCUMENTS = {DOC + "integrators-guide.md": "docs/integrators-guide.md",
             DOC + "examples/example-installer.sh": "docs/examples/example-installer.sh"}


def field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", str(deb), name], check=True, capture_output=True,
                          text=True).stdout.strip()


def linked_libraries(program):
    """The shared libraries a program names (not those they pull in), as paths on this machine."""
    dynamic = subprocess.run(["readelf", "-d", "-W", str(program)], capture_output=True, text=True,
                             check=True).stdout
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", dynamic)
    resolved = {}
    for line in subprocess.run(["ldd", str(program)], capture_output=True, text=True, check=True).stdout.splitlines():
        # "libgtk-3.so.0 => /lib/.../libgtk-3.so.0 (0x...)", or the loader as "/lib64/ld-linux-x86-64.so.2 (0x...)"
        found = re.match(r"\s*(?:(\S+) => )?(/\S+) \(", line)
        if found:
            resolved[found.group(1) or os.path.basename(found.group(2))] = found.group(2)
    return {name: resolved.get(name) for name in needed}


def package_holding(path):
    """The package of this release that installed the file; dpkg may know it under /lib or /usr/lib."""
    real = os.path.realpath(path)
    for candidate in (real, real.removeprefix("/usr"), "/usr" + real):
        found = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True)
        if found.returncode == 0:
            return found.stdout.split(":")[0]
    raise AssertionError("no package holds %s" % real)


def test_control_fields_name_the_package_and_what_it_needs(deb, unpacked):
    assert field(deb, "Package") == PACKAGE
    assert field(deb, "Architecture") == subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                                                        text=True, check=True).stdout.strip()
    depends = [alternative.strip() for alternative in field(deb, "Depends").split(",")]
    names = {option.split()[0] for alternatives in depends for option in alternatives.split("|")}
    # Found by dpkg-shlibdeps from what the programs link: the packages of those libraries on the
    # release the package is built on, whose names change from release to release.
    linked = {}
    for program in PROGRAMS + (KIT,):
        linked.update(linked_libraries(unpacked / program))
    assert "libgtk-3.so.0" in linked and None not in linked.values(), linked
    assert {package_holding(path) for path in linked.values()} <= names, linked
    # utf8proc is linked in: its library's name differs between releases, and the package installs on each.
    assert not [name for name in linked if name.startswith("libutf8proc")], linked
    assert not [name for name in names if name.startswith("libutf8proc")], names
    # Loaded at run time without being linked: the font of the Chinese texts. apt takes the first
    # alternative on a fresh install, and that one must have a bold face for the title.
    fonts = [alternatives.split("|") for alternatives in depends if "fonts-" in alternatives]
    assert [[option.split()[0] for option in options] for options in fonts] == [["fonts-noto-cjk", "fonts-wqy-microhei"]]


def test_files_are_the_programs_icon_desktop_entry_manual_pages_and_documents_under_usr(deb, unpacked):
    listed = subprocess.run(["dpkg-deb", "-c", str(deb)], check=True, capture_output=True, text=True).stdout
    files = sorted(line.split()[-1][2:] for line in listed.splitlines() if not line.startswith("d"))
    assert files == sorted(PROGRAMS + (KIT,) + MANUAL_PAGES + (ICON, DESKTOP_ENTRY, UTF8PROC_NOTICE, COPYRIGHT)
                           + tuple(DOCUMENTS))
    for program in PROGRAMS + (KIT,):
        assert os.stat(unpacked / program).st_mode & 0o777 == 0o755
        sections = subprocess.run(["readelf", "-S", "-W", str(unpacked / program)], capture_output=True, text=True,
                                  check=True).stdout
        assert ".text" in sections
        assert ".symtab" not in sections and ".debug_info" not in sections, "the programs are shipped stripped"
    assert (unpacked / ICON).read_bytes() == (REPOSITORY / "resources/kestrova-icon.svg").read_bytes()
    assert (unpacked / DESKTOP_ENTRY).read_bytes() == (REPOSITORY / "resources/KestrovaUpdatePresenter.desktop").read_bytes()
    for page in MANUAL_PAGES:
        source = REPOSITORY / "docs" / os.path.basename(page)[:-len(".gz")]
        assert gzip.decompress((unpacked / page).read_bytes()) == source.read_bytes()
    assert "Permission is hereby granted" in (unpacked / UTF8PROC_NOTICE).read_text()
    for installed, source in DOCUMENTS.items():
        assert (unpacked / installed).read_bytes() == (REPOSITORY / source).read_bytes()
    assert os.stat(unpacked / DOC / "examples/example-installer.sh").st_mode & 0o777 == 0o755


def test_the_copyright_file_is_machine_readable(unpacked):
    """Debian's copyright format 1.0: a header paragraph, then Files paragraphs whose licences are named."""
    text = (unpacked / COPYRIGHT).read_text(encoding="utf-8")
    paragraphs = [paragraph for paragraph in text.split("\n\n") if paragraph.strip()]
    fields = [dict(re.findall(r"^([A-Za-z-]+): ?(.*)$", paragraph, re.MULTILINE)) for paragraph in paragraphs]
    assert fields[0]["Format"] == "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
    assert fields[0]["Upstream-Name"] == PACKAGE
    files = [paragraph for paragraph in fields[1:] if "Files" in paragraph]
    assert files and files[0]["Files"] == "*"
    assert all(paragraph.get("Copyright") and paragraph.get("License") for paragraph in files)
    # Every line of a paragraph is a field or a continuation of one.
    for line in text.splitlines():
        assert not line or line.startswith(" ") or re.match(r"^[A-Za-z-]+:", line), line


@pytest.mark.parametrize("arguments", [[], ["--session-dir", "session"], ["--session-dir", " ", "--app-path", "/a"]])
def test_unpacked_programs_reject_bad_arguments(unpacked, tmp_path, arguments):
    for program in PROGRAMS:
        run = subprocess.run([str(unpacked / program), *arguments], capture_output=True, timeout=30,
                             env={"PATH": os.environ.get("PATH", "/usr/bin:/bin")}, cwd=tmp_path)
        assert (run.returncode, run.stdout, run.stderr) == (2, b"", MISSING_ARGUMENTS)
        assert len(run.stderr) == 37
    assert list(tmp_path.iterdir()) == []


def test_unpacked_presenter_runs_a_successful_update(unpacked, tmp_path):
    with Desktop(tmp_path / "desktop", accessibility=False) as desktop:
        run_success_scenario(desktop, unpacked / PROGRAMS[0], tmp_path)


def test_unpacked_kit_says_its_version_and_writes_a_report(unpacked, tmp_path):
    run = subprocess.run([str(unpacked / KIT), "--version"], capture_output=True, text=True, timeout=30)
    version = re.search(r"project\(KestrovaUpdatePresenter VERSION (\S+)", (REPOSITORY / "CMakeLists.txt").read_text())
    assert (run.returncode, run.stdout, run.stderr) == (0, "kestrova-update-session %s\n" % version.group(1), "")
    run = subprocess.run([str(unpacked / KIT), "fail", str(tmp_path), "磁盘已满"], capture_output=True, timeout=30)
    assert run.returncode == 0, run.stderr
    assert (tmp_path / "install-failed.json").read_text(encoding="utf-8") == '{"message":"磁盘已满"}\n'


def test_unpacked_replay_runs_a_successful_update(unpacked, tmp_path):
    session = tmp_path / "session"
    session.mkdir()
    (session / "app-ready.json").write_text("{}")
    run = subprocess.run([str(unpacked / PROGRAMS[1]), "--session-dir", str(session), "--app-path", "/opt/kestrova",
                          "--time-scale", "10"], capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    assert "0.250 title \"更新完成\"" in lines
    assert lines[-1] == "exit 0 at 1.000"


def install_allowed():
    """Installing touches the whole system: only as root with apt, and never over a real installation."""
    if os.geteuid() != 0 or shutil.which("apt-get") is None:
        return False, "installing needs root and apt-get"
    state = subprocess.run(["dpkg-query", "-W", "-f=${Status}", PACKAGE], capture_output=True, text=True).stdout
    if "installed" in state.split():
        return False, "%s is already installed here; it is left alone" % PACKAGE
    return True, ""


def test_installed_package_runs_a_successful_update_and_removes_cleanly(deb, tmp_path):
    allowed, reason = install_allowed()
    if not allowed:
        pytest.skip(reason)
    # apt reads a local package as its unprivileged user: give it a copy it can reach.
    shared = tmp_path / "apt"
    shared.mkdir(mode=0o755)
    os.chmod(tmp_path, 0o755)
    package = shutil.copy(deb, shared)
    os.chmod(package, 0o644)
    environment = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    try:
        subprocess.run(["apt-get", "install", "-y", "-q", "--no-install-recommends", package], check=True,
                       capture_output=True, timeout=600, env=environment)
        assert shutil.which("KestrovaUpdatePresenter", path="/usr/bin") == "/usr/bin/KestrovaUpdatePresenter"
        found = subprocess.run(["man", "-w", "KestrovaUpdatePresenter"], capture_output=True, text=True)
        assert found.stdout.strip() == "/usr/share/man/man1/KestrovaUpdatePresenter.1.gz"
        with Desktop(tmp_path / "desktop", accessibility=False) as desktop:
            run_success_scenario(desktop, "/usr/bin/KestrovaUpdatePresenter", tmp_path)
    finally:
        subprocess.run(["apt-get", "remove", "-y", "-q", PACKAGE], capture_output=True, timeout=600, env=environment)
    for path in PROGRAMS + (KIT,) + MANUAL_PAGES + (ICON, DESKTOP_ENTRY, UTF8PROC_NOTICE, COPYRIGHT) + tuple(DOCUMENTS):
        assert not os.path.exists("/" + path)
