"""What the journeys' driver stands on: the deadlines, a step's failure, the
window's sizes, PNG and XWD pictures and the two calls made through Xlib
(the desktop's close, a spare key for a character the keyboard lacks)."""

import ctypes
import os
import re
import struct
import zlib


SCREEN = (1280, 1024)
PORTRAIT = (768, 1024)
LANDSCAPE = (1024, 768)
# Deadlines, in seconds of real time, stretched under the sanitizers
# (NR_JOURNEY_SLOWNESS, default 1; CTest passes a larger factor for the
# sanitizer build).
SLOWNESS = float(os.environ.get("NR_JOURNEY_SLOWNESS", "1"))


def deadline(seconds):
    return seconds * SLOWNESS


class StepFailed(Exception):
    pass


# The first line of a report of the address, leak, thread or undefined
# behaviour sanitizer in a process's output.
_SANITIZER_REPORT = re.compile(r"(ERROR|WARNING|SUMMARY): [A-Za-z]*Sanitizer\b|: runtime error: ")


def sanitizer_report(text, lines=12):
    """The first sanitizer report in a process's output (its first lines),
    or "" when there is none. A report fails the journey even when the
    process went on and ended with status 0."""
    out = text.splitlines()
    for i, line in enumerate(out):
        if _SANITIZER_REPORT.search(line):
            return "\n".join(out[i:i + lines])
    return ""


def png_bytes(width, height, rgb_rows):
    """A PNG file of 8-bit RGB rows."""
    raw = b"".join(b"\x00" + row for row in rgb_rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 3)) + chunk(b"IEND", b""))


def xwd_to_rgb(data):
    """Width, height and RGB rows of an XWD dump of a 24/32-bit TrueColor screen."""
    fields = struct.unpack(">25I", data[:100])
    header_size, _version, _format, _depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    ncolors = fields[19]
    if bits_per_pixel != 32:
        raise StepFailed("screenshot: %d bits per pixel, 32 expected" % bits_per_pixel)
    start = header_size + ncolors * 12
    rows = []
    for y in range(height):
        row = data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
        out = bytearray(width * 3)
        if byte_order == 0:  # least significant byte first: B G R X
            out[0::3], out[1::3], out[2::3] = row[2::4], row[1::4], row[0::4]
        else:  # X R G B
            out[0::3], out[1::3], out[2::3] = row[1::4], row[2::4], row[3::4]
        rows.append(bytes(out))
    return width, height, rows


def png_pixels(data):
    """Width, height and RGB rows of an 8-bit PNG (grey, RGB, grey with
    alpha or RGBA; not interlaced), as the program writes them."""
    import struct
    import zlib
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise StepFailed("the saved file is no PNG")
    pos, idat, head = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        pos += 12 + length
    width, height, depth, colour, _c, _f, interlace = head
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour)
    if depth != 8 or not channels or interlace:
        raise StepFailed("a PNG this journey does not read (depth %d, colour %d)" % (depth, colour))
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        if channels >= 3:
            rows.append(bytes(v for x in range(width) for v in line[x * channels:x * channels + 3]))
        else:
            rows.append(bytes(line[x * channels] for x in range(width) for _k in range(3)))
    return width, height, rows


class _XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessage), ("pad", ctypes.c_long * 24)]


def close_window_like_desktop(display, window_id):
    """Sends the window the message a desktop sends when its close box is
    pressed (WM_PROTOCOLS / WM_DELETE_WINDOW)."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise StepFailed("cannot open the display %s to close the window" % display)
    try:
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.send_event = 1
        event.xclient.window = window_id
        event.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        x11.XSendEvent(dpy, window_id, 0, 0, ctypes.byref(event))
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


def map_spare_key(display, char):
    """Binds the character's keysym to a key the keyboard map leaves empty,
    and leaves it bound: the program looks the key up when it handles the
    event, which may be after xdotool would have undone a map of its own."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
    x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise StepFailed("cannot open the display %s" % display)
    try:
        lo, hi = ctypes.c_int(), ctypes.c_int()
        x11.XDisplayKeycodes(dpy, ctypes.byref(lo), ctypes.byref(hi))
        per = ctypes.c_int()
        count = hi.value - lo.value + 1
        syms = x11.XGetKeyboardMapping(dpy, lo.value, count, ctypes.byref(per))
        spare = None
        # The highest empty key: the same one each time, so the map stays small.
        for i in reversed(range(count)):
            if all(syms[i * per.value + j] == 0 for j in range(per.value)) or i == count - 1:
                spare = lo.value + i
                break
        x11.XFree(syms)
        keysym = 0x1000000 + ord(char) if ord(char) > 0xFF else ord(char)
        arr = (ctypes.c_ulong * 2)(keysym, keysym)
        x11.XChangeKeyboardMapping(dpy, spare, 2, arr, 1)
        x11.XSync(dpy, 0)
        return keysym
    finally:
        x11.XCloseDisplay(dpy)
