#include "updater/download.hpp"

#include <algorithm>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

#include "updater/content_length.hpp"
#include "updater/http_client.hpp"

namespace velmo {

namespace {

constexpr std::string_view ACCEPT_ARCHIVE = "application/octet-stream";
// Room is made for the announced size up front so that a large archive is never copied
// while it grows; the announcement is the server's word, so only this much is taken on trust.
constexpr std::uint64_t MAX_RESERVATION = std::uint64_t{1} << 30;

class ArchiveBuffer {
public:
    Result<void> start(const ResponseHead& head) {
        if (head.status < 200 || head.status > 299) return fail(download_status_failure(head.status, head.reason));
        total_ = head.content_length ? announced_total(*head.content_length) : std::nullopt;
        if (total_ && *total_ > MAX_ARCHIVE_SIZE) return fail(std::string(ARCHIVE_TOO_LARGE));
        if (total_) try_reserve(std::min(*total_, MAX_RESERVATION));
        return {};
    }

    Result<void> append(std::span<const std::uint8_t> chunk, const ChunkObserver& observer) {
        if (bytes_.size() + chunk.size() > MAX_ARCHIVE_SIZE) return fail(std::string(ARCHIVE_TOO_LARGE));
        if (observer) observer(chunk.size(), total_);
        try {
            bytes_.insert(bytes_.end(), chunk.begin(), chunk.end());
        } catch (const std::bad_alloc&) {
            return fail(std::string(ARCHIVE_OUT_OF_MEMORY));
        }
        return {};
    }

    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    // Without the room the buffer simply grows as the chunks come.
    void try_reserve(std::uint64_t size) {
        try {
            bytes_.reserve(static_cast<std::size_t>(size));
        } catch (const std::bad_alloc&) {
            return;
        }
        advise_huge_pages();
    }

    // Filling fresh memory 4 KiB page by page costs more than the transfer itself on some
    // systems (one fault per page); large pages take a 200 MB archive with a few hundred.
    // Only advice: without them the buffer works the same.
    void advise_huge_pages() {
        const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        const auto start = (reinterpret_cast<std::uintptr_t>(bytes_.data()) + page - 1) / page * page;
        const auto end = (reinterpret_cast<std::uintptr_t>(bytes_.data()) + bytes_.capacity()) / page * page;
        if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }

    std::vector<std::uint8_t> bytes_;
    std::optional<std::uint64_t> total_;
};

}  // namespace

std::string download_status_failure(long status, std::string_view reason) {
    std::string code = std::to_string(status);
    if (!reason.empty()) code.append(" ").append(reason);
    return "`Download request failed with status: " + code + "`";
}

Result<std::vector<std::uint8_t>> download_update(const UpdateInfo& update, const ChunkObserver& observer,
                                                  const ProxyLookup& proxy_for) {
    ArchiveBuffer buffer;
    const ResponseHandlers handlers{
        .on_head = [&](const ResponseHead& head) { return buffer.start(head); },
        .on_chunk = [&](std::span<const std::uint8_t> chunk) { return buffer.append(chunk, observer); },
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
    return buffer.take();
}

}  // namespace velmo
