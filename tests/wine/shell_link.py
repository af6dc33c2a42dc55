"""Reads a Windows shortcut (.lnk) file as the Shell Link Binary File Format ([MS-SHLLINK]) lays it
out: the header's icon index and show command, the target's local path from the link-info block,
and the string-data fields (description, working folder, arguments, icon location).

    link = read(path)   # link.target, link.icon_location, link.icon_index, link.description, ...
"""

import dataclasses
import struct

HEADER_SIZE = 0x4C
LINK_CLSID = bytes.fromhex("0114020000000000c000000000000046")

HAS_LINK_TARGET_ID_LIST = 0x1
HAS_LINK_INFO = 0x2
HAS_NAME = 0x4
HAS_RELATIVE_PATH = 0x8
HAS_WORKING_DIR = 0x10
HAS_ARGUMENTS = 0x20
HAS_ICON_LOCATION = 0x40
IS_UNICODE = 0x80

VOLUME_ID_AND_LOCAL_BASE_PATH = 0x1


@dataclasses.dataclass
class ShellLink:
    target: str = ""
    description: str = ""
    relative_path: str = ""
    working_dir: str = ""
    arguments: str = ""
    icon_location: str = ""
    icon_index: int = 0
    show_command: int = 0


def _c_string(data, offset, encoding):
    if encoding == "utf-16-le":
        end = offset
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[offset:end].decode(encoding)
    return data[offset:data.index(b"\0", offset)].decode(encoding)


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    header_size, = struct.unpack_from("<I", data, 0)
    if header_size != HEADER_SIZE or data[4:20] != LINK_CLSID:
        raise ValueError(f"{path}: not a shell link file")
    flags, = struct.unpack_from("<I", data, 20)
    link = ShellLink()
    link.icon_index, link.show_command = struct.unpack_from("<iI", data, 56)
    offset = HEADER_SIZE
    if flags & HAS_LINK_TARGET_ID_LIST:
        id_list_size, = struct.unpack_from("<H", data, offset)
        offset += 2 + id_list_size
    if flags & HAS_LINK_INFO:
        info_size, info_header_size, info_flags, _, base_path_offset = struct.unpack_from("<IIIII", data, offset)
        if info_flags & VOLUME_ID_AND_LOCAL_BASE_PATH:
            if info_header_size >= 0x24:
                unicode_offset, = struct.unpack_from("<I", data, offset + 0x1C)
                link.target = _c_string(data, offset + unicode_offset, "utf-16-le")
            else:
                link.target = _c_string(data, offset + base_path_offset, "latin-1")
        offset += info_size
    unicode = bool(flags & IS_UNICODE)
    for flag, field in ((HAS_NAME, "description"), (HAS_RELATIVE_PATH, "relative_path"),
                        (HAS_WORKING_DIR, "working_dir"), (HAS_ARGUMENTS, "arguments"),
                        (HAS_ICON_LOCATION, "icon_location")):
        if flags & flag:
            count, = struct.unpack_from("<H", data, offset)
            offset += 2
            size = count * 2 if unicode else count
            # Wine counts a terminating NUL in the icon location; the format has none.
            text = data[offset:offset + size].decode("utf-16-le" if unicode else "latin-1")
            setattr(link, field, text.rstrip("\0"))
            offset += size
    return link
