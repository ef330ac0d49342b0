/*
 * Fetches an update's archive over HTTP and streams it into a file. download_update hands two
 * callbacks to http_get: the response head goes to start, which checks status and size and opens
 * the writer, and each chunk goes to append. finish runs only after http_get has succeeded, which
 * implies that start has succeeded and the writer exists.
 */
#include "updater/download.hpp"

#include <charconv>
#include <optional>

#include "base/translate.hpp"
#include "updater/http_client.hpp"

namespace velmo {

std::optional<std::uint64_t> announced_total(std::string_view value) {
    // One plus is dropped because from_chars accepts none: "+42" gives 42, while "+" and "++42"
    // give nothing.
    if (value.starts_with('+')) value.remove_prefix(1);
    if (value.empty()) return std::nullopt;
    for (char c : value)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t total = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), total);
    if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
    return total;
}

namespace {

constexpr std::string_view ACCEPT_ARCHIVE = "application/octet-stream";

// The file is made once the answer proves to be an archive, so a refused request leaves
// nothing to clear.
class ArchiveDownload {
public:
    explicit ArchiveDownload(const std::filesystem::path& folder) : folder_(folder) {}

    Result<void> start(const ResponseHead& head) {
        if (head.status < 200 || head.status > 299) return fail(download_status_failure(head.status, head.reason));
        // A missing or unreadable length leaves total_ empty: the size check below is then passed
        // over and the observer gets no total.
        total_ = head.content_length ? announced_total(*head.content_length) : std::nullopt;
        if (total_ && *total_ > MAX_ARCHIVE_SIZE) return fail(translate(ARCHIVE_TOO_LARGE));
        auto writer = ArchiveWriter::in_private_folder(folder_);
        if (!writer) return fail(writer.error());
        writer_.emplace(std::move(writer).value());
        return {};
    }

    // writer_ is dereferenced unchecked: http_get delivers the head, and so runs start, before the
    // first chunk.
    Result<void> append(std::span<const std::uint8_t> chunk, const ChunkObserver& observer) {
        if (observer) observer(chunk.size(), total_);
        return writer_->append(chunk);
    }

    Result<ArchiveFile> finish() { return writer_->finish(); }

private:
    std::filesystem::path folder_;
    std::optional<std::uint64_t> total_;
    std::optional<ArchiveWriter> writer_;
};

}  // namespace

std::string download_status_failure(long status, std::string_view reason) {
    // A 404 with an empty reason gives "404" alone, without a trailing space.
    std::string code = std::to_string(status);
    if (!reason.empty()) code.append(" ").append(reason);
    return "`Download request failed with status: " + code + "`";
}

Result<ArchiveFile> download_update(const UpdateInfo& update, const std::filesystem::path& folder,
                                    const ChunkObserver& observer, const ProxyLookup& proxy_for) {
    // Both lambdas refer to this local, which works because http_get returns only once the
    // transfer is over.
    ArchiveDownload download(folder);
    const ResponseHandlers handlers{
        .on_head = [&](const ResponseHead& head) { return download.start(head); },
        .on_chunk = [&](std::span<const std::uint8_t> chunk) { return download.append(chunk, observer); },
    };
    const HttpRequest request{
        .url = update.download_url,
        .accept = ACCEPT_ARCHIVE,
        .user_agent = updater_user_agent(update.current_version),
        .timeout = update.timeout,
        .proxy_for = proxy_for,
        .authorities = update.authorities,
    };
    if (auto response = http_get(request, handlers); !response) return fail(response.error());
    return download.finish();
}

}  // namespace velmo
