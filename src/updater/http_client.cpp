/*
 * Performs one blocking HTTPS GET with libcurl and streams the answer to the caller's handlers.
 * http_get sets up a fresh handle per call and gives both callbacks a Transfer on its own stack:
 * on_header collects the head of the latest answer, and on_body hands that head over once before
 * the first chunk, then passes on the chunks as they arrive. A handler's failure stops the
 * transfer and becomes the result. Status codes are not judged here, so a 404 counts as success
 * unless on_head refuses it.
 */
#include "updater/http_client.hpp"

#include <curl/curl.h>

#include <array>
#include <memory>
#include <mutex>

#include "base/file_io.hpp"

namespace velmo {

namespace {

// A sixth redirect in one request ends it with curl's error.
constexpr long MAX_REDIRECTS = 5;
// A stalled connection is given up after a minute without a byte, even without a time limit.
constexpr long STALL_SECONDS = 60;
constexpr long RECEIVE_BUFFER = 256 * 1024;
// The system's bundle holds a few hundred certificates; a far larger file is no bundle.
constexpr std::size_t AUTHORITY_FILE_LIMIT = 8 * 1024 * 1024;

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// Global setup may not be thread-safe in every libcurl build, so call_once lets one caller run it
// while concurrent ones wait.
void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// HTTP/2 status lines carry no reason phrase.
std::string_view standard_reason(long status) {
    struct Entry {
        long status;
        std::string_view reason;
    };
    static constexpr std::array<Entry, 22> REASONS = {{
        {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"},
        {304, "Not Modified"}, {307, "Temporary Redirect"}, {308, "Permanent Redirect"},
        {400, "Bad Request"}, {401, "Unauthorized"}, {403, "Forbidden"}, {404, "Not Found"},
        {405, "Method Not Allowed"}, {406, "Not Acceptable"}, {408, "Request Timeout"}, {410, "Gone"},
        {429, "Too Many Requests"}, {500, "Internal Server Error"}, {501, "Not Implemented"},
        {502, "Bad Gateway"}, {503, "Service Unavailable"}, {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
    }};
    for (const Entry& entry : REASONS)
        if (entry.status == status) return entry.reason;
    // An unlisted code such as 418 gets an empty phrase.
    return "";
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // libcurl passes header lines with their line ending, hence CR and LF at the back.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Setting bit 0x20 folds ASCII capitals onto small letters, 'C' (0x43) to 'c' (0x63); HTTP/2
    // sends header names in lower case.
    for (std::size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    return true;
}

// "HTTP/1.1 404 Not Found": the code and the phrase after it.
ResponseHead read_status_line(std::string_view line) {
    ResponseHead head;
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return head;
    std::string_view rest = trim(line.substr(space + 1));
    // At most three digits are read, which bounds the status. For "HTTP/2 404" the rest is "404",
    // nothing follows the digits, and the reason comes from the table as "Not Found".
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9' && digits < 3)
        head.status = head.status * 10 + (rest[digits++] - '0');
    head.reason = std::string(trim(rest.substr(digits)));
    if (head.reason.empty()) head.reason = std::string(standard_reason(head.status));
    return head;
}

// One request's state, reached by both callbacks through curl's user pointer. Once failure is set
// it stays set, and http_get reports it in preference to curl's own error.
struct Transfer {
    const ResponseHandlers& handlers;
    ResponseHead head;
    bool head_delivered = false;
    std::optional<std::string> failure;

    // Runs a handler; its failure (or an exception, which must not cross libcurl) stops the transfer.
    template <class F>
    bool run(F&& step) {
        try {
            if (auto done = step(); !done) failure = done.error();
        } catch (const std::exception& error) {
            failure = error.what();
        }
        return !failure;
    }

    // Passes the head on at most once. The flag is set before the handler runs, so a refused head
    // is not offered again. Waiting for the first body bytes keeps redirect heads away from the
    // handler, since curl does not pass on the body of a redirect it follows.
    bool deliver_head() {
        if (head_delivered) return true;
        head_delivered = true;
        return !handlers.on_head || run([&] { return handlers.on_head(head); });
    }
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    // Every answer of a redirect chain starts with its status line; only the last one counts.
    if (line.starts_with("HTTP/")) {
        // Assigning a whole new head also drops the Content-Length of the previous answer.
        transfer.head = read_status_line(line);
    } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
        if (same_name(line.substr(0, colon), "content-length"))
            transfer.head.content_length = std::string(trim(line.substr(colon + 1)));
    }
    return size * count;
}

// Returning 0 for a chunk that holds bytes makes curl abort with a write error. The span points
// into curl's buffer and is valid only during the call, so a handler must copy what it keeps.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (!transfer.deliver_head()) return 0;
    const std::span chunk(reinterpret_cast<const std::uint8_t*>(data), size * count);
    if (transfer.handlers.on_chunk && !transfer.run([&] { return transfer.handlers.on_chunk(chunk); })) return 0;
    return size * count;
}

// The system's bundle and the extra authorities as one PEM text: a bundle given in memory
// takes the place of the library's own file, so that file comes first.
std::string authority_bundle(CURL* curl, const std::vector<std::filesystem::path>& extra) {
    std::vector<std::filesystem::path> files;
    char* system_bundle = nullptr;
    // Asked before any CA option is set, this yields the library's default path, which may be
    // null.
    if (curl_easy_getinfo(curl, CURLINFO_CAINFO, &system_bundle) == CURLE_OK && system_bundle != nullptr)
        files.emplace_back(system_bundle);
    files.insert(files.end(), extra.begin(), extra.end());
    std::string bundle;
    for (const auto& file : files) {
        // A file that read_file cannot deliver is skipped. The added newline keeps one file's END
        // line apart from the next one's BEGIN line.
        if (auto text = read_file(file, AUTHORITY_FILE_LIMIT)) bundle.append(*text).append("\n");
    }
    return bundle;
}

std::string curl_failure(CURLcode code, const char* details) {
    std::string text = curl_easy_strerror(code);
    if (details[0] != '\0') text.append(": ").append(trim(details));
    return text;
}

}  // namespace

Result<ResponseHead> http_get(const HttpRequest& request, const ResponseHandlers& handlers) {
    init_curl_once();
    EasyHandle handle(curl_easy_init());
    if (!handle) return fail(curl_easy_strerror(CURLE_FAILED_INIT));
    const std::string accept = "Accept: " + std::string(request.accept);
    HeaderList headers(curl_slist_append(nullptr, accept.c_str()));
    if (!headers) return fail(curl_easy_strerror(CURLE_OUT_OF_MEMORY));

    Transfer transfer{handlers};
    std::array<char, CURL_ERROR_SIZE> details{};
    CURL* curl = handle.get();
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, details.data());
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    // Redirects are held to https too, so one that leads to plain http fails the request.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to name the requested host.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.user_agent.c_str());
    // curl keeps this pointer without copying the list, so headers must outlive the transfer.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    // Worker threads must not get timer signals.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, STALL_SECONDS);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, RECEIVE_BUFFER);
    // Without extra authorities the text stays empty and curl keeps its default certificates.
    const std::string authorities = request.authorities.empty() ? "" : authority_bundle(curl, request.authorities);
    if (!authorities.empty()) {
        // CURL_BLOB_COPY makes curl take its own copy of the text; the cast is needed only because
        // curl_blob holds a non-const pointer.
        curl_blob blob{const_cast<char*>(authorities.data()), authorities.size(), CURL_BLOB_COPY};
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    }
    // Caps the whole transfer, connecting and redirects included; without a value the stall limit
    // still applies.
    if (request.timeout) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout->count()));
    // The lookup sees the first address only, and redirects keep its answer. With no answer, curl
    // falls back to its proxy environment variables.
    const std::optional<std::string> proxy = request.proxy_for ? request.proxy_for(request.url) : std::nullopt;
    if (proxy) curl_easy_setopt(curl, CURLOPT_PROXY, proxy->c_str());
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);

    const CURLcode code = curl_easy_perform(curl);
    // Checked before code, because curl would describe a handler's refusal merely as a write
    // error.
    if (transfer.failure) return fail(*transfer.failure);
    if (code != CURLE_OK) return fail(curl_failure(code, details.data()));
    // An answer without a body never reaches on_body, so its head is delivered here; after a body
    // this does nothing.
    if (!transfer.deliver_head()) return fail(*transfer.failure);
    return transfer.head;
}

std::string updater_user_agent(std::string_view version) { return "velmo-updater/" + std::string(version); }

}  // namespace velmo
