"""Checks a workbook with xlrd, an .xls reader independent of ours.

usage: xlrd_check.py WORKBOOK EXPECTED_JSON REPORT
EXPECTED_JSON: [{"name": sheet name, "rows": [[text, ...], ...]}, ...], the sheets in order.
Every cell must be a text cell (or empty) holding exactly the expected text; trailing empty
cells and rows do not count. xlrd must open the file without a warning. Exit status 0 when all
holds; otherwise the problems are written to REPORT.
"""
import io
import json
import sys

import xlrd


def trimmed(rows):
    out = [list(r) for r in rows]
    for r in out:
        while r and r[-1] == "":
            r.pop()
    while out and not out[-1]:
        out.pop()
    return out


def main(workbook, expected_path, report_path):
    problems = []
    log = io.StringIO()
    try:
        book = xlrd.open_workbook(workbook, logfile=log, verbosity=0)
    except Exception as e:  # any refusal is a finding
        problems.append("xlrd cannot open the workbook: %r" % e)
        book = None
    if log.getvalue().strip():
        problems.append("xlrd complained: " + log.getvalue().strip())
    with open(expected_path, encoding="utf-8") as f:
        expected = json.load(f)
    if book is not None:
        names = book.sheet_names()
        want = [s["name"] for s in expected]
        if names != want:
            problems.append("sheets %r, expected %r" % (names, want))
        for s in expected:
            if s["name"] not in names:
                continue
            sheet = book.sheet_by_name(s["name"])
            got = []
            for r in range(sheet.nrows):
                row = []
                for c in range(sheet.ncols):
                    cell = sheet.cell(r, c)
                    if cell.ctype == xlrd.XL_CELL_TEXT:
                        row.append(cell.value)
                    elif cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                        row.append("")
                    else:
                        problems.append("%s R%dC%d is not a text cell (type %d)"
                                        % (s["name"], r + 1, c + 1, cell.ctype))
                        row.append(str(cell.value))
                got.append(row)
            a, b = trimmed(got), trimmed(s["rows"])
            if a != b:
                for r in range(max(len(a), len(b))):
                    ra = a[r] if r < len(a) else None
                    rb = b[r] if r < len(b) else None
                    if ra != rb:
                        problems.append("%s row %d: xlrd %r, expected %r" % (s["name"], r + 1, ra, rb))
                        break
    with open(report_path, "w", encoding="utf-8") as f:
        f.write("\n".join(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
