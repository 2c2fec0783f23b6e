"""python3's ftplib, a real client, runs a session against the server binary on loopback."""
import ftplib
import os
import sys
import unittest

from headless_server import Home, Server, client_path

SERVER = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else os.environ.get("VFTP_BINARY", "vftp")


class FtplibSession(unittest.TestCase):
    def setUp(self):
        self.home = Home(SERVER)
        self.addCleanup(self.home.cleanup)
        self.root = self.home.folder("root")
        os.mkdir(os.path.join(self.root, "sub"))
        self.home.users_ok("set", "1", "joe", "secret", self.root)
        self.server = Server(SERVER, self.home)
        self.addCleanup(self.server.cleanup)
        self.port = self.server.port

    def tearDown(self):
        self.assertEqual(self.server.stop(), 0, self.server.output())

    def test_login_navigate_quit(self):
        root = client_path(self.root)
        ftp = ftplib.FTP()
        self.assertEqual(ftp.connect("127.0.0.1", self.port, timeout=10), "220 Vostral FTP Server ready")
        self.assertEqual(ftp.login("joe", "secret"), "230 User joe logged in.")
        self.assertEqual(ftp.pwd(), root)
        self.assertTrue(ftp.cwd("sub").startswith("250 CWD command successful."))
        self.assertEqual(ftp.pwd(), root + "sub/")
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
