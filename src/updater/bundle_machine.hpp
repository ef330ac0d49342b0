#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/translate.hpp"
#include "base/result.hpp"

namespace velmo {

inline constexpr std::string_view BUILT_FOR_OTHER_MACHINE =
    N_("The update's {} is built for {} computers, not for this {} computer");

// What an ELF file's header says it runs on: word size, byte order and processor.
struct ElfMachine {
    std::uint8_t word_size = 0;   // EI_CLASS
    std::uint8_t byte_order = 0;  // EI_DATA
    std::uint16_t machine = 0;    // e_machine
    bool operator==(const ElfMachine&) const = default;
};

// The header of the file when it is an ELF file; nothing for scripts, pictures and the rest.
std::optional<ElfMachine> elf_machine(const std::filesystem::path& file);

// The running program's, from /proc/self/exe; nothing when it cannot be read.
std::optional<ElfMachine> running_machine();

// The processor's name as the platform keys write it ("x86_64", "aarch64", ...).
std::string machine_name(const ElfMachine& machine);

// Every ELF file in the bundle (programs and libraries, links not followed) is for the
// given machine.
Result<void> check_bundle_machine(const std::filesystem::path& bundle, const ElfMachine& own);

}  // namespace velmo
