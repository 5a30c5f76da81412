"""The figures shown for each run, derived from the probe's raw measurements."""


def _per_second(count, seconds):
    if count is None or count < 0 or not seconds:
        return None
    return count / seconds


def _non_negative(value, scale=1.0):
    if value is None or value < 0:
        return None
    return value * scale


# (key, label, unit, from a probe result). Lower is better for all but the frame rates.
METRICS = [
    ("map_ms", "exec -> window mapped", "ms", lambda r: _non_negative(r["exec_to_map_s"], 1000)),
    ("frame_ms", "exec -> first painted frame", "ms",
     lambda r: _non_negative(r.get("exec_to_first_frame_s", -1), 1000)),
    ("ready_ms", "exec -> presenter-ready", "ms", lambda r: _non_negative(r["exec_to_ready_s"], 1000)),
    ("rss_mib", "RSS at map + 2 s", "MiB", lambda r: _non_negative(r["rss_kb"], 1 / 1024)),
    ("pss_mib", "PSS at map + 2 s", "MiB", lambda r: _non_negative(r["pss_kb"], 1 / 1024)),
    ("pss_anon_mib", "PSS anonymous", "MiB", lambda r: _non_negative(r["pss_anon_kb"], 1 / 1024)),
    ("cpu_pct", "CPU animating (sched)", "% core",
     lambda r: _per_second(r["cpu_sched_s"] * 100, r["watch_s"]) if r["cpu_sched_s"] >= 0 else None),
    ("cpu_stat_pct", "CPU animating (utime+stime)", "% core",
     lambda r: _per_second(r["cpu_stat_s"] * 100, r["watch_s"]) if r["cpu_stat_s"] >= 0 else None),
    ("server_cpu_pct", "X server CPU meanwhile", "% core",
     lambda r: _per_second(r["server_cpu_sched_s"] * 100, r["watch_s"]) if r["server_cpu_sched_s"] >= 0 else None),
    ("repaints_per_s", "repaints (Damage)", "1/s", lambda r: _per_second(r["repaints"], r["watch_s"])),
    ("frames_per_s", "frames of motion", "1/s", lambda r: _per_second(r["changed_frames"], r["watch_s"])),
    ("end_ms", "cancel(P)/SIGTERM -> exited", "ms", lambda r: _non_negative(r["end_to_exit_s"], 1000)),
]

# Shown for the presenter only.
PRESENTER_ONLY = {"ready_ms"}
# Higher is better for these; no ratio to the best peer is taken of them.
RATES = {"repaints_per_s", "frames_per_s"}


def derive(result):
    return {key: compute(result) for key, _, _, compute in METRICS}
