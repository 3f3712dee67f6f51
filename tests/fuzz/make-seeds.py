#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into corpus/<target>/.

Seeds are small on purpose (a few bytes to a few KB): they only have to show
the fuzzer each input format once. The generated files are committed; this
script is kept to regenerate them and needs Pillow and fontTools
(pip install pillow fonttools), and for the sounds SoX and libsndfile
(Debian's sox, libsox-fmt-all and libsndfile1). Regression inputs
(regression-*) are not touched.
"""
import io
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))


def write(target, name, data):
    path = os.path.join(HERE, "corpus", target, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def shader_seeds():
    for name in ("Basic", "Text"):
        shutil.copyfile(os.path.join(ROOT, "engine", "assets", "Shaders", name + ".shader"),
                        os.path.join(HERE, "corpus", "shader_source", "seed-" + name.lower() + ".shader"))
    write("shader_source", "seed-bom-lf.shader",
          b"\xef\xbb\xbfdropped\n#shader vertex\nvoid main() {}\n#shader geometry\nkept\n"
          b"#shader fragment\nout vec4 c;\n#shader vertex fragment\nback\n")
    write("shader_source", "seed-crlf-no-final-lf.shader",
          b"#shader fragment\r\nline\r\n\r\n#shader vertex\r\nlast")


def image_seeds():
    from PIL import Image

    def save(name, image, fmt, **options):
        out = io.BytesIO()
        image.save(out, fmt, **options)
        write("image_decode", name, out.getvalue())

    rgba = Image.new("RGBA", (5, 3))
    rgba.putdata([(40 * x, 80 * y, 200, 255 - 50 * x) for y in range(3) for x in range(5)])
    save("seed-rgba.png", rgba, "PNG")
    save("seed-grey.png", rgba.convert("L"), "PNG")
    save("seed-palette.png", rgba.convert("RGB").convert("P", palette=Image.ADAPTIVE, colors=4), "PNG")
    save("seed-interlaced.png", rgba, "PNG", interlace=1)
    grey16 = Image.new("I;16", (4, 2))
    grey16.putdata([0, 4000, 20000, 65535, 300, 9000, 40000, 1])
    save("seed-grey16.png", grey16, "PNG")
    save("seed-rgb.jpg", rgba.convert("RGB").resize((16, 8)), "JPEG", quality=50)
    save("seed-progressive.jpg", rgba.convert("RGB").resize((16, 8)), "JPEG", progressive=True)
    save("seed-rgb.bmp", rgba.convert("RGB"), "BMP")
    save("seed-rgba.tga", rgba, "TGA", compression="tga_rle")
    save("seed-palette.gif", rgba.convert("RGB").convert("P", palette=Image.ADAPTIVE, colors=4), "GIF")
    save("seed-grey.pgm", rgba.convert("L"), "PPM")
    save("seed-rgb.ppm", rgba.convert("RGB"), "PPM")
    # Radiance HDR: header, size line, one flat scan line per row.
    write("image_decode", "seed-flat.hdr",
          b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 3\n" + bytes([128, 64, 32, 129] * 6))


def font_seeds():
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.ttGlyphPen import TTGlyphPen

    # A TrueType font of three glyphs: the missing-glyph box, a square "A"
    # and an empty space.
    def square(size):
        pen = TTGlyphPen(None)
        pen.moveTo((50, 0))
        pen.lineTo((50, size))
        pen.lineTo((50 + size, size))
        pen.lineTo((50 + size, 0))
        pen.closePath()
        return pen.glyph()

    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder([".notdef", "A", "space"])
    fb.setupCharacterMap({ord("A"): "A", ord(" "): "space"})
    fb.setupGlyf({".notdef": square(500), "A": square(700), "space": TTGlyphPen(None).glyph()})
    fb.setupHorizontalMetrics({".notdef": (600, 50), "A": (800, 50), "space": (300, 0)})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Seed", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    out = io.BytesIO()
    fb.save(out)
    write("font_atlas", "seed-tiny.ttf", out.getvalue())

    # The same glyphs as PostScript outlines (CFF), FreeType's other outline path.
    from fontTools.pens.t2CharStringPen import T2CharStringPen

    def cff_square(size, advance):
        pen = T2CharStringPen(advance, None)
        if size:
            pen.moveTo((50, 0))
            pen.lineTo((50, size))
            pen.lineTo((50 + size, size))
            pen.lineTo((50 + size, 0))
            pen.closePath()
        return pen.getCharString()

    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder([".notdef", "A", "space"])
    fb.setupCharacterMap({ord("A"): "A", ord(" "): "space"})
    fb.setupCFF("SeedCFF", {"FullName": "SeedCFF"},
                {".notdef": cff_square(500, 600), "A": cff_square(700, 800), "space": cff_square(0, 300)}, {})
    fb.setupHorizontalMetrics({".notdef": (600, 50), "A": (800, 50), "space": (300, 0)})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "SeedCFF", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    out = io.BytesIO()
    fb.save(out)
    write("font_atlas", "seed-tiny-cff.otf", out.getvalue())

    # A BDF bitmap font: 1-bit rows that must be converted before packing.
    write("font_atlas", "seed-tiny.bdf", b"""STARTFONT 2.1
FONT -seed-tiny-medium-r-normal--8-80-75-75-c-60-iso10646-1
SIZE 8 75 75
FONTBOUNDINGBOX 6 8 0 -1
STARTPROPERTIES 2
FONT_ASCENT 7
FONT_DESCENT 1
ENDPROPERTIES
CHARS 2
STARTCHAR space
ENCODING 32
SWIDTH 500 0
DWIDTH 6 0
BBX 1 1 0 0
BITMAP
00
ENDCHAR
STARTCHAR A
ENCODING 65
SWIDTH 500 0
DWIDTH 6 0
BBX 5 7 0 0
BITMAP
20
50
88
F8
88
88
88
ENDCHAR
ENDFONT
""")


def sound_seeds():
    import math
    import struct
    import subprocess
    import sys
    import tempfile
    import wave

    sys.path.insert(0, os.path.join(ROOT, "tests", "python"))
    from sound_check import convert

    with tempfile.TemporaryDirectory() as folder:
        def tone(name, channels, rate, frames, width=2):
            path = os.path.join(folder, name)
            with wave.open(path, "wb") as out:
                out.setnchannels(channels)
                out.setsampwidth(width)
                out.setframerate(rate)
                peak = (1 << (8 * width - 1)) - 1
                data = b""
                for i in range(frames):
                    value = int(peak * 0.5 * math.sin(2 * math.pi * 440 * i / rate))
                    sample = (value + 128 if width == 1 else value).to_bytes(width, "little", signed=width > 1)
                    data += sample * channels
                out.writeframes(data)
            return path

        def keep(source, name):
            with open(source, "rb") as f:
                write("sound_decode", name, f.read())

        mono = tone("mono.wav", 1, 8000, 200)
        stereo = tone("stereo.wav", 2, 8000, 100)
        keep(mono, "seed-mono16.wav")
        keep(stereo, "seed-stereo16.wav")
        keep(tone("u8.wav", 1, 8000, 100, width=1), "seed-u8.wav")
        keep(tone("s24.wav", 1, 8000, 100, width=3), "seed-s24.wav")
        for extension in ("flac", "aiff", "ogg", "mp3"):
            keep(convert(mono, os.path.join(folder, "mono." + extension)), "seed-mono." + extension)
        keep(convert(stereo, os.path.join(folder, "stereo.flac")), "seed-stereo.flac")
        opus_source = tone("mono48.wav", 1, 48000, 960)
        keep(convert(opus_source, os.path.join(folder, "mono.opus")), "seed-mono.opus")
        float_wav = os.path.join(folder, "float.wav")
        subprocess.run(["sox", mono, "-e", "floating-point", float_wav], check=True)
        keep(float_wav, "seed-float.wav")
    # A WAV whose header promises more samples than follow, and one of
    # three channels (both refused).
    with open(os.path.join(HERE, "corpus", "sound_decode", "seed-mono16.wav"), "rb") as f:
        whole = f.read()
    write("sound_decode", "seed-cut-short.wav", whole[:len(whole) // 2])
    head = bytearray(whole[:44])
    head[22:24] = struct.pack("<H", 3)
    write("sound_decode", "seed-three-channels.wav", bytes(head) + b"\0" * 60)


if __name__ == "__main__":
    shader_seeds()
    image_seeds()
    font_seeds()
    sound_seeds()
