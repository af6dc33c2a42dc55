#!/usr/bin/env python3
"""Generates the Unicode tables of libs/url (UTS #46 mapping, NFC, bidi classes, joining types, marks).

Reads the Unicode Character Database installed by Debian's `unicode-data` and the UTS #46 IDNA mapping
table installed by Debian's `unicode-idna`; both must be of one Unicode version, which is written into
the output. Run by hand after a Unicode update (see README.md); the build uses the committed output.
"""

import argparse
import pathlib
import re
import sys

# Status values the library distinguishes. The URL Standard runs UTS #46 with UseSTD3ASCIIRules=false
# and nontransitional processing, so disallowed_STD3_* fold into valid/mapped and deviation into valid.
STATUS_FOLD = {
    "valid": "valid",
    "deviation": "valid",
    "disallowed_STD3_valid": "valid",
    "mapped": "mapped",
    "disallowed_STD3_mapped": "mapped",
    "ignored": "ignored",
    "disallowed": "disallowed",
}

MAX_CODE_POINT = 0x10FFFF


def data_lines(path):
    """Yields the fields of each data line, comments removed."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            body = line.split("#", 1)[0].strip()
            if body:
                yield [field.strip() for field in body.split(";")]


def code_range(text):
    if ".." in text:
        first, last = text.split("..")
        return int(first, 16), int(last, 16)
    cp = int(text, 16)
    return cp, cp


def file_version(path):
    """The Unicode version a data file declares in its header."""
    with open(path, encoding="utf-8") as f:
        for _ in range(12):
            line = f.readline()
            m = re.search(r"Version:\s*(\d+\.\d+\.\d+)", line) or re.search(r"-(\d+\.\d+\.\d+)\.txt", line)
            if m:
                return m.group(1)
    raise SystemExit(f"{path}: no Unicode version in the header")


def value_aliases(ucd, prop):
    """Long value name -> short alias for one property, from PropertyValueAliases.txt."""
    aliases = {}
    for fields in data_lines(ucd / "PropertyValueAliases.txt"):
        if fields[0] == prop:
            aliases[fields[2]] = fields[1]
            aliases[fields[1]] = fields[1]
    return aliases


def property_ranges(path, aliases, default):
    """A per-code-point property with @missing defaults, as a dict code point -> short value for every
    code point whose value differs from `default`."""
    values = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"#\s*@missing:\s*([0-9A-F.]+)\s*;\s*(\w+)", line)
            if m:
                first, last = code_range(m.group(1))
                value = aliases[m.group(2)]
                for cp in range(first, last + 1):
                    values[cp] = value
    for fields in data_lines(path):
        first, last = code_range(fields[0])
        for cp in range(first, last + 1):
            values[cp] = aliases[fields[1]]
    return {cp: v for cp, v in values.items() if v != default}


def collapse(values, keep=lambda v: True):
    """Dict code point -> value into sorted (first, last, value) runs."""
    runs = []
    for cp in sorted(values):
        v = values[cp]
        if not keep(v):
            continue
        if runs and runs[-1][1] == cp - 1 and runs[-1][2] == v:
            runs[-1][1] = cp
        else:
            runs.append([cp, cp, v])
    return runs


def read_unicode_data(ucd):
    """UnicodeData.txt: canonical combining classes and canonical decomposition mappings."""
    ccc = {}
    decomposition = {}
    for fields in data_lines(ucd / "UnicodeData.txt"):
        cp = int(fields[0], 16)
        if fields[1].endswith(", Last>"):
            continue  # ranges (CJK, Hangul, ...) have class 0 and no listed decomposition
        if int(fields[3]):
            ccc[cp] = int(fields[3])
        if fields[5] and not fields[5].startswith("<"):
            decomposition[cp] = [int(x, 16) for x in fields[5].split()]
    return ccc, decomposition


def full_decomposition(cp, decomposition):
    if cp not in decomposition:
        return [cp]
    out = []
    for part in decomposition[cp]:
        out.extend(full_decomposition(part, decomposition))
    return out


def read_full_composition_exclusion(ucd):
    excluded = set()
    for fields in data_lines(ucd / "DerivedNormalizationProps.txt"):
        if fields[1] == "Full_Composition_Exclusion":
            first, last = code_range(fields[0])
            excluded.update(range(first, last + 1))
    return excluded


def read_idna_mapping(idna):
    """IdnaMappingTable.txt -> list of (first, last, status, mapping) with folded statuses, adjacent
    entries of the same unmapped status merged."""
    entries = []
    for fields in data_lines(idna / "IdnaMappingTable.txt"):
        first, last = code_range(fields[0])
        status = STATUS_FOLD[fields[1]]
        mapping = []
        if status == "mapped":
            mapping = [int(x, 16) for x in fields[2].split()]
        if (entries and status != "mapped" and entries[-1][2] == status and entries[-1][1] == first - 1):
            entries[-1][1] = last
        else:
            entries.append([first, last, status, mapping])
    expected = 0
    for first, last, _, _ in entries:
        if first != expected:
            raise SystemExit(f"IdnaMappingTable.txt: gap before U+{first:04X}")
        expected = last + 1
    if expected != MAX_CODE_POINT + 1:
        raise SystemExit("IdnaMappingTable.txt does not cover every code point")
    return entries


def hex_cp(cp):
    return f"0x{cp:04X}"


def emit_array(out, type_name, name, rows, per_line):
    """An internal array and the exported span over it (the header declares the spans)."""
    out.append(f"static const {type_name} {name}_data[{len(rows)}] = {{")
    for i in range(0, len(rows), per_line):
        out.append("  " + " ".join(r + "," for r in rows[i:i + per_line]))
    out.append("};")
    out.append(f"const std::span<const {type_name}> {name}{{{name}_data}};")
    out.append("")


def generate(ucd, idna, out_dir):
    sources = {
        "IdnaMappingTable.txt": idna / "IdnaMappingTable.txt",
        # UnicodeData.txt carries no header; DerivedAge.txt of the same release says its version.
        "DerivedAge.txt": ucd / "DerivedAge.txt",
        "DerivedNormalizationProps.txt": ucd / "DerivedNormalizationProps.txt",
        "DerivedBidiClass.txt": ucd / "extracted" / "DerivedBidiClass.txt",
        "DerivedJoiningType.txt": ucd / "extracted" / "DerivedJoiningType.txt",
        "DerivedGeneralCategory.txt": ucd / "extracted" / "DerivedGeneralCategory.txt",
    }
    versions = {name: file_version(path) for name, path in sources.items()}
    if len(set(versions.values())) != 1:
        raise SystemExit(f"the Unicode data files are of different versions: {versions}")
    version = next(iter(versions.values()))

    mapping = read_idna_mapping(idna)
    ccc, decomposition = read_unicode_data(ucd)
    excluded = read_full_composition_exclusion(ucd)
    bidi = property_ranges(sources["DerivedBidiClass.txt"], value_aliases(ucd, "bc"), "L")
    joining = property_ranges(sources["DerivedJoiningType.txt"], value_aliases(ucd, "jt"), "U")
    category = property_ranges(sources["DerivedGeneralCategory.txt"], value_aliases(ucd, "gc"), "Cn")

    out = [
        "// Generated by tools/idna-tables/generate.py from the Unicode Character Database and the",
        f"// UTS #46 IDNA mapping table, Unicode {version}. Do not edit; regenerate instead.",
        '#include "unicode_tables.hpp"',
        "",
        "namespace url::unicode {",
        "",
        f'const char unicode_version[] = "{version}";',
        "",
    ]

    # UTS #46 mapping: one entry per run; mapped code points index into a shared pool.
    pool = []
    rows = []
    for first, _, status, target in mapping:
        offset = len(pool)
        pool.extend(target)
        if len(target) > 255 or offset > 0xFFFF:
            raise SystemExit("mapping pool outgrew its index type")
        rows.append(f"{{{hex_cp(first)}, {offset if target else 0}, {len(target)}, IdnaStatus::{status}}}")
    emit_array(out, "IdnaEntry", "idna_entries", rows, 3)
    emit_array(out, "char32_t", "idna_mapping_pool", [hex_cp(c) for c in pool], 10)

    # NFC: combining classes, full canonical decompositions, primary composites.
    rows = [f"{{{hex_cp(a)}, {hex_cp(b)}, {v}}}" for a, b, v in collapse(ccc)]
    emit_array(out, "CombiningClassRange", "combining_classes", rows, 4)

    pool = []
    rows = []
    for cp in sorted(decomposition):
        full = full_decomposition(cp, decomposition)
        rows.append(f"{{{hex_cp(cp)}, {len(pool)}, {len(full)}}}")
        pool.extend(full)
    emit_array(out, "Decomposition", "decompositions", rows, 4)
    emit_array(out, "char32_t", "decomposition_pool", [hex_cp(c) for c in pool], 10)

    pairs = sorted((d[0], d[1], cp) for cp, d in decomposition.items() if len(d) == 2 and cp not in excluded)
    rows = [f"{{{hex_cp(a)}, {hex_cp(b)}, {hex_cp(c)}}}" for a, b, c in pairs]
    emit_array(out, "Composition", "compositions", rows, 4)

    # Properties for the bidi rule (RFC 5893), the joiner rules (RFC 5892 A.1/A.2) and marks.
    rows = [f"{{{hex_cp(a)}, {hex_cp(b)}, BidiClass::{v}}}" for a, b, v in collapse(bidi)]
    emit_array(out, "BidiRange", "bidi_classes", rows, 3)
    rows = [f"{{{hex_cp(a)}, {hex_cp(b)}, JoiningType::{v}}}" for a, b, v in collapse(joining)]
    emit_array(out, "JoiningRange", "joining_types", rows, 3)
    marks = {cp: True for cp, gc in category.items() if gc in ("Mn", "Mc", "Me")}
    rows = [f"{{{hex_cp(a)}, {hex_cp(b)}}}" for a, b, _ in collapse(marks)]
    emit_array(out, "CodePointRange", "marks", rows, 4)

    out.append("}  // namespace url::unicode")
    out_dir.mkdir(parents=True, exist_ok=True)
    (out_dir / "unicode_tables.cpp").write_text("\n".join(out) + "\n", encoding="utf-8")
    (out_dir / "UNICODE_VERSION").write_text(
        f"{version}\n"
        "Source: the Unicode Character Database (Debian package unicode-data) and the UTS #46 IDNA\n"
        "mapping table IdnaMappingTable.txt (Debian package unicode-idna), both of this version.\n"
        "Regenerate with tools/idna-tables/generate.py.\n",
        encoding="utf-8")
    return version


def main():
    here = pathlib.Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ucd", type=pathlib.Path, default=pathlib.Path("/usr/share/unicode"))
    parser.add_argument("--idna", type=pathlib.Path, default=pathlib.Path("/usr/share/unicode/idna"))
    parser.add_argument("--out", type=pathlib.Path, default=here.parent.parent / "libs" / "url" / "generated")
    args = parser.parse_args()
    for needed in (args.ucd / "UnicodeData.txt", args.idna / "IdnaMappingTable.txt"):
        if not needed.exists():
            sys.exit(f"{needed} is missing: install the Debian packages unicode-data and unicode-idna "
                     "(scripts/setup does)")
    version = generate(args.ucd, args.idna, args.out)
    print(f"wrote {args.out} (Unicode {version})")


if __name__ == "__main__":
    main()
