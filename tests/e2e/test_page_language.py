"""The built-in pages' own texts in the user's language, in the engine the client uses: the pages
as built, beside a catalogue.js as the client writes it (a table of translations, the forms of
each count, the language and the locale numbers are written in). The launch page writes its
megabytes and percentage in the locale's way, the unreachable page picks the form of its count by
the language's rule, and the marked texts of the markup are translated."""

import json
import os
import pathlib
import shutil
import subprocess
import tempfile

from harness import ClientTestCase
from test_built_in_pages_access import LAUNCH_ANSWERS, RENDERER

TRIED = "Tried again: still no connection ({} time)."
FRENCH_TRIED = ["Nouvelle tentative\u00a0: toujours pas de connexion ({} fois)."] * 2
SANDBOX_ADVICE = (
    "An administrator can install the <code>bubblewrap</code> and <code>xdg-dbus-proxy</code> packages and allow "
    "unprivileged user namespaces (the kernel setting <code>kernel.unprivileged_userns_clone=1</code>, or the "
    "security module's rule for <code>bwrap</code>). To show the pages without this protection anyway, start Velmo "
    "with <code>--without-sandbox</code>.")
PLURAL_RULES = {"de": lambda n: 0 if n == 1 else 1, "fr": lambda n: 0 if n <= 1 else 1}

TEXT_PROBE = """
await pause(300);
post({lang: document.documentElement.lang, title: document.title,
  texts: [...document.querySelectorAll("h1, p, button, dt")].map((element) => element.textContent.trim())
    .filter((text) => text !== ""),
  labels: [...document.querySelectorAll("[aria-label]")].map((element) => element.getAttribute("aria-label"))});
"""


def catalogue(language, numbers, texts, plurals=None):
    rule = PLURAL_RULES.get(language, lambda n: 0 if n == 1 else 1)
    forms = {singular: [choices[rule(n)] for n in range(200)] for singular, choices in (plurals or {}).items()}
    return "window.__velmoCatalogue = " + json.dumps(
        {"language": language, "numbers": numbers, "texts": texts, "plurals": forms}) + ";\n"


class PageLanguageTest(ClientTestCase):
    tray_host = False

    def render(self, page, answers, catalogue_script):
        folder = pathlib.Path(tempfile.mkdtemp(dir=self.home))
        for built in (pathlib.Path(os.environ["VELMO_BUILD_DIR"]) / "ui" / "pages").iterdir():
            shutil.copy(built, folder)
        if catalogue_script is not None:
            (folder / "catalogue.js").write_text(catalogue_script)
        result = subprocess.run(["/usr/bin/python3", "-c", RENDERER, folder / page, json.dumps(answers), TEXT_PROBE,
                                 "{}"], env=self.env, capture_output=True, text=True, timeout=90)
        self.assertEqual(result.returncode, 0, result.stderr)
        outcome = json.loads(result.stdout.strip().splitlines()[-1])
        self.assertIsNotNone(outcome, result.stderr)
        return outcome

    def test_the_launch_page_writes_numbers_in_the_locales_way(self):
        german = {"Downloading update\u2026 {}": "Update wird heruntergeladen\u2026 {}", "{} of {} MB": "{} von {} MB",
                  "Update progress": "Fortschritt des Updates"}
        french = {"Downloading update\u2026 {}": "T\u00e9l\u00e9chargement de la mise \u00e0 jour\u2026 {}",
                  "{} of {} MB": "{} sur {}\u00a0Mo"}
        cases = [
            (None, "Downloading update\u2026 23%", "Velmo 1.2.0 \u00b7 2.3 of 10.0 MB", "Update progress", "en"),
            (catalogue("", "en-US", {}), "Downloading update\u2026 23%", "Velmo 1.2.0 \u00b7 2.3 of 10.0 MB",
             "Update progress", "en"),
            (catalogue("de", "de-DE", german), "Update wird heruntergeladen\u2026 23\u00a0%",
             "Velmo 1.2.0 \u00b7 2,3 von 10,0 MB", "Fortschritt des Updates", "de"),
            # Messages in German, numbers as the C locale writes them.
            (catalogue("de", "", german), "Update wird heruntergeladen\u2026 23%", "Velmo 1.2.0 \u00b7 2.3 von 10.0 MB",
             "Fortschritt des Updates", "de"),
            (catalogue("fr", "fr-FR", french), "T\u00e9l\u00e9chargement de la mise \u00e0 jour\u2026 23\u00a0%",
             "Velmo 1.2.0 \u00b7 2,3 sur 10,0\u00a0Mo", "Update progress", "fr"),
        ]
        for script, status, detail, label, lang in cases:
            seen = self.render("updater.html", LAUNCH_ANSWERS, script)
            self.assertEqual((seen["texts"][:2], seen["labels"], seen["lang"]), ([status, detail], [label], lang),
                             script)

    def test_the_unreachable_page_picks_the_form_of_its_count_and_translates_its_markup(self):
        answers = {"unreachable_server": {"server": "https://chat.example.com", "reason": "Es hat abgelehnt.",
                                          "repeats": 3}}
        french = {"Can't reach the server": "Serveur injoignable", "Try again": "R\u00e9essayer",
                  "Velmo can't reach the server": "Velmo ne parvient pas \u00e0 joindre le serveur"}
        seen = self.render("unreachable.html", answers, catalogue("fr", "fr-FR", french, {TRIED: FRENCH_TRIED}))
        self.assertEqual(seen["lang"], "fr")
        self.assertEqual(seen["title"], "Serveur injoignable")
        self.assertIn("Velmo ne parvient pas \u00e0 joindre le serveur", seen["texts"])
        self.assertIn("R\u00e9essayer", seen["texts"])
        self.assertIn("Change server\u2026", seen["texts"], "a text without a translation stays as written")
        self.assertIn("Nouvelle tentative\u00a0: toujours pas de connexion (3 fois).", seen["texts"])

        english = self.render("unreachable.html", answers, None)
        self.assertIn("Tried again: still no connection (3 times).", english["texts"])
        self.assertEqual(english["title"], "Can't reach the server")

        # A paragraph with markup is keyed and translated with its markup.
        seen = self.render("sandbox.html", {}, catalogue("fr", "", {SANDBOX_ADVICE: (
            "Un administrateur peut installer les paquets <code>bubblewrap</code> et <code>xdg-dbus-proxy</code>.")}))
        self.assertIn("Un administrateur peut installer les paquets bubblewrap et xdg-dbus-proxy.", seen["texts"])


if __name__ == "__main__":
    import unittest
    unittest.main()
