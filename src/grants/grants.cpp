/*
 * Decides whether a page in a given window holds a permission, by searching a list of grants for
 * one that both lists the permission and covers the page. Addresses and patterns go through the
 * same parser, so the comparison is between normalised texts. Patterns are parsed once, when a
 * grant is stored, and kept beside their capability. The list is shared between callers and
 * guarded by a mutex, while the known command permissions are fixed at construction and read
 * without it.
 */
#include "grants/grants.hpp"

#include <algorithm>
#include <optional>

#include "shell/local_pages.hpp"
#include "base/placeholders.hpp"
#include "url/url.hpp"

namespace velmo {
namespace {

bool contains(const std::vector<std::string>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool same_capability(const Capability& a, const Capability& b) {
    return a.identifier == b.identifier && a.windows == b.windows && a.remote_patterns == b.remote_patterns &&
           a.local == b.local && a.permissions == b.permissions && a.local_pages == b.local_pages;
}

// An address that does not parse or has no host becomes nullopt, which covers() refuses whatever
// the capability says.
std::optional<url::Url> parse_document(std::string_view frame_url) {
    auto parsed = url::parse(frame_url);
    if (!parsed || !parsed.value().has_host()) return std::nullopt;
    return std::move(parsed).value();
}

std::optional<RemotePattern> parse_pattern(std::string_view pattern) {
    bool prefix = pattern.ends_with('*');
    if (prefix) pattern.remove_suffix(1);
    auto parsed = parse_document(pattern);
    if (!parsed) return std::nullopt;
    return RemotePattern{parsed->href(), prefix};
}

// The patterns that parse, in order; add() refuses a capability with one that does not.
std::vector<RemotePattern> parse_patterns(const std::vector<std::string>& texts) {
    std::vector<RemotePattern> patterns;
    for (const auto& text : texts)
        if (auto pattern = parse_pattern(text)) patterns.push_back(std::move(*pattern));
    return patterns;
}

bool document_is_local(const url::Url& document) { return is_local_page(document.href()); }

// An entry "index.html" matches only the path "/index.html"; an empty list matches each built-in
// page.
bool lists_local_page(const Capability& capability, const url::Url& document) {
    if (capability.local_pages.empty()) return true;
    const std::string path = document.pathname();
    return std::any_of(capability.local_pages.begin(), capability.local_pages.end(),
                       [&](const std::string& page) { return path == "/" + page; });
}

bool covers(const Capability& capability, const std::vector<RemotePattern>& patterns, std::string_view window_label,
            const std::optional<url::Url>& document) {
    if (!document || !contains(capability.windows, window_label)) return false;
    // For a local capability on a built-in page the page list alone decides; the remote patterns
    // are not consulted. Other documents go on to the patterns.
    if (capability.local && document_is_local(*document)) return lists_local_page(capability, *document);
    const std::string href = document->href();
    return std::any_of(patterns.begin(), patterns.end(), [&](const RemotePattern& pattern) {
        return pattern.prefix ? href.starts_with(pattern.href) : href == pattern.href;
    });
}

}  // namespace

bool GrantRegistry::is_known_permission(std::string_view permission) const {
    for (const auto& entry : WINDOW_OPERATIONS) {
        if (entry.permission == permission) return true;
    }
    return contains(command_permissions_, permission);
}

bool pattern_covers(std::string_view pattern, std::string_view frame_url) {
    // The empty label stands in both the probe's windows and the call below, so the window check
    // passes and the pattern alone decides.
    Capability probe{.identifier = "", .windows = {""}, .remote_patterns = {std::string(pattern)}, .local = false, .permissions = {}};
    return covers(probe, parse_patterns(probe.remote_patterns), "", parse_document(frame_url));
}

bool capability_covers(const Capability& capability, std::string_view window_label, std::string_view frame_url) {
    return covers(capability, parse_patterns(capability.remote_patterns), window_label, parse_document(frame_url));
}

GrantRegistry::GrantRegistry(std::vector<Capability> built_in, std::vector<std::string> command_permissions)
    : command_permissions_(std::move(command_permissions)) {
    for (auto& capability : built_in) {
        // Parsed before the capability is moved into the grant. Nothing is validated here: a
        // built-in pattern that does not parse is dropped, and its grant keeps the rest.
        auto patterns = parse_patterns(capability.remote_patterns);
        grants_.push_back(Grant{std::move(capability), std::move(patterns), true});
    }
}

Result<void> GrantRegistry::add(Capability capability) {
    // Everything is checked before the list is touched, so a refused capability leaves no partial
    // grant behind.
    for (const auto& permission : capability.permissions) {
        if (!is_known_permission(permission)) return fail(fill_placeholders(UNKNOWN_PERMISSION_TEXT, {permission}));
    }
    for (const auto& pattern : capability.remote_patterns) {
        if (!parse_pattern(pattern)) return fail(fill_placeholders(INVALID_PATTERN_TEXT, {pattern}));
    }
    auto patterns = parse_patterns(capability.remote_patterns);
    std::lock_guard lock(mutex_);
    // The whole capability is compared, not just its identifier: the same identifier with other
    // permissions is stored as a further grant.
    bool registered = std::any_of(grants_.begin(), grants_.end(),
                                  [&](const Grant& known) { return same_capability(known.capability, capability); });
    // built_in keeps its default of false, which is what lets withdraw() remove this grant later.
    if (!registered) grants_.push_back(Grant{std::move(capability), std::move(patterns)});
    return {};
}

void GrantRegistry::withdraw(std::string_view identifier) {
    std::lock_guard lock(mutex_);
    // Removes each added grant with this identifier, however many there are; an unknown identifier
    // changes nothing.
    std::erase_if(grants_, [&](const Grant& grant) { return !grant.built_in && grant.capability.identifier == identifier; });
}

bool GrantRegistry::allows(std::string_view window_label, std::string_view frame_url, std::string_view permission) const {
    // Parsed before locking, so the mutex is held only for the search.
    auto document = parse_document(frame_url);
    std::lock_guard lock(mutex_);
    // One grant must satisfy both conditions: a permission from one and a page from another do not
    // add up.
    return std::any_of(grants_.begin(), grants_.end(), [&](const Grant& grant) {
        return contains(grant.capability.permissions, permission) &&
               covers(grant.capability, grant.patterns, window_label, document);
    });
}

bool GrantRegistry::allows_in_view(std::string_view window_label, std::string_view frame_url,
                                   std::string_view view_url, std::string_view permission) const {
    auto document = parse_document(frame_url);
    auto view = parse_document(view_url);
    std::lock_guard lock(mutex_);
    // Both addresses are tested against the same grant. If grant A covers only the frame and grant
    // B only the view, the answer is no, even when both list the permission. A view address that
    // does not parse also gives no.
    return std::any_of(grants_.begin(), grants_.end(), [&](const Grant& grant) {
        return contains(grant.capability.permissions, permission) &&
               covers(grant.capability, grant.patterns, window_label, document) &&
               covers(grant.capability, grant.patterns, window_label, view);
    });
}

}  // namespace velmo
