"""Medians with their range, and per-round ratios."""


def median(values):
    ordered = sorted(values)
    if not ordered:
        return None
    middle = len(ordered) // 2
    if len(ordered) % 2:
        return ordered[middle]
    return (ordered[middle - 1] + ordered[middle]) / 2


def summary(values):
    """(median, min, max) of the values that were measured, or None when there are none."""
    present = [value for value in values if value is not None]
    if not present:
        return None
    return median(present), min(present), max(present)


def paired_ratios(numerators, denominators):
    """The ratio within each round: the programs of a round ran back to back, so each pair
    shares whatever the machine was doing then."""
    return [a / b for a, b in zip(numerators, denominators) if a is not None and b not in (None, 0)]
