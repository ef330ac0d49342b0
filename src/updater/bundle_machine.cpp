/*
 * Reads the ELF headers of a bundle's files and refuses the bundle when one is built for a machine
 * other than the given one. Only the first 20 bytes of a file are read, and they yield word size,
 * byte order and processor. Files without an ELF header are passed over, so scripts and data do
 * not count.
 */
#include "updater/bundle_machine.hpp"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <system_error>

#include "base/placeholders.hpp"
#include "base/translate.hpp"
#include "base/unique_fd.hpp"

namespace velmo {

namespace {

constexpr std::size_t HEADER_START = 20;  // e_ident, e_type and e_machine

// Writes four hex digits from the highest down, so 0x102 becomes "machine 0x0102".
std::string hex_machine(std::uint16_t machine) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text = "machine 0x";
    for (int shift = 12; shift >= 0; shift -= 4) text += DIGITS[(machine >> shift) & 0xf];
    return text;
}

std::optional<ElfMachine> read_elf_machine(const std::filesystem::path& file, int flags) {
    // O_NONBLOCK keeps the open from hanging on a named pipe that has no writer.
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | flags));
    if (!fd.valid()) return std::nullopt;
    std::array<unsigned char, HEADER_START> header{};
    std::size_t have = 0;
    // A read may return fewer bytes than asked for, so it is repeated until the header is full; a
    // shorter file ends the loop and is not taken for ELF.
    while (have < header.size()) {
        auto count = ::read(fd.get(), header.data() + have, header.size() - have);
        if (count <= 0) break;
        have += static_cast<std::size_t>(count);
    }
    if (have < header.size() || header[EI_MAG0] != ELFMAG0 || header[EI_MAG1] != ELFMAG1 ||
        header[EI_MAG2] != ELFMAG2 || header[EI_MAG3] != ELFMAG3) {
        return std::nullopt;
    }
    const std::uint8_t order = header[EI_DATA];
    // e_machine is in bytes 18 and 19, in the file's own byte order. Bytes 3e 00 in a
    // little-endian file give 0x003e, which is EM_X86_64; 00 16 in a big-endian one give 0x0016,
    // EM_S390.
    const std::uint16_t machine = order == ELFDATA2MSB ? static_cast<std::uint16_t>(header[18] << 8 | header[19])
                                                       : static_cast<std::uint16_t>(header[19] << 8 | header[18]);
    return ElfMachine{header[EI_CLASS], order, machine};
}

}  // namespace

// A link gives nothing here, while running_machine must follow one, as /proc/self/exe is itself a
// link.
std::optional<ElfMachine> elf_machine(const std::filesystem::path& file) { return read_elf_machine(file, O_NOFOLLOW); }

// The link names the program even after its file was moved or removed.
std::optional<ElfMachine> running_machine() { return read_elf_machine("/proc/self/exe", 0); }

std::string machine_name(const ElfMachine& machine) {
    std::string name;
    switch (machine.machine) {
    case EM_X86_64: name = "x86_64"; break;
    case EM_386: name = "x86"; break;
    case EM_AARCH64: name = "aarch64"; break;
    case EM_ARM: name = "arm"; break;
    case EM_RISCV: name = "riscv"; break;
    case EM_PPC64: name = "ppc64"; break;
    case EM_S390: name = "s390"; break;
    default: name = hex_machine(machine.machine);
    }
    // The same processor in another mode (x32, or a 32-bit build of a 64-bit processor).
    if (machine.word_size == ELFCLASS32 && machine.machine != EM_386 && machine.machine != EM_ARM) name += " (32-bit)";
    // A big-endian EM_AARCH64 file reads "aarch64 (big-endian)"; s390 and ppc64 get no such
    // addition.
    if (machine.byte_order == ELFDATA2MSB && machine.machine != EM_S390 && machine.machine != EM_PPC64)
        name += " (big-endian)";
    return name;
}

Result<void> check_bundle_machine(const std::filesystem::path& bundle, const ElfMachine& own) {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(bundle, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        // is_regular_file looks through a link to its target, so links need the second test to be
        // left out.
        if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
        const auto found = elf_machine(it->path());
        // All three fields must agree: a 32-bit file with the same processor number is refused as
        // well.
        if (found && *found != own) {
            const auto name = std::filesystem::relative(it->path(), bundle, error).string();
            return fail(
                fill_placeholders(translate(BUILT_FOR_OTHER_MACHINE), {name, machine_name(*found), machine_name(own)}));
        }
    }
    // A folder that cannot be read ends the walk early, and the bundle must not pass half checked.
    if (error) return fail(error.message());
    return {};
}

}  // namespace velmo
