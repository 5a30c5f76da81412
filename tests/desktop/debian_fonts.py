"""Debian's CJK font packages, each set on its own behind a private fontconfig, without installing
anything: the packages are fetched with apt-get download and unpacked into a cache in the build
tree, which later runs reuse."""
import fcntl
import os
import subprocess
from pathlib import Path

import pytest

# The fontconfig rules of fontconfig itself and of the Latin fonts every desktop has; the rules of
# the CJK packages come from the unpacked packages of the set.
OTHER_PACKAGES_RULES = ("wqy", "noto-cjk", "urw", "persian", "unifont")
LATIN_FONTS = "/usr/share/fonts/truetype/dejavu"


def unpacked_package(cache, name):
    """The folder a package is unpacked in; skips the test when it cannot be fetched."""
    folder = cache / name
    if (folder / ".unpacked").exists():
        return folder
    cache.mkdir(parents=True, exist_ok=True)
    # Parallel test workers fetch the same packages: one at a time, and the others find them unpacked.
    with open(cache / (".%s.lock" % name), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if (folder / ".unpacked").exists():
            return folder
        return fetch_and_unpack(cache, name, folder)


def fetch_and_unpack(cache, name, folder):
    # apt hands the download to its unprivileged user, who must be able to write there.
    os.chmod(cache, 0o777)
    for stale in cache.glob("%s_*.deb" % name):
        stale.unlink()
    fetched = subprocess.run(["apt-get", "download", "-q", name], cwd=cache, capture_output=True, text=True,
                             timeout=900)
    debs = sorted(cache.glob("%s_*.deb" % name))
    if fetched.returncode != 0 or not debs:
        pytest.skip("cannot fetch %s with apt-get download (%s): the CJK font sets are not measured"
                    % (name, (fetched.stderr or fetched.stdout).strip().splitlines()[-1:]))
    subprocess.run(["dpkg-deb", "-x", str(debs[-1]), str(folder)], check=True, timeout=600)
    debs[-1].unlink()
    (folder / ".unpacked").touch()
    return folder


def rules_of(package_folder):
    """The package's fontconfig rules, with links into the system resolved inside the package."""
    rules = []
    for entry in sorted((package_folder / "etc/fonts/conf.d").glob("*.conf")):
        target = os.readlink(entry) if entry.is_symlink() else None
        if target is None:
            rules.append(entry)
        elif target.startswith("/"):
            rules.append(package_folder / target.lstrip("/"))
        else:
            rules.append(entry.parent / target)
    return rules


def font_config(cache, packages, directory):
    """A FONTCONFIG_FILE with the Latin fonts and the packages' fonts only, and their rules."""
    directory = Path(directory)
    rules = directory / "conf.d"
    rules.mkdir(parents=True)
    for entry in Path("/etc/fonts/conf.d").iterdir():
        if not any(word in entry.name for word in OTHER_PACKAGES_RULES):
            (rules / entry.name).symlink_to(entry.resolve())
    fonts = [LATIN_FONTS]
    for name in packages:
        folder = unpacked_package(cache, name)
        for rule in rules_of(folder):
            (rules / rule.name).symlink_to(rule.resolve())
        fonts.append(str(folder / "usr/share/fonts"))
    config = directory / "fonts.conf"
    config.write_text(
        '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig>\n'
        + "".join("  <dir>%s</dir>\n" % folder for folder in fonts)
        # One cache per set, kept with the packages: scanning the large Noto files takes seconds.
        + "  <cachedir>%s</cachedir>\n" % (cache / ("fontconfig-" + "+".join(packages)))
        + "  <include>%s</include>\n</fontconfig>\n" % rules)
    return config
