#pragma once

// Which page may use which permission: the built-in grants plus those added at run time.
// A page is named by its window's label and the address of its document as the web
// engine knows it. Platform-free so that it can be tested without a display.

#include <array>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "grants/capability.hpp"
#include "base/result.hpp"
#include "grants/window_permissions.hpp"

namespace velmo {

inline constexpr std::string_view UNKNOWN_PERMISSION_TEXT = "Permission {} not found";
inline constexpr std::string_view INVALID_PATTERN_TEXT = "Remote pattern {} is not a valid address";

// The shell's default set for the built-in pages: drag regions and reading the window's state.
inline constexpr std::array<std::string_view, 3> DEFAULT_PERMISSIONS{
    PERMISSION_START_DRAGGING, PERMISSION_TOGGLE_MAXIMIZE_BY_DRAG, PERMISSION_IS_MAXIMIZED};

// Whether a document address is covered by a remote pattern: "X" covers exactly the
// address X, "X*" every address that begins with X (both compared after parsing).
// Documents without a host (about:, data:, blob:) are covered by none.
bool pattern_covers(std::string_view pattern, std::string_view frame_url);
// Whether the capability applies to the page at frame_url in the window.
bool capability_covers(const Capability& capability, std::string_view window_label, std::string_view frame_url);

// A remote pattern as parsed once: the address it stands for, and whether it ends in "*".
struct RemotePattern {
    std::string href;
    bool prefix = false;
};

class GrantRegistry {
public:
    // command_permissions: every permission of the application's commands.
    GrantRegistry(std::vector<Capability> built_in, std::vector<std::string> command_permissions);

    // Adding one that is already registered changes nothing.
    Result<void> add(Capability capability);
    // Takes back the capability added with that identifier (a server no longer kept);
    // the built-in ones stay.
    void withdraw(std::string_view identifier);
    // frame_url: the address of the calling document as the engine knows it.
    bool allows(std::string_view window_label, std::string_view frame_url, std::string_view permission) const;
    // As allows, with one grant covering both the calling document and the window's top
    // document as the window itself knows it: a page framed inside another gets only what
    // the rights of both have in common under one grant.
    bool allows_in_view(std::string_view window_label, std::string_view frame_url, std::string_view view_url,
                        std::string_view permission) const;

    // Every name a capability may list: the commands' permissions and the window operations'.
    bool is_known_permission(std::string_view permission) const;

private:
    struct Grant {
        Capability capability;
        std::vector<RemotePattern> patterns;
        bool built_in = false;
    };

    const std::vector<std::string> command_permissions_;
    mutable std::mutex mutex_;
    std::vector<Grant> grants_;
};

}  // namespace velmo
