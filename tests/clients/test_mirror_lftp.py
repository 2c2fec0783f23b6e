"""lftp mirrors a folder tree down from the server binary and back up again; both copies are checked file by
file by digest."""
import hashlib
import os
import subprocess
import sys
import tempfile
import unittest

from headless_server import Home, Server

SERVER = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else os.environ.get("VFTP_BINARY", "vftp")

OPTIONS = {"Optionen": {"cb3_Checked": "False"}}

TREE = {
    "a.bin": 300000,
    "empty.bin": 0,
    "sub/b.bin": 70000,
    "sub/deeper/c.bin": 1,
    "sub/deeper/d.txt": 5000,
}


def content(name, size):
    return hashlib.shake_256(name.encode()).digest(size)


def digests(folder):
    """Relative path -> digest of every file below folder; folders as None."""
    found = {}
    for base, dirs, files in os.walk(folder):
        for d in dirs:
            found[os.path.relpath(os.path.join(base, d), folder)] = None
        for f in files:
            with open(os.path.join(base, f), "rb") as handle:
                found[os.path.relpath(os.path.join(base, f), folder)] = hashlib.sha256(handle.read()).hexdigest()
    return found


class LftpMirror(unittest.TestCase):
    def setUp(self):
        self.home = Home(SERVER, OPTIONS)
        self.addCleanup(self.home.cleanup)
        self.root = self.home.folder("root")
        for name, size in TREE.items():
            path = os.path.join(self.root, "tree", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(content(name, size))
        os.makedirs(os.path.join(self.root, "tree", "sub", "nothing"))
        # lftp walks to a folder from the drive root ("CWD /F:", then one component at a time), so the
        # account's root is a drive of its own.
        with open(os.path.join(self.home.path, "vftp.ini"), "a") as ini:
            ini.write("[Drives]\nF=%s\n" % self.root)
        self.home.users_ok("set", "1", "joe", "secret", "F:\\", "--rights", "a")
        self.server = Server(SERVER, self.home)
        self.addCleanup(self.server.cleanup)
        self.local = tempfile.TemporaryDirectory(prefix="vftp-lftp-")
        self.addCleanup(self.local.cleanup)

    def tearDown(self):
        self.assertEqual(self.server.stop(), 0, self.server.output())

    def lftp(self, script, passive=True):
        settings = ("set cmd:fail-exit yes; set net:max-retries 1; set net:timeout 15; set ftp:ssl-allow no; "
                    "set ftp:passive-mode %s; "
                    # lftp reads no entry from an MLSD line whose first fact is size=, as this server writes them.
                    "set ftp:use-mlsd off; " % ("on" if passive else "off"))
        done = subprocess.run(["lftp", "-u", "joe,secret", "-p", str(self.server.port),
                               "-e", settings + script + "; quit", "127.0.0.1"],
                              capture_output=True, text=True, timeout=120, cwd=self.local.name)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr + self.server.output())

    def test_mirror_down_and_back_up(self):
        for passive in (True, False):
            with self.subTest(passive=passive):
                down = "down%d" % passive
                back = "back%d" % passive
                self.lftp("mirror tree %s; mirror -R %s %s" % (down, down, back), passive=passive)
                expected = digests(os.path.join(self.root, "tree"))
                self.assertEqual(digests(os.path.join(self.local.name, down)), expected)
                self.assertEqual(digests(os.path.join(self.root, back)), expected)


if __name__ == "__main__":
    unittest.main(verbosity=2)
