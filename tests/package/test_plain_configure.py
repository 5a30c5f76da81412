"""A configure of the program alone, as a packager or the demo does it, needs none of the tests' or
the benchmarks' libraries: only the presets turn them on."""
import subprocess

from harness.build_programs import REPOSITORY


def test_a_plain_configure_looks_for_no_test_or_benchmark_library(tmp_path):
    # A disabled package that is still asked for as REQUIRED fails the configure, as a missing one would.
    result = subprocess.run(["cmake", "-S", str(REPOSITORY), "-B", str(tmp_path / "build"), "-G", "Ninja",
                             "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON", "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"],
                            capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stdout[-3000:] + result.stderr[-3000:]
