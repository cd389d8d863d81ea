#!/usr/bin/env python3
"""Packs a folder into a package file the container mounts.

    pack_package.py <folder> <output.pkg> <identifier>

Every file of the folder becomes an entry named by its path under the folder
(backslashes). The content is compressed (flag 2), not enciphered: the
sample needs no password. Layout: the 176-byte header, then the content as
u32 plain length + zlib stream of the entry records (u32 path length + 1,
one type byte '1', the path, u32 data length, the data).
"""
import os
import struct
import sys
import zlib


def entry_records(folder):
    records = []
    count = 0
    total = 0
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            full = os.path.join(root, name)
            relative = os.path.relpath(full, folder).replace('/', '\\')
            with open(full, 'rb') as f:
                data = f.read()
            path = relative.encode('cp1252')
            records.append(struct.pack('<I', len(path) + 1) + b'1' + path + struct.pack('<I', len(data)) + data)
            count += 1
            total += len(data)
    return b''.join(records), count, total


def header(identifier, flags, count, total):
    magic = b'VYNPACKAGE\0'
    ident = identifier.encode('ascii')[:63].ljust(64, b'\0')
    custom = b'\0' * 65
    reserved = b'\0' * 4
    return magic + ident + custom + reserved + struct.pack('<IIIIIId', 3, 1, 707, 1, flags, count, float(total))


def main():
    folder, output, identifier = sys.argv[1:4]
    plain, count, total = entry_records(folder)
    content = struct.pack('<I', len(plain)) + zlib.compress(plain, 8)
    image = header(identifier, 0x2, count, total) + content
    assert len(image) >= 176
    with open(output, 'wb') as f:
        f.write(image)


if __name__ == '__main__':
    main()
