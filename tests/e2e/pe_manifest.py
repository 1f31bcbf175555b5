"""The execution level that a program's manifest asks for, read from the file's bytes:
the PE headers, the section table and the resource directory walked here, independently
of the builder's and the engine's own readers."""

import re
import struct

RT_MANIFEST = 24


def _rva_to_offset(sections, rva):
    for virtual_address, virtual_size, raw_size, raw_pointer in sections:
        span = virtual_size or raw_size
        if virtual_address <= rva < virtual_address + min(span, raw_size):
            return raw_pointer + rva - virtual_address
    raise ValueError(f"address 0x{rva:x} is in no section")


def manifest(data):
    """The text of the first RT_MANIFEST resource."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0"
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    directories = optional + (112 if struct.unpack_from("<H", data, optional)[0] == 0x20B else 96)
    resource_rva = struct.unpack_from("<I", data, directories + 16)[0]
    table = []
    for i in range(sections):
        entry = optional + optional_size + 40 * i
        virtual_size, virtual_address, raw_size, raw_pointer = struct.unpack_from(
            "<IIII", data, entry + 8)
        table.append((virtual_address, virtual_size, raw_size, raw_pointer))
    root = _rva_to_offset(table, resource_rva)

    def entries(directory):
        named, ids = struct.unpack_from("<HH", data, directory + 12)
        return [struct.unpack_from("<II", data, directory + 16 + 8 * i) for i in range(named + ids)]

    types = dict(entries(root))
    node = types[RT_MANIFEST]
    for _ in range(2):  # name, then language
        assert node & 0x80000000
        node = entries(root + (node & 0x7FFFFFFF))[0][1]
    data_rva, size = struct.unpack_from("<II", data, root + node)
    start = _rva_to_offset(table, data_rva)
    return data[start:start + size].decode("utf-8")


def execution_level(data):
    """The requestedExecutionLevel's level, or None when the manifest names none."""
    found = re.search(r'<requestedExecutionLevel\s+level="([A-Za-z]+)"', manifest(data))
    return found.group(1) if found else None
