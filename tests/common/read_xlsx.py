#!/usr/bin/env python3
"""Reads an .xlsx workbook with openpyxl, a spreadsheet reader of its own, and
prints what it found as JSON on standard output: for each sheet its name, its
frozen cell, its column widths and every cell of its used range as
[data type, value] ("s" for a string, "n" for an empty cell or a number,
"f" for a formula). Exit status 3 when openpyxl is missing.

Shared strings are decoded as Excel and LibreOffice decode them: the file
format writes a character XML cannot hold (a carriage return, say) as _xHHHH_,
and the underscore of a literal "_xHHHH_" as _x005F_. openpyxl 3.0 decodes only
the latter, by dropping every "x005F_", so its string table is read here with
the format's full rule, in one pass."""
import json
import sys

try:
    import openpyxl
    import openpyxl.reader.excel
    from openpyxl.cell.text import Text
    from openpyxl.utils.escape import unescape
    from openpyxl.xml.constants import SHEET_MAIN_NS
    from openpyxl.xml.functions import iterparse
except ImportError:
    sys.stderr.write("read_xlsx.py: openpyxl is missing (Debian: python3-openpyxl)\n")
    sys.exit(3)


def read_string_table(xml_source):
    strings = []
    for _, node in iterparse(xml_source):
        if node.tag == "{%s}si" % SHEET_MAIN_NS:
            strings.append(unescape(Text.from_tree(node).content))
            node.clear()
    return strings


openpyxl.reader.excel.read_string_table = read_string_table


def sheet(ws):
    rows = []
    for row in ws.iter_rows(min_row=1, max_row=ws.max_row, max_col=ws.max_column):
        rows.append([[cell.data_type, cell.value] for cell in row])
    widths = {letter: dim.width for letter, dim in ws.column_dimensions.items() if dim.customWidth}
    return {"name": ws.title, "freeze": ws.freeze_panes, "widths": widths, "rows": rows}


workbook = openpyxl.load_workbook(sys.argv[1])
sys.stdout.write(json.dumps([sheet(ws) for ws in workbook.worksheets], ensure_ascii=False))
