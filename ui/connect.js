"use strict";

(() => {
  const { _ } = velmoLanguage;
  const CONNECT_LABEL = _("Connect");
  const CONNECTING_LABEL = _("Connecting\u2026");
  const CANCEL_LABEL = _("Cancel");
  // "{}" is the server's host.
  const BACK_LABEL = (host) => _("Back to {}", host);
  // "{}" is what was typed after the server's address.
  const LEFT_OUT = (rest) => _("Only the server is used: \u201c{}\u201d is left out.", rest);
  // Where the menu with "Change server…" is when the desktop shows no tray icon.
  const NO_TRAY_HINT = _("You can switch servers later from the menu that F10 opens.");
  const DEV_SERVER = "http://localhost:3000";
  const DRAG_REGION_ATTRIBUTE = "data-velmo-drag-region";
  const SVG_NS = "http://www.w3.org/2000/svg";

  const WINDOW_BUTTONS = [
    { label: _("Minimize"), icon: "M0 5h10", action: "minimize" },
    { label: _("Maximize"), icon: "M0.5 0.5h9v9h-9z", action: "toggleMaximize" },
    { label: _("Close"), icon: "M0 0l10 10M10 0L0 10", action: "close" },
  ];

  const bridge = () => window.__velmo;
  const invoke = (command, args) => bridge().invoke(command, args);
  // The window operations sit on the bridge object itself and act on the calling window.
  const currentWindow = () => bridge();

  const form = document.getElementById("form");
  const field = document.getElementById("url");
  const errorLine = document.getElementById("error");
  const button = document.getElementById("submit");
  const secondButton = document.getElementById("back");
  const hint = document.getElementById("hint");
  const note = document.getElementById("note");

  // The server the window was connected to before this page, if any: the way back.
  let backTo = null;
  let connecting = false;

  function windowButton({ label, icon, action }) {
    const element = document.createElement("button");
    element.type = "button";
    element.className = action === "close" ? "win-btn close" : "win-btn";
    element.setAttribute("aria-label", label);

    const svg = document.createElementNS(SVG_NS, "svg");
    svg.setAttribute("viewBox", "0 0 10 10");
    svg.setAttribute("aria-hidden", "true");
    const path = document.createElementNS(SVG_NS, "path");
    path.setAttribute("d", icon);
    svg.append(path);
    element.append(svg);

    element.addEventListener("click", () => {
      Promise.resolve()
        .then(() => currentWindow()[action]())
        .catch(() => {});
    });
    return element;
  }

  function addTitleBar() {
    const marker = document.documentElement.dataset.desktopTitlebar;
    if (!marker) return;
    const bar = document.createElement("div");
    bar.className = "titlebar";
    bar.setAttribute(DRAG_REGION_ATTRIBUTE, "");
    if (marker === "windows") {
      for (const entry of WINDOW_BUTTONS) bar.append(windowButton(entry));
    }
    document.body.prepend(bar);
  }

  function focusField() {
    field.focus();
    field.select();
  }

  function prefill() {
    Promise.resolve()
      .then(() => invoke("current_server"))
      .then((answer) => {
        if (typeof answer.url === "string") field.value = answer.url;
        else field.value = answer.dev ? DEV_SERVER : "";
        // The way back leads to the server shown, also when the field holds another one typed.
        if (typeof answer.back_to === "string") backTo = answer.back_to;
        else if (answer.back === true && typeof answer.url === "string") backTo = answer.url;
        if (answer.tray === false) hint.textContent = NO_TRAY_HINT;
        // Back from a server tried that did not load: the text typed, to correct, and why.
        if (typeof answer.error === "string") showError(answer.error);
        showLeftOut(field.value);
        showSecondButton();
      })
      .catch(() => {})
      .finally(focusField);
  }

  function failureText(failure) {
    if (failure instanceof Error) return failure.message;
    return String(failure);
  }

  function hostOf(address) {
    try {
      return new URL(address).host;
    } catch (_) {
      return address;
    }
  }

  // Cancel while connecting; otherwise the way back, when there is one.
  function showSecondButton() {
    if (connecting) {
      secondButton.textContent = CANCEL_LABEL;
      secondButton.hidden = false;
    } else if (backTo !== null) {
      secondButton.textContent = BACK_LABEL(hostOf(backTo));
      secondButton.hidden = false;
    } else {
      secondButton.hidden = true;
    }
  }

  // The note about what is left out of the address stays until the text changes.
  function setIdle() {
    connecting = false;
    form.removeAttribute("aria-busy");
    button.disabled = false;
    button.textContent = CONNECT_LABEL;
    showSecondButton();
  }

  function setConnecting() {
    connecting = true;
    form.setAttribute("aria-busy", "true");
    button.disabled = true;
    button.textContent = CONNECTING_LABEL;
    showSecondButton();
  }

  function cancel() {
    Promise.resolve()
      .then(() => invoke("cancel_connect"))
      .catch(() => {})
      .finally(() => {
        setIdle();
        focusField();
      });
  }

  function goBack() {
    Promise.resolve().then(() => invoke("retry_server")).catch(showFailure);
  }

  function secondAction() {
    if (connecting) cancel();
    else if (backTo !== null) goBack();
  }

  function showError(text) {
    errorLine.textContent = text;
    field.setAttribute("aria-invalid", "true");
  }

  function showFailure(failure) {
    showError(failureText(failure));
    setIdle();
    field.focus();
  }

  // The client opens a server's own start page: a path, query or fragment typed with the
  // address is left out, and the page says so rather than drop it silently.
  function leftOut(typed) {
    const text = typed.trim();
    if (text === "") return "";
    let address;
    try {
      address = new URL(/^[a-z][a-z0-9+.-]*:\/\//i.test(text) ? text : "https://" + text);
    } catch (_) {
      return "";
    }
    return (address.pathname === "/" ? "" : address.pathname) + address.search + address.hash;
  }

  function showLeftOut(typed) {
    const rest = leftOut(typed);
    note.textContent = rest ? LEFT_OUT(rest) : "";
    note.hidden = !rest;
  }

  function submit(event) {
    event.preventDefault();
    showLeftOut(field.value);
    errorLine.textContent = "";
    field.removeAttribute("aria-invalid");
    setConnecting();
    // On success the window navigates away; nothing is left to do here.
    Promise.resolve()
      .then(() => invoke("connect", { url: field.value }))
      .catch(showFailure);
  }

  addTitleBar();
  prefill();
  form.addEventListener("submit", submit);
  field.addEventListener("input", () => {
    note.hidden = true;
  });
  secondButton.addEventListener("click", secondAction);
  document.addEventListener("keydown", (event) => {
    if (event.key !== "Escape" || secondButton.hidden) return;
    event.preventDefault();
    secondAction();
  });
})();
