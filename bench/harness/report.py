"""The tables and the verdicts on the goals."""
from metrics import METRICS, PRESENTER_ONLY, RATES
from programs import LABELS, ORDER, PEERS, PRESENTER, ZENITY
from summaries import paired_ratios, summary
from xserver import DESCRIPTIONS


def _format(stats, digits):
    if stats is None:
        return "-"
    middle, low, high = stats
    return "%.*f (%.*f-%.*f)" % (digits, middle, digits, low, digits, high)


def _digits(value):
    if value is None:
        return 1
    return 2 if abs(value) < 10 else 1


def best_peer_values(rounds, key):
    """Per round, the best of the peers' figures (the least time, memory or CPU)."""
    values = []
    for r in rounds:
        present = [r[peer][key] for peer in PEERS if peer in r and r[peer][key] is not None]
        values.append(min(present) if present else None)
    return values


def server_table(kind, rounds):
    """rounds: list of {program: derived metrics}. Returns the table's lines: the figures of
    every program, then the presenter's ratios to each of the others and to the best peer."""
    lines = ["", "== %s: %s, %d counted rounds ==" % (kind, DESCRIPTIONS[kind], len(rounds))]
    lines.append("%-38s" % "median (min-max)" + "".join("%-24s" % LABELS[name] for name in ORDER))
    for key, label, unit, _ in METRICS:
        row = "%-38s" % ("%s [%s]" % (label, unit))
        for name in ORDER:
            if key in PRESENTER_ONLY and name != PRESENTER:
                row += "%-24s" % ""
                continue
            stats = summary([r[name][key] for r in rounds])
            row += "%-24s" % _format(stats, _digits(stats[0] if stats else None))
        lines.append(row)
    others = [name for name in ORDER if name != PRESENTER]
    lines.append("")
    lines.append("%-38s" % "presenter / ... (median of per-round)" +
                 "".join("%-20s" % name for name in others) + "%-20s" % "best peer")
    for key, label, unit, _ in METRICS:
        if key in PRESENTER_ONLY:
            continue
        row = "%-38s" % label
        mine = [r[PRESENTER][key] for r in rounds]
        for other in others:
            row += "%-20s" % _format(summary(paired_ratios(mine, [r[other][key] for r in rounds])), 2)
        if key not in RATES:
            row += "%-20s" % _format(summary(paired_ratios(mine, best_peer_values(rounds, key))), 2)
        lines.append(row)
    return lines


def leftover_table(runs):
    """What one start of each program left behind, each on a session bus of its own."""
    lines = ["", "-- processes a start leaves behind (each program once on a fresh session bus; after it exited) --"]
    for run in runs:
        lines.append("%-24s activated on the bus: %s; the bus's processes then: %s; its own processes left "
                     "running: %s%s" % (
                         LABELS[run["program"]], ", ".join(run["activated"]) or "none",
                         ", ".join(run["bus_processes"]) or "none", ", ".join(run["processes"]) or "none",
                         " (%s)" % run["failure"] if run["failure"] else ""))
    return lines


def exit_table(kind, runs):
    lines = ["", "-- %s: presenter exit after the session file appears (strace, random phase) --" % kind]
    for trigger, required in (("cancel", "none after the tick"), ("app-ready.json", "0.55 s + 0.2 s fade")):
        chosen = [run for run in runs if run["trigger"] == trigger and "overhead_s" in run]
        failed = sum(1 for run in runs if run["trigger"] == trigger and "overhead_s" not in run)
        lines.append("%-16s n=%d%s  written->exited %s ms | wait for tick %s ms | "
                     "overhead beyond %s %s ms" % (
                         trigger, len(chosen), " (%d failed)" % failed if failed else "",
                         _format(summary([r["written_to_exit_s"] * 1000 for r in chosen]), 1),
                         _format(summary([r["tick_wait_s"] * 1000 for r in chosen]), 1),
                         required, _format(summary([r["overhead_s"] * 1000 for r in chosen]), 1)))
    ticks = [run for run in runs if "status_calls_per_tick" in run]
    lines.append("poll ticks traced: %d in %d runs; file-status calls per tick, whole process: %s; "
                 "on session files: %s; tick period %s ms; calls seen: %s" % (
                     sum(run["ticks"] for run in ticks), len(ticks),
                     _format(summary([r["status_calls_per_tick"] for r in ticks]), 2),
                     _format(summary([r["session_status_calls_per_tick"] for r in ticks]), 2),
                     _format(summary([r["tick_period_s"] * 1000 for r in ticks]), 2),
                     ",".join(sorted({name for r in ticks for name in r["calls_by_name"]}))))
    return lines


class Goals:
    def __init__(self):
        self.rows = []

    def check(self, description, value, limit, compare, unit=""):
        if value is None:
            self.rows.append(("FAIL", description, "not measured"))
            return
        passed = value <= limit if compare == "<=" else value >= limit if compare == ">=" else value == limit
        self.rows.append(("PASS" if passed else "FAIL", description,
                          "%s%s (goal %s %s%s)" % (_short(value), unit, compare, _short(limit), unit)))

    def lines(self):
        out = ["", "== goals =="]
        out += ["%s  %-66s %s" % row for row in self.rows]
        return out


def _short(value):
    if isinstance(value, int):
        return str(value)
    return "%.3g" % value


def ratio_median(rounds, key, other):
    stats = summary(paired_ratios([r[PRESENTER][key] for r in rounds], [r[other][key] for r in rounds]))
    return stats[0] if stats else None


def best_peer_ratio(rounds, key):
    stats = summary(paired_ratios([r[PRESENTER][key] for r in rounds], best_peer_values(rounds, key)))
    return stats[0] if stats else None


# The accessibility bus is the desktop's: every GTK program asks for it so that screen readers
# can reach it, and a desktop session has it running already.
ACCESSIBILITY_BUS = "org.a11y.Bus"


def same_texts_table(runs):
    """Memory of each program showing the presenter's texts (warm server), and the presenter's
    ratios: what the comparison is with the CJK faces opened on both sides."""
    names = [PRESENTER] + [peer for peer in PEERS if any(run["program"] == peer for run in runs)]
    lines = ["", "-- memory with the presenter's texts (the peers show its bold title, detail and footer in Chinese; "
                 "warm, %d runs each, median (min-max)) --" % max(run["round"] + 1 for run in runs)]
    lines.append("%-38s" % "" + "".join("%-24s" % LABELS[name] for name in names) + "presenter / lightest peer")
    for key, label, unit in (("rss_mib", "RSS at map + 2 s", "MiB"), ("pss_mib", "PSS at map + 2 s", "MiB"),
                             ("pss_anon_mib", "PSS anonymous", "MiB")):
        row = "%-38s" % ("%s [%s]" % (label, unit))
        medians = {}
        for name in names:
            stats = summary([run[key] for run in runs if run["program"] == name and run[key] is not None])
            medians[name] = stats[0] if stats else None
            row += "%-24s" % _format(stats, _digits(stats[0] if stats else None))
        peers = [medians[name] for name in names[1:] if medians[name]]
        if medians[PRESENTER] and peers:
            row += "%.2f" % (medians[PRESENTER] / min(peers))
        lines.append(row)
    return lines


def evaluate(all_rounds, exit_runs, micro, leftovers=()):
    goals = Goals()
    # Against zenity alone, as before.
    limits = {"resetting": (0.35, 0.3), "warm": (0.5, 0.5)}
    for kind, rounds in all_rounds.items():
        map_limit, memory_limit = limits[kind]
        goals.check("exec->mapped vs zenity, %s" % kind, ratio_median(rounds, "map_ms", ZENITY), map_limit, "<=", "x")
        goals.check("RSS vs zenity, %s" % kind, ratio_median(rounds, "rss_mib", ZENITY), memory_limit, "<=", "x")
        goals.check("anonymous PSS vs zenity, %s" % kind, ratio_median(rounds, "pss_anon_mib", ZENITY),
                    memory_limit, "<=", "x")
        goals.check("CPU animating vs zenity, %s" % kind, ratio_median(rounds, "cpu_pct", ZENITY), 0.35, "<=", "x")
        frames = summary([r[PRESENTER]["frames_per_s"] for r in rounds])
        goals.check("frames of motion while animating, %s" % kind, frames[0] if frames else None, 30, ">=", "/s")
    # Against the best of zenity, yad and kdialog in each round.
    for kind, rounds in all_rounds.items():
        goals.check("exec->mapped vs fastest peer, %s" % kind, best_peer_ratio(rounds, "map_ms"), 0.5, "<=", "x")
        goals.check("exec->first frame vs fastest peer, %s" % kind, best_peer_ratio(rounds, "frame_ms"), 0.5,
                    "<=", "x")
        goals.check("CPU animating vs lightest peer, %s" % kind, best_peer_ratio(rounds, "cpu_pct"), 0.2, "<=", "x")
        if kind == "warm":
            goals.check("PSS vs lightest peer, warm", best_peer_ratio(rounds, "pss_mib"), 0.7, "<=", "x")
            goals.check("anonymous PSS vs lightest peer, warm", best_peer_ratio(rounds, "pss_anon_mib"), 0.7, "<=", "x")
    for run in leftovers:
        if run["program"] != PRESENTER:
            continue
        goals.check("services the presenter's start activated (besides %s)" % ACCESSIBILITY_BUS,
                    len([name for name in run["activated"] if name != ACCESSIBILITY_BUS]), 0, "==")
        goals.check("processes the presenter left running", len(run["processes"]), 0, "==")
    for kind, runs in exit_runs.items():
        for trigger in ("cancel", "app-ready.json"):
            stats = summary([r["overhead_s"] * 1000 for r in runs if r["trigger"] == trigger and "overhead_s" in r])
            goals.check("%s -> exit overhead beyond required delays, %s" % (trigger, kind),
                        stats[0] if stats else None, 30, "<=", " ms")
    per_tick = summary([r["status_calls_per_tick"] for runs in exit_runs.values() for r in runs
                        if "status_calls_per_tick" in r])
    goals.check("file-status calls per poll tick, real program (strace)", per_tick[0] if per_tick else None, 3, "==")
    tick = micro.get("BM_PollTickNoSessionFiles_Installing", {})
    goals.check("file-status calls per poll tick, micro-benchmark", tick.get("stat_calls_per_tick"), 3, "==")
    goals.check("heap allocations per poll tick, micro-benchmark", tick.get("allocs_per_tick"), 0, "==")
    # The decoded message and the benchmark's copy of the report are 2 MiB; a JSON parser that made
    # a value of every member took about 8 MiB, and a copy of the text for the emptiness test once
    # added 50 MiB.
    blanks = micro.get("BM_FailureMessageFrom1MiBReport/visible_only_at_the_end:1", {})
    goals.check("MiB allocated reading a 1 MiB report of blanks, micro-benchmark",
                blanks.get("MiB_allocated_per_read"), 10, "<=")
    return goals
