#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/translate.hpp"
#include "base/result.hpp"

namespace velmo {

inline constexpr std::string_view INVALID_MINISIGN = N_("Invalid encoding in minisign data");
inline constexpr std::string_view SIGNATURE_NOT_BASE64 =
    N_("The update signature is not valid Base64; it must hold the contents of the .sig file that minisign wrote");

using KeyId = std::array<std::uint8_t, 8>;
using Ed25519Signature = std::array<std::uint8_t, 64>;

// A minisign signature file: the algorithm id ("Ed" or "ED" when well-formed), the signer's
// key id, the signature, the trusted comment's text and the global signature over both.
struct MinisignSignature {
    std::array<std::uint8_t, 2> algorithm;
    KeyId key_id;
    Ed25519Signature signature;
    std::string trusted_comment;
    Ed25519Signature global_signature;
};

struct MinisignPublicKey {
    KeyId key_id;
    std::array<std::uint8_t, 32> key;
};

// Both take the Base64 of the whole file, as the manifest and the configuration hold them.
Result<MinisignSignature> decode_signature(std::string_view base64_file);
Result<MinisignPublicKey> decode_public_key(std::string_view base64_file);

}  // namespace velmo
