"""Taps keys on the X display named by $DISPLAY, each as one write: the key's
press and its release reach the server together, nothing awaited between.

Usage: x_tap.py <key> ...   (keysym names: Down, Return, Escape, grave, q ...)
       x_tap.py --double-click <milliseconds apart>   (the left button, at the pointer)

xdotool's "key" waits for the server's answer after the press and sleeps
before the release; on a busy machine that held a key for half a second, and
the game rightly took it for a key held down: a menu repeats a held Down
after a quarter second, and moved two rows more than the run pressed. Sent
together, the server handles the release right after the press, and the game
reads both in one frame: a tap, however slow the machine.

It speaks the X protocol itself (the XTEST extension's FakeInput, which goes
to the window with the keyboard's focus, as xdotool's key does) over the
display's local socket, without authorisation, as the runs' Xvfb takes it.
A double click's four button events go in one write too, XTEST's own delay
holding the second press back: the server, which stamps an event with its own
time as it handles it, then stamps the clicks that far apart. Spaced by
xdotool's sleep, a busy machine stamped them over a quarter second apart, and
the game rightly took them for two single clicks.

Each key is handled by the server before the next is sent (a round trip after
its release), so on exit 0 the server has sent every key on. Exit 1 with a
message when the display, its XTEST or a key cannot be had.
"""

import os
import socket
import struct
import sys

# Keysyms by name: the keys the runs tap, and every letter and digit.
KEYSYMS = {
    "BackSpace": 0xFF08, "Tab": 0xFF09, "Return": 0xFF0D, "Pause": 0xFF13,
    "Scroll_Lock": 0xFF14, "Escape": 0xFF1B, "Home": 0xFF50, "Left": 0xFF51,
    "Up": 0xFF52, "Right": 0xFF53, "Down": 0xFF54, "Page_Up": 0xFF55,
    "Page_Down": 0xFF56, "End": 0xFF57, "Print": 0xFF61, "Insert": 0xFF63,
    "KP_Enter": 0xFF8D, "Delete": 0xFFFF, "space": 0x20, "grave": 0x60,
    "minus": 0x2D, "equal": 0x3D,
}
KEYSYMS.update({chr(c): c for c in range(ord("a"), ord("z") + 1)})
KEYSYMS.update({chr(c): c for c in range(ord("0"), ord("9") + 1)})
KEYSYMS.update({"F%d" % n: 0xFFBE + n - 1 for n in range(1, 13)})

KEY_PRESS = 2
KEY_RELEASE = 3
BUTTON_PRESS = 4
BUTTON_RELEASE = 5


def fail(message):
    sys.exit("x_tap: " + message)


class Display:
    def __init__(self, name):
        # ":<number>" or ":<number>.<screen>": a local server only.
        if not name.startswith(":"):
            fail("DISPLAY %r is not a local display" % name)
        number = name[1:].split(".")[0]
        if not number.isdigit():
            fail("DISPLAY %r names no display number" % name)
        path = "/tmp/.X11-unix/X" + number
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            self.sock.connect(path)
        except OSError:
            try:  # the same socket in the abstract namespace
                self.sock.connect("\0" + path)
            except OSError as error:
                fail("cannot reach display %s: %s" % (name, error))
        # Little-endian, protocol 11.0, no authorisation.
        self.sock.sendall(struct.pack("<BxHHHHxx", ord("l"), 11, 0, 0, 0))
        head = self.read(8)
        body = self.read(4 * struct.unpack_from("<H", head, 6)[0])
        if head[0] != 1:
            reason = body[:head[1]] if head[0] == 0 else body
            fail("display %s refused the connection: %s" % (name, reason.decode(errors="replace").strip("\0")))
        self.min_keycode, self.max_keycode = body[26], body[27]
        self.xtest = self.extension(b"XTEST")
        self.keymap = self.keyboard_mapping()

    def read(self, size):
        data = b""
        while len(data) < size:
            chunk = self.sock.recv(size - len(data))
            if not chunk:
                fail("the display closed the connection")
            data += chunk
        return data

    def reply(self):
        # The answer to the oldest request still waiting; events (none are
        # asked for) are passed over, an error ends the program.
        while True:
            head = self.read(32)
            if head[0] == 1:
                return head + self.read(4 * struct.unpack_from("<I", head, 4)[0])
            if head[0] == 0:
                fail("the display answered error %d to request %d.%d" %
                     (head[1], head[10], struct.unpack_from("<H", head, 8)[0]))

    def extension(self, name):
        padded = name + b"\0" * (-len(name) % 4)
        self.sock.sendall(struct.pack("<BxHHxx", 98, 2 + len(padded) // 4, len(name)) + padded)
        answer = self.reply()
        if not answer[8]:
            fail("the display has no %s extension" % name.decode())
        return answer[9]

    def keyboard_mapping(self):
        count = self.max_keycode - self.min_keycode + 1
        self.sock.sendall(struct.pack("<BxHBBxx", 101, 2, self.min_keycode, count))
        answer = self.reply()
        per = answer[1]
        syms = struct.unpack_from("<%dI" % (count * per), answer, 32)
        return [syms[i * per:(i + 1) * per] for i in range(count)]

    def keycode(self, name):
        if name not in KEYSYMS:
            fail("no keysym known for %r (add it to KEYSYMS)" % name)
        keysym = KEYSYMS[name]
        # A key whose plain (first) symbol it is, else any that carries it.
        plain = [i for i, syms in enumerate(self.keymap) if syms[:1] == (keysym,)]
        shifted = [i for i, syms in enumerate(self.keymap) if keysym in syms]
        found = plain or shifted
        if not found:
            fail("no key of the display's keyboard gives %s" % name)
        return self.min_keycode + found[0]

    def fake_key(self, kind, keycode, delay=0):
        # FakeInput: type, detail (key code or button), time (the milliseconds
        # the server waits before it handles it; 0 is now), root none, no
        # motion, core device.
        return struct.pack("<BBHBBxxIIxxxxxxxxhhxxxxxxxB", self.xtest, 2, 9, kind, keycode, delay, 0, 0, 0, 0)

    def tap(self, name):
        code = self.keycode(name)
        # Press, release and a GetInputFocus in one write; its answer says
        # the server has handled the two before it.
        self.sock.sendall(self.fake_key(KEY_PRESS, code) + self.fake_key(KEY_RELEASE, code) +
                          struct.pack("<BxH", 43, 1))
        self.reply()


    def double_click(self, apart):
        events = ((BUTTON_PRESS, 0), (BUTTON_RELEASE, 0), (BUTTON_PRESS, apart), (BUTTON_RELEASE, 0))
        self.sock.sendall(b"".join(self.fake_key(kind, 1, delay) for kind, delay in events) +
                          struct.pack("<BxH", 43, 1))
        self.reply()


def main():
    if len(sys.argv) < 2:
        fail("usage: x_tap.py <key> ... | x_tap.py --double-click <milliseconds>")
    display = Display(os.environ.get("DISPLAY", ""))
    if sys.argv[1] == "--double-click":
        if len(sys.argv) != 3 or not sys.argv[2].isdigit():
            fail("usage: x_tap.py --double-click <milliseconds>")
        display.double_click(int(sys.argv[2]))
        return
    for name in sys.argv[1:]:
        display.tap(name)


if __name__ == "__main__":
    main()
