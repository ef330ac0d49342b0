/*
 * Serves reads from a map in memory and gathers writes in a second map, which one writer task
 * empties to disk. Both maps share a mutex, and the task co-owns them.
 */
#include "state/saved_files.hpp"

#include "base/dropped_failure.hpp"
#include "base/file_io.hpp"

namespace velmo {
namespace {

Result<void> write_file_now(const std::filesystem::path& path, const std::optional<std::string>& contents) {
    if (!contents) return remove_file(path);
    if (auto created = create_folders(path.parent_path()); !created) return created;
    return replace_file(path, *contents);
}

}  // namespace

SavedFiles::SavedFiles(Tasks& tasks)
    : kept_(std::make_shared<Kept>()), writer_(tasks, [kept = kept_] {
          std::map<std::filesystem::path, Change> due;
          {
              std::lock_guard lock(kept->mutex);
              // Taking the whole batch keeps the lock short: disk work runs without it, and a
              // write arriving meanwhile joins the next batch.
              due.swap(kept->due);
          }
          for (const auto& [path, change] : due) report_failure(write_file_now(path, change.contents), change.failure);
      }) {}

std::optional<std::string> SavedFiles::read(const std::filesystem::path& path, std::size_t limit) {
    std::lock_guard lock(kept_->mutex);
    if (auto it = kept_->files.find(path); it != kept_->files.end()) return it->second;
    auto contents = read_file(path, limit);
    // Absence is kept too, so a file that appears on disk later goes unnoticed.
    kept_->files.emplace(path, contents);
    return contents;
}

void SavedFiles::write(const std::filesystem::path& path, std::optional<std::string> contents,
                       std::string_view failure) {
    {
        std::lock_guard lock(kept_->mutex);
        kept_->files.insert_or_assign(path, contents);
        // Replaces a change not yet taken, so of several quick writes to one path the last is
        // written.
        kept_->due.insert_or_assign(path, Change{std::move(contents), std::string(failure)});
    }
    writer_.request();
}

void SavedFiles::flush() { writer_.flush(); }

}  // namespace velmo
