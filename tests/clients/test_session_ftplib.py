"""python3's ftplib, a real client, runs a session against the server binary on loopback."""
import ftplib
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

SERVER = sys.argv.pop(1) if len(sys.argv) > 1 else os.environ.get("VFTP_BINARY", "vftp")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class FtplibSession(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.TemporaryDirectory()
        os.mkdir(os.path.join(self.root.name, "sub"))
        self.port = free_port()
        self.server = subprocess.Popen(
            [SERVER, "--addr", "127.0.0.1", "--port", str(self.port), "--root", self.root.name],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.05)
        else:
            self.fail("server did not start listening")

    def tearDown(self):
        self.server.terminate()
        try:
            out, _ = self.server.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            self.server.kill()
            out, _ = self.server.communicate()
        self.assertEqual(self.server.returncode, 0, out)
        self.root.cleanup()

    def test_login_navigate_quit(self):
        local = "C:" + os.path.realpath(self.root.name).replace("/", "\\") + "\\"
        ftp = ftplib.FTP()
        self.assertEqual(ftp.connect("127.0.0.1", self.port, timeout=10), "220 FTP Server ready.")
        self.assertEqual(ftp.login("joe", "secret"), "230 User joe logged in.")
        self.assertEqual(ftp.pwd(), "/" + local.replace("\\", "/"))
        self.assertTrue(ftp.cwd("sub").startswith("250 CWD command successful."))
        self.assertEqual(ftp.pwd(), "/" + local.replace("\\", "/") + "sub/")
        self.assertEqual(ftp.voidcmd("NOOP"), "200 Ok. Parameter was ''.")
        self.assertEqual(ftp.sendcmd("SYST"), "215 UNIX Type: L8")
        self.assertEqual(ftp.quit(), "221 Goodbye.")

    def test_wrong_order_and_unknown_commands(self):
        ftp = ftplib.FTP()
        ftp.connect("127.0.0.1", self.port, timeout=10)
        with self.assertRaises(ftplib.error_perm) as refused:
            ftp.sendcmd("PWD")
        self.assertEqual(str(refused.exception), "530 Please login with USER and PASS.")
        with self.assertRaises(ftplib.error_perm) as unknown:
            ftp.sendcmd("HELP")
        self.assertEqual(str(unknown.exception), "500 'HELP': command not understood.")
        ftp.quit()


if __name__ == "__main__":
    unittest.main(verbosity=2)
