"use strict";

(() => {
  const TRY_AGAIN_LABEL = "Try again";
  const TRYING_LABEL = "Trying\u2026";
  const UNKNOWN_REASON = "The connection failed.";
  // After "Try again" ended on this page once more.
  const TRIED_AGAIN = "Tried again: still no connection";

  const invoke = (command, args) => window.__velmo.invoke(command, args);

  const server = document.getElementById("server");
  const reason = document.getElementById("reason");
  const retry = document.getElementById("retry");
  const change = document.getElementById("change");
  const errorLine = document.getElementById("error");

  function failureText(failure) {
    if (failure instanceof Error) return failure.message;
    return String(failure);
  }

  function showFailure(failure) {
    errorLine.textContent = failureText(failure);
    retry.disabled = false;
    retry.textContent = TRY_AGAIN_LABEL;
    // The pressed button lost the focus while it was disabled.
    retry.focus();
  }

  function describe() {
    Promise.resolve()
      .then(() => invoke("unreachable_server"))
      .then((answer) => {
        server.textContent = answer && typeof answer.server === "string" ? answer.server : "";
        reason.textContent = answer && typeof answer.reason === "string" ? answer.reason : UNKNOWN_REASON;
        const repeats = answer && Number.isInteger(answer.repeats) ? answer.repeats : 0;
        if (repeats > 0) {
          errorLine.textContent = TRIED_AGAIN + (repeats > 1 ? ` (${repeats} times).` : ".");
        }
      })
      .catch(showFailure)
      .finally(() => retry.focus());
  }

  // Each press loads the server once; on success the window leaves this page.
  retry.addEventListener("click", () => {
    errorLine.textContent = "";
    retry.disabled = true;
    retry.textContent = TRYING_LABEL;
    Promise.resolve().then(() => invoke("retry_server")).catch(showFailure);
  });

  change.addEventListener("click", () => {
    errorLine.textContent = "";
    Promise.resolve().then(() => invoke("change_server")).catch(showFailure);
  });

  describe();
})();
