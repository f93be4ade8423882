"""A display that answers late: an X server's stand-in in front of a real one.

Usage: x_proxy.py <real display number>

It takes a free display number as X servers do (the lock file
/tmp/.X<n>-lock, made whole or not at all, names its process), prints the
number on its first line and at first takes no connections on it: its socket
does not exist yet, as when a server is still starting. On SIGUSR1 it opens
the socket and then passes each client's bytes to the real server and back.
Like an X server that resets when its last client leaves, once its clients
have all left it drops every new connection until the next SIGUSR1. On SIGTERM
it prints "connections <n> dropped <n>" and removes its socket and lock file.
"""

import os
import select
import signal
import socket
import sys
import threading

SOCKETS = "/tmp/.X11-unix"


def take_display():
    for number in range(1000, 60000):
        lock = "/tmp/.X%d-lock" % number
        if os.path.exists("%s/X%d" % (SOCKETS, number)):
            continue
        try:
            fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
        except FileExistsError:
            continue
        os.write(fd, b"%10d\n" % os.getpid())
        os.close(fd)
        return number, lock
    sys.exit("x_proxy: no free display number")


def relay(client, server):
    ends = [client, server]
    try:
        while True:
            ready, _, _ = select.select(ends, [], [])
            for end in ready:
                data = end.recv(65536)
                if not data:
                    return
                (server if end is client else client).sendall(data)
    except OSError:
        pass
    finally:
        client.close()
        server.close()


def main():
    real = int(sys.argv[1])
    number, lock = take_display()
    path = "%s/X%d" % (SOCKETS, number)
    state = {"listening": False, "resetting": False, "clients": 0, "connections": 0, "dropped": 0}
    guard = threading.Lock()
    wake = threading.Event()
    done = threading.Event()

    def on_usr1(*_):
        wake.set()

    def on_term(*_):
        done.set()
        wake.set()

    signal.signal(signal.SIGUSR1, on_usr1)
    signal.signal(signal.SIGTERM, on_term)
    print(number, flush=True)

    listener = None
    try:
        while not done.is_set():
            wake.wait()
            wake.clear()
            if done.is_set():
                break
            with guard:
                state["resetting"] = False
            if listener is None:
                os.makedirs(SOCKETS, exist_ok=True)
                listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                listener.bind(path)
                listener.listen(64)
                threading.Thread(target=serve, args=(listener, real, state, guard), daemon=True).start()
    finally:
        with guard:
            print("connections %d dropped %d" % (state["connections"], state["dropped"]), flush=True)
        for name in (path, lock):
            try:
                os.unlink(name)
            except OSError:
                pass


def serve(listener, real, state, guard):
    while True:
        try:
            client, _ = listener.accept()
        except OSError:
            return
        with guard:
            if state["resetting"]:
                state["dropped"] += 1
                client.close()
                continue
            state["connections"] += 1
            state["clients"] += 1
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            server.connect("%s/X%d" % (SOCKETS, real))
        except OSError:
            client.close()
            left(state, guard)
            continue
        threading.Thread(target=follow, args=(client, server, state, guard), daemon=True).start()


def follow(client, server, state, guard):
    relay(client, server)
    left(state, guard)


def left(state, guard):
    with guard:
        state["clients"] -= 1
        if state["clients"] == 0:
            state["resetting"] = True


if __name__ == "__main__":
    main()
