#!/usr/bin/python3
"""Reads an exported workbook back for tst_xls, with readers that are not ours.

  xls_check.py dump FILE [--head N] [--tail N]
      The cells as xlrd sees them, plus every structural problem found, as JSON.
  xls_check.py ole FILE
      Size and SHA-256 of the compound file's Workbook stream (through xlrd's own compound
      file reader), plus container problems, as JSON.

Problems are rules of the file formats that xlrd forgives but Excel or other readers do not.
Exit status 2 when xlrd cannot open the file at all (its message on stderr).
"""
import hashlib
import json
import struct
import sys

import xlrd
import xlrd.compdoc

MAX_RECORD = 8224
FREESECT, ENDOFCHAIN, FATSECT, DIFSECT = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFC


def container_problems(data):
    """Checks the compound file strictly: header, FAT, DIFAT, directory, the Workbook chain."""
    problems = []
    if data[:8] != bytes.fromhex("D0CF11E0A1B11AE1"):
        return ["no compound file signature"]
    if len(data) % 512:
        problems.append("file size %d is not a whole number of sectors" % len(data))
    nsect = len(data) // 512 - 1
    (minor, major, order, shift, mshift) = struct.unpack_from("<HHHHH", data, 0x18)
    if (major, order, shift, mshift) != (3, 0xFFFE, 9, 6):
        problems.append("header: version/byte order/sector shifts %r" % ((major, order, shift, mshift),))
    (ndir, nfat, firstdir, _sig, cutoff, firstmini, nmini, firstdifat, ndifat) = struct.unpack_from(
        "<9I", data, 0x28)
    if ndir != 0 or cutoff != 4096:
        problems.append("header: directory count %d, mini cutoff %d" % (ndir, cutoff))

    def sector(n):
        return data[512 * (n + 1): 512 * (n + 2)]

    fat_sectors = list(struct.unpack_from("<109I", data, 0x4C))
    difat_seen = []
    d = firstdifat
    for _ in range(ndifat):
        if d >= nsect:
            problems.append("DIFAT chain leaves the file at %d" % d)
            break
        difat_seen.append(d)
        entries = struct.unpack_from("<128I", sector(d))
        fat_sectors += entries[:127]
        d = entries[127]
    if ndifat and d != ENDOFCHAIN:
        problems.append("DIFAT chain does not end in ENDOFCHAIN")
    if not ndifat and firstdifat != ENDOFCHAIN:
        problems.append("no DIFAT sectors but first DIFAT sector %d" % firstdifat)
    listed = [s for s in fat_sectors if s != FREESECT]
    if len(listed) != nfat or fat_sectors[:nfat] != listed:
        problems.append("header says %d FAT sectors, DIFAT lists %d" % (nfat, len(listed)))
    fat = []
    for s in listed:
        if s >= nsect:
            problems.append("FAT sector %d outside the file" % s)
            return problems
        fat += struct.unpack_from("<128I", sector(s))
    if len(fat) < nsect:
        problems.append("FAT covers %d of %d sectors" % (len(fat), nsect))
        return problems
    for s in listed:
        if fat[s] != FATSECT:
            problems.append("FAT sector %d not marked FATSECT" % s)
    for s in difat_seen:
        if fat[s] != DIFSECT:
            problems.append("DIFAT sector %d not marked DIFSECT" % s)
    for s in range(nsect, len(fat)):
        if fat[s] != FREESECT:
            problems.append("FAT entry %d past the end of the file is used" % s)
            break

    owner = {}

    def chain(start, what):
        out = []
        s = start
        while s != ENDOFCHAIN:
            if s >= nsect:
                problems.append("%s chain leaves the file at %d" % (what, s))
                break
            if s in owner:
                problems.append("%s chain meets %s at sector %d" % (what, owner[s], s))
                break
            owner[s] = what
            out.append(s)
            s = fat[s]
        return out

    dirs = chain(firstdir, "directory")
    entries = b"".join(sector(s) for s in dirs)
    names = {}
    for i in range(len(entries) // 128):
        e = entries[128 * i: 128 * (i + 1)]
        nlen = struct.unpack_from("<H", e, 0x40)[0]
        etype = e[0x42]
        if etype == 0:
            continue
        name = e[: max(nlen - 2, 0)].decode("utf-16-le")
        start, size = struct.unpack_from("<IQ", e, 0x74)
        names[name] = (etype, start, size)
    if "Root Entry" not in names or names["Root Entry"][0] != 5:
        problems.append("no root entry")
    wb = names.get("Workbook")
    if not wb:
        problems.append("no Workbook stream")
        return problems
    if wb[2] < 4096:
        problems.append("Workbook stream of %d bytes belongs in the mini stream" % wb[2])
    sectors = chain(wb[1], "Workbook")
    if len(sectors) * 512 < wb[2] or (len(sectors) - 1) * 512 >= wb[2]:
        problems.append("Workbook chain of %d sectors for %d bytes" % (len(sectors), wb[2]))
    return problems


def records(stream, start=0):
    pos = start
    while pos + 4 <= len(stream):
        rtype, rlen = struct.unpack_from("<HH", stream, pos)
        yield pos, rtype, stream[pos + 4: pos + 4 + rlen]
        pos += 4 + rlen


def sst_problems(recs):
    """Parses SST + CONTINUE strictly: every CONTINUE resuming a string starts with a flags byte
    of 0 or 1, headers are whole, counts agree. Returns (problems, unique, string start offsets)."""
    problems = []
    pieces = [(pos, data) for pos, _t, data in recs]
    total, unique = struct.unpack_from("<II", pieces[0][1], 0)
    idx, off = 0, 8
    starts = []
    splits = {"wide": 0, "narrow": 0}

    def need(n):
        nonlocal idx, off
        if off == len(pieces[idx][1]) and idx + 1 < len(pieces):
            idx, off = idx + 1, 0
        if off + n > len(pieces[idx][1]):
            raise ValueError("string header split across records")

    try:
        for _ in range(unique):
            need(3)
            starts.append(pieces[idx][0] + 4 + off)
            nchars, flags = struct.unpack_from("<HB", pieces[idx][1], off)
            if flags & ~1:
                raise ValueError("string flags 0x%02x" % flags)
            off += 3
            size = 2 if flags & 1 else 1
            left = nchars
            if nchars and len(pieces[idx][1]) - off < size:
                raise ValueError("string header without its first character")
            while left:
                data = pieces[idx][1]
                avail = (len(data) - off) // size
                if (len(data) - off) % size and avail < left:
                    raise ValueError("UTF-16 character split across records")
                if avail == 0:
                    idx, off = idx + 1, 0
                    if idx >= len(pieces):
                        raise ValueError("strings run past the last CONTINUE")
                    f = pieces[idx][1][0]
                    if f not in (0, 1):
                        raise ValueError("CONTINUE resumes a string with flags byte 0x%02x" % f)
                    size = 2 if f & 1 else 1
                    off = 1
                    splits["wide" if size == 2 else "narrow"] += 1
                    continue
                k = min(avail, left)
                off += k * size
                left -= k
        if idx != len(pieces) - 1 or off != len(pieces[idx][1]):
            problems.append("bytes left over after the last shared string")
    except (ValueError, IndexError, struct.error) as e:
        problems.append("SST: %s" % e)
    return problems, total, unique, starts, splits


def stream_problems(stream, book, info):
    problems = []
    recs = list(records(stream))
    for pos, rtype, data in recs:
        if len(data) > MAX_RECORD:
            problems.append("record 0x%04x at %d has %d bytes" % (rtype, pos, len(data)))
    if not recs or recs[0][1] != 0x0809 or struct.unpack_from("<H", recs[0][2], 2)[0] != 5:
        problems.append("stream does not start with the globals' BOF")
        return problems
    globals_end = next((i for i, r in enumerate(recs) if r[1] == 0x000A), None)
    if globals_end is None:
        problems.append("globals have no EOF")
        return problems
    glob = recs[: globals_end + 1]
    types = [r[1] for r in glob]
    if 0x00FC not in types or 0x00FF not in types:
        problems.append("globals lack SST or EXTSST")
        return problems
    i = types.index(0x00FC)
    j = i + 1
    while types[j] == 0x003C:
        j += 1
    if types[j] != 0x00FF:
        problems.append("SST is not followed by EXTSST")
    sp, total, unique, starts, info["sstSplits"] = sst_problems(glob[i:j])
    info["sstRecords"] = j - i
    problems += sp

    # EXTSST: each bucket points at the first string of its bucket.
    ext = glob[j][2]
    bucket = struct.unpack_from("<H", ext, 0)[0]
    nb = (len(ext) - 2) // 8
    want = (unique + bucket - 1) // bucket if bucket else 0
    if nb != want:
        problems.append("EXTSST has %d buckets of %d for %d strings" % (nb, bucket, unique))
    for b in range(min(nb, want)):
        spos, inrec, _ = struct.unpack_from("<IHH", ext, 2 + 8 * b)
        if b * bucket < len(starts) and spos != starts[b * bucket]:
            problems.append("EXTSST bucket %d points at %d, string starts at %d" % (b, spos, starts[b * bucket]))
            break
        owner = max((p for p, t, _d in glob[i:j] if p <= spos), default=None)
        if owner is not None and spos - owner != inrec:
            problems.append("EXTSST bucket %d record offset %d, expected %d" % (b, inrec, spos - owner))
            break

    sheet_offsets = [struct.unpack_from("<I", d, 0)[0] for _p, t, d in glob if t == 0x0085]
    label_count = 0
    selected = 0
    for n, off in enumerate(sheet_offsets):
        srecs = list(records(stream, off))
        if not srecs or srecs[0][1] != 0x0809 or struct.unpack_from("<H", srecs[0][2], 2)[0] != 0x10:
            problems.append("sheet %d offset %d is not a worksheet BOF" % (n, off))
            continue
        end = next((k for k, r in enumerate(srecs) if r[1] == 0x000A), None)
        nested = [k for k, r in enumerate(srecs[1:end]) if r[1] == 0x0809]
        if end is None or nested:
            problems.append("sheet %d has no EOF of its own" % n)
            continue
        dims = None
        maxrow = maxcol = -1
        for _p, t, d in srecs[:end]:
            if t == 0x0200:
                dims = struct.unpack_from("<IIHH", d, 0)
            elif t in (0x00FD, 0x0203, 0x0201, 0x027E):
                r, c = struct.unpack_from("<HH", d, 0)
                maxrow, maxcol = max(maxrow, r), max(maxcol, c)
                if t == 0x00FD:
                    label_count += 1
                    if struct.unpack_from("<I", d, 6)[0] >= unique:
                        problems.append("sheet %d: LABELSST past the string table" % n)
            elif t == 0x023E and struct.unpack_from("<H", d, 0)[0] & 0x0200:
                selected += 1
        if dims is None:
            problems.append("sheet %d has no DIMENSIONS" % n)
        elif maxrow >= 0 and (dims[1] < maxrow + 1 or dims[3] < maxcol + 1 or dims[0] or dims[2]):
            problems.append("sheet %d: DIMENSIONS %r do not cover row %d col %d" % (n, dims, maxrow, maxcol))
        elif maxrow >= 0 and (dims[1] > 0x10000 or dims[3] > 0x100):
            problems.append("sheet %d: DIMENSIONS %r past the limits" % (n, dims))
    if label_count != total:
        problems.append("SST counts %d string cells, the sheets hold %d" % (total, label_count))
    if selected != 1:
        problems.append("%d sheets selected" % selected)
    names = [s.name for s in book.sheets()]
    for name in names:
        if not 1 <= len(name) <= 31 or any(c in name for c in ':\\*?/[]') or name[0] == "'" or name[-1] == "'":
            problems.append("invalid sheet name %r" % name)
    if len({n.casefold() for n in names}) != len(names):
        problems.append("sheet names not unique")
    return problems


def cell_json(book, cell):
    kind = xlrd.sheet.ctype_text.get(cell.ctype, str(cell.ctype))
    fmt = book.format_map[book.xf_list[cell.xf_index].format_key].format_str
    return [kind, cell.value, fmt]


def dump(path, head, tail):
    with open(path, "rb") as f:
        data = f.read()
    try:
        book = xlrd.open_workbook(file_contents=data, formatting_info=True, on_demand=False)
    except Exception as e:  # noqa: BLE001 - any failure to read is the finding
        print("xlrd cannot open %s: %s: %s" % (path, type(e).__name__, e), file=sys.stderr)
        return 2
    problems = container_problems(data)
    stream = xlrd.compdoc.CompDoc(data).get_named_stream("Workbook")
    info = {}
    problems += stream_problems(stream, book, info)
    out = {"datemode": book.datemode, "sheets": [], "problems": problems}
    out.update(info)
    for sh in book.sheets():
        rows = {}
        wanted = range(sh.nrows) if head is None else \
            sorted(set(range(min(head, sh.nrows))) | set(range(max(0, sh.nrows - (tail or 0)), sh.nrows)))
        for r in wanted:
            rows[str(r)] = [cell_json(book, c) for c in sh.row(r)]
        counts = {}
        total = 0.0
        for r in range(sh.nrows):
            for c in sh.row(r):
                k = xlrd.sheet.ctype_text.get(c.ctype, str(c.ctype))
                counts[k] = counts.get(k, 0) + 1
                if k in ("number", "xldate"):
                    total += c.value
        def font(c):
            f = book.font_list[book.xf_list[c.xf_index].font_index]
            return f.name, f.character_set, bool(f.bold)
        # The fonts of the header row and of the data rows shown.
        fonts = [sorted({font(c) for r in wanted if (r == 0) == header for c in sh.row(r)
                         if c.ctype != xlrd.XL_CELL_EMPTY}) for header in (True, False)]
        out["sheets"].append({
            "name": sh.name, "nrows": sh.nrows, "ncols": sh.ncols,
            "selected": bool(sh.sheet_selected), "visible": bool(sh.sheet_visible),
            "rows": rows, "counts": counts, "numberSum": total,
            "headerFonts": [list(f) for f in fonts[0]], "fonts": [list(f) for f in fonts[1]],
            "frozenRows": sh.horz_split_pos if sh.panes_are_frozen else 0,
            "merged": [list(m) for m in sh.merged_cells]})
    json.dump(out, sys.stdout, ensure_ascii=False)
    return 0


def ole(path):
    with open(path, "rb") as f:
        data = f.read()
    problems = container_problems(data)
    try:
        stream = xlrd.compdoc.CompDoc(data).get_named_stream("Workbook")
    except Exception as e:  # noqa: BLE001
        print("xlrd cannot read the compound file: %s: %s" % (type(e).__name__, e), file=sys.stderr)
        return 2
    if stream is None:
        print("no Workbook stream", file=sys.stderr)
        return 2
    json.dump({"size": len(stream), "sha256": hashlib.sha256(stream).hexdigest(), "problems": problems},
              sys.stdout)
    return 0


def main(argv):
    if len(argv) >= 3 and argv[1] == "dump":
        head = tail = None
        rest = argv[3:]
        while rest:
            opt, val = rest[0], int(rest[1])
            rest = rest[2:]
            if opt == "--head":
                head = val
            elif opt == "--tail":
                tail = val
        return dump(argv[2], head, tail)
    if len(argv) == 3 and argv[1] == "ole":
        return ole(argv[2])
    print(__doc__, file=sys.stderr)
    return 64


if __name__ == "__main__":
    sys.exit(main(sys.argv))
