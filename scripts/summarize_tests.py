#!/usr/bin/env python3
"""Sums every suite's results into the one closing line CI reads: "N passed, N failed".

JUnit reports count test by test. A step that produced no report of its own (the desktop
window, a fuzz run) counts as one test; a step whose report exists is not counted again,
except when it failed without any failing test case (a crash or a build failure).
"""
import pathlib
import sys
import xml.etree.ElementTree as ET


def junit_counts(path):
    """Counts a report's cases, and names the failed ones: CI shows only the closing lines."""
    passed = failed = skipped = 0
    root = ET.parse(path).getroot()
    for case in root.iter("testcase"):
        if case.find("failure") is not None or case.find("error") is not None:
            failed += 1
            print(f"  FAILED {case.get('classname', '')} > {case.get('name', '')}")
        elif case.find("skipped") is not None:
            skipped += 1
        else:
            passed += 1
    return passed, failed, skipped


def main():
    results = pathlib.Path(sys.argv[1])
    passed = failed = skipped = 0
    reports = {
        "unit-tests": "ctest-junit.xml",
        "sanitizer-tests": "ctest-asan-junit.xml",
        "web-unit-tests": "vitest-junit.xml",
        "e2e-tests": "e2e-junit.xml",
    }
    report_failed = {}
    for step, name in reports.items():
        path = results / name
        if path.exists():
            try:
                p, f, s = junit_counts(path)
            except ET.ParseError as err:
                print(f"{name}: unreadable report ({err})")
                continue
            print(f"{step}: {p} passed, {f} failed, {s} skipped")
            passed, failed, skipped = passed + p, failed + f, skipped + s
            report_failed[step] = f
    steps = (results / "steps.tsv").read_text().splitlines() if (results / "steps.tsv").exists() else []
    for line in steps:
        step, status = line.split("\t")
        if step in report_failed:
            if status == "fail" and report_failed[step] == 0:
                print(f"{step}: failed outside its test cases")
                failed += 1
            continue
        if step in reports and status == "pass":
            print(f"{step}: passed but wrote no report")
            failed += 1
            continue
        if status == "pass":
            passed += 1
        else:
            print(f"{step}: FAILED")
            failed += 1
    line = f"{passed} passed, {failed} failed"
    if skipped:
        line += f", {skipped} skipped"
    print(line)
    return 1 if failed or passed == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
