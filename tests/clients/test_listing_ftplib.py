"""python3's ftplib lists folders and inspects files on the server binary over loopback."""
import ftplib
import os
import sys
import unittest

from headless_server import Home, Server

SERVER = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else os.environ.get("VFTP_BINARY", "vftp")


class FtplibListing(unittest.TestCase):
    def setUp(self):
        self.home = Home(SERVER)
        self.addCleanup(self.home.cleanup)
        self.root = self.home.folder("root", files={"a.txt": b"hello", "empty.bin": b"", ".hidden": b""})
        os.mkdir(os.path.join(self.root, "sub"))
        self.home.users_ok("set", "1", "joe", "secret", self.root, "--rights", "a")
        self.server = Server(SERVER, self.home)
        self.addCleanup(self.server.cleanup)
        self.ftp = ftplib.FTP()
        self.ftp.connect("127.0.0.1", self.server.port, timeout=10)
        self.ftp.login("joe", "secret")

    def tearDown(self):
        try:
            self.ftp.quit()
        except (OSError, ftplib.Error):
            self.ftp.close()
        self.assertEqual(self.server.stop(), 0, self.server.output())

    def test_mlsd_and_nlst(self):
        facts = dict(self.ftp.mlsd())
        self.assertEqual(facts["a.txt"]["type"], "file")
        self.assertEqual(facts["a.txt"]["size"], "5")
        self.assertEqual(facts["a.txt"]["perm"], "fdrwa")
        self.assertEqual(len(facts["a.txt"]["modify"]), 14)
        self.assertEqual(facts["sub"]["type"], "dir")
        self.assertEqual(facts["."]["type"], "cdir")
        self.assertNotIn(".hidden", facts)
        names = self.ftp.nlst()
        self.assertTrue({".", "..", "a.txt", "empty.bin", "sub"} <= set(names), names)
        self.assertNotIn(".hidden", names)
        self.assertIn(".hidden", self.ftp.nlst("-la"))

    def test_size_times_and_digest(self):
        self.assertEqual(self.ftp.size("a.txt"), 5)
        with self.assertRaises(ftplib.error_perm) as missing:
            self.ftp.size("nothing")
        self.assertEqual(str(missing.exception), "550 Command failed: File not found.")
        self.assertEqual(self.ftp.sendcmd("MFMT 20200102030406 a.txt"), "213 Date/time changed OK")
        self.assertEqual(self.ftp.sendcmd("MDTM a.txt"), "213 20200102030406.000")
        self.assertEqual(os.stat(os.path.join(self.root, "a.txt")).st_mtime, 1577934246)
        with self.assertRaises(ftplib.error_perm) as syntax:
            self.ftp.sendcmd("MFMT a.txt")
        self.assertEqual(str(syntax.exception), "501 Syntax error in MDTM/MFMT parameter.")
        self.assertEqual(self.ftp.sendcmd("MD5 empty.bin"), '251 "empty.bin" D41D8CD98F00B204E9800998ECF8427E')
        self.assertEqual(self.ftp.sendcmd("MD5 a.txt"), '251 "a.txt" 5D41402ABC4B2A76B9719D911017C592')

    def test_file_commands_stay_inside_the_roots(self):
        outside = self.home.folder("outside", files={"secret.txt": b"not yours"})
        os.mkdir(os.path.join(outside, "empty"))
        name = "../outside"
        refused = {
            "SIZE %s/secret.txt" % name: "501 Permission Denied",
            "MD5 %s/secret.txt" % name: "500 Cannot RETR.",
            "MFMT 20200102030406 %s/secret.txt" % name: "501 Permission Denied",
            "RMD %s/empty" % name: "500 Cannot remove directory.",
        }
        for command, reply in refused.items():
            with self.subTest(command=command):
                with self.assertRaises(ftplib.error_perm) as caught:
                    self.ftp.sendcmd(command)
                self.assertEqual(str(caught.exception), reply)
        self.assertTrue(os.path.isdir(os.path.join(outside, "empty")))


if __name__ == "__main__":
    unittest.main(verbosity=2)
