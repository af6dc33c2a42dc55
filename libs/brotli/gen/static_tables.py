#!/usr/bin/env python3
"""Writes the static data of RFC 7932 as C++: the dictionary (Appendix A), the 121 word transforms
(Appendix B) and the literal context lookup tables (section 7.1).

The data is read from the installed reference library (Debian's libbrotli1, libbrotlicommon.so.1)
through ctypes rather than typed by hand, and checked against the sizes and invariants the RFC states
before anything is written.
"""

import argparse
import ctypes
import ctypes.util
import hashlib
import sys

DICTIONARY_SIZE = 122784
# The dictionary's SHA-256 as RFC 7932 Appendix A states it.
DICTIONARY_SHA256 = "20e42eb1b511c21806d4d227d07e5dd06877d8ce7b3a817f378f313653f35c70"
TRANSFORM_COUNT = 121
MIN_WORD_LENGTH = 4
MAX_WORD_LENGTH = 24

# Transform kinds as the reference library numbers them: identity, omit-last 1..9, uppercase-first,
# uppercase-all, omit-first 1..9 (RFC 7932 section 8).
KIND_IDENTITY = 0
KIND_UPPERCASE_FIRST = 10
KIND_UPPERCASE_ALL = 11


class Dictionary(ctypes.Structure):
    _fields_ = [
        ("size_bits_by_length", ctypes.c_uint8 * 32),
        ("offsets_by_length", ctypes.c_uint32 * 32),
        ("data_size", ctypes.c_size_t),
        ("data", ctypes.POINTER(ctypes.c_uint8)),
    ]


class Transforms(ctypes.Structure):
    _fields_ = [
        ("prefix_suffix_size", ctypes.c_uint16),
        ("prefix_suffix", ctypes.POINTER(ctypes.c_uint8)),
        ("prefix_suffix_map", ctypes.POINTER(ctypes.c_uint16)),
        ("num_transforms", ctypes.c_uint32),
        ("transforms", ctypes.POINTER(ctypes.c_uint8)),
        ("params", ctypes.POINTER(ctypes.c_uint8)),
        ("cut_off_transforms", ctypes.c_int16 * 10),
    ]


def fail(message):
    sys.exit(f"static_tables.py: {message}")


def load_library():
    for name in ("libbrotlicommon.so.1", ctypes.util.find_library("brotlicommon")):
        if not name:
            continue
        try:
            return ctypes.CDLL(name)
        except OSError:
            pass
    fail("cannot load libbrotlicommon (install Debian's libbrotli1 / libbrotli-dev)")


def read_dictionary(lib):
    lib.BrotliGetDictionary.restype = ctypes.POINTER(Dictionary)
    d = lib.BrotliGetDictionary().contents
    if d.data_size != DICTIONARY_SIZE:
        fail(f"dictionary has {d.data_size} bytes, expected {DICTIONARY_SIZE}")
    data = ctypes.string_at(d.data, d.data_size)
    if hashlib.sha256(data).hexdigest() != DICTIONARY_SHA256:
        fail("dictionary does not have the SHA-256 that RFC 7932 states")
    bits = list(d.size_bits_by_length)[: MAX_WORD_LENGTH + 1]
    offsets = list(d.offsets_by_length)[: MAX_WORD_LENGTH + 1]
    # The words of each length follow those of the next shorter length without a gap (section 8).
    end = 0
    for length in range(MIN_WORD_LENGTH, MAX_WORD_LENGTH + 1):
        if bits[length] == 0 or offsets[length] != end:
            fail(f"dictionary layout is not contiguous at length {length}")
        end += length << bits[length]
    if end != DICTIONARY_SIZE:
        fail("dictionary layout does not cover the data")
    return data, bits, offsets


def read_transforms(lib):
    lib.BrotliGetTransforms.restype = ctypes.POINTER(Transforms)
    t = lib.BrotliGetTransforms().contents
    if t.num_transforms != TRANSFORM_COUNT:
        fail(f"{t.num_transforms} transforms, expected {TRANSFORM_COUNT}")
    pool = ctypes.string_at(t.prefix_suffix, t.prefix_suffix_size)

    def affix(index):
        at = t.prefix_suffix_map[index]
        return pool[at + 1 : at + 1 + pool[at]]

    result = []
    for i in range(TRANSFORM_COUNT):
        prefix_id, kind, suffix_id = t.transforms[3 * i], t.transforms[3 * i + 1], t.transforms[3 * i + 2]
        if kind > 20:
            fail(f"transform {i} has kind {kind}, which RFC 7932 does not define")
        result.append((affix(prefix_id), kind, affix(suffix_id)))
    # Transform 0 is the identity without affixes: plain dictionary words are written unchanged.
    if result[0] != (b"", KIND_IDENTITY, b""):
        fail("transform 0 is not the plain identity")
    return result


def read_context_lookup(lib):
    table = bytes((ctypes.c_uint8 * 2048).in_dll(lib, "_kBrotliContextLookupTable"))
    # Four modes of 512 entries: 256 indexed by the last byte, 256 by the one before (section 7.1).
    for p in range(256):
        expected = {0: (p & 0x3F, 0), 1: (p >> 2, 0)}
        for mode, (first, second) in expected.items():
            if table[512 * mode + p] != first or table[512 * mode + 256 + p] != second:
                fail(f"context lookup table for mode {mode} is not the one RFC 7932 defines")
    return table


def c_string(data):
    # Octal escapes of fixed width never run into the next character.
    return '"' + "".join(f"\\{b:03o}" for b in data) + '"'


def byte_rows(data, per_row=24):
    return ",\n".join(
        "    " + ", ".join(f"0x{b:02x}" for b in data[i : i + per_row]) for i in range(0, len(data), per_row)
    )


KIND_NAMES = {KIND_IDENTITY: "identity", KIND_UPPERCASE_FIRST: "uppercase_first", KIND_UPPERCASE_ALL: "uppercase_all"}


def kind_of(kind):
    if kind in KIND_NAMES:
        return f"TransformKind::{KIND_NAMES[kind]}, 0"
    if 1 <= kind <= 9:
        return f"TransformKind::omit_last, {kind}"
    return f"TransformKind::omit_first, {kind - 11}"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    lib = load_library()
    data, bits, offsets = read_dictionary(lib)
    transforms = read_transforms(lib)
    lookup = read_context_lookup(lib)

    out = []
    out.append("// Generated by libs/brotli/gen/static_tables.py from the installed libbrotlicommon; do not edit.")
    out.append('#include "static_tables.hpp"')
    out.append("")
    out.append("namespace brotli::detail {")
    out.append("")
    out.append("const std::array<std::uint8_t, dictionary_size> dictionary_words = {{")
    out.append(byte_rows(data))
    out.append("}};")
    out.append("")
    out.append("const std::array<std::uint32_t, max_word_length + 1> dictionary_offsets_by_length = {{")
    out.append("    " + ", ".join(str(o) for o in offsets))
    out.append("}};")
    out.append("")
    out.append("const std::array<std::uint8_t, max_word_length + 1> dictionary_size_bits_by_length = {{")
    out.append("    " + ", ".join(str(b) for b in bits))
    out.append("}};")
    out.append("")
    out.append("const std::array<Transform, transform_count> transforms = {{")
    for prefix, kind, suffix in transforms:
        out.append(
            f"    {{std::string_view({c_string(prefix)}, {len(prefix)}), {kind_of(kind)}, "
            f"std::string_view({c_string(suffix)}, {len(suffix)})}},"
        )
    out.append("}};")
    out.append("")
    out.append("const std::array<std::uint8_t, 4 * 512> context_lookup = {{")
    out.append(byte_rows(lookup, 32))
    out.append("}};")
    out.append("")
    out.append("}  // namespace brotli::detail")
    out.append("")
    text = "\n".join(out)
    try:
        with open(args.output, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
