"use strict";

(() => {
  const POLL_INTERVAL_MS = 150;
  const NO_BREAK_SPACE = "\u00a0";
  const SEPARATOR = " \u00b7 ";
  const { _, decimal, percent: percentText } = velmoLanguage;
  const CHECKING = _("Checking for updates\u2026");
  const DOWNLOADING = _("Downloading update\u2026");
  // "{}" is the percentage done.
  const DOWNLOADING_PERCENT = (done) => _("Downloading update\u2026 {}", done);
  const INSTALLING = _("Installing update\u2026");
  const PRODUCT_NAME = "@VELMO_PRODUCT_NAME@";
  // "{}" is the product name.
  const STARTING = _("Starting {}\u2026", PRODUCT_NAME);
  const ALMOST_THERE = _("almost there");
  // Megabytes downloaded, of the whole.
  const MEGABYTES_OF = (done, total) => _("{} of {} MB", done, total);
  const MEGABYTES = (done) => _("{} MB", done);

  const status = document.getElementById("status");
  const bar = document.getElementById("bar");
  const fill = document.getElementById("fill");
  const detail = document.getElementById("detail");

  const megabytes = (bytes) => decimal(bytes / 1000000, 1);

  // Divide first, then scale: 29 of 100 bytes is 28 %, as 0.29 * 100 falls just below 29.
  const percentage = (downloaded, total) =>
    total ? Math.min(100, Math.floor((downloaded / total) * 100)) : null;

  const versionLabel = (version) => (version ? PRODUCT_NAME + " " + version : "");

  // What one status record looks like on screen; `percent` is null for an indeterminate bar.
  function view({ phase, version, downloaded, total }) {
    const label = versionLabel(version);
    switch (phase) {
      case "downloading": {
        const percent = percentage(downloaded, total);
        if (percent === null) {
          return {
            status: DOWNLOADING,
            detail: label + SEPARATOR + MEGABYTES(megabytes(downloaded)),
            percent: null,
          };
        }
        return {
          status: DOWNLOADING_PERCENT(percentText(percent)),
          detail: label + SEPARATOR + MEGABYTES_OF(megabytes(downloaded), megabytes(total)),
          percent,
          value: percent,
        };
      }
      case "installing":
        return { status: INSTALLING, detail: label + SEPARATOR + ALMOST_THERE, percent: 100 };
      case "starting":
        return { status: STARTING, detail: NO_BREAK_SPACE, percent: null };
      default:
        return { status: CHECKING, detail: NO_BREAK_SPACE, percent: null };
    }
  }

  function render(record) {
    const shown = view(record);
    status.textContent = shown.status;
    detail.textContent = shown.detail;
    if (shown.percent === null) {
      bar.setAttribute("data-indeterminate", "");
      return;
    }
    bar.removeAttribute("data-indeterminate");
    fill.style.width = shown.percent + "%";
    if (shown.value !== undefined) bar.setAttribute("aria-valuenow", String(shown.value));
  }

  async function poll() {
    try {
      render(await window.__velmo.invoke("startup_status"));
    } catch {
      // The call fails while the window is being closed; the next poll simply follows.
    }
    setTimeout(poll, POLL_INTERVAL_MS);
  }

  poll();
})();
