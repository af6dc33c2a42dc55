#!/usr/bin/env python3
"""Finishes the header of a PE image linked and stripped by the GNU tools, as an unsigned release
image carries it:

- the header checksum is 0: GNU ld always fills the field in and has no switch to leave it out; Windows
  checks it only for drivers and boot-time images, and a signed build gets its own value from the
  signing tool;
- the characteristics are those of an executable image only: the "debug stripped" flag (0x0200), which
  strip sets when it drops the COFF symbol table, is cleared, since the image's debug record still
  names its program database, as the Microsoft linker's images do; and so are the COFF "line numbers
  stripped" and "local symbols stripped" flags (0x0004, 0x0008), which GNU ld sets on every image and
  which mean nothing for one (the Microsoft linker leaves them clear).

    finish_pe_header.py <image.exe>
"""

import struct
import sys

PE_SIGNATURE = b"PE\0\0"
COFF_HEADER_SIZE = 20
CHARACTERISTICS_OFFSET = 18  # within the COFF header
CHECKSUM_OFFSET = 64  # within the optional header, the same for PE32 and PE32+
IMAGE_FILE_LINE_NUMS_STRIPPED = 0x0004
IMAGE_FILE_LOCAL_SYMS_STRIPPED = 0x0008
IMAGE_FILE_DEBUG_STRIPPED = 0x0200
CLEARED = IMAGE_FILE_LINE_NUMS_STRIPPED | IMAGE_FILE_LOCAL_SYMS_STRIPPED | IMAGE_FILE_DEBUG_STRIPPED


def main(path):
    with open(path, "r+b") as image:
        data = image.read(4096)
        if data[:2] != b"MZ":
            sys.exit(f"{path}: no MZ header")
        (pe_offset,) = struct.unpack_from("<I", data, 0x3C)
        if data[pe_offset:pe_offset + 4] != PE_SIGNATURE:
            sys.exit(f"{path}: no PE signature")
        coff = pe_offset + len(PE_SIGNATURE)
        (characteristics,) = struct.unpack_from("<H", data, coff + CHARACTERISTICS_OFFSET)
        image.seek(coff + CHARACTERISTICS_OFFSET)
        image.write(struct.pack("<H", characteristics & ~CLEARED))
        image.seek(coff + COFF_HEADER_SIZE + CHECKSUM_OFFSET)
        image.write(struct.pack("<I", 0))
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.splitlines()[-1].strip())
    sys.exit(main(sys.argv[1]))
