"""The presenter's success run from an installer's point of view, shared by the suites that start it."""
from session_files import marker_is_valid, write_atomically
from waiting import wait_for, wait_for_exit

MISSING_ARGUMENTS = b"Missing --session-dir or --app-path.\n"


def run_success_scenario(desktop, program, work_dir, log_name="presenter", env=None, extra_arguments=()):
    """Starts the presenter, waits for presenter-ready, reports the new version as running and waits
    for presenter-finished and the exit. Returns the session dir."""
    session = work_dir / "session"
    app = work_dir / "kestrova.AppDir"
    app.mkdir(exist_ok=True)
    presenter = desktop.spawn([program, "--session-dir", session, "--app-path", app,
                               "--source-version", "1.2.0", "--target-version", "1.3.0", *extra_arguments],
                              log_name=log_name, env=env)
    wait_for(lambda: marker_is_valid(session / "presenter-ready") or presenter.poll() is not None,
             "presenter-ready")
    assert presenter.poll() is None, "the presenter ended before its window was ready"
    assert marker_is_valid(session / "presenter-ready")
    assert not (session / "presenter-finished").exists()

    write_atomically(session / "app-ready.json", '{"version": "1.3.0"}')
    wait_for(lambda: marker_is_valid(session / "presenter-finished"), "presenter-finished")
    assert wait_for_exit(presenter, "the presenter after success") == 0
    assert (session / "app-ready.json").exists(), "the presenter deletes nothing"
    return session
