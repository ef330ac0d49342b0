#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace velmo::testing {

inline std::string to_base64(std::string_view bytes) {
    constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 3; ++j)
            group = group << 8 | (j < n ? static_cast<std::uint8_t>(bytes[i + j]) : 0);
        for (std::size_t j = 0; j < 4; ++j) out += j <= n ? ALPHABET[group >> (18 - 6 * j) & 63] : '=';
    }
    return out;
}

// A key pair made with the minisign program for the tests only, in a folder of its own.
class TestSigningKey {
public:
    explicit TestSigningKey(std::string name)
        : folder_(std::filesystem::temp_directory_path() /
                  ("velmo-test-key-" + std::to_string(::getpid()) + "-" + name)) {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        run("minisign -G -W -p " + quoted(folder_ / "test.pub") + " -s " + quoted(folder_ / "test.key"));
    }
    ~TestSigningKey() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    TestSigningKey(const TestSigningKey&) = delete;
    TestSigningKey& operator=(const TestSigningKey&) = delete;

    // Base64 of the public key file, the form the configuration holds.
    std::string public_key() const { return to_base64(read(folder_ / "test.pub")); }

    // The text of the signature file: prehashed ("ED") unless legacy ("Ed").
    std::string sign(std::string_view archive, bool legacy, std::optional<std::string> trusted_comment = {}) const {
        const auto file = folder_ / "archive.tar.gz";
        std::ofstream(file, std::ios::binary) << archive;
        std::string command = "minisign -S -s " + quoted(folder_ / "test.key") + " -m " + quoted(file) + " -x " +
                              quoted(folder_ / "archive.sig");
        if (legacy) command += " -l";
        if (trusted_comment) command += " -t " + quoted(*trusted_comment);
        run(command);
        return read(folder_ / "archive.sig");
    }

private:
    static std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }
    static std::string quoted(const std::string& text) { return "'" + text + "'"; }
    static void run(const std::string& command) {
        if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
    }
    static std::string read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path folder_;
};

}  // namespace velmo::testing
