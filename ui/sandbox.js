"use strict";

// The client names the reason in the address it loads this page with.
(() => {
  const reason = new URLSearchParams(location.search).get("reason");
  document.getElementById("reason").textContent = reason || "";
})();
