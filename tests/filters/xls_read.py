#!/usr/bin/python3
"""Reads a workbook the XLS filter wrote with the independent readers and prints what they find,
one fact a line, for the filter tests to look for.

  xls_read.py book FILE   cells, types, merged ranges, sizes, fonts, alignments and number formats
                          (python3-xlrd)
  xls_read.py ole FILE [OUT]  the compound file's directory and streams (python3-olefile); the
                              first stream's bytes go to OUT when given

Texts are printed as JSON strings (UTF-8, not escaped). A file a reader refuses ends the script
with its message and exit code 1.
"""
import hashlib
import json
import sys


def text(value):
    return json.dumps(value, ensure_ascii=False)


def read_book(path):
    import xlrd

    book = xlrd.open_workbook(path, formatting_info=True, on_demand=False)
    print("sheets", book.nsheets)
    print("user", text(book.user_name))
    for index in range(book.nsheets):
        sheet = book.sheet_by_index(index)
        print("sheet", index, text(sheet.name), sheet.nrows, sheet.ncols)
        for rlo, rhi, clo, chi in sheet.merged_cells:
            print("merged", index, rlo, rhi, clo, chi)
        for colx, info in sorted(sheet.colinfo_map.items()):
            print("colwidth", index, colx, info.width)
        for rowx, info in sorted(sheet.rowinfo_map.items()):
            print("rowheight", index, rowx, info.height)
        for rowx in range(sheet.nrows):
            for colx in range(sheet.row_len(rowx)):
                cell = sheet.cell(rowx, colx)
                if cell.ctype == xlrd.XL_CELL_TEXT:
                    print("cell", index, rowx, colx, "text", text(cell.value))
                elif cell.ctype == xlrd.XL_CELL_NUMBER:
                    print("cell", index, rowx, colx, "number", repr(cell.value))
                elif cell.ctype == xlrd.XL_CELL_BLANK:
                    print("cell", index, rowx, colx, "blank")
                else:
                    print("cell", index, rowx, colx, "type", cell.ctype)
                if cell.ctype == xlrd.XL_CELL_BLANK:
                    continue
                xf = book.xf_list[cell.xf_index]
                font = book.font_list[xf.font_index]
                print("align", index, rowx, colx, xf.alignment.hor_align, xf.alignment.vert_align)
                print("format", index, rowx, colx, text(book.format_map[xf.format_key].format_str))
                print("font", index, rowx, colx, text(font.name), font.height, font.weight,
                      int(font.italic), int(font.underline_type), int(font.struck_out))
                rgb = book.colour_map.get(font.colour_index)
                print("colour", index, rowx, colx, font.colour_index,
                      "none" if rgb is None else "%d,%d,%d" % rgb)


def read_ole(path, out=None):
    import olefile

    # Every defect the reader notices counts, not only the fatal ones.
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    print("streams", text(["/".join(entry) for entry in ole.listdir(streams=True, storages=True)]))
    for entry in ole.listdir():
        name = "/".join(entry)
        data = ole.openstream(name).read()
        print("size", text(name), ole.get_size(name), len(data))
        print("md5", text(name), hashlib.md5(data).hexdigest())
        if out:
            with open(out, "wb") as target:
                target.write(data)
            out = None
    print("sectors", ole.nb_sect)
    ole.close()


def main():
    mode, path = sys.argv[1], sys.argv[2]
    try:
        if mode == "book":
            read_book(path)
        else:
            read_ole(path, sys.argv[3] if len(sys.argv) > 3 else None)
    except Exception as error:  # the reader's refusal is the finding
        print("error", type(error).__name__, error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
