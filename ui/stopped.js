"use strict";

(() => {
  const { _ } = velmoLanguage;
  const RELOAD_LABEL = _("Reload");
  const RELOADING_LABEL = _("Reloading\u2026");

  const invoke = (command, args) => window.__velmo.invoke(command, args);

  const server = document.getElementById("server");
  const reload = document.getElementById("reload");
  const errorLine = document.getElementById("error");

  function showFailure(failure) {
    errorLine.textContent = failure instanceof Error ? failure.message : String(failure);
    reload.disabled = false;
    reload.textContent = RELOAD_LABEL;
    reload.focus();
  }

  reload.addEventListener("click", () => {
    errorLine.textContent = "";
    reload.disabled = true;
    reload.textContent = RELOADING_LABEL;
    Promise.resolve().then(() => invoke("reload_server")).catch(showFailure);
  });

  Promise.resolve()
    .then(() => invoke("stopped_server"))
    .then((answer) => {
      server.textContent = answer && typeof answer.server === "string" ? answer.server : "";
    })
    .catch(showFailure)
    .finally(() => reload.focus());
})();
