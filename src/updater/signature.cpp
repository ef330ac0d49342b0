/*
 * Decides whether a downloaded archive may be installed, by checking a minisign signature with
 * libsodium. The public key and signature texts are decoded first, then the archive and the
 * trusted comment are verified. Only after that are the version and file name in the comment read,
 * since until then they are unproven text. Each step returns its own refusal, and success means
 * that no step objected.
 */
#include "updater/signature.hpp"

#include <sodium.h>
#include <sys/mman.h>

#include <cstdint>
#include <vector>

#include "base/placeholders.hpp"
#include "base/translate.hpp"
#include "updater/minisign_text.hpp"
#include "updater/platform_keys.hpp"
#include "updater/semver.hpp"

namespace velmo {

namespace {

constexpr std::string_view VERSION_PREFIX = "version:";
constexpr std::string_view FILE_PREFIX = "file:";
constexpr std::string_view ARCHIVE_START = "velmo-";
constexpr std::string_view ARCHIVE_OS = "-linux-";
constexpr std::string_view ARCHIVE_END = ".tar.gz";
constexpr std::string_view SODIUM_UNAVAILABLE = N_("The cryptography library could not be started");
constexpr std::array<std::uint8_t, 2> PLAIN = {'E', 'd'};
constexpr std::array<std::uint8_t, 2> PREHASHED = {'E', 'D'};

// libsodium returns 0 for a valid signature, hence the comparison.
bool verify(const Ed25519Signature& signature, std::span<const std::uint8_t> message, const MinisignPublicKey& key) {
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(), key.key.data()) == 0;
}

// The plain form signs the whole file; it is mapped, never copied, and only for the check.
bool verify_whole_file(const Ed25519Signature& signature, const ArchiveFile& archive, const MinisignPublicKey& key) {
    // mmap refuses a length of zero, so an empty archive is checked as an empty message instead.
    if (archive.size() == 0) return verify(signature, {}, key);
    // Matters where size_t is narrower than the file size, as on 32-bit systems: the cast below
    // would cut the length and only part of the file would be checked.
    if (archive.size() > SIZE_MAX) return false;
    const auto size = static_cast<std::size_t>(archive.size());
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, archive.fd(), 0);
    if (mapped == MAP_FAILED) return false;
    (void)::madvise(mapped, size, MADV_SEQUENTIAL);
    // The check has to finish before munmap, because the span points into the mapping.
    const bool verified = verify(signature, {static_cast<const std::uint8_t*>(mapped), size}, key);
    ::munmap(mapped, size);
    return verified;
}

// The prehashed form signs the digest that was taken as the archive was written.
bool verify_archive(const MinisignSignature& signature, const ArchiveFile& archive, const MinisignPublicKey& key) {
    // Everything but the plain form is taken as prehashed here, so the caller must have ruled out
    // other algorithms.
    if (signature.algorithm == PLAIN) return verify_whole_file(signature.signature, archive, key);
    return verify(signature.signature, archive.digest(), key);
}

// The global signature covers the archive signature's bytes followed by the comment. A comment
// taken from another signature therefore fails, even when the same key made both.
bool verify_trusted_comment(const MinisignSignature& signature, const MinisignPublicKey& key) {
    std::vector<std::uint8_t> signed_text(signature.signature.begin(), signature.signature.end());
    signed_text.insert(signed_text.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
    return verify(signature.global_signature, signed_text, key);
}

// The first tab-separated part of the trusted comment that starts with the prefix, after it.
std::optional<std::string_view> comment_part(std::string_view trusted_comment, std::string_view prefix) {
    // In "timestamp:1\tfile:x" the first part ends at 11 and the next starts at 12. After the last
    // part start becomes size + 1, which ends the loop.
    for (std::size_t start = 0; start <= trusted_comment.size();) {
        const std::size_t end = std::min(trusted_comment.find('\t', start), trusted_comment.size());
        const std::string_view part = trusted_comment.substr(start, end - start);
        if (part.starts_with(prefix)) return part.substr(prefix.size());
        start = end + 1;
    }
    return std::nullopt;
}

// "velmo-0.3.7-linux-armv7l.tar.gz" names "armv7l"; other names name no processor.
std::optional<std::string_view> archive_arch(std::string_view file) {
    if (!file.starts_with(ARCHIVE_START) || !file.ends_with(ARCHIVE_END)) return std::nullopt;
    file.remove_suffix(ARCHIVE_END.size());
    // For "velmo-0.3.7-linux-armv7l" the match is at 11, and 11 + 7 leaves "armv7l". Searching
    // from the end lets the version itself contain "-linux-".
    const auto os = file.rfind(ARCHIVE_OS);
    // In "velmo-linux-x" the match at 5 overlaps the prefix of 6 characters, so there is no
    // version between them.
    if (os == std::string_view::npos || os < ARCHIVE_START.size()) return std::nullopt;
    auto arch = file.substr(os + ARCHIVE_OS.size());
    if (arch.empty()) return std::nullopt;
    return arch;
}

// Text that does not parse as a version on either side must match exactly.
bool same_version(std::string_view a, std::string_view b) {
    auto first = parse_semver(a);
    auto second = parse_semver(b);
    if (first && second) return compare_semver(first.value(), second.value()) == 0;
    return a == b;
}

}  // namespace

std::string signed_version_mismatch(std::string_view signed_version, std::string_view announced_version) {
    return "The update was signed for version " + std::string(signed_version) +
           " but the update endpoint announced version " + std::string(announced_version) +
           ". The endpoint response may have been tampered with to force installing a different release.";
}

Result<void> verify_update_signature(const UpdateInfo& update, const ArchiveFile& archive) {
    if (sodium_init() < 0) return fail(translate(SODIUM_UNAVAILABLE));
    auto key = decode_public_key(update.public_key);
    if (!key) return fail(key.error());
    auto signature = decode_signature(update.signature);
    if (!signature) return fail(signature.error());
    const MinisignSignature& sig = signature.value();

    if (sig.key_id != key.value().key_id) return fail(translate(DIFFERENT_KEY));
    // Must come before verify_archive, which does not tell an unknown algorithm from the prehashed
    // one.
    if (sig.algorithm != PLAIN && sig.algorithm != PREHASHED) return fail(translate(UNEXPECTED_ALGORITHM));
    if (!verify_archive(sig, archive, key.value()) || !verify_trusted_comment(sig, key.value()))
        return fail(translate(VERIFICATION_FAILED));

    // A comment without a version part skips this check.
    if (const auto version = comment_part(sig.trusted_comment, VERSION_PREFIX)) {
        const std::string_view signed_for = drop_leading_v(*version);
        const std::string_view announced = drop_leading_v(update.version);
        if (!same_version(signed_for, announced)) return fail(signed_version_mismatch(signed_for, announced));
    }
    if (const auto file = comment_part(sig.trusted_comment, FILE_PREFIX)) {
        const auto arch = archive_arch(*file);
        if (arch && client_arch(*arch) != build_arch()) {
            return fail(fill_placeholders(translate(SIGNED_FOR_OTHER_MACHINE), {*file, *arch, build_arch()}));
        }
    }
    return {};
}

}  // namespace velmo
