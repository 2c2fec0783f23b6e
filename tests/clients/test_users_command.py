"""`vftp users ...` on a temporary home folder: the row checks, the exit codes and the user file."""
import os
import subprocess
import sys
import unittest

from headless_server import Home, Server, local_path

SERVER = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else os.environ.get("VFTP_BINARY", "vftp")
USER_FILE = "VFTPUSERS10.USR"


class UsersCommandTest(unittest.TestCase):
    def setUp(self):
        self.home = Home(SERVER)
        self.addCleanup(self.home.cleanup)
        self.pub = self.home.folder("pub")
        self.two = self.home.folder("two")
        self.home.users_ok("set", "1", "joe", "secret", self.pub, "--rights", "a", "--ratio", "2/1")

    def user_file(self):
        with open(os.path.join(self.home.path, USER_FILE), "rb") as f:
            return f.read()

    def test_list_shows_the_accounts_and_the_anonymous_switch(self):
        self.home.users_ok("set", "250", "ann", "pw", self.pub, self.two)
        self.home.users_ok("anonymous", "on")
        out = self.home.users_ok("list").stdout.splitlines()
        self.assertEqual(out[0], "anonymous login: on")
        self.assertEqual(out[1], "1\tjoe\ta\t2/1\t%s (%s/)" % (local_path(self.pub), self.pub))
        self.assertEqual(out[2], "250\tann\tr\t1/1\t%s (%s/)\t%s (%s/)" % (
            local_path(self.pub), self.pub, local_path(self.two), self.two))
        self.assertEqual(len(out), 3)
        self.assertNotIn("secret", "\n".join(out))
        self.home.users_ok("anonymous", "off")
        self.home.users_ok("clear", "1")
        self.assertEqual(self.home.users_ok("list").stdout.splitlines()[:2],
                         ["anonymous login: off", out[2]])

    def test_local_form_and_final_backslash(self):
        self.home.users_ok("set", "3", "bob", "pw", local_path(self.pub).rstrip("\\"))
        self.assertIn("3\tbob\tr\t1/1\t" + local_path(self.pub), self.home.users_ok("list").stdout)

    def test_refusals_leave_the_user_file_unchanged(self):
        before = self.user_file()
        too_long = "x" * 38
        cases = [
            (["set", "2", "bob", "pw", ""], 1, "Der Pfad des Users bob enthält keine Daten."),
            (["set", "2", "bob", "pw", self.home.path], 1,
             "Der Pfad des Users bob verweist auf den eigenen Programmordner."),
            (["set", "2", "bob", "pw", self.pub, self.home.path + "/"], 1,
             "Der Pfad 2 des Users bob verweist auf den eigenen Programmordner."),
            (["set", "2", "bob", "pw", self.pub, "--ratio", "11"], 1,
             "Das Ratio des Users bob hat eine falsche Syntax (schreibweise).  Ändern Sie bitte den Wert."),
            (["set", "2", "bob", too_long, self.pub], 1, "Das Passwort des Users bob ist länger als 37 Zeichen."),
            (["set", "2", "bob", "pw", os.path.join(self.home.path, "missing")], 1, "does not exist"),
            (["set", "2", "joe", "pw", self.pub], 1, "already used by slot 1"),
            (["set", "2", "", "pw", self.pub], 1, "NAME must not be empty"),
            (["set", "0", "bob", "pw", self.pub], 2, "SLOT must be a number from 1 to 250"),
            (["set", "251", "bob", "pw", self.pub], 2, "SLOT must be a number from 1 to 250"),
            (["set", "2", "bob", "pw", self.pub, "--rights", "x"], 2, "--rights takes r, w or a"),
            (["set", "2", "bob", "pw"], 2, "set takes SLOT NAME PASSWORD PATH1"),
            (["clear", "x"], 2, "SLOT must be a number"),
            (["anonymous", "maybe"], 2, "anonymous takes on or off"),
            (["rename"], 2, "unknown users command"),
        ]
        for args, code, message in cases:
            with self.subTest(args=args):
                done = self.home.users(*args)
                self.assertEqual(done.returncode, code, done.stderr)
                self.assertIn(message, done.stderr)
                self.assertEqual(self.user_file(), before)
        # A subfolder of the home folder is fine, and 37 characters are.
        self.home.users_ok("set", "2", "bob", "x" * 37, self.pub)

    def test_refused_while_a_server_runs_on_the_home(self):
        server = Server(SERVER, self.home)
        try:
            before = self.user_file()
            for args in (["set", "2", "bob", "pw", self.pub], ["clear", "1"], ["anonymous", "on"]):
                with self.subTest(args=args):
                    done = self.home.users(*args)
                    self.assertEqual(done.returncode, 1)
                    self.assertIn("a server is running on the home folder", done.stderr)
            self.assertEqual(self.user_file(), before)
            self.assertIn("1\tjoe", self.home.users_ok("list").stdout)
        finally:
            self.assertEqual(server.stop(), 0, server.output())
            server.cleanup()
        self.home.users_ok("clear", "1")


if __name__ == "__main__":
    unittest.main(verbosity=2)
