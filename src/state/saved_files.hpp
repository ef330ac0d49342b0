#pragma once

// The one owner of the small files the client keeps between runs (the server choice, the
// list of servers, the zoom levels, the windows' geometry). Each file is read the first
// time it is asked for, during set-up, and from then on lives in memory; changes are
// written off the event loop by one serial writer, so the newest content is always the
// one left on disk, and everything still due is written when the client exits. The
// formats are their own modules' business: this keeps and writes bytes.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/serial_writer.hpp"
#include "base/tasks.hpp"

namespace velmo {

class SavedFiles {
public:
    explicit SavedFiles(Tasks& tasks);

    // The file's content: read from disk the first time (nothing when it is missing,
    // unreadable or longer than limit), then as kept.
    std::optional<std::string> read(const std::filesystem::path& path, std::size_t limit);
    // Keeps the new content, nothing for no file, and writes it soon, creating the
    // folders or deleting the file as needed. A failed write is told in the client's log
    // as "<failure>: <text>".
    void write(const std::filesystem::path& path, std::optional<std::string> contents, std::string_view failure);
    // Writes everything still due before returning.
    void flush();

private:
    struct Change {
        std::optional<std::string> contents;
        std::string failure;
    };
    struct Kept {
        std::mutex mutex;
        std::map<std::filesystem::path, std::optional<std::string>> files;
        std::map<std::filesystem::path, Change> due;
    };

    std::shared_ptr<Kept> kept_;
    SerialWriter writer_;
};

}  // namespace velmo
