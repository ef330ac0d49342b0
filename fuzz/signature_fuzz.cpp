#include <sodium.h>
#include <sys/mman.h>
#include <unistd.h>

#include <memory>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "updater/minisign_text.hpp"
#include "updater/signature.hpp"

namespace {

// A test-only public key (its secret half was thrown away), so fuzzed signatures reach the
// key id, algorithm and Ed25519 checks and not only the decoder.
constexpr std::string_view PUBLIC_KEY_FILE =
    "untrusted comment: minisign public key 1C8A9158E0A3353E\n"
    "RWQ+NaPgWJGKHJUzgp/KvSPKf0fS0oPfWNwPizMeRYUa0SjUohWuKXFm\n";

std::string base64(std::string_view bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();  // the terminating zero
    return out;
}

// Three bytes in an unnamed file, as a download leaves them.
velmo::ArchiveFile small_archive() {
    const std::uint8_t bytes[] = {1, 2, 3};
    auto file = std::make_shared<const velmo::UniqueFd>(::memfd_create("archive", MFD_CLOEXEC));
    if (::write(file->get(), bytes, sizeof bytes) != sizeof bytes) __builtin_trap();
    velmo::ArchiveFile::Digest digest{};
    crypto_generichash(digest.data(), digest.size(), bytes, sizeof bytes, nullptr, 0);
    return velmo::ArchiveFile(file, sizeof bytes, digest);
}

}  // namespace

// The first byte chooses whether the rest is the outer Base64 text or the signature file itself.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    static const std::string key = base64(PUBLIC_KEY_FILE);
    velmo::UpdateInfo update{.version = "0.3.7", .public_key = key};
    update.signature = data[0] & 1 ? std::string(rest) : base64(rest);
    // A decoded trusted comment is one line of the file, never more.
    const auto decoded = velmo::decode_signature(update.signature);
    if (decoded && decoded.value().trusted_comment.find('\n') != std::string::npos) __builtin_trap();
    static const velmo::ArchiveFile archive = small_archive();
    // Nobody holds the secret key, so nothing may ever verify.
    if (velmo::verify_update_signature(update, archive)) __builtin_trap();
    return 0;
}
