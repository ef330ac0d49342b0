#include "state/archive_file.hpp"

#include <fcntl.h>

#include <string>

#include "base/file_io.hpp"

namespace velmo {

// Opening the descriptor's entry in /proc gives a new open file of the same unnamed file,
// with an offset of its own and without the right to write.
Result<UniqueFd> ArchiveFile::open_for_reading() const {
    const std::string entry = "/proc/self/fd/" + std::to_string(fd());
    UniqueFd reader(::open(entry.c_str(), O_RDONLY | O_CLOEXEC));
    if (!reader.valid()) return last_os_error();
    return reader;
}

}  // namespace velmo
