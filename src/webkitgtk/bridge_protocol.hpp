#pragma once

// The user messages between the web-process extension and the window's bridge host.
// Shared by both sides; free of any toolkit type so the extension can use it alone.

namespace velmo::webkitgtk {

// The page side of the bridge, its global object and its drag-region attribute, is
// webext/bridge.js.

// Web process to UI process: kind ("invoke" or "window"), command or operation name,
// arguments as JSON text, then what the engine says, never the page: the calling frame's
// document address now, the address of the document the bridge object was installed in,
// and the calling document's security origin ("null" when opaque).
inline constexpr const char* CALL_MESSAGE = "velmo-bridge-call";
inline constexpr const char* CALL_FORMAT = "(ssssss)";

// The reply: whether the call resolved, then the result or the rejection text as JSON.
inline constexpr const char* REPLY_MESSAGE = "velmo-bridge-reply";
inline constexpr const char* REPLY_FORMAT = "(bs)";

// File name of the extension in the folder the web context loads extensions from.
inline constexpr const char* EXTENSION_FILE = "libvelmo_webext.so";

}  // namespace velmo::webkitgtk
