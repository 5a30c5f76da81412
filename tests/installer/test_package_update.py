"""The example installer over a real package install (dpkg into a private root), with the real
window on a private desktop, as an updater would run it: success, a package that dpkg cannot
install, and the installer killed while dpkg works."""
import json
import os
import signal
import subprocess


from conftest import INSTALLER, build_package, installer_env
from harness.presenter import PresenterView
from harness.processes import is_running, wait_exit
from harness.session_files import marker_is_valid, write_atomically
from harness.waiting import STARTUP_TIMEOUT, wait_for

GENERAL_FAILURE = "安装未能完成，请重新打开 kestrova 后重试。"


def the_window(desktop, session):
    """The presenter the installer started, found by its session directory."""
    def started():
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    words = open("/proc/%s/cmdline" % entry, "rb").read().split(b"\0")
                except OSError:
                    continue
                if words[:1] and words[0].endswith(b"KestrovaUpdatePresenter") and str(session).encode() in words:
                    return int(entry)
        return None
    view = PresenterView(desktop, wait_for(started, STARTUP_TIMEOUT, what="the installer's presenter"))
    view.wait_for_window()
    return view


def start(desktop, presenter, kit, dpkg_root, package, session, **variables):
    env = installer_env(desktop.env, presenter, kit, dpkg_root, SESSION_DIR=str(session), **variables)
    return desktop.spawn(["/bin/sh", INSTALLER, package, dpkg_root.program], log_name="installer", env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def test_an_update_by_dpkg_installs_starts_the_new_version_and_the_window_finishes(
        desktop, presenter, kit, dpkg_root, shared, tmp_path):
    session = tmp_path / "session"
    installer = start(desktop, presenter, kit, dpkg_root, build_package(shared, "1.1", kit), session)
    assert wait_exit(installer, 90, what="the example installer") == 0, installer.stdout.read()
    assert dpkg_root.installed_version() == "1.1"
    assert marker_is_valid(session / "presenter-ready") and marker_is_valid(session / "presenter-finished")
    # The new version was told its session directory, and reported itself ready through the kit.
    wait_for(lambda: dpkg_root.starts(), STARTUP_TIMEOUT, what="the new version to start")
    assert dpkg_root.starts() == ["1.1 %d %s" % (os.getuid(), session)]
    assert subprocess.run([str(kit), "outcome", str(session)], capture_output=True, text=True).stdout == "finished\n"


def test_a_package_dpkg_cannot_install_is_reported_with_its_last_error_first(
        desktop, presenter, kit, dpkg_root, shared, tmp_path):
    whole = build_package(shared, "1.1", kit, payload_bytes=300_000).read_bytes()
    broken = shared / "kestrova_1.1_broken.deb"
    broken.write_bytes(whole[:len(whole) // 2])
    session = tmp_path / "session"
    installer = start(desktop, presenter, kit, dpkg_root, broken, session)
    window = the_window(desktop, session)

    wait_for(lambda: (session / "install-failed.json").exists(), 90, what="install-failed.json")
    message = json.loads((session / "install-failed.json").read_text(encoding="utf-8"))["message"]
    first, second = message.splitlines()[:2]
    # What the user sees: dpkg's last error and its reason, not the first lines of its chatter.
    assert first == "dpkg: error processing archive %s (--install):" % broken, message
    assert second.startswith(" cannot copy extracted data for './usr/share/kestrova/data'"), message
    assert "Preparing to unpack" in message, "the whole output follows, for the tool tip and screen readers"
    window.wait_for_labels("更新未能完成", message)
    assert dpkg_root.installed_version() == "1.0"

    write_atomically(session / "cancel", "")
    assert wait_exit(installer, STARTUP_TIMEOUT, what="the example installer after cancel") == 1
    assert dpkg_root.starts() == []


def test_an_installer_killed_while_dpkg_works_leaves_a_window_the_user_can_act_on(
        desktop, presenter, kit, dpkg_root, shared, tmp_path):
    # The package's preinst holds dpkg for as long as the test needs, as a long unpack would.
    slow = build_package(shared, "1.1", kit, preinst='echo $$ > "$DPKG_ROOT/reports/preinst.pid"; exec sleep 600')
    preinst = dpkg_root.path / "reports" / "preinst.pid"
    session = tmp_path / "session"
    installer = start(desktop, presenter, kit, dpkg_root, slow, session)
    try:
        window = the_window(desktop, session)
        wait_for(lambda: preinst.exists() and preinst.read_text().strip(), STARTUP_TIMEOUT,
                 what="dpkg to run the preinst")
        window.wait_for_labels("kestrova 正在更新")

        installer.send_signal(signal.SIGKILL)   # the installer alone, as an OOM kill would
        installer.wait()
        # 3 s after its end, with no result in the directory, the window says the update did not
        # finish and offers the reopen button, instead of waiting for good.
        window.wait_for_labels("更新未能完成", GENERAL_FAILURE, timeout=STARTUP_TIMEOUT)
        assert is_running(window.pid)
        write_atomically(session / "cancel", "")
        wait_for(lambda: not is_running(window.pid), STARTUP_TIMEOUT, what="the window to end on cancel")
    finally:
        if preinst.exists() and preinst.read_text().strip():
            try:
                os.kill(int(preinst.read_text()), signal.SIGKILL)
            except ProcessLookupError:
                pass
