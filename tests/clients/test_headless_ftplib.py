"""python3's ftplib against `vftp --headless` in a temporary home folder seeded with `vftp users`."""
import datetime
import ftplib
import io
import os
import subprocess
import sys
import time
import unittest

from headless_server import Home, Server, client_path

SERVER = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else os.environ.get("VFTP_BINARY", "vftp")

# Every test connects more than once from 127.0.0.1: the one-connection-per-address rule is off.
BASE_OPTIONS = {"cb3_Checked": "False"}


def connect(port):
    ftp = ftplib.FTP()
    ftp.connect("127.0.0.1", port, timeout=10)
    return ftp


def retr(ftp, name):
    data = io.BytesIO()
    ftp.retrbinary("RETR " + name, data.write)
    return data.getvalue()


class HeadlessServerTest(unittest.TestCase):
    def start(self, options=None, lists=None, users=(), anonymous=False, extra=()):
        ini = {"Optionen": dict(BASE_OPTIONS, **(options or {}))}
        for name, items in (lists or {}).items():
            section = {"Count": str(len(items))}
            section.update({"Item%d" % i: item for i, item in enumerate(items)})
            ini["Optionen.%s_Items" % name] = section
        self.home = Home(SERVER, ini)
        self.addCleanup(self.home.cleanup)
        self.pub = self.home.folder("pub", files={"hello.txt": b"hello from pub\n"})
        self.second = self.home.folder("second", files={"other.txt": b"second root\n"})
        self.outside = self.home.folder("outside", files={"secret.txt": b"not for joe\n"})
        for args in users:
            self.home.users_ok("set", *[os.path.join(self.home.path, a) if isinstance(a, _Late) else a for a in args])
        if anonymous:
            self.home.users_ok("anonymous", "on")
        self.exe_dir = os.path.dirname(os.path.realpath(SERVER))
        self.exe_dir_before = set(os.listdir(self.exe_dir))
        self.server = Server(SERVER, self.home, extra)
        self.addCleanup(self.server.cleanup)
        return self.server

    def tearDown(self):
        if hasattr(self, "server"):
            self.assertEqual(self.server.stop(), 0, self.server.output())
            # Nothing lands beside the executable or in the working folder.
            self.assertEqual(set(os.listdir(self.exe_dir)) - self.exe_dir_before, set())
            self.assertEqual(os.listdir(self.server.cwd), [])

    def test_anonymous_reads_the_shared_folder(self):
        server = self.start(users=[("1", "anonymous", "x", _Late("pub"))], anonymous=True)
        ftp = connect(server.port)
        self.assertTrue(ftp.login("anonymous", "guest@example.org").startswith("230"))
        self.assertIn("hello.txt", ftp.nlst())
        self.assertEqual(retr(ftp, "hello.txt"), b"hello from pub\n")
        with self.assertRaises(ftplib.error_perm):
            ftp.storbinary("STOR new.txt", io.BytesIO(b"x"))
        self.assertFalse(os.path.exists(os.path.join(self.pub, "new.txt")))
        ftp.quit()

    def test_anonymous_refused_while_switched_off(self):
        server = self.start(users=[("1", "anonymous", "x", _Late("pub"))], anonymous=False)
        ftp = connect(server.port)
        with self.assertRaises(ftplib.error_perm):
            ftp.login("anonymous", "guest@example.org")
        ftp.close()

    def test_named_user_is_confined_to_its_two_roots(self):
        server = self.start(users=[("2", "joe", "secret", _Late("pub"), _Late("second"), "--rights", "a")])
        ftp = connect(server.port)
        with self.assertRaises(ftplib.error_perm):
            ftp.login("joe", "wrong")
        ftp.close()
        ftp = connect(server.port)
        self.assertTrue(ftp.login("joe", "secret").startswith("230"))
        self.assertEqual(ftp.pwd(), client_path(self.pub))
        ftp.storbinary("STOR up.txt", io.BytesIO(b"uploaded\n"))
        with open(os.path.join(self.pub, "up.txt"), "rb") as f:
            self.assertEqual(f.read(), b"uploaded\n")
        self.assertTrue(ftp.cwd(client_path(self.second)).startswith("250"))
        self.assertEqual(retr(ftp, "other.txt"), b"second root\n")
        for outside in (client_path(self.outside), client_path(self.home.path), "/C:/etc/"):
            with self.assertRaises(ftplib.error_perm, msg=outside):
                ftp.cwd(outside)
        with self.assertRaises(ftplib.error_perm):
            retr(ftp, client_path(self.outside) + "secret.txt")
        ftp.quit()

    def test_blocked_address_is_refused(self):
        server = self.start(users=[("1", "joe", "secret", _Late("pub"))], lists={"ListBox2": ["127.0.0.1"]})
        ftp = ftplib.FTP()
        with self.assertRaises(ftplib.all_errors) as refused:
            ftp.connect("127.0.0.1", server.port, timeout=10)
            ftp.login("joe", "secret")
        ftp.close()
        self.assertIn("421", str(refused.exception))
        self.assertIn("!!!Gesperrte IP!!!: IP 127.0.0.1 abgewiesen!!!", wait_for(server, "Gesperrte IP"))

    def test_forbidden_upload_type(self):
        server = self.start(users=[("1", "joe", "secret", _Late("pub"), "--rights", "a")],
                            lists={"ListBox1": [".exe"]})
        ftp = connect(server.port)
        ftp.login("joe", "secret")
        with self.assertRaises(ftplib.error_perm):
            ftp.storbinary("STOR tool.exe", io.BytesIO(b"MZ"))
        self.assertFalse(os.path.exists(os.path.join(self.pub, "tool.exe")))
        ftp.storbinary("STOR tool.txt", io.BytesIO(b"fine"))
        self.assertTrue(os.path.exists(os.path.join(self.pub, "tool.txt")))
        ftp.quit()

    def test_download_refused_by_the_ratio(self):
        server = self.start(options={"cb200_Checked": "True"},
                            users=[("1", "joe", "secret", _Late("pub"), "--ratio", "2/1"),
                                   ("2", "ann", "secret", _Late("pub"), "--ratio", "1/1")])
        ftp = connect(server.port)
        ftp.login("joe", "secret")
        with self.assertRaises(ftplib.error_perm):
            retr(ftp, "hello.txt")
        ftp.quit()
        ftp = connect(server.port)
        ftp.login("ann", "secret")
        self.assertEqual(retr(ftp, "hello.txt"), b"hello from pub\n")
        ftp.quit()

    def test_virtual_text_file(self):
        server = self.start(options={"cb20_Checked": "True", "Edit3_Text": "Readme"},
                            users=[("1", "joe", "secret", _Late("pub"))])
        ftp = connect(server.port)
        ftp.login("joe", "secret")
        self.assertIn("Readme.TXT", ftp.nlst())
        self.assertEqual(retr(ftp, "readme.txt"),
                         "Willkommen im Vostral FTP Server.\r\n\r\nWelcome to the Vostral FTP Server.\r\n".encode())
        ftp.quit()

    def test_log_file_and_clean_end(self):
        server = self.start(options={"cb4_Checked": "True"}, users=[("1", "joe", "secret", _Late("pub"))])
        user_file = os.path.join(self.home.path, "VFTPUSERS10.USR")
        before = os.stat(user_file).st_mtime_ns
        ftp = connect(server.port)
        ftp.login("joe", "secret")
        ftp.quit()
        wait_for(server, "joe")
        time.sleep(0.05)  # a later mtime for the save at the end
        self.assertEqual(server.stop(), 0, server.output())
        self.assertIn("! Vostral FTP Server gestoppt", server.output())
        self.assertGreater(os.stat(user_file).st_mtime_ns, before)
        self.assertEqual(os.path.getsize(user_file), 250 * 1152)
        log = os.path.join(self.home.path, datetime.date.today().strftime("%d-%m-%Y") + "Log.TXT")
        with open(log, "rb") as f:
            content = f.read().decode("utf-8", "replace")
        self.assertTrue(content.startswith("The Vostral FTP Server Logfile\r\n" + "*" * 30 + "\r\n"), content[:200])
        self.assertIn("! The Vostral FTP Server gestartet\r\n", content)
        self.assertIn("User: joe IP: 127.0.0.1", content)
        self.assertIn("! Vostral FTP Server gestoppt\r\n", content)

    def test_sigterm_during_a_download_keeps_the_accounts(self):
        server = self.start(users=[("1", "joe", "secret", _Late("pub"))])
        with open(os.path.join(self.pub, "big.bin"), "wb") as f:
            f.truncate(512 * 1024 * 1024)
        user_file = os.path.join(self.home.path, "VFTPUSERS10.USR")
        with open(user_file, "rb") as f:
            accounts = f.read()
        ftp = connect(server.port)
        ftp.login("joe", "secret")
        ftp.voidcmd("TYPE I")
        data = ftp.transfercmd("RETR big.bin")
        self.assertEqual(len(data.recv(65536)) > 0, True)  # the download runs; the client reads no more
        self.assertEqual(server.stop(), 0, server.output())
        data.close()
        ftp.close()
        with open(user_file, "rb") as f:
            self.assertEqual(f.read(), accounts)
        self.assertIn("! Vostral FTP Server gestoppt", server.output())

    def test_second_server_on_the_same_home_is_refused(self):
        server = self.start(users=[("1", "joe", "secret", _Late("pub"))])
        done = subprocess.run([SERVER, "--headless", "--home", self.home.path, "--port", "0"],
                              capture_output=True, text=True, timeout=30, cwd=server.cwd)
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertIn("Server already running. Shutdown.", done.stdout)
        ftp = connect(server.port)
        self.assertTrue(ftp.login("joe", "secret").startswith("230"))
        ftp.quit()


class _Late(str):
    """A folder below the home folder, named before the home exists; made absolute by start()."""


def wait_for(server, text, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        out = server.output()
        if text in out:
            return out
        time.sleep(0.05)
    raise AssertionError("%r not in the output:\n%s" % (text, server.output()))


if __name__ == "__main__":
    unittest.main(verbosity=2)
