"""Parts of the harness that decide whether a run passes: the sanitizer report plugin
(harness/sanitizer_reports.py), which turns what the instrumented shell reports into failures of
the test that was running."""

import os

import pytest

pytest_plugins = ["pytester"]

E2E = os.path.dirname(os.path.abspath(__file__))

# A module of three tests; the middle one leaves a report in SCENARIO_REPORTS, as the shell does
# when a sanitizer finds a fault while the test drives it.
SCENARIO = """
import os

def test_before():
    pass

def test_faulty():
    folder = os.environ["SCENARIO_REPORTS"]
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "asan.4242"), "w") as report:
        report.write("ERROR: AddressSanitizer: heap-use-after-free on address 0x6020")

def test_after():
    pass
"""


@pytest.mark.parametrize("watched, errors", [
    ("with_an_older_report", 1),  # a report from before the run is no test's fault here
    ("made_by_the_run", 1),       # the folder does not exist before the run
    ("none", 0),                  # not a sanitizer run: the plugin stays out of the way
])
def test_a_report_fails_the_test_that_was_running_with_its_text(pytester, monkeypatch, tmp_path,
                                                                watched, errors):
    reports = tmp_path / "reports"
    monkeypatch.setenv("SCENARIO_REPORTS", str(reports))
    if watched == "none":
        monkeypatch.delenv("VC_E2E_SANITIZER_REPORTS", raising=False)
    else:
        monkeypatch.setenv("VC_E2E_SANITIZER_REPORTS", str(reports))
    if watched == "with_an_older_report":
        reports.mkdir()
        (reports / "asan.17").write_text("ERROR: LeakSanitizer: detected memory leaks")
    pytester.syspathinsert(E2E)
    pytester.makepyfile(test_scenario=SCENARIO)
    result = pytester.runpytest_inprocess("-p", "harness.sanitizer_reports",
                                          "-p", "no:cacheprovider")
    result.assert_outcomes(passed=3, errors=errors)
    if errors:
        result.stdout.fnmatch_lines(["*ERROR at teardown of test_faulty*",
                                     "*heap-use-after-free*"])
    assert "LeakSanitizer" not in result.stdout.str()
