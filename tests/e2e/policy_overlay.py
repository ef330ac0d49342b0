"""The administrator's policy file shown to a client alone: a private mount namespace in
which /etc is overlaid with a folder holding velmo/policies.json, an organisation's
authority beside it if given, and a given authority bundle as the system's (needs root);
the machine's /etc is never touched. Like the administrator's own, the files there are
root's and writable by root alone."""

import pathlib

# Sets up the overlay, then runs the rest of the command line in it.
OVERLAY_SCRIPT = """
set -e
scratch="$1"; policy="$2"; bundle="$3"; authority="$4"; shift 4
mount -t tmpfs tmpfs "$scratch"
mkdir -p "$scratch/upper/velmo" "$scratch/upper/ssl/certs" "$scratch/work"
cp "$policy" "$scratch/upper/velmo/policies.json"
cp "$bundle" "$scratch/upper/ssl/certs/ca-certificates.crt"
[ -z "$authority" ] || cp "$authority" "$scratch/upper/velmo/org-ca.pem"
mount -t overlay overlay -o "lowerdir=/etc,upperdir=$scratch/upper,workdir=$scratch/work" /etc
exec "$@"
"""

SYSTEM_BUNDLE = pathlib.Path("/etc/ssl/certs/ca-certificates.crt")
# Where the organisation's authority is, for the policy to name it.
ORG_AUTHORITY = "/etc/velmo/org-ca.pem"


def with_policy(folder, text, bundle, authority=None):
    """The command line prefix that runs a program under the policy text, with bundle as the
    system's authorities and authority at ORG_AUTHORITY: [program, *arguments]; folder holds
    the scratch files."""
    folder = pathlib.Path(folder) / "policy"
    folder.mkdir(exist_ok=True)
    (folder / "mount").mkdir(exist_ok=True)
    policy = folder / "policies.json"
    policy.write_text(text)
    return ["unshare", "--mount", "sh", "-c", OVERLAY_SCRIPT, "sh", str(folder / "mount"), str(policy), str(bundle),
            str(authority or "")]


def system_bundle_only(folder):
    """A copy of the system's own authorities (empty where it has none)."""
    path = pathlib.Path(folder) / "system-only.crt"
    path.write_text(SYSTEM_BUNDLE.read_text() if SYSTEM_BUNDLE.exists() else "")
    return path
