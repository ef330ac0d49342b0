"use strict";

(() => {
  const CONNECT_LABEL = "Connect";
  const CONNECTING_LABEL = "Connecting\u2026";
  const DEV_SERVER = "http://localhost:3000";
  const DRAG_REGION_ATTRIBUTE = "data-velmo-drag-region";
  const SVG_NS = "http://www.w3.org/2000/svg";

  const WINDOW_BUTTONS = [
    { label: "Minimize", icon: "M0 5h10", action: "minimize" },
    { label: "Maximize", icon: "M0.5 0.5h9v9h-9z", action: "toggleMaximize" },
    { label: "Close", icon: "M0 0l10 10M10 0L0 10", action: "close" },
  ];

  const bridge = () => window.__velmo;
  const invoke = (command, args) => bridge().invoke(command, args);
  // The window operations sit on the bridge object itself and act on the calling window.
  const currentWindow = () => bridge();

  const form = document.getElementById("form");
  const field = document.getElementById("url");
  const errorLine = document.getElementById("error");
  const button = document.getElementById("submit");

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
      })
      .catch(() => {})
      .finally(focusField);
  }

  function failureText(failure) {
    if (failure instanceof Error) return failure.message;
    return String(failure);
  }

  function setIdle() {
    button.disabled = false;
    button.textContent = CONNECT_LABEL;
  }

  function setConnecting() {
    button.disabled = true;
    button.textContent = CONNECTING_LABEL;
  }

  function showFailure(failure) {
    errorLine.textContent = failureText(failure);
    field.setAttribute("aria-invalid", "true");
    setIdle();
    field.focus();
  }

  function submit(event) {
    event.preventDefault();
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
})();
