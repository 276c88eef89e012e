"""Presses a key as the keyboard does: a key press and release sent into the
X server through its test extension, delivered to whichever window holds
the keyboard focus. Unlike a key made by the accessibility registry, it
needs no helper process between the test and the X server."""
import ctypes
import ctypes.util


def _libraries():
    x = ctypes.CDLL(ctypes.util.find_library("X11"))
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XKeysymToKeycode.restype = ctypes.c_ubyte
    x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                       ctypes.c_ulong]
    return x, xtst


def press_key(display_name, keysym):
    """Presses and releases the key of the keysym on the display; False when
    the display or the key cannot be had."""
    x, xtst = _libraries()
    display = x.XOpenDisplay(display_name.encode())
    if not display:
        return False
    try:
        keycode = x.XKeysymToKeycode(display, keysym)
        if keycode == 0:
            return False
        xtst.XTestFakeKeyEvent(display, keycode, 1, 0)
        xtst.XTestFakeKeyEvent(display, keycode, 0, 0)
        x.XSync(display, 0)
        return True
    finally:
        x.XCloseDisplay(display)
