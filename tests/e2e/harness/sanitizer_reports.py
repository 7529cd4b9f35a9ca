"""A pytest plugin for runs against a shell built with sanitizers (tests/e2e/CMakeLists.txt loads it
with `-p harness.sanitizer_reports` and points the sanitizers' log_path into the folder named by
VC_E2E_SANITIZER_REPORTS): every report file that appears while a test runs fails that test, with
the report as the reason. Without that variable it does nothing."""

import os

import pytest


def report_files(folder):
    """The report files in `folder` (AddressSanitizer, LeakSanitizer and UBSan write
    <log_path>.<pid>), none when the folder does not exist yet."""
    try:
        return {name for name in os.listdir(folder) if not name.startswith(".")}
    except FileNotFoundError:
        return set()


def describe(folder, names):
    """The reports' text, each under its file name."""
    parts = []
    for name in sorted(names):
        with open(os.path.join(folder, name), errors="replace") as report:
            parts.append(f"--- {name}\n{report.read()}")
    return "\n".join(parts)


@pytest.fixture(autouse=True)
def no_sanitizer_reports():
    """Fails the test when an instrumented process wrote a report during it. Set up before any
    other fixture of the test, it is torn down after them, so reports written while the test's
    programs are ended count too."""
    folder = os.environ.get("VC_E2E_SANITIZER_REPORTS")
    if not folder:
        yield
        return
    os.makedirs(folder, exist_ok=True)
    before = report_files(folder)
    yield
    new = report_files(folder) - before
    if new:
        pytest.fail("the sanitizers reported faults in the shell:\n" + describe(folder, new),
                    pytrace=False)
