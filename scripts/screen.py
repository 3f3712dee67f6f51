"""What the player sees: the Xvfb screen, read from its XWD frame buffer file.

scripts/xvfb-run.py starts Xvfb with -fbdir and exports VELMORA_SCREEN_FILE;
after a frame is swapped, that file holds the screen's pixels.
"""
import os
import struct
import zlib

HEADER_FIELDS = (
    "header_size", "file_version", "pixmap_format", "pixmap_depth", "pixmap_width",
    "pixmap_height", "xoffset", "byte_order", "bitmap_unit", "bitmap_bit_order",
    "bitmap_pad", "bits_per_pixel", "bytes_per_line", "visual_class", "red_mask",
    "green_mask", "blue_mask", "bits_per_rgb", "colormap_entries", "ncolors",
    "window_width", "window_height", "window_x", "window_y", "window_bdrwidth",
)


def screen_file():
    return os.environ.get("VELMORA_SCREEN_FILE")


class Screen:
    """One snapshot of the screen: pixel(x, y) -> (r, g, b), origin top-left."""

    def __init__(self, data):
        header = dict(zip(HEADER_FIELDS, struct.unpack(">25I", data[:100])))
        if header["pixmap_format"] != 2 or header["bits_per_pixel"] not in (24, 32):
            raise ValueError("unsupported XWD layout: %r" % header)
        self.width = header["pixmap_width"]
        self.height = header["pixmap_height"]
        self._stride = header["bytes_per_line"]
        self._bytes = header["bits_per_pixel"] // 8
        self._order = "little" if header["byte_order"] == 0 else "big"
        self._masks = (header["red_mask"], header["green_mask"], header["blue_mask"])
        start = header["header_size"] + 12 * header["ncolors"]
        self._pixels = data[start:start + self._stride * self.height]

    def pixel(self, x, y):
        offset = y * self._stride + x * self._bytes
        value = int.from_bytes(self._pixels[offset:offset + self._bytes], self._order)
        return tuple(_channel(value, mask) for mask in self._masks)

    def save_png(self, path, width=None, height=None):
        """Writes the top-left width x height region as an RGB PNG."""
        width = width or self.width
        height = height or self.height
        write_png(path, width, height, (self.row(y, width) for y in range(height)))

    def row(self, y, width):
        """The first width pixels of row y as RGB bytes."""
        if self._order == "little" and self._bytes == 4 and self._masks == (0xFF0000, 0xFF00, 0xFF):
            # Xvfb's usual 24-bit layout (B, G, R, unused): rearranged by
            # slicing, much faster than a pixel at a time.
            source = self._pixels[y * self._stride:y * self._stride + width * 4]
            out = bytearray(width * 3)
            out[0::3], out[1::3], out[2::3] = source[2::4], source[1::4], source[0::4]
            return bytes(out)
        return b"".join(bytes(self.pixel(x, y)) for x in range(width))


def grab():
    """Reads the screen as it is now."""
    with open(screen_file(), "rb") as source:
        return Screen(source.read())


def save(path, width=None, height=None):
    """Saves the screen's top-left width x height as a PNG at path, making its
    folder if need be; returns the absolute path."""
    path = os.path.abspath(path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    grab().save_png(path, width, height)
    return path


def write_png(path, width, height, rows):
    """Writes an 8-bit RGB PNG; rows yields width * 3 bytes per row, top first."""
    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        _chunk(out, b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
        _chunk(out, b"IDAT", zlib.compress(raw, 6))
        _chunk(out, b"IEND", b"")


def read_png(path):
    """Width, height and RGB rows (top first) of a PNG as write_png writes it:
    8-bit RGB, one IDAT chunk, no row filters."""
    with open(path, "rb") as source:
        data = source.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is not a PNG" % path)
    width, height = struct.unpack(">II", data[16:24])
    start = data.index(b"IDAT") + 4
    (length,) = struct.unpack(">I", data[start - 8:start - 4])
    raw = zlib.decompress(data[start:start + length])
    stride = 1 + 3 * width
    return width, height, [raw[y * stride + 1:(y + 1) * stride] for y in range(height)]


def _channel(value, mask):
    shift = (mask & -mask).bit_length() - 1
    return ((value & mask) >> shift) * 255 // (mask >> shift)


def _chunk(out, kind, payload):
    out.write(struct.pack(">I", len(payload)) + kind + payload)
    out.write(struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF))
