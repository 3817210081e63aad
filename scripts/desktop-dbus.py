#!/usr/bin/python3
# Talks to a headless desktop: over its session bus, keys through mutter's remote desktop, pictures from gnome-shell
# and kwin, and the shell's overview; over Wayland, keys through kwin's fake input. Both keyboards are written here
# once: the harness types on them for a few keys, and the Wayland tests keep one open while they type.
"""Usage: desktop-dbus.py COMMAND [ARGS]

  keys KEYBOARD KEY...    presses and releases each key (an X keysym name or
                          0x number; a+b+c holds a and b while c is pressed)
                          on KEYBOARD: mutter (its remote desktop, also
                          GNOME Shell's) or kwin (its fake input, which kwin
                          offers when started with
                          KWIN_WAYLAND_NO_PERMISSION_CHECKS=1)
  keyboard KEYBOARD       the same keyboard for as long as stdin lasts: reads
                          lines "down KEY", "up KEY" or "press KEY..." and
                          answers each "ok" once the compositor has the keys,
                          or "error REASON"; says "ready" first
  gnome-shell-shot FILE   a PNG of the whole screen of gnome-shell
  gnome-shell-areas       serves pictures of parts of gnome-shell's screen:
                          reads lines "X Y WIDTH HEIGHT FILE" (the screen's
                          pixels) and writes a PNG of that part to FILE for
                          each, answering "ok" or "error REASON" on a line
  kwin-shot FILE          a PNG of the whole workspace of kwin
  keep-keyboard           gives mutter a keyboard and keeps it until killed
  mutter-scale SCALE      shows mutter's one monitor at the supported scale
                          nearest SCALE, for this session only, and prints
                          the scale applied
  overview-active         prints whether gnome-shell shows its overview
  overview-hide           leaves gnome-shell's overview

Only Debian's python3 with python3-dbus, libxkbcommon0 and libwayland-client0
is needed.
"""

import ctypes
import os
import struct
import sys
import tempfile
import time
import zlib

import dbus

ALIASES = {"ctrl": "Control_L", "control": "Control_L", "alt": "Alt_L", "shift": "Shift_L",
           "super": "Super_L", "meta": "Meta_L"}


def keysym(name):
    if name.lower().startswith("0x"):
        return int(name, 16)
    name = ALIASES.get(name.lower(), name)
    xkb = ctypes.CDLL("libxkbcommon.so.0")
    xkb.xkb_keysym_from_name.restype = ctypes.c_uint32
    xkb.xkb_keysym_from_name.argtypes = [ctypes.c_char_p, ctypes.c_int]
    value = xkb.xkb_keysym_from_name(name.encode(), 0)
    if value == 0:
        value = xkb.xkb_keysym_from_name(name.encode(), 1)  # XKB_KEYSYM_CASE_INSENSITIVE
    if value == 0:
        raise KeyboardError(f"unknown key {name!r}")
    return value


def chords(keys):
    """The key symbols of each chord given as desktop_key names them."""
    return [[keysym(part) for part in key.split("+")] if key != "+" else [keysym("plus")] for key in keys]


class MutterKeyboard:
    """A remote desktop session of mutter (and of GNOME Shell, which is mutter
    inside) on the session bus, with the virtual keyboard it brings."""

    def __init__(self, settle=True):
        bus = dbus.SessionBus()
        name = "org.gnome.Mutter.RemoteDesktop"
        desktop = dbus.Interface(bus.get_object(name, "/org/gnome/Mutter/RemoteDesktop"), name)
        self.session = dbus.Interface(bus.get_object(name, desktop.CreateSession()), name + ".Session")
        self.session.Start()
        # The first events of a new virtual keyboard are lost while its keymap
        # reaches the compositor: a harmless key first, and time for it.
        shift = keysym("Shift_L")
        self.key(shift, True)
        self.key(shift, False)
        if settle:
            time.sleep(0.8)

    def key(self, sym, down):
        self.session.NotifyKeyboardKeysym(dbus.UInt32(sym), down)

    def close(self):
        # Stopping the session removes its keyboard at once, and with it any
        # release not yet handed on; nothing tells when they have been.
        time.sleep(0.2)
        self.session.Stop()


class WlMessage(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("signature", ctypes.c_char_p), ("types", ctypes.c_void_p)]


class WlInterface(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("version", ctypes.c_int), ("method_count", ctypes.c_int),
                ("methods", ctypes.POINTER(WlMessage)), ("event_count", ctypes.c_int),
                ("events", ctypes.POINTER(WlMessage))]


# kwin's fake input as its protocol describes it: the requests in order, each
# with its signature (a leading number is the version it came with).
FAKE_INPUT_REQUESTS = [("authenticate", "ss"), ("pointer_motion", "ff"), ("button", "uu"), ("axis", "uf"),
                       ("touch_down", "2uff"), ("touch_motion", "2uff"), ("touch_up", "2u"),
                       ("touch_cancel", "2"), ("touch_frame", "2"), ("pointer_motion_absolute", "3ff"),
                       ("keyboard_key", "4uu")]
KEYBOARD_KEY = 10


def xkb_keymap():
    """The key codes and levels of the keymap kwin starts with when none is
    configured: the default one of xkbcommon."""
    xkb = ctypes.CDLL("libxkbcommon.so.0")
    xkb.xkb_context_new.restype = ctypes.c_void_p
    xkb.xkb_keymap_new_from_names.restype = ctypes.c_void_p
    xkb.xkb_keymap_new_from_names.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]
    for name in ("xkb_keymap_min_keycode", "xkb_keymap_max_keycode"):
        getattr(xkb, name).restype = ctypes.c_uint32
        getattr(xkb, name).argtypes = [ctypes.c_void_p]
    xkb.xkb_keymap_key_get_syms_by_level.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_uint32,
                                                     ctypes.c_uint32, ctypes.POINTER(ctypes.POINTER(ctypes.c_uint32))]
    keymap = xkb.xkb_keymap_new_from_names(xkb.xkb_context_new(0), None, 0)
    if not keymap:
        sys.exit("desktop-dbus: no keymap")
    found = {}
    syms = ctypes.POINTER(ctypes.c_uint32)()
    for level in (1, 0):
        for code in range(xkb.xkb_keymap_min_keycode(keymap), xkb.xkb_keymap_max_keycode(keymap) + 1):
            for i in range(xkb.xkb_keymap_key_get_syms_by_level(keymap, code, 0, level, ctypes.byref(syms))):
                found[syms[i]] = (code - 8, level)  # evdev numbers keys 8 below X
    return found


class KwinKeyboard:
    """kwin's fake input, which types as a keyboard does, into whichever
    window kwin has given the focus. kwin offers it to every program when
    started with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1."""

    def __init__(self):
        self.keymap = xkb_keymap()
        self.shift = self.keymap[keysym("Shift_L")][0]
        wl = self.wl = ctypes.CDLL("libwayland-client.so.0")
        wl.wl_display_connect.restype = ctypes.c_void_p
        wl.wl_display_connect.argtypes = [ctypes.c_char_p]
        for name in ("wl_display_roundtrip", "wl_display_disconnect"):
            getattr(wl, name).argtypes = [ctypes.c_void_p]
        wl.wl_proxy_marshal_flags.restype = ctypes.c_void_p
        wl.wl_proxy_add_listener.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
        self.display = wl.wl_display_connect(None)
        if not self.display:
            raise KeyboardError("no Wayland compositor to connect to")

        nulls = (ctypes.c_void_p * 4)()
        methods = (WlMessage * len(FAKE_INPUT_REQUESTS))(
            *[WlMessage(name.encode(), signature.encode(), ctypes.cast(nulls, ctypes.c_void_p))
              for name, signature in FAKE_INPUT_REQUESTS])
        # Kept: libwayland reads them as long as the connection lasts.
        self.kept = (nulls, methods)
        self.fake_input = WlInterface(b"org_kde_kwin_fake_input", 4, len(FAKE_INPUT_REQUESTS), methods, 0, None)
        registry_interface = ctypes.c_void_p.in_dll(wl, "wl_registry_interface")
        registry = wl.wl_proxy_marshal_flags(ctypes.c_void_p(self.display), ctypes.c_uint32(1),  # get_registry
                                             ctypes.byref(registry_interface), ctypes.c_uint32(1),
                                             ctypes.c_uint32(0), None)
        offered = []
        global_type = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint32, ctypes.c_char_p,
                                       ctypes.c_uint32)
        remove_type = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint32)
        self.on_global = global_type(
            lambda data, registry, name, interface, version: offered.append((name, interface, version)))
        self.on_remove = remove_type(lambda data, registry, name: None)
        self.listener = (ctypes.c_void_p * 2)(ctypes.cast(self.on_global, ctypes.c_void_p),
                                              ctypes.cast(self.on_remove, ctypes.c_void_p))
        wl.wl_proxy_add_listener(registry, self.listener, None)
        wl.wl_display_roundtrip(self.display)
        # Its keyboard came with the fourth version.
        names = [name for name, interface, version in offered
                 if interface == b"org_kde_kwin_fake_input" and version >= 4]
        if not names:
            raise KeyboardError("the compositor offers no fake input (kwin offers it when started with "
                                "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1)")
        self.proxy = wl.wl_proxy_marshal_flags(ctypes.c_void_p(registry), ctypes.c_uint32(0),  # wl_registry.bind
                                               ctypes.byref(self.fake_input), ctypes.c_uint32(4), ctypes.c_uint32(0),
                                               ctypes.c_uint32(names[0]), ctypes.c_char_p(self.fake_input.name),
                                               ctypes.c_uint32(4), None)
        self.request(0, ctypes.c_char_p(b"desktop-dbus.py"), ctypes.c_char_p(b"types as a player does"))
        self.roundtrip()

    def request(self, opcode, *args):
        self.wl.wl_proxy_marshal_flags(ctypes.c_void_p(self.proxy), ctypes.c_uint32(opcode), None,
                                       ctypes.c_uint32(4), ctypes.c_uint32(0), *args)

    def roundtrip(self):
        # kwin hands each key on as it reads it: once it has answered, the
        # key is on its way to the window.
        if self.wl.wl_display_roundtrip(self.display) < 0:
            raise KeyboardError("kwin hung up")

    def key(self, sym, down):
        if sym not in self.keymap:
            raise KeyboardError(f"no key of kwin's keymap gives {sym:#x}")
        code, level = self.keymap[sym]
        # A symbol of the second level comes with Shift held, as a player
        # types it.
        codes = [self.shift, code] if level == 1 and code != self.shift else [code]
        for c in codes if down else reversed(codes):
            self.request(KEYBOARD_KEY, ctypes.c_uint32(c), ctypes.c_uint32(1 if down else 0))
        self.roundtrip()

    def close(self):
        self.wl.wl_display_disconnect(self.display)


class KeyboardError(Exception):
    pass


KEYBOARDS = {"mutter": MutterKeyboard, "kwin": KwinKeyboard}


def open_keyboard(kind):
    if kind not in KEYBOARDS:
        sys.exit(f"desktop-dbus: no keyboard called {kind!r} (known: {', '.join(KEYBOARDS)})")
    try:
        return KEYBOARDS[kind]()
    except KeyboardError as error:
        sys.exit(f"desktop-dbus: {error}")


def press(keyboard, keys):
    """Presses the keys of each chord in turn and releases them the other way
    round, one chord after the other."""
    for combo in chords(keys):
        for sym in combo:
            keyboard.key(sym, True)
        for sym in reversed(combo):
            keyboard.key(sym, False)
        time.sleep(0.05)


def type_keys(kind, keys):
    keyboard = open_keyboard(kind)
    try:
        press(keyboard, keys)
    except KeyboardError as error:
        sys.exit(f"desktop-dbus: {error}")
    keyboard.close()


def serve_keyboard(kind):
    # One keyboard for as long as a test types: a key held stays held until
    # its release comes, as a player's fingers do. Each line is "down KEY",
    # "up KEY" or "press KEY..." (KEY as desktop_key names them), answered
    # "ok" once the compositor has the keys, or "error REASON".
    keyboard = open_keyboard(kind)
    print("ready", flush=True)
    for line in sys.stdin:
        words = line.split()
        try:
            if len(words) == 2 and words[0] in ("down", "up"):
                keyboard.key(keysym(words[1]), words[0] == "down")
            elif len(words) >= 2 and words[0] == "press":
                press(keyboard, words[1:])
            else:
                raise KeyboardError("not down KEY, up KEY or press KEY...: " + line.strip())
            answer = "ok"
        except KeyboardError as error:
            answer = f"error {error}"
        except dbus.exceptions.DBusException as error:
            answer = f"error {error.get_dbus_name()}: {error.get_dbus_message()}"
        print(answer, flush=True)
    keyboard.close()


def keep_keyboard():
    # A headless mutter has a keyboard only while a remote desktop session
    # lasts; without one no window ever has the keyboard focus.
    MutterKeyboard(settle=False)
    print("keyboard", flush=True)
    while True:
        time.sleep(3600)


def write_png(path, width, height, rows):
    """Writes 8-bit RGB rows (bytes of width*3) as a PNG."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        out.write(chunk(b"IEND", b""))


def gnome_shell_screenshot():
    bus = dbus.SessionBus()
    # The shell answers only the screenshot tool.
    if bus.request_name("org.gnome.Screenshot", dbus.bus.NAME_FLAG_DO_NOT_QUEUE) not in (
            dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER, dbus.bus.REQUEST_NAME_REPLY_ALREADY_OWNER):
        sys.exit("desktop-dbus: could not own org.gnome.Screenshot")
    name = "org.gnome.Shell.Screenshot"
    return dbus.Interface(bus.get_object(name, "/org/gnome/Shell/Screenshot"), name)


def gnome_shell_shot(path):
    path = os.path.abspath(path)
    ok, used = gnome_shell_screenshot().Screenshot(False, False, path, timeout=30)
    if not ok:
        sys.exit("desktop-dbus: gnome-shell took no picture")
    if os.path.abspath(used) != path:
        os.replace(used, path)


def gnome_shell_areas():
    # One process and one connection for every picture: the title tests take
    # hundreds, and a new interpreter with its own bus name for each costs
    # more than the picture. A small part of the screen is quicker for the
    # shell to read back and to write than the whole.
    shot = gnome_shell_screenshot()
    for line in sys.stdin:
        try:
            x, y, width, height, path = line.rstrip("\n").split(" ", 4)
            path = os.path.abspath(path)
            ok, used = shot.ScreenshotArea(int(x), int(y), int(width), int(height), False, path, timeout=30)
            if ok and os.path.abspath(used) != path:
                os.replace(used, path)
            answer = "ok" if ok else "error gnome-shell took no picture"
        except ValueError:
            answer = "error not X Y WIDTH HEIGHT FILE: " + line.strip()
        except dbus.exceptions.DBusException as error:
            answer = f"error {error.get_dbus_name()}: {error.get_dbus_message()}"
        print(answer, flush=True)


def kwin_shot(path):
    bus = dbus.SessionBus()
    # The call comes with kwin's screenshot effect, a moment after kwin.
    deadline = time.monotonic() + 10
    while True:
        try:
            if "CaptureWorkspace" in bus.call_blocking("org.kde.KWin", "/org/kde/KWin/ScreenShot2",
                                                       "org.freedesktop.DBus.Introspectable", "Introspect", "", ()):
                break
        except dbus.exceptions.DBusException:
            pass
        if time.monotonic() > deadline:
            sys.exit("desktop-dbus: kwin offers no screenshot call")
        time.sleep(0.1)
    shot = dbus.Interface(bus.get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2", introspect=False),
                          "org.kde.KWin.ScreenShot2")
    # kwin writes the pixels after it replies; a pipe would fill and stall it,
    # a file takes them all.
    with tempfile.TemporaryFile() as data:
        reply = shot.CaptureWorkspace(dbus.Dictionary({}, signature="sv"), dbus.types.UnixFd(data.fileno()), timeout=30)
        width, height, stride = int(reply["width"]), int(reply["height"]), int(reply["stride"])
        fmt = int(reply.get("format", 0))
        if fmt not in (4, 5, 6):  # QImage's RGB32, ARGB32 and ARGB32_Premultiplied: B, G, R, A in memory
            sys.exit(f"desktop-dbus: kwin sent pixels of QImage format {fmt}")
        size = stride * height
        deadline = time.monotonic() + 20
        while os.fstat(data.fileno()).st_size < size:
            if time.monotonic() > deadline:
                sys.exit("desktop-dbus: kwin sent too few pixels")
            time.sleep(0.05)
        data.seek(0)
        pixels = data.read(size)
    rows = []
    for y in range(height):
        bgra = pixels[y * stride:y * stride + width * 4]
        rgb = bytearray(width * 3)
        rgb[0::3] = bgra[2::4]
        rgb[1::3] = bgra[1::4]
        rgb[2::3] = bgra[0::4]
        rows.append(bytes(rgb))
    write_png(path, width, height, rows)


def mutter_scale(wanted):
    bus = dbus.SessionBus()
    name = "org.gnome.Mutter.DisplayConfig"
    config = dbus.Interface(bus.get_object(name, "/org/gnome/Mutter/DisplayConfig"), name)
    serial, monitors, _, _ = config.GetCurrentState()
    if len(monitors) != 1:
        sys.exit(f"desktop-dbus: mutter shows {len(monitors)} monitors, not one")
    (connector, _, _, _), modes, _ = monitors[0]
    mode = next((m for m in modes if m[6].get("is-current", False)), modes[0])
    scales = [float(s) for s in mode[5]]
    scale = min(scales, key=lambda s: abs(s - wanted))
    # 1: for this session only, as a player's trial of a scale is.
    config.ApplyMonitorsConfig(serial, dbus.UInt32(1),
                               [(0, 0, dbus.Double(scale), dbus.UInt32(0), True, [(connector, mode[0], {})])],
                               dbus.Dictionary({}, signature="sv"))
    print(scale)


def shell_properties():
    bus = dbus.SessionBus()
    return dbus.Interface(bus.get_object("org.gnome.Shell", "/org/gnome/Shell"), "org.freedesktop.DBus.Properties")


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    command, args = argv[1], argv[2:]
    if command == "keys" and len(args) >= 2:
        type_keys(args[0], args[1:])
    elif command == "keyboard" and len(args) == 1:
        serve_keyboard(args[0])
    elif command == "gnome-shell-shot" and len(args) == 1:
        gnome_shell_shot(args[0])
    elif command == "gnome-shell-areas" and not args:
        gnome_shell_areas()
    elif command == "kwin-shot" and len(args) == 1:
        kwin_shot(args[0])
    elif command == "keep-keyboard" and not args:
        keep_keyboard()
    elif command == "mutter-scale" and len(args) == 1:
        mutter_scale(float(args[0]))
    elif command == "overview-active" and not args:
        print("true" if shell_properties().Get("org.gnome.Shell", "OverviewActive") else "false")
    elif command == "overview-hide" and not args:
        shell_properties().Set("org.gnome.Shell", "OverviewActive", False)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    try:
        main(sys.argv)
    except dbus.exceptions.DBusException as error:
        sys.exit(f"desktop-dbus: {error.get_dbus_name()}: {error.get_dbus_message()}")
