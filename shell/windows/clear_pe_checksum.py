#!/usr/bin/env python3
"""Sets the header checksum of a PE image to 0, as an unsigned program carries it.

GNU ld always fills the field in and has no switch to leave it out; Windows checks it only for
drivers and boot-time images, and a signed build gets its own value from the signing tool.

    clear_pe_checksum.py <image.exe>
"""

import struct
import sys

PE_SIGNATURE = b"PE\0\0"
COFF_HEADER_SIZE = 20
CHECKSUM_OFFSET = 64  # within the optional header, the same for PE32 and PE32+


def main(path):
    with open(path, "r+b") as image:
        data = image.read(4096)
        if data[:2] != b"MZ":
            sys.exit(f"{path}: no MZ header")
        (pe_offset,) = struct.unpack_from("<I", data, 0x3C)
        if data[pe_offset:pe_offset + 4] != PE_SIGNATURE:
            sys.exit(f"{path}: no PE signature")
        image.seek(pe_offset + len(PE_SIGNATURE) + COFF_HEADER_SIZE + CHECKSUM_OFFSET)
        image.write(struct.pack("<I", 0))
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.splitlines()[-1].strip())
    sys.exit(main(sys.argv[1]))
