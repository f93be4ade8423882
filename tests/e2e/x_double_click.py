#!/usr/bin/python3
"""A double click of the left button at the pointer, spaced by the X server.

Usage: x_double_click.py <milliseconds apart>   (DISPLAY names the server)

xdotool sleeps between the clicks itself, so on a loaded machine its second
click can reach the server, which stamps an event with its own time as it
takes it, long after the first: the game then rightly sees two single clicks.
Here all four button events go to the server in one flush, and XTest's own
delay has the server hold the second press until the given time has passed,
so the stamps lie that far apart whatever this process's scheduling.
"""
import ctypes
import sys

apart = int(sys.argv[1])
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("x_double_click.py: cannot open the display")
for press, delay in ((True, 0), (False, 0), (True, apart), (False, 0)):
    xtst.XTestFakeButtonEvent(display, 1, press, delay)
# XSync waits for the server's answer, which comes once it has taken the last
# event, delays included.
x11.XSync(display, 0)
x11.XCloseDisplay(display)
