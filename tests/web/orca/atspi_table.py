#!/usr/bin/python3
"""The page's table as the AT-SPI bus gives it to a screen reader.

    atspi_table.py APPLICATION < TABLE_JSON

TABLE_JSON is {"corner", "headers", "rows": [{"label", "values"}],
"header_cells_have_headers"}: the table the page must expose. Finds the one
table of the application (AT-SPI's name for it, as "Firefox" or "Chromium")
on the session's AT-SPI bus and checks its size, each cell's role and text,
and the headers of each cell (a value's column and row header; a row
header's column header, the corner, where the engine gives a header cell
headers). Prints what differs and exits 1, or exits 0.
"""
import json
import sys

import pyatspi


def tables_in(accessible, found):
    """Adds the tables under accessible to found."""
    if accessible is None:
        return
    if accessible.getRole() == pyatspi.ROLE_TABLE:
        found.append(accessible)
        return
    for index in range(accessible.childCount):
        tables_in(accessible.getChildAtIndex(index), found)


def main():
    application_name = sys.argv[1]
    wanted = json.load(sys.stdin)
    desktop = pyatspi.Registry.getDesktop(0)
    tables = []
    for application in desktop:
        if application is not None and application.name == application_name:
            tables_in(application, tables)
    if len(tables) != 1:
        print(f"{len(tables)} tables in {application_name}, not one")
        return 1
    table = tables[0].queryTable()
    faults = []

    def check(what, got, expected):
        if got != expected:
            faults.append(f"{what}: {got!r}, not {expected!r}")

    headers, rows = wanted["headers"], wanted["rows"]
    check("rows", table.nRows, len(rows) + 1)
    check("columns", table.nColumns, len(headers) + 1)
    names = lambda cells: [cell.name for cell in cells]
    role = lambda cell: cell.getRoleName() if cell is not None else "no cell"
    if faults:
        print("\n".join(faults))
        return 1
    corner = table.getAccessibleAt(0, 0)
    if any(
        table.getAccessibleAt(row, column) is None
        for row in range(table.nRows)
        for column in range(table.nColumns)
    ):
        print("the table has places without a cell")
        return 1
    check("the corner", (role(corner), corner.name), ("column header", wanted["corner"]))
    for column, header in enumerate(headers, 1):
        cell = table.getAccessibleAt(0, column)
        check(f"column {column}'s header", (role(cell), cell.name), ("column header", header))
    for number, row in enumerate(rows, 1):
        label = table.getAccessibleAt(number, 0)
        check(f"row {number}'s header", (role(label), label.name), ("row header", row["label"]))
        expected = [wanted["corner"]] if wanted["header_cells_have_headers"] else []
        check(
            f"row {number}'s header's column headers",
            names(label.queryTableCell().columnHeaderCells),
            expected,
        )
        for column, value in enumerate(row["values"], 1):
            cell = table.getAccessibleAt(number, column)
            check(f"cell {number}, {column}", (role(cell), cell.name), ("table cell", value))
            headers_of = cell.queryTableCell()
            check(
                f"cell {number}, {column}'s headers",
                (names(headers_of.columnHeaderCells), names(headers_of.rowHeaderCells)),
                ([headers[column - 1]], [row["label"]]),
            )
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
