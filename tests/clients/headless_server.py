"""Runs `vftp --headless` in a temporary home folder seeded through `vftp users ...`, for the client tests."""
import os
import signal
import socket
import subprocess
import tempfile
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def local_path(host_path):
    """A host folder in the server's local form, with its final backslash (C:\\tmp\\x\\)."""
    return "C:" + os.path.realpath(host_path).replace("/", "\\").rstrip("\\") + "\\"


def client_path(host_path):
    """A host folder as a client names it (/C:/tmp/x/)."""
    return "/" + local_path(host_path).replace("\\", "/")


class Home:
    """A temporary home folder; `ini` sections are written to vftp.ini before any command runs."""

    def __init__(self, binary, ini=None):
        self.binary = binary
        self.tmp = tempfile.TemporaryDirectory(prefix="vftp-home-")
        self.path = os.path.realpath(self.tmp.name)
        with open(os.path.join(self.path, "init.spk"), "w") as f:
            f.write("chosen\n")
        if ini:
            with open(os.path.join(self.path, "vftp.ini"), "w") as f:
                for section, keys in ini.items():
                    f.write("[%s]\n" % section)
                    for key, value in keys.items():
                        f.write("%s=%s\n" % (key, value))

    def folder(self, *parts, files=None):
        """Creates a folder below the home folder's sibling area (inside the home folder) with files."""
        path = os.path.join(self.path, *parts)
        os.makedirs(path, exist_ok=True)
        for name, content in (files or {}).items():
            with open(os.path.join(path, name), "wb") as f:
                f.write(content)
        return path

    def users(self, *args):
        return subprocess.run([self.binary, "users", *args, "--home", self.path], capture_output=True,
                              text=True, timeout=30)

    def users_ok(self, *args):
        done = self.users(*args)
        if done.returncode != 0:
            raise AssertionError("vftp users %s failed: %s" % (" ".join(args), done.stderr))
        return done

    def cleanup(self):
        self.tmp.cleanup()


class Server:
    """`vftp --headless --home HOME --port P`, its output in a file outside the home folder; with a display
    (an X display name) the window opens on it instead."""

    def __init__(self, binary, home, extra=(), display=None):
        self.port = free_port()
        self.outdir = tempfile.TemporaryDirectory(prefix="vftp-out-")
        self.cwd = tempfile.mkdtemp(prefix="vftp-cwd-", dir=self.outdir.name)
        self.outpath = os.path.join(self.outdir.name, "stdout.txt")
        self.out = open(self.outpath, "w")
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            env.pop(name, None)
        mode = []
        if display is None:
            mode = ["--headless"]
        else:
            env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb")
        self.process = subprocess.Popen(
            [binary, *mode, "--home", home.path, "--port", str(self.port), *extra],
            stdout=self.out, stderr=subprocess.STDOUT, cwd=self.cwd, env=env)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise AssertionError("server ended early:\n" + self.output())
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.05)
        else:
            self.kill()
            raise AssertionError("server did not start listening:\n" + self.output())
        # The probe connection above was a client too: let it leave before the test connects.
        time.sleep(0.2)

    def output(self):
        self.out.flush()
        with open(self.outpath, encoding="utf-8", errors="replace") as f:
            return f.read()

    def stop(self, sig=signal.SIGTERM):
        """Ends the server with a signal; returns its exit code."""
        if self.process.poll() is None:
            self.process.send_signal(sig)
        try:
            return self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.kill()
            raise AssertionError("server did not end on its signal:\n" + self.output())

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=10)

    def cleanup(self):
        self.kill()
        self.out.close()
        self.outdir.cleanup()
