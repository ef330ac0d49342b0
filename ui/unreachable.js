"use strict";

(() => {
  const { _, _n } = velmoLanguage;
  const TRY_AGAIN_LABEL = _("Try again");
  const TRYING_LABEL = _("Trying\u2026");
  const UNKNOWN_REASON = _("The connection failed.");
  // After "Try again" ended on this page once more, and after it did so several times in a row.
  const TRIED_AGAIN = _("Tried again: still no connection.");
  const triedAgainTimes = (repeats) =>
    _n("Tried again: still no connection ({} time).", "Tried again: still no connection ({} times).", repeats, repeats);
  const nextTryText = (seconds) => _("Trying again by itself in {} s.", seconds);

  const invoke = (command, args) => window.__velmo.invoke(command, args);

  const server = document.getElementById("server");
  const reason = document.getElementById("reason");
  const retry = document.getElementById("retry");
  const change = document.getElementById("change");
  const errorLine = document.getElementById("error");
  const nextTry = document.getElementById("next-try");
  const certificate = document.getElementById("certificate");
  const problems = document.getElementById("problems");
  let countdown = null;

  function stopCountdown() {
    if (countdown !== null) clearInterval(countdown);
    countdown = null;
    nextTry.textContent = "";
  }

  // The client's schedule says when; the page counts down so the user sees it coming.
  function startCountdown(seconds) {
    let left = seconds;
    nextTry.textContent = nextTryText(left);
    countdown = setInterval(() => {
      left -= 1;
      if (left > 0) {
        nextTry.textContent = nextTryText(left);
      } else {
        tryAgain();
      }
    }, 1000);
  }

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

  const text = (value) => (typeof value === "string" ? value : "");

  // Every text is the certificate's own, chosen by whoever made it: set as text, never as markup.
  function showCertificate(facts) {
    if (!facts || typeof facts !== "object") return;
    const fields = { subject: "subject", issuer: "issuer", "valid-from": "valid_from",
      "valid-until": "valid_until", advice: "advice" };
    for (const [id, key] of Object.entries(fields)) document.getElementById(id).textContent = text(facts[key]);
    // The fingerprint wraps only between its bytes, so that each pair reads whole.
    const bytes = text(facts.fingerprint).split(":");
    document.getElementById("fingerprint").replaceChildren(...bytes.flatMap((pair, index) =>
      index + 1 < bytes.length ? [document.createTextNode(`${pair}:`), document.createElement("wbr")]
        : [document.createTextNode(pair)]));
    problems.replaceChildren(...(Array.isArray(facts.problems) ? facts.problems : []).map((problem) => {
      const item = document.createElement("li");
      item.textContent = text(problem);
      return item;
    }));
    certificate.hidden = false;
  }

  function describe() {
    Promise.resolve()
      .then(() => invoke("unreachable_server"))
      .then((answer) => {
        server.textContent = answer && typeof answer.server === "string" ? answer.server : "";
        reason.textContent = answer && typeof answer.reason === "string" ? answer.reason : UNKNOWN_REASON;
        const repeats = answer && Number.isInteger(answer.repeats) ? answer.repeats : 0;
        if (repeats > 0) {
          errorLine.textContent = repeats > 1 ? triedAgainTimes(repeats) : TRIED_AGAIN;
        }
        change.hidden = Boolean(answer && answer.can_change_server === false);
        if (answer) showCertificate(answer.certificate);
        if (answer && Number.isInteger(answer.next_try) && answer.next_try > 0) startCountdown(answer.next_try);
      })
      .catch(showFailure)
      .finally(() => retry.focus());
  }

  // Each try loads the server once; on success the window leaves this page, on failure
  // it comes back here with the next try further off.
  function tryAgain() {
    stopCountdown();
    errorLine.textContent = "";
    retry.disabled = true;
    retry.textContent = TRYING_LABEL;
    Promise.resolve().then(() => invoke("retry_server")).catch(showFailure);
  }

  retry.addEventListener("click", tryAgain);

  change.addEventListener("click", () => {
    stopCountdown();
    errorLine.textContent = "";
    Promise.resolve().then(() => invoke("change_server")).catch(showFailure);
  });

  describe();
})();
