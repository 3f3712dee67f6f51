"""velmora.SpriteSheet: the frames of a grid sheet (or the tiles of a tile
set) as regions of one image, for Object.set_region.

Frames are cut from the image's top-left corner: `margin` pixels of border
around the grid, `spacing` pixels between neighbouring frames, numbered row by
row from 0. Only whole frames count. The image's size is read from its file's
header (PNG, JPEG, GIF, BMP and TGA); `image_size` gives it for anything else.
"""
import operator as _operator
import struct as _struct

__all__ = ["SpriteSheet"]


def _png_size(head):
    if head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR":
        return _struct.unpack(">II", head[16:24])
    return None


def _gif_size(head):
    if head[:6] in (b"GIF87a", b"GIF89a"):
        return _struct.unpack("<HH", head[6:10])
    return None


def _bmp_size(head):
    if head[:2] == b"BM" and len(head) >= 26:
        width, height = _struct.unpack("<ii", head[18:26])
        return width, abs(height)  # a negative height stores the rows top first
    return None


def _jpeg_size(source):
    source.seek(0)
    if source.read(2) != b"\xff\xd8":
        return None
    while True:
        marker = source.read(2)
        if len(marker) < 2 or marker[0] != 0xFF:
            return None
        while marker[1] == 0xFF:  # fill bytes before a marker
            marker = marker[1:] + source.read(1)
        kind = marker[1]
        if kind in (0xD8, 0x01) or 0xD0 <= kind <= 0xD7:
            continue  # markers without a length
        length_bytes = source.read(2)
        if len(length_bytes) < 2:
            return None
        (length,) = _struct.unpack(">H", length_bytes)
        # Start of frame: every SOFn but DHT (C4), JPG (C8) and DAC (CC).
        if 0xC0 <= kind <= 0xCF and kind not in (0xC4, 0xC8, 0xCC):
            body = source.read(5)
            if len(body) < 5:
                return None
            height, width = _struct.unpack(">HH", body[1:5])
            return width, height
        source.seek(length - 2, 1)


def _tga_size(head, path):
    # TGA has no signature: trust the extension, and the image types it allows.
    if path.lower().endswith(".tga") and len(head) >= 16 and head[2] in (1, 2, 3, 9, 10, 11):
        return _struct.unpack("<HH", head[12:16])
    return None


def _image_size(path):
    try:
        with open(path, "rb") as source:
            head = source.read(32)
            size = _png_size(head) or _gif_size(head) or _bmp_size(head) or _tga_size(head, path) \
                or _jpeg_size(source)
    except OSError as error:
        raise RuntimeError("SpriteSheet: could not read the image %r: %s" % (path, error.strerror or error)) \
            from None
    if not size or size[0] <= 0 or size[1] <= 0:
        raise RuntimeError("SpriteSheet: could not read the size of the image %r (PNG, JPEG, GIF, BMP and TGA "
                           "are read; pass image_size=(width, height) for others)" % (path,))
    return int(size[0]), int(size[1])


def _whole(name, value, smallest):
    try:
        number = _operator.index(value)
    except TypeError:
        if isinstance(value, float) and value.is_integer():
            number = int(value)
        else:
            raise ValueError("SpriteSheet: %s must be a whole number of pixels, not %r" % (name, value)) from None
    if number < smallest:
        raise ValueError("SpriteSheet: %s is %d; it must be at least %d" % (name, number, smallest))
    return number


class SpriteSheet:
    """The frames of a grid sheet: SpriteSheet(path, frame_width, frame_height,
    margin=0, spacing=0). region(i) is frame i's (x, y, width, height) in
    pixels from the image's top-left corner, row by row; apply(obj, i) gives
    an object the sheet's texture and that region."""

    def __init__(self, path, frame_width, frame_height, margin=0, spacing=0, *, image_size=None):
        self.path = str(path)
        self.frame_width = _whole("frame_width", frame_width, 1)
        self.frame_height = _whole("frame_height", frame_height, 1)
        self.margin = _whole("margin", margin, 0)
        self.spacing = _whole("spacing", spacing, 0)
        if image_size is None:
            image_size = _image_size(self.path)
        else:
            image_size = (_whole("image_size", image_size[0], 1), _whole("image_size", image_size[1], 1))
        self.image_size = tuple(image_size)
        width, height = self.image_size
        self.columns = self._fit("frame_width", self.frame_width, width)
        self.rows = self._fit("frame_height", self.frame_height, height)
        self.count = self.columns * self.rows

    def _fit(self, name, frame, length):
        room = length - 2 * self.margin
        if self.margin * 2 >= length:
            raise ValueError("SpriteSheet: margin %d leaves no room in the image's %d pixels"
                             % (self.margin, length))
        if frame > room:
            raise ValueError("SpriteSheet: %s %d is larger than the image's %d pixels inside its margin"
                             % (name, frame, room))
        return (room + self.spacing) // (frame + self.spacing)

    def __len__(self):
        return self.count

    def __repr__(self):
        return "SpriteSheet(%r, %d, %d, margin=%d, spacing=%d): %d x %d frames" % (
            self.path, self.frame_width, self.frame_height, self.margin, self.spacing, self.columns, self.rows)

    def region(self, index):
        """Frame `index`'s (x, y, width, height); negative indices count from
        the end, as in a list."""
        index = _operator.index(index)
        if not -self.count <= index < self.count:
            raise IndexError("SpriteSheet: frame %d is outside the sheet's %d frames" % (index, self.count))
        index %= self.count
        column, row = index % self.columns, index // self.columns
        return (self.margin + column * (self.frame_width + self.spacing),
                self.margin + row * (self.frame_height + self.spacing),
                self.frame_width, self.frame_height)

    __getitem__ = region

    def regions(self):
        """Every frame's region, in frame order."""
        return [self.region(index) for index in range(self.count)]

    def __iter__(self):
        return iter(self.regions())

    def apply(self, obj, index, slot=1):
        """Gives `obj` this sheet's texture (on texture unit `slot`) and frame
        `index`'s region. Giving it the texture it has already moves nothing."""
        region = self.region(index)
        obj.use_texture(self.path, slot)
        obj.set_region(*region)
