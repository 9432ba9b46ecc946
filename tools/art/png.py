"""Minimal PNG writing and reading (8-bit RGBA or RGB, no interlace) with the standard library only. The
writer's output depends only on the pixels, so regenerated art gives the same bytes."""
import struct
import zlib


def _chunk(kind, data):
    c = struct.pack(">I", len(data)) + kind + data
    return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def encode(width, height, rows, channels=4):
    """rows: `height` bytes-like rows of width*channels bytes, top row first."""
    raw = bytearray()
    for row in rows:
        raw.append(0)  # no filter: simple, and the flat art compresses well regardless
        raw.extend(row)
    color_type = 6 if channels == 4 else 2
    header = struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) +
            _chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + _chunk(b"IEND", b""))


def write(path, width, height, rows, channels=4):
    with open(path, "wb") as f:
        f.write(encode(width, height, rows, channels))


def read(path):
    """(width, height, channels, rows) of a PNG this module wrote (or any 8-bit RGB/RGBA, unfiltered or
    filtered, non-interlaced PNG)."""
    with open(path, "rb") as f:
        return decode(f.read(), path)


def decode(data, path="PNG data"):
    """(width, height, channels, rows) of PNG bytes; ValueError when they are not a PNG this reads."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s: not a PNG" % path)
    pos, idat, width = 8, b"", None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or ctype not in (2, 6) or interlace:
                raise ValueError("%s: only 8-bit RGB/RGBA, non-interlaced" % path)
            channels = 4 if ctype == 6 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    try:
        raw = zlib.decompress(idat)
    except zlib.error as e:
        raise ValueError("%s: damaged image data (%s)" % (path, e))
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, channels, rows
