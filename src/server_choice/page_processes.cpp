/*
 * Keeps a record per view in app.state.page_processes and decides from it whether a page loads
 * again, gives way to the local stopped page or gets a notice with a reload button. Reports from
 * the engine and views coming into sight update that record. A silent process is judged later by a
 * posted task, which acts only if the record still carries the wait number the task was given. A
 * reload due out of sight is only marked, and page_shown carries it out.
 */
#include "server_choice/page_processes.hpp"

#include <algorithm>

#include "base/dropped_failure.hpp"
#include "base/log.hpp"
#include "base/placeholders.hpp"
#include "server_choice/landing_page.hpp"
#include "server_choice/server_views.hpp"
#include "shell/local_pages.hpp"

namespace velmo {
namespace {

constexpr std::string_view EMPTY_PAGE = "about:blank";

// A listed server's view that the window does not show now.
bool out_of_sight(App& app, std::string_view view) {
    const auto& list = app.state.servers;
    const auto index = server_of_view(list, view);
    // A listed view is in sight only while it is the shown one and no server is being added. A
    // view outside the list counts as hidden only while a different view is adding a server.
    if (index) return *index != list.shown || list.adding.has_value();
    return list.adding && *list.adding != view;
}

// What the view showed, or its server's first page when it showed nothing.
std::optional<std::string> page_of(App& app, std::string_view view) {
    auto address = app.shell.window_now(view).url;
    // A blank page counts as nothing shown, so the view gets its server's first page rather than
    // the blank one again.
    if (address && !address->empty() && *address != EMPTY_PAGE) return address;
    if (auto server = server_of_view(app, view)) return first_address(*server);
    return std::nullopt;
}

void load_again(App& app, std::string_view view) {
    if (auto address = page_of(app, view)) ignore_in_passing(app.shell.navigate_window(view, *address));
}

void withdraw_offer(App& app, std::string_view view, PageProcess& process) {
    if (!process.offered) return;
    process.offered = false;
    ignore_in_passing(app.shell.set_view_notice(view, std::nullopt));
}

// Counts the end; true when it is one too many for the span.
bool one_end_too_many(PageProcess& process, SteadyTime now) {
    auto& ends = process.ends;
    // Ends that are exactly the span old are dropped too. With 3 loads in 5 minutes, ends at
    // minutes 0, 1, 2 and 4 leave four and give true; were the last at minute 5, the first would
    // drop out and three remain.
    ends.erase(std::remove_if(ends.begin(), ends.end(), [now](SteadyTime end) { return now - end >= LOAD_AGAIN_SPAN; }),
               ends.end());
    ends.push_back(now);
    return ends.size() > LOADS_AGAIN_IN_SPAN;
}

std::string named(App& app, std::string_view view) {
    if (auto server = server_of_view(app, view)) return server->origin_text();
    return std::string(view);
}

void offer_reload(App& app, const std::string& view, unsigned wait) {
    // Looked up anew because the task runs later, when the record may have changed. A different
    // wait number means the page answered, was reloaded or is watched by a newer task.
    auto found = app.state.page_processes.find(view);
    if (found == app.state.page_processes.end()) return;
    auto& process = found->second;
    if (!process.unresponsive || process.wait != wait || process.offered || out_of_sight(app, view)) return;
    process.offered = true;
    ignore_in_passing(app.shell.set_view_notice(
        view, ViewNotice{fill_placeholders(translate(NOT_RESPONDING_TEXT), {named(app, view)}), translate(RELOAD_LABEL),
                         std::string(RELOAD_PAGE_ITEM_PREFIX).append(view)}));
}

// Watches the process from now on: still not answering after the patience, it is offered.
void wait_for_answer(App& app, std::string_view view, PageProcess& process) {
    // Raising the number outdates the view's earlier tasks: after a second call the task holding 1
    // finds 2 in the record and does nothing.
    const unsigned wait = ++process.wait;
    // The task outlives this call, so it holds its own app and its own text of the view's name.
    App copy = app;
    app.tasks.post_after(app.facts.unresponsive_patience.value_or(UNRESPONSIVE_PATIENCE),
                         [copy, label = std::string(view), wait]() mutable { offer_reload(copy, label, wait); });
}

}  // namespace

std::string_view page_end_reason(PageProcessEnd reason) {
    switch (reason) {
        case PageProcessEnd::crashed: return CRASHED_REASON;
        case PageProcessEnd::out_of_memory: return OUT_OF_MEMORY_REASON;
        case PageProcessEnd::ended_by_client: break;
    }
    return ENDED_BY_CLIENT_REASON;
}

void page_process_ended(App& app, std::string_view view, PageProcessEnd reason, SteadyTime now) {
    view = view_or_main(view);
    log_line(fill_placeholders(PAGE_ENDED_LINE, {named(app, view), std::string(page_end_reason(reason))}));
    auto& process = app.state.page_processes[std::string(view)];
    process.unresponsive = false;
    // The notice was about the process that is now gone.
    withdraw_offer(app, view, process);
    // The client ends a process only to load its page again itself.
    if (reason == PageProcessEnd::ended_by_client) return;
    // The end is counted first, even for a view without a server. Such a view never gets the
    // stopped page, which has to name a server, and goes on to the ordinary reload.
    if (one_end_too_many(process, now) && server_of_view(app, view)) {
        // A mark left from an earlier end would make page_shown load the server's page over the
        // stopped page.
        process.reload_when_shown = false;
        ignore_in_passing(app.shell.navigate_window(view, local_page_url(STOPPED_PAGE)));
        return;
    }
    if (out_of_sight(app, view)) {
        process.reload_when_shown = true;
        return;
    }
    load_again(app, view);
}

void page_responsive(App& app, std::string_view view, bool responsive) {
    view = view_or_main(view);
    log_step(fill_placeholders(responsive ? PAGE_ANSWERS_LINE : PAGE_NOT_ANSWERING_LINE, {named(app, view)}));
    auto& process = app.state.page_processes[std::string(view)];
    if (responsive) {
        process.unresponsive = false;
        ++process.wait;
        withdraw_offer(app, view, process);
        return;
    }
    // Repeated reports must not restart the wait, or the notice would be put off each time.
    if (process.unresponsive) return;
    process.unresponsive = true;
    wait_for_answer(app, view, process);
}

void page_shown(App& app, std::string_view view) {
    view = view_or_main(view);
    auto found = app.state.page_processes.find(view);
    if (found == app.state.page_processes.end()) return;
    auto& process = found->second;
    if (process.reload_when_shown) {
        process.reload_when_shown = false;
        load_again(app, view);
    }
    // The wait starts in full again, as a task that came due while the view was hidden offered
    // nothing.
    if (process.unresponsive && !process.offered) wait_for_answer(app, view, process);
}

void recheck_shown_page(App& app) { page_shown(app, shown_view(app)); }

bool reload_page_item(App& app, std::string_view id) {
    if (!id.starts_with(RELOAD_PAGE_ITEM_PREFIX)) return false;
    const auto view = id.substr(RELOAD_PAGE_ITEM_PREFIX.size());
    auto found = app.state.page_processes.find(view);
    // The id was a reload item, so it counts as handled even with no record to act on.
    if (found == app.state.page_processes.end()) return true;
    auto& process = found->second;
    // The page the view shows, asked before its process goes.
    const auto address = page_of(app, view);
    // The record is settled before the process is ended, so a task still pending cannot put the
    // notice back over the page being reloaded.
    process.unresponsive = false;
    ++process.wait;
    withdraw_offer(app, view, process);
    ignore_in_passing(app.shell.act_on_window(view, WindowAction::end_page_process));
    if (address) ignore_in_passing(app.shell.navigate_window(view, *address));
    return true;
}

std::optional<std::string> stopped_server(App& app, std::string_view view) {
    auto server = server_of_view(app, view_or_main(view));
    if (!server) return std::nullopt;
    return server->origin_text();
}

Result<void> reload_stopped_page(App& app, std::string_view view) {
    view = view_or_main(view);
    auto server = server_of_view(app, view);
    if (!server) return fail(translate(NO_SERVER_TO_RELOAD_TEXT));
    // With the old ends kept, the next one within the span could bring the stopped page straight
    // back.
    app.state.page_processes[std::string(view)] = PageProcess{};
    return app.shell.navigate_window(view, first_address(*server));
}

}  // namespace velmo
