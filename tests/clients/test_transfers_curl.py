"""curl downloads and uploads binary files through the server binary, in passive and active mode, and resumes
both directions; every file is checked by digest."""
import hashlib
import os
import subprocess
import sys
import tempfile
import unittest

from headless_server import Home, Server

SERVER = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else os.environ.get("VFTP_BINARY", "vftp")

# curl connects once per run from 127.0.0.1: the one-connection-per-address rule is off.
OPTIONS = {"Optionen": {"cb3_Checked": "False"}}


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def content(size, seed):
    return hashlib.shake_256(("%d-%d" % (size, seed)).encode()).digest(size)


class CurlTransfers(unittest.TestCase):
    def setUp(self):
        self.home = Home(SERVER, OPTIONS)
        self.addCleanup(self.home.cleanup)
        self.root = self.home.folder("root", files={
            "big.bin": content(3 * 1024 * 1024 + 17, 1),
            "small.bin": content(1000, 2),
            "empty.bin": b"",
        })
        self.home.users_ok("set", "1", "joe", "secret", self.root, "--rights", "a")
        self.server = Server(SERVER, self.home)
        self.addCleanup(self.server.cleanup)
        self.local = tempfile.TemporaryDirectory(prefix="vftp-curl-")
        self.addCleanup(self.local.cleanup)

    def tearDown(self):
        self.assertEqual(self.server.stop(), 0, self.server.output())

    def url(self, name):
        return "ftp://127.0.0.1:%d/%s" % (self.server.port, name)

    def curl(self, *args, active=False):
        mode = ["-P", "127.0.0.1", "--disable-eprt"] if active else ["--disable-epsv"]
        done = subprocess.run(["curl", "-sS", "--max-time", "60", "--user", "joe:secret", *mode, *args],
                              capture_output=True, timeout=90)
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace") + self.server.output())
        return done

    def here(self, name):
        return os.path.join(self.local.name, name)

    def there(self, name):
        return os.path.join(self.root, name)

    def test_download_and_upload_in_both_modes(self):
        for active in (False, True):
            with self.subTest(active=active):
                for name in ("big.bin", "small.bin", "empty.bin"):
                    target = self.here("%s.%d" % (name, active))
                    self.curl(self.url(name), "-o", target, active=active)
                    self.assertEqual(digest(target), digest(self.there(name)), name)
                source = self.here("up.src")
                with open(source, "wb") as f:
                    f.write(content(2 * 1024 * 1024 + 5, 3 + active))
                self.curl("-T", source, self.url("up%d.bin" % active), active=active)
                self.assertEqual(digest(self.there("up%d.bin" % active)), digest(source))

    def test_resumed_download(self):
        with open(self.there("big.bin"), "rb") as f:
            whole = f.read()
        target = self.here("big.part")
        with open(target, "wb") as f:
            f.write(whole[:1234567])
        self.curl("-C", "-", "-o", target, self.url("big.bin"))
        self.assertEqual(digest(target), digest(self.there("big.bin")))

    def test_resumed_upload(self):
        source = self.here("up.src")
        data = content(1500000, 9)
        with open(source, "wb") as f:
            f.write(data)
        with open(self.there("up.bin"), "wb") as f:
            f.write(data[:700001])
        self.curl("-C", "-", "-T", source, self.url("up.bin"))
        self.assertEqual(digest(self.there("up.bin")), digest(source))


if __name__ == "__main__":
    unittest.main(verbosity=2)
