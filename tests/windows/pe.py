"""Reads what the release tests check in a Windows program file (PE32+): the machine, the
subsystem, the DLLs it imports and its resources."""

import struct

MACHINE_AMD64 = 0x8664
MAGIC_PE32_PLUS = 0x20B
SUBSYSTEM_GUI = 2
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


class PeFile:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("not an MZ executable")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE header")
        self.machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", data, optional)[0]
        if self.magic != MAGIC_PE32_PLUS:
            raise ValueError("not a 64-bit (PE32+) program")
        self.subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        directories = optional + 112
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i) for i in range(16)]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            name, vsize, vaddr, rawsize, rawptr = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode(), vaddr, max(vsize, rawsize), rawptr))

    def offset(self, rva):
        for _, vaddr, size, rawptr in self.sections:
            if vaddr <= rva < vaddr + size:
                return rawptr + rva - vaddr
        raise ValueError("address 0x%x is in no section" % rva)

    def c_string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode()

    def imported_dlls(self):
        rva, _ = self.directories[1]
        names, at = [], self.offset(rva) if rva else None
        while at is not None:
            descriptor = struct.unpack_from("<5I", self.data, at)
            if not any(descriptor):
                break
            names.append(self.c_string(descriptor[3]))
            at += 20
        return names

    def resources(self):
        """{(type, id): data} of every resource (types and names by number; all languages)."""
        rva, _ = self.directories[2]
        if not rva:
            return {}
        base = self.offset(rva)
        found = {}

        def entries(at):
            named, numbered = struct.unpack_from("<HH", self.data, base + at + 12)
            for i in range(named + numbered):
                ident, target = struct.unpack_from("<II", self.data, base + at + 16 + 8 * i)
                yield ident, target

        for kind, to_names in entries(0):
            for name, to_languages in entries(to_names & 0x7FFFFFFF):
                for _, to_data in entries(to_languages & 0x7FFFFFFF):
                    data_rva, size = struct.unpack_from("<II", self.data, base + to_data)
                    start = self.offset(data_rva)
                    found[(kind, name)] = self.data[start:start + size]
        return found


def icon_group(group):
    """[(width, height, bits, icon id)] of an RT_GROUP_ICON resource (a side of 0 means 256)."""
    _, kind, count = struct.unpack_from("<HHH", group, 0)
    if kind != 1:
        raise ValueError("not an icon group")
    out = []
    for i in range(count):
        width, height, _, _, _, bits, _, ident = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        out.append((width or 256, height or 256, bits, ident))
    return out


def ico_images(ico):
    """[(width, height, bits, image bytes)] of an .ico file."""
    _, kind, count = struct.unpack_from("<HHH", ico, 0)
    if kind != 1:
        raise ValueError("not an icon file")
    out = []
    for i in range(count):
        width, height, _, _, _, bits, size, offset = struct.unpack_from("<BBBBHHII", ico, 6 + 16 * i)
        out.append((width or 256, height or 256, bits, ico[offset:offset + size]))
    return out


def _version_block(data, at):
    """(key, value bytes, where its children start, where it ends) of one block of a version
    resource: length, value length (characters for text, bytes otherwise), type, key, value,
    children, each part aligned to 4 bytes."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    value_start = (key_end + 2 + 3) & ~3
    value = data[value_start:value_start + (2 * value_length if kind == 1 else value_length)]
    return key, value, (value_start + len(value) + 3) & ~3, at + length


def _version_children(data, start, end):
    at = start
    while at < end:
        block = _version_block(data, at)
        yield block
        at = (block[3] + 3) & ~3


def version_info(resource):
    """(file version, product version, {string name: value}) of an RT_VERSION resource."""
    key, fixed, children, end = _version_block(resource, 0)
    if key != "VS_VERSION_INFO" or struct.unpack_from("<I", fixed, 0)[0] != 0xFEEF04BD:
        raise ValueError("not a version resource")
    ms, ls, pms, pls = struct.unpack_from("<IIII", fixed, 8)
    quad = lambda hi, lo: (hi >> 16, hi & 0xFFFF, lo >> 16, lo & 0xFFFF)  # noqa: E731
    strings = {}
    for key, _, tables, tables_end in _version_children(resource, children, end):
        if key == "StringFileInfo":
            for _, _, entries, entries_end in _version_children(resource, tables, tables_end):
                for name, value, _, _ in _version_children(resource, entries, entries_end):
                    strings[name] = value.decode("utf-16-le").rstrip("\0")
    return quad(ms, ls), quad(pms, pls), strings


def without_stamp(data):
    """The program file with its link time and checksum zeroed: what strip rewrites each time it
    runs, so that two copies of one build compare equal."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    out = bytearray(data)
    out[pe + 8:pe + 12] = bytes(4)  # TimeDateStamp
    out[pe + 24 + 64:pe + 24 + 68] = bytes(4)  # CheckSum
    return bytes(out)
