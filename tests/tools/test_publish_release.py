"""The administrators' release tool, with the real minisign: what it writes is what the
clients read."""

import base64
import datetime
import io
import json
import pathlib
import subprocess
import tarfile
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "publish-release"
SERVER = "https://chat.example.com"


def elf_program(machine):
    """The start of an ELF file of a 64-bit little-endian build for the e_machine."""
    return b"\x7fELF\x02\x01\x01" + bytes(11) + machine.to_bytes(2, "little") + bytes(44)


def program_with_key(public_key_file, start=b"#!/bin/sh\n"):
    """A program that carries the updater key as the build compiles it in."""
    return start + b"# " + base64.b64encode(public_key_file.read_bytes()) + b"\n"


def bundle(path, version, identifier="chat.velmo.client", program=b"#!/bin/sh\n"):
    with tarfile.open(path, "w:gz") as tar:
        for name, data, mode in (("velmo/velmo", program, 0o755),
                                 ("velmo/velmo-bundle.json",
                                  json.dumps({"identifier": identifier, "version": version}).encode(), 0o644)):
            info = tarfile.TarInfo(name)
            info.size, info.mode = len(data), mode
            tar.addfile(info, io.BytesIO(data))
    return path


class PublishReleaseTest(unittest.TestCase):
    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="velmo-publish-"))
        self.addCleanup(subprocess.run, ["rm", "-rf", str(self.root)])
        self.public, self.secret = self.root / "release.pub", self.root / "release.key"
        subprocess.run(["minisign", "-G", "-W", "-p", self.public, "-s", self.secret], check=True,
                       capture_output=True)
        self.served = self.root / "downloads" / "desktop"

    def bundle(self, path, version, start=b"#!/bin/sh\n", **options):
        """A bundle whose program trusts the release key."""
        return bundle(path, version, program=program_with_key(self.public, start), **options)

    def publish(self, archive, notes=None, force=False):
        command = [SCRIPT, archive, "--key", self.secret, "--server", SERVER + "/", "--into", self.served]
        if force:
            command.append("--force")
        if notes:
            command += ["--notes", notes]
        return subprocess.run(command, capture_output=True, text=True)

    def manifest(self):
        return json.loads((self.served / "latest.json").read_text())

    def test_the_manifest_names_the_signed_archive_of_the_version(self):
        archive = self.bundle(self.root / "velmo-0.3.7-linux-x86_64.tar.gz", "0.3.7")
        result = self.publish(archive, notes="Faster start")
        self.assertEqual(result.returncode, 0, result.stderr)

        manifest = self.manifest()
        self.assertEqual(list(manifest), ["version", "notes", "pub_date", "platforms"])
        self.assertEqual(manifest["version"], "0.3.7")
        self.assertEqual(manifest["notes"], "Faster start")
        published = datetime.datetime.fromisoformat(manifest["pub_date"].replace("Z", "+00:00"))
        self.assertLess(abs(datetime.datetime.now(datetime.timezone.utc) - published).total_seconds(), 120)
        entry = manifest["platforms"]["linux-x86_64-bundle"]
        self.assertEqual(entry["url"], SERVER + "/downloads/desktop/velmo-0.3.7-linux-x86_64.tar.gz")
        self.assertEqual((self.served / "velmo-0.3.7-linux-x86_64.tar.gz").read_bytes(), archive.read_bytes())

        # The signature text is the whole signature file; minisign accepts it for the archive
        # and its trusted comment carries the version as a tab-separated part.
        signature_file = self.root / "check.minisig"
        signature_file.write_bytes(base64.b64decode(entry["signature"], validate=True))
        lines = signature_file.read_text().splitlines()
        self.assertEqual(len(lines), 4)
        self.assertIn("version:0.3.7", lines[2].removeprefix("trusted comment: ").split("\t"))
        verified = subprocess.run(["minisign", "-V", "-p", self.public, "-m", archive, "-x", signature_file],
                                  capture_output=True, text=True)
        self.assertEqual(verified.returncode, 0, verified.stderr)

    def test_a_second_platform_joins_and_a_new_version_replaces(self):
        for name in ("velmo-0.3.7-linux-x86_64.tar.gz", "velmo-0.3.7-linux-aarch64.tar.gz"):
            self.assertEqual(self.publish(self.bundle(self.root / name, "0.3.7")).returncode, 0)
        self.assertEqual(sorted(self.manifest()["platforms"]), ["linux-aarch64-bundle", "linux-x86_64-bundle"])

        self.assertEqual(self.publish(self.bundle(self.root / "velmo-0.3.8-linux-x86_64.tar.gz", "0.3.8")).returncode, 0)
        manifest = self.manifest()
        self.assertEqual(manifest["version"], "0.3.8")
        self.assertEqual(list(manifest["platforms"]), ["linux-x86_64-bundle"])

    def test_the_processor_is_named_as_the_clients_name_it_and_must_match_the_programs(self):
        x86_64, aarch64, arm = 62, 183, 40
        cases = [
            ("velmo-0.3.7-linux-x86_64.tar.gz", x86_64, "linux-x86_64-bundle"),
            ("velmo-0.3.7-linux-armv7l.tar.gz", arm, "linux-arm-bundle"),
            ("velmo-0.3.7-linux-arm64.tar.gz", aarch64, "linux-aarch64-bundle"),
        ]
        for name, machine, key in cases:
            with self.subTest(name):
                result = self.publish(self.bundle(self.root / name, "0.3.7", start=elf_program(machine)))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(key, self.manifest()["platforms"])
                signature = base64.b64decode(self.manifest()["platforms"][key]["signature"]).decode()
                self.assertIn(f"file:{name}", signature.splitlines()[2].split("\t"))

        renamed = self.bundle(self.root / "velmo-0.3.8-linux-x86_64.tar.gz", "0.3.8", start=elf_program(aarch64))
        result = self.publish(renamed)
        self.assertEqual(result.returncode, 1)
        self.assertIn("the archive's name says x86_64 but its velmo/velmo is built for aarch64", result.stderr)
        self.assertEqual(self.manifest()["version"], "0.3.7")

    def test_a_bundle_whose_program_trusts_another_key_is_refused(self):
        other = self.root / "other.pub"
        subprocess.run(["minisign", "-G", "-W", "-p", other, "-s", self.root / "other.key"], check=True,
                       capture_output=True)
        cases = [("another key", program_with_key(other)), ("no key at all", b"#!/bin/sh\n")]
        for name, program in cases:
            with self.subTest(name):
                archive = bundle(self.root / "velmo-0.3.7-linux-x86_64.tar.gz", "0.3.7", program=program)
                result = self.publish(archive)
                self.assertEqual(result.returncode, 1)
                self.assertIn("the bundle's program does not trust the key given with --key", result.stderr)
                self.assertFalse((self.served / "latest.json").exists())

    def test_the_version_must_be_semantic_and_not_older_than_the_published_unless_forced(self):
        nightly = self.bundle(self.root / "velmo-nightly-linux-x86_64.tar.gz", "nightly")
        result = self.publish(nightly)
        self.assertEqual(result.returncode, 1)
        self.assertIn("the version nightly is not a semantic version", result.stderr)

        self.assertEqual(self.publish(self.bundle(self.root / "velmo-0.3.8-linux-x86_64.tar.gz", "0.3.8")).returncode, 0)
        cases = [("older", "0.3.7", False, 1), ("a pre-release of the same", "0.3.8-rc.1", False, 1),
                 ("the same for another platform", "0.3.8", False, 0), ("older, forced", "0.3.7", True, 0)]
        for label, version, force, status in cases:
            with self.subTest(label):
                archive = self.bundle(self.root / f"velmo-{version}-linux-aarch64.tar.gz", version,
                                      start=elf_program(183))
                result = self.publish(archive, force=force)
                self.assertEqual(result.returncode, status, result.stderr)
                if status:
                    self.assertIn(f"{version} is older than the published 0.3.8", result.stderr)
                    self.assertIn("--force", result.stderr)
        self.assertEqual(self.manifest()["version"], "0.3.7")
        # Every served file was replaced whole: no partial file is left.
        self.assertEqual([p.name for p in self.served.iterdir() if p.name.startswith(".")], [])
        self.assertTrue((self.served / "velmo-0.3.7-linux-aarch64.tar.gz.minisig").exists())

    def test_archives_that_do_not_match_their_name_are_refused(self):
        cases = [
            ("version differs from the name", "velmo-0.3.7-linux-x86_64.tar.gz", "0.3.6", "chat.velmo.client"),
            ("another application's bundle", "velmo-0.3.7-linux-x86_64.tar.gz", "0.3.7", "org.example.other"),
            ("name without platform", "velmo-0.3.7.tar.gz", "0.3.7", "chat.velmo.client"),
        ]
        for label, name, version, identifier in cases:
            with self.subTest(label):
                archive = self.bundle(self.root / name, version, identifier=identifier)
                result = self.publish(archive)
                self.assertNotEqual(result.returncode, 0)
                self.assertTrue(result.stderr.startswith("publish-release: "), result.stderr)
                self.assertFalse((self.served / "latest.json").exists())


if __name__ == "__main__":
    unittest.main()
