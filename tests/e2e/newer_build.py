"""The client built once more, as a newer version signed for with the test key, so that the
update tests have a real release to update to.

    archive = newer_build.build_newer_bundle()   # velmo-0.3.7-linux-<arch>.tar.gz

The tree lives in the build folder (VELMO_BUILD_DIR)/newer-client and is built only as far
as the bundle needs; once built, a call costs the repacking. CTest runs this file as the
fixture of the update tests, so that a cold build is not counted against them.
"""

import base64
import os
import pathlib
import platform
import subprocess
import sys

SOURCE = pathlib.Path(__file__).resolve().parents[2]
NEWER_VERSION = "0.3.7"
TEST_KEY_FOLDER = SOURCE / "tests" / "data" / "update-test-key"
TEST_PUBLIC_KEY = TEST_KEY_FOLDER / "test-only.pub"
TEST_SECRET_KEY = TEST_KEY_FOLDER / "test-only.key"
JOBS = "2"


def test_key():
    """The public key setting a test build is configured with."""
    return base64.b64encode(TEST_PUBLIC_KEY.read_bytes()).decode("ascii")


def build_folder():
    build = os.environ.get("VELMO_BUILD_DIR")
    if not build:
        raise RuntimeError("VELMO_BUILD_DIR must name the client's build folder")
    return pathlib.Path(build) / "newer-client"


def _run(command, env=None):
    result = subprocess.run(command, capture_output=True, text=True, env=env)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(map(str, command))} failed:\n{result.stdout[-4000:]}\n{result.stderr[-4000:]}")


def build_newer_bundle():
    folder = build_folder()
    # Unoptimised and without debug information: this copy only has to run, and builds fastest so.
    _run(["cmake", "-S", SOURCE, "-B", folder, "-DCMAKE_BUILD_TYPE=Debug", "-DCMAKE_CXX_FLAGS_DEBUG=-O0",
          "-DCMAKE_C_FLAGS_DEBUG=-O0", "-DVELMO_TESTS=OFF", f"-DVELMO_VERSION={NEWER_VERSION}",
          f"-DVELMO_UPDATER_PUBLIC_KEY={test_key()}"])
    # A bundle that trusts the test key is for these tests only; the bundle target wants that said.
    _run(["cmake", "--build", folder, f"-j{JOBS}", "--target", "bundle"], env={**os.environ, "VELMO_TEST_ONLY_RELEASE": "1"})
    archive = folder / f"velmo-{NEWER_VERSION}-linux-{platform.machine()}.tar.gz"
    if not archive.exists():
        raise RuntimeError(f"the bundle target made no {archive}")
    return archive


def built_with_test_key():
    """Whether the client under test (VELMO_UPDATER_PUBLIC_KEY as configured) trusts the test key."""
    return os.environ.get("VELMO_UPDATER_PUBLIC_KEY") == test_key()


if __name__ == "__main__":
    if not built_with_test_key():
        print("the client under test was not configured with the test key; the update tests skip")
        sys.exit(0)
    print(build_newer_bundle())
