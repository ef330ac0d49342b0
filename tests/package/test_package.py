"""The Debian package and the bundle's launcher script, checked by the desktop's own tools.

The package is made from the build with `cpack -G DEB`, its launcher entry, software-centre
data and the package itself pass desktop-file-validate, appstreamcli and lintian, and (as
root, when no other copy is installed) it installs with apt-get, runs, claims the velmo
scheme, and leaves nothing behind when it is removed.

Environment: VELMO_BUILD_DIR (the build folder), VELMO_SOURCE_DIR, VELMO_VERSION.
"""

import base64
import os
import pathlib
import platform
import shutil
import subprocess
import tempfile
import unittest

BUILD = pathlib.Path(os.environ["VELMO_BUILD_DIR"])
SOURCE = pathlib.Path(os.environ["VELMO_SOURCE_DIR"])
VERSION = os.environ["VELMO_VERSION"]
IDENTIFIER = "chat.velmo.client"
ENTRY = f"usr/share/applications/{IDENTIFIER}.desktop"
METAINFO = f"usr/share/metainfo/{IDENTIFIER}.metainfo.xml"
TIMEOUT = 240


def run(command, **kwargs):
    return subprocess.run([str(part) for part in command], capture_output=True, text=True, timeout=TIMEOUT,
                          **kwargs)


def clean_env(home):
    """An environment that sees only the system's data folders and a fresh home."""
    return {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": str(home), "LANG": "C.UTF-8",
            "XDG_CONFIG_HOME": str(home / "config"), "XDG_DATA_HOME": str(home / "data")}


class DebianPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = pathlib.Path(tempfile.mkdtemp(prefix="velmo-package-"))
        # The tests' build may trust the test key; a package of it is for these tests only.
        made = run(["cpack", "-G", "DEB", "-B", cls.folder, "--config", BUILD / "CPackConfig.cmake"],
                   env={**os.environ, "VELMO_TEST_ONLY_RELEASE": "1"})
        if made.returncode != 0:
            shutil.rmtree(cls.folder, ignore_errors=True)
            raise AssertionError(f"cpack failed:\n{made.stdout}\n{made.stderr}")
        packages = sorted(cls.folder.glob("velmo_*.deb"))
        assert len(packages) == 1, packages
        cls.package = packages[0]
        cls.tree = cls.folder / "tree"
        subprocess.run(["dpkg-deb", "-x", cls.package, cls.tree], check=True)
        # lintian takes a while and only reads the package: it runs beside the other tests.
        cls.lintian = subprocess.Popen(["lintian", "--fail-on", "error", "--tag-display-limit", "0", cls.package],
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    @classmethod
    def tearDownClass(cls):
        if cls.lintian.poll() is None:
            cls.lintian.kill()
        cls.lintian.communicate()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def field(self, name):
        return run(["dpkg-deb", "-f", self.package, name]).stdout.strip()

    def test_the_package_and_the_bundle_carry_the_catalogues_of_every_language(self):
        languages = [line for line in (SOURCE / "po" / "LINGUAS").read_text().splitlines()
                     if line and not line.startswith("#")]
        self.assertIn("de", languages)
        for language in languages:
            self.assertTrue((self.tree / f"usr/share/locale/{language}/LC_MESSAGES/velmo.mo").is_file(), language)
        program = BUILD / "src" / "velmo"
        archive = self.folder / "catalogues.tar.gz"
        subprocess.run([SOURCE / "packaging" / "make-bundle.sh", archive, self.folder / "catalogues-stage", VERSION,
                        IDENTIFIER, SOURCE, program, program.parent / "webext" / "libvelmo_webext.so"],
                       check=True, capture_output=True)
        listed = run(["tar", "-tzf", archive]).stdout.splitlines()
        for language in languages:
            self.assertIn(f"velmo/locale/{language}/LC_MESSAGES/velmo.mo", listed)

    def test_the_package_carries_the_client_and_its_desktop_integration(self):
        contents = {str(path.relative_to(self.tree)) for path in self.tree.rglob("*") if not path.is_dir()}
        libdir = next(path for path in contents if path.endswith("/velmo/webext/libvelmo_webext.so"))
        for expected in ["usr/bin/velmo", libdir, ENTRY, METAINFO, "usr/share/man/man1/velmo.1.gz",
                         f"usr/share/dbus-1/services/{IDENTIFIER}.service", "usr/share/doc/velmo/copyright",
                         *(f"usr/share/icons/hicolor/{size}/apps/{IDENTIFIER}.png"
                           for size in ("32x32", "128x128", "256x256")),
                         f"usr/share/icons/hicolor/scalable/apps/{IDENTIFIER}.svg"]:
            self.assertIn(expected, contents)
        # A package is updated by the package manager: nothing in it marks a bundle the
        # client would replace, and the update helper stays with the bundle.
        self.assertFalse([path for path in contents if path.endswith(("velmo-bundle.json", "velmo-update-helper"))])
        service = (self.tree / f"usr/share/dbus-1/services/{IDENTIFIER}.service").read_text()
        self.assertIn("Exec=/usr/bin/velmo --gapplication-service", service)
        self.assertEqual(self.field("Package"), "velmo")
        self.assertEqual(self.field("Version"), VERSION)
        depends = self.field("Depends")
        for needed in ("bubblewrap", "xdg-dbus-proxy", "libwebkit2gtk-4.1-0", "libgtk-3-0"):
            self.assertIn(needed, depends)

    def test_the_launcher_entry_passes_desktop_file_validate(self):
        checked = run(["desktop-file-validate", self.tree / ENTRY])
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        self.assertEqual(checked.stdout.strip(), "", "no warnings either")
        self.assertIn("MimeType=x-scheme-handler/velmo;", (self.tree / ENTRY).read_text())

    def test_the_software_centre_data_passes_appstreamcli(self):
        checked = run(["appstreamcli", "validate", "--no-net", "--explain", self.tree / METAINFO])
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        print(f"\nappstreamcli: {checked.stdout.strip()}")

    def test_lintian_finds_no_errors(self):
        output, errors = self.lintian.communicate(timeout=TIMEOUT)
        print(f"\nlintian:\n{output.strip() or '(no errors or warnings)'}")
        self.assertEqual(self.lintian.returncode, 0, output + errors)
        self.assertNotIn("\nE: ", "\n" + output)

    def test_installs_runs_claims_the_scheme_and_is_removed_without_a_trace(self):
        if os.geteuid() != 0:
            self.skipTest("installing needs root")
        if run(["dpkg-query", "-W", "-f=${Status}", "velmo"]).stdout.endswith("installed"):
            self.skipTest("a velmo package is installed already; it is left alone")
        home = self.folder / "home"
        home.mkdir()
        env = {**clean_env(home), "DEBIAN_FRONTEND": "noninteractive"}
        installed = run(["apt-get", "install", "-y", "--no-install-recommends", f"./{self.package.name}"],
                        cwd=self.folder, env=env)
        # Removed whatever happens below, so no other test ever sees an installed client.
        self.addCleanup(run, ["apt-get", "remove", "-y", "velmo"], env=env)
        self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
        files = [pathlib.Path(line) for line in run(["dpkg", "-L", "velmo"]).stdout.splitlines()]
        files = [path for path in files if path.is_file() or path.is_symlink()]
        self.assertIn(pathlib.Path("/usr/bin/velmo"), files)

        # No display is needed to ask for the version.
        version = run(["velmo", "--version"], env=env)
        self.assertEqual((version.returncode, version.stdout), (0, f"Velmo {VERSION}\n"), version.stderr)
        handler = run(["gio", "mime", "x-scheme-handler/velmo"], env=env)
        self.assertIn(f"{IDENTIFIER}.desktop", handler.stdout.splitlines()[0] if handler.stdout else "",
                      handler.stdout + handler.stderr)

        removed = run(["apt-get", "remove", "-y", "velmo"], env=env)
        self.assertEqual(removed.returncode, 0, removed.stdout + removed.stderr)
        self.assertEqual([path for path in files if path.exists() or path.is_symlink()], [])


class BundleLauncherScriptTest(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="velmo-bundle-launcher-"))
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.home = self.folder / "home"
        self.home.mkdir()
        self.data = self.home / "data"
        # The system's folders are left out, so an installed package cannot answer instead.
        self.env = {**clean_env(self.home), "XDG_DATA_DIRS": str(self.folder / "no-system-data")}

    def make_bundle(self):
        """The bundle as a release packs it, unpacked in the test's folder."""
        program = BUILD / "src" / "velmo"
        archive = self.folder / f"velmo-{platform.machine()}.tar.gz"
        subprocess.run([SOURCE / "packaging" / "make-bundle.sh", archive, self.folder / "stage", VERSION,
                        IDENTIFIER, SOURCE, program, program.parent / "webext" / "libvelmo_webext.so"],
                       check=True, capture_output=True)
        (self.folder / "apps").mkdir()
        subprocess.run(["tar", "-C", self.folder / "apps", "-xzf", archive], check=True)
        return self.folder / "apps" / "velmo"

    def test_install_sh_puts_the_bundle_in_the_users_launcher_and_takes_it_out_again(self):
        bundle = self.make_bundle()
        added = run([bundle / "install.sh"], env=self.env)
        self.assertEqual(added.returncode, 0, added.stdout + added.stderr)
        entry = self.data / "applications" / f"{IDENTIFIER}.desktop"
        checked = run(["desktop-file-validate", entry])
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        text = entry.read_text()
        self.assertIn(f"Exec={bundle}/velmo %u\n", text)
        self.assertIn(f"TryExec={bundle}/velmo\n", text)
        service = (self.data / "dbus-1" / "services" / f"{IDENTIFIER}.service").read_text()
        self.assertIn(f"Exec={bundle}/velmo --gapplication-service", service)
        for size, suffix in (("32x32", "png"), ("128x128", "png"), ("256x256", "png"), ("scalable", "svg")):
            self.assertTrue((self.data / "icons" / "hicolor" / size / "apps" / f"{IDENTIFIER}.{suffix}").is_file())
        handler = run(["gio", "mime", "x-scheme-handler/velmo"], env=self.env)
        self.assertIn(f"{IDENTIFIER}.desktop", handler.stdout, handler.stdout + handler.stderr)

        removed = run([bundle / "install.sh", "--remove"], env=self.env)
        self.assertEqual(removed.returncode, 0, removed.stdout + removed.stderr)
        self.assertFalse(entry.exists())
        self.assertEqual([p for p in self.data.rglob(f"{IDENTIFIER}.*")], [])

    def test_a_path_the_launcher_entry_cannot_hold_is_refused(self):
        for name in ("my apps", "a&b", "a|b", "it's", "$HOME", "100%"):
            with self.subTest(name=name):
                bundle = self.folder / name / "velmo"
                bundle.mkdir(parents=True)
                shutil.copy(SOURCE / "packaging" / "install.sh", bundle)
                (bundle / "velmo").write_text("#!/bin/sh\n")
                (bundle / "velmo").chmod(0o755)
                refused = run([bundle / "install.sh"], env=self.env)
                self.assertEqual(refused.returncode, 1)
                self.assertIn("move the bundle", refused.stderr)
                self.assertFalse((self.data / "applications").exists())



class ReleaseSettingsTest(unittest.TestCase):
    def test_a_build_with_test_settings_makes_no_bundle_or_package_unless_told_it_is_for_tests(self):
        key = base64.b64encode((SOURCE / "tests/data/update-test-key/test-only.pub").read_bytes()).decode()
        configured = (BUILD / "CMakeCache.txt").read_text()
        if f"VELMO_UPDATER_PUBLIC_KEY:STRING={key}" not in configured:
            self.skipTest("the build under test is not configured with the test key")
        env = {name: value for name, value in os.environ.items() if name != "VELMO_TEST_ONLY_RELEASE"}
        for command in (["cmake", "--build", BUILD, "--target", "bundle"],
                        ["cpack", "-G", "DEB", "-B", BUILD / "refused-package", "--config", BUILD / "CPackConfig.cmake"]):
            with self.subTest(command[1] if command[0] == "cmake" else "cpack"):
                made = run(command, env=env)
                self.assertNotEqual(made.returncode, 0)
                self.assertIn("this build trusts the test-only update key", made.stdout + made.stderr)
        shutil.rmtree(BUILD / "refused-package", ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
