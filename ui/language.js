"use strict";

// The client's texts in the user's language. catalogue.js, which the client writes from its
// catalogue for the user's language, holds the translations; a text without one stays as
// written. Marked elements are translated here: data-l10n (the text; "html": the markup) and
// data-l10n-label (the accessible name).
const velmoLanguage = (() => {
  const catalogue = window.__velmoCatalogue || {};
  const texts = catalogue.texts || {};
  // For each text with a number, its form for 0 to 199; a larger number n takes the form of
  // 100 + n % 100, the same in every language's rule.
  const plurals = catalogue.plurals || {};
  const numbers = catalogue.numbers || "";

  const own = (table, key) => Object.prototype.hasOwnProperty.call(table, key);
  const fill = (text, values) => {
    let next = 0;
    return text.replace(/\{\}/g, (slot) => (next < values.length ? String(values[next++]) : slot));
  };
  const normalised = (text) => text.replace(/\s+/g, " ").trim();

  const _ = (text, ...values) => fill(own(texts, text) ? texts[text] : text, values);

  function _n(singular, plural, n, ...values) {
    const forms = own(plurals, singular) ? plurals[singular] : null;
    const text = forms ? forms[n < 200 ? n : 100 + (n % 100)] : n === 1 ? singular : plural;
    return fill(text, values);
  }

  // Without a locale (C, POSIX), numbers are written as they always were.
  const decimal = (value, digits) =>
    numbers
      ? new Intl.NumberFormat(numbers, { minimumFractionDigits: digits, maximumFractionDigits: digits,
        useGrouping: false }).format(value)
      : value.toFixed(digits);
  const percent = (value) =>
    numbers
      ? new Intl.NumberFormat(numbers, { style: "percent", maximumFractionDigits: 0, useGrouping: false })
        .format(value / 100)
      : value + "%";

  for (const element of document.querySelectorAll("[data-l10n]")) {
    const markup = element.dataset.l10n === "html";
    const source = normalised(markup ? element.innerHTML : element.textContent);
    if (!own(texts, source)) continue;
    // The catalogue is the client's own, installed with it.
    if (markup) element.innerHTML = texts[source];
    else element.textContent = texts[source];
  }
  for (const element of document.querySelectorAll("[data-l10n-label]")) {
    const source = element.getAttribute("aria-label");
    if (own(texts, source)) element.setAttribute("aria-label", texts[source]);
  }
  if (catalogue.language) document.documentElement.lang = catalogue.language;

  return { _, _n, decimal, percent };
})();
