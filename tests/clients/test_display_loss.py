"""The window on a real X server (Xvfb) that goes away while a client is logged in: the program still runs its
close path (settings written, clients let go) and ends, rather than vanishing with nothing saved."""
import ftplib
import os
import shutil
import socket
import subprocess
import sys
import time
import unittest

from headless_server import Home, Server

SERVER = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else os.environ.get("VFTP_BINARY", "vftp")


def start_xvfb():
    """Xvfb on a free display number; returns (process, ":N")."""
    read_end, write_end = os.pipe()
    process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp"], pass_fds=(write_end,),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as announced:
        number = announced.readline().strip()
    if not number:
        process.kill()
        process.wait(timeout=10)
        raise AssertionError("Xvfb did not start")
    return process, ":" + number


@unittest.skipIf(shutil.which("Xvfb") is None, "Xvfb is not installed")
class DisplayLossTest(unittest.TestCase):
    def test_losing_the_display_runs_the_close_path(self):
        xvfb, display = start_xvfb()
        self.addCleanup(lambda: xvfb.poll() is None and (xvfb.kill(), xvfb.wait(timeout=10)))
        home = Home(SERVER, {"Optionen": {"cb3_Checked": "False"}})
        self.addCleanup(home.cleanup)
        pub = home.folder("pub", files={"a.txt": b"a\n"})
        home.users_ok("set", "1", "anonymous", "x", pub)
        home.users_ok("anonymous", "on")
        # Qt's exit on a lost display skips the teardown of the libraries it loaded (D-Bus, fontconfig): in the
        # sanitizer build their last allocations would be reported as leaks of this program.
        os.environ["ASAN_OPTIONS"] = os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        server = Server(SERVER, home, display=display)
        self.addCleanup(server.cleanup)
        ini = os.path.join(home.path, "vftp.ini")
        with open(ini, encoding="latin-1") as f:
            self.assertNotIn("[Window]", f.read())

        ftp = ftplib.FTP()
        ftp.connect("127.0.0.1", server.port, timeout=10)
        ftp.login("anonymous", "guest@")
        self.assertIn("a.txt", ftp.nlst())

        xvfb.terminate()
        xvfb.wait(timeout=10)
        try:
            code = server.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.fail("the server did not end without its display:\n" + server.output())
        self.assertEqual(code, 1, server.output())
        self.assertIn("the display is gone", server.output())
        self.assertNotIn("Sanitizer", server.output())
        with open(ini, encoding="latin-1") as f:
            self.assertIn("[Window]", f.read())
        # The client's connection was closed, not left hanging.
        ftp.sock.settimeout(10)
        try:
            self.assertEqual(ftp.sock.recv(100), b"")
        except ConnectionResetError:
            self.fail("the control connection was reset instead of closed")


if __name__ == "__main__":
    unittest.main()
