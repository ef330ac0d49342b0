#pragma once

// A page whose process ends or stops answering never stays on screen as its last frame: an
// ended page loads again (a view out of sight once it is shown), one that keeps ending gives
// way to the client's own page about it, and one that stops answering while shown gets a
// notice that offers to reload it.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/translate.hpp"
#include "state/app.hpp"

namespace velmo {

// The page loads again after up to this many ends in LOAD_AGAIN_SPAN; the next one shows
// the client's page in its place.
inline constexpr std::size_t LOADS_AGAIN_IN_SPAN = 3;
inline constexpr std::chrono::minutes LOAD_AGAIN_SPAN{5};
// How long a shown page's process may go without answering before the client offers to reload it.
inline constexpr std::chrono::milliseconds UNRESPONSIVE_PATIENCE{10'000};

inline constexpr std::string_view NO_SERVER_TO_RELOAD_TEXT = N_("This page shows no server to reload.");

// The notice over a page that does not answer; the item names the view after the prefix.
inline constexpr std::string_view NOT_RESPONDING_TEXT = N_("The page of {} is not responding.");
inline constexpr std::string_view RELOAD_LABEL = N_("Reload");
inline constexpr std::string_view RELOAD_PAGE_ITEM_PREFIX = "reload-page-";

// The journal's line, with the server (or the view) and the reason in the engine's terms.
inline constexpr std::string_view PAGE_ENDED_LINE = "the page of {} ended: {}";
// Steps told only in a verbose run.
inline constexpr std::string_view PAGE_NOT_ANSWERING_LINE = "the page of {} does not answer";
inline constexpr std::string_view PAGE_ANSWERS_LINE = "the page of {} answers again";
inline constexpr std::string_view CRASHED_REASON = "its process crashed or was killed";
inline constexpr std::string_view OUT_OF_MEMORY_REASON = "the engine ended its process for using too much memory";
inline constexpr std::string_view ENDED_BY_CLIENT_REASON = "the client ended its process to reload it";

std::string_view page_end_reason(PageProcessEnd reason);

// The view's process ended at the time now. The client's own ending is only told.
void page_process_ended(App& app, std::string_view view, PageProcessEnd reason,
                        SteadyTime now = std::chrono::steady_clock::now());

// The engine found the view's process not answering, or answering again.
void page_responsive(App& app, std::string_view view, bool responsive);

// The view has come into sight: a page that ended out of sight loads again, and one that
// does not answer is watched from now on.
void page_shown(App& app, std::string_view view);

// The computer has woken up, or the network is back: the page shown is looked at again.
void recheck_shown_page(App& app);

// The notice's button: the process that does not answer is ended and its page loads again.
// False when the id is not such an item.
bool reload_page_item(App& app, std::string_view id);

// What the client's page about a page that keeps ending names: the server of the view.
std::optional<std::string> stopped_server(App& app, std::string_view view);
// Its "Reload": the server's page loads again in the view, counted from zero.
Result<void> reload_stopped_page(App& app, std::string_view view);

}  // namespace velmo
