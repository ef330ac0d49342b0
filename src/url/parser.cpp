/*
 * Builds a Url from text, optionally against a base, with a state machine that reads the cleaned
 * input byte by byte. parse prepares the input and gives it to a Parser, whose run loop calls
 * step; step hands the current byte to the handler for its group of states. Handlers fill url_,
 * gather unfinished parts in buffer_ and pick the next state. The loop advances the pointer after
 * each step, so a handler steps back by one when the next state must see the same byte. The end of
 * input is stepped as END, which closes whatever part is open.
 */
#include <string>

#include "url/host.hpp"
#include "url/percent_encode.hpp"
#include "url/url.hpp"
#include "base/utf8.hpp"

namespace velmo::url {

namespace {

constexpr std::string_view MISSING_SCHEME = "missing scheme and no usable base URL";
constexpr std::string_view MISSING_HOST = "missing host";
constexpr std::string_view INVALID_PORT = "invalid port";
constexpr std::string_view PORT_OUT_OF_RANGE = "port out of range";

// Cannot clash with an input byte, since c() widens bytes as unsigned.
constexpr int END = -1;

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
char to_lower(int c) { return static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c); }

// Only text is folded, so lower must already be in lower case.
bool equals_ignoring_case(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (to_lower(static_cast<unsigned char>(text[i])) != lower[i]) return false;
    }
    return true;
}

bool is_single_dot_segment(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }

// Escaped dots count as well, so "%2E%2E" climbs a level just as ".." does.
bool is_double_dot_segment(std::string_view s) {
    return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
           equals_ignoring_case(s, "%2e%2e");
}

// Accepts "C|" as well as "C:"; end_path_segment rewrites the bar to a colon when the drive opens
// a file path.
bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
    return is_windows_drive_letter(s) && s[1] == ':';
}

// The pair must stand alone or be followed by a delimiter: "C:/x" matches, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
    if (s.size() == 2) return true;
    const char third = s[2];
    return third == '/' || third == '\\' || third == '?' || third == '#';
}

// Without the cast, bytes from 0x80 up would be negative where char is signed, and the ends of
// non-ASCII text would be trimmed away.
bool is_c0_control_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Trims C0 controls and spaces, drops every tab and newline, and reads
// invalid UTF-8 as U+FFFD.
std::string prepare_input(std::string_view raw) {
    std::string text = to_valid_utf8(raw);
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_c0_control_or_space(text[begin])) ++begin;
    while (end > begin && is_c0_control_or_space(text[end - 1])) --end;
    std::string out;
    out.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        if (text[i] != '\t' && text[i] != '\n' && text[i] != '\r') out.push_back(text[i]);
    }
    return out;
}

// step() maps each state to one of four handlers. A handler ignores states that are not its own,
// so a new state needs a case in both places.
enum class State {
    scheme_start,
    scheme,
    no_scheme,
    special_relative_or_authority,
    path_or_authority,
    relative,
    relative_slash,
    special_authority_slashes,
    special_authority_ignore_slashes,
    authority,
    host,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment,
};

// What the relative and file states keep of the base URL's path when the input starts a path.
enum class BasePath { shorten, drop };

}  // namespace

// The basic URL parser of the URL Standard, without state override.
class Parser {
public:
    // The base may be null. It is kept as a pointer, so it must outlive the run.
    Parser(std::string input, const Url* base) : input_(std::move(input)), base_(base) {}

    velmo::Result<Url> run() {
        while (true) {
            if (auto failure = step()) return velmo::fail(std::string(*failure));
            if (pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) break;
            ++pointer_;
        }
        // The result is moved out and the flags are not reset, so a Parser serves a single run.
        return std::move(url_);
    }

private:
    int c() const {
        if (pointer_ < 0 || pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) return END;
        return static_cast<unsigned char>(input_[static_cast<std::size_t>(pointer_)]);
    }

    std::string_view remaining() const {
        const std::size_t next = static_cast<std::size_t>(pointer_ + 1);
        return next < input_.size() ? std::string_view(input_).substr(next) : std::string_view{};
    }

    std::string_view from_pointer() const {
        const std::size_t here = static_cast<std::size_t>(pointer_);
        return here < input_.size() ? std::string_view(input_).substr(here) : std::string_view{};
    }

    bool special() const { return special_; }

    // Keeps special_ in step with the scheme. Writing scheme_ directly would leave is_slash,
    // ends_authority and the host rules working from the old kind of scheme.
    void set_scheme(std::string scheme) {
        url_.scheme_ = std::move(scheme);
        special_ = is_special_scheme(url_.scheme_);
    }
    bool is_slash(int ch) const { return ch == '/' || (special() && ch == '\\'); }
    bool ends_authority(int ch) const {
        return ch == END || ch == '/' || ch == '?' || ch == '#' || (special() && ch == '\\');
    }

    // Removes the last segment: "/a/b" becomes "/a", "/a" becomes empty, and an empty path stays
    // as it is. For file URLs a path that is just a drive, such as "/C:", is kept, so ".." cannot
    // climb above it.
    void shorten_path() {
        std::string& path = url_.path_;
        if (url_.scheme_ == "file" && path.size() == 3 &&
            is_normalized_windows_drive_letter(std::string_view(path).substr(1))) {
            return;
        }
        const std::size_t last = path.rfind('/');
        if (last != std::string::npos) path.erase(last);
    }

    // Expects a path that is empty or starts with a slash, and gives "C:" for "/C:/x". The view
    // points into the argument, which must stay alive and unchanged while it is used.
    static std::string_view first_segment(const std::string& path) {
        if (path.empty()) return {};
        const std::size_t next = path.find('/', 1);
        return std::string_view(path).substr(1, next == std::string::npos ? std::string::npos : next - 1);
    }

    // Runs one step of the state machine; a failure description ends the parse.
    std::optional<std::string_view> step() {
        const int ch = c();
        switch (state_) {
            case State::scheme_start:
            case State::scheme:
            case State::no_scheme:
                return step_scheme(ch);
            case State::special_relative_or_authority:
            case State::path_or_authority:
            case State::relative:
            case State::relative_slash:
                return step_relative(ch);
            case State::special_authority_slashes:
            case State::special_authority_ignore_slashes:
            case State::authority:
            case State::host:
            case State::port:
                return step_authority(ch);
            case State::file:
            case State::file_slash:
            case State::file_host:
                return step_file(ch);
            case State::path_start:
            case State::path:
            case State::opaque_path:
            case State::query:
            case State::fragment:
                return step_path(ch);
        }
        return std::nullopt;
    }

    std::optional<std::string_view> step_scheme(int ch) {
        switch (state_) {
            case State::scheme_start:
                if (is_alpha(ch)) {
                    buffer_.push_back(to_lower(ch));
                    state_ = State::scheme;
                } else {
                    state_ = State::no_scheme;
                    // Nothing has been consumed yet, so no_scheme must look at this same byte.
                    --pointer_;
                }
                break;

            case State::scheme:
                if (is_alpha(ch) || is_digit(ch) || ch == '+' || ch == '-' || ch == '.') {
                    buffer_.push_back(to_lower(ch));
                } else if (ch == ':') {
                    set_scheme(std::move(buffer_));
                    // buffer_ has just been moved from, so clearing it gives the next state a
                    // known empty string.
                    buffer_.clear();
                    if (url_.scheme_ == "file") {
                        state_ = State::file;
                    } else if (special() && base_ != nullptr && base_->scheme_ == url_.scheme_) {
                        state_ = State::special_relative_or_authority;
                    } else if (special()) {
                        state_ = State::special_authority_slashes;
                    } else if (!remaining().empty() && remaining().front() == '/') {
                        state_ = State::path_or_authority;
                        // Passes the slash just peeked at, so path_or_authority starts on the byte
                        // after it.
                        ++pointer_;
                    } else {
                        url_.opaque_path_ = true;
                        state_ = State::opaque_path;
                    }
                } else {
                    buffer_.clear();
                    state_ = State::no_scheme;
                    // The text read so far was no scheme, as with "foo/bar", so parsing restarts.
                    // The increment in run() turns -1 into 0.
                    pointer_ = -1;
                }
                break;

            case State::no_scheme:
                // A base with an opaque path has no segments to resolve against, so only a
                // fragment can be added: "#y" against "mailto:x" gives "mailto:x#y".
                if (base_ == nullptr || (base_->opaque_path_ && ch != '#')) return MISSING_SCHEME;
                if (base_->opaque_path_) {
                    set_scheme(base_->scheme_);
                    url_.opaque_path_ = true;
                    url_.path_ = base_->path_;
                    url_.query_ = base_->query_;
                    // Set to an empty string rather than left unset, because the fragment state
                    // appends through *fragment_. The same holds for query_ wherever a handler
                    // enters the query state.
                    url_.fragment_ = "";
                    state_ = State::fragment;
                } else if (base_->scheme_ != "file") {
                    state_ = State::relative;
                    --pointer_;
                } else {
                    state_ = State::file;
                    --pointer_;
                }
                break;

            default:
                break;
        }
        return std::nullopt;
    }

    std::optional<std::string_view> step_relative(int ch) {
        switch (state_) {
            case State::special_relative_or_authority:
                if (ch == '/' && !remaining().empty() && remaining().front() == '/') {
                    state_ = State::special_authority_ignore_slashes;
                    // Passes the second slash, since both have now been recognised.
                    ++pointer_;
                } else {
                    state_ = State::relative;
                    --pointer_;
                }
                break;

            case State::path_or_authority:
                if (ch == '/') {
                    state_ = State::authority;
                } else {
                    state_ = State::path;
                    --pointer_;
                }
                break;

            case State::relative:
                // Must come before the slash test, because a backslash counts as a slash only once
                // the scheme is known to be special.
                set_scheme(base_->scheme_);
                if (is_slash(ch)) {
                    state_ = State::relative_slash;
                } else {
                    continue_from_base(ch, BasePath::shorten);
                }
                break;

            case State::relative_slash:
                if (is_slash(ch)) {
                    // Two slashes bring a new authority, so nothing but the scheme is taken from
                    // the base.
                    state_ = special() ? State::special_authority_ignore_slashes : State::authority;
                } else {
                    url_.username_ = base_->username_;
                    url_.password_ = base_->password_;
                    url_.host_ = base_->host_;
                    url_.port_ = base_->port_;
                    state_ = State::path;
                    --pointer_;
                }
                break;

            default:
                break;
        }
        return std::nullopt;
    }

    std::optional<std::string_view> step_authority(int ch) {
        switch (state_) {
            case State::special_authority_slashes:
                state_ = State::special_authority_ignore_slashes;
                if (ch == '/' && !remaining().empty() && remaining().front() == '/') {
                    ++pointer_;
                } else {
                    --pointer_;
                }
                break;

            case State::special_authority_ignore_slashes:
                if (ch != '/' && ch != '\\') {
                    state_ = State::authority;
                    --pointer_;
                }
                break;

            case State::authority:
                if (ch == '@') {
                    // Another '@' means the earlier one belonged to the credentials, so it is put
                    // back in escaped form. In "a@b@h" the username grows from "a" to "a%40b", and
                    // h is the host.
                    if (at_sign_seen_) buffer_.insert(0, "%40");
                    at_sign_seen_ = true;
                    for (char byte : buffer_) {
                        // Only the first colon separates username from password; later ones are
                        // encoded into the password. The flag outlasts this loop, so text before a
                        // further '@' still goes to the right field.
                        if (byte == ':' && !password_token_seen_) {
                            password_token_seen_ = true;
                            continue;
                        }
                        std::string& target = password_token_seen_ ? url_.password_ : url_.username_;
                        append_percent_encoded(target, static_cast<unsigned char>(byte), EncodeSet::userinfo);
                    }
                    buffer_.clear();
                } else if (ends_authority(ch)) {
                    if (at_sign_seen_ && buffer_.empty()) return MISSING_HOST;
                    // buffer_ holds one raw byte for each input byte since the last '@'. Going
                    // back by its size plus one, with the increment in run(), lands on the first
                    // byte of the host, which the host state reads again.
                    pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
                    buffer_.clear();
                    state_ = State::host;
                } else {
                    buffer_.push_back(static_cast<char>(ch));
                }
                break;

            case State::host:
                // Colons inside brackets belong to an IPv6 address; in "[::1]:80" only the last
                // one starts the port.
                if (ch == ':' && !inside_brackets_) {
                    if (buffer_.empty()) return MISSING_HOST;
                    auto host = parse_host(buffer_, !special());
                    if (!host) return host_error(host.error());
                    url_.host_ = std::move(host).value();
                    buffer_.clear();
                    state_ = State::port;
                } else if (ends_authority(ch)) {
                    --pointer_;
                    if (special() && buffer_.empty()) return MISSING_HOST;
                    auto host = parse_host(buffer_, !special());
                    if (!host) return host_error(host.error());
                    url_.host_ = std::move(host).value();
                    buffer_.clear();
                    state_ = State::path_start;
                } else {
                    if (ch == '[') inside_brackets_ = true;
                    if (ch == ']') inside_brackets_ = false;
                    buffer_.push_back(static_cast<char>(ch));
                }
                break;

            case State::port:
                if (is_digit(ch)) {
                    buffer_.push_back(static_cast<char>(ch));
                } else if (ends_authority(ch)) {
                    if (!buffer_.empty()) {
                        std::uint32_t port = 0;
                        for (char digit : buffer_) {
                            port = port * 10 + static_cast<std::uint32_t>(digit - '0');
                            // Checking after each digit keeps the value small enough that a long
                            // run of digits cannot overflow it.
                            if (port > 65535) return PORT_OUT_OF_RANGE;
                        }
                        if (default_port(url_.scheme_) == port) {
                            url_.port_.reset();
                        } else {
                            url_.port_ = static_cast<std::uint16_t>(port);
                        }
                        buffer_.clear();
                    }
                    state_ = State::path_start;
                    --pointer_;
                } else {
                    return INVALID_PORT;
                }
                break;

            default:
                break;
        }
        return std::nullopt;
    }

    std::optional<std::string_view> step_file(int ch) {
        switch (state_) {
            case State::file:
                // Needed even after "file:", since this state is also entered from no_scheme,
                // where the scheme has not been set.
                set_scheme("file");
                url_.host_ = "";
                if (ch == '/' || ch == '\\') {
                    state_ = State::file_slash;
                } else if (base_ != nullptr && base_->scheme_ == "file") {
                    // A file base has neither credentials nor a port, so copying them changes nothing.
                    continue_from_base(ch, starts_with_windows_drive_letter(from_pointer()) ? BasePath::drop
                                                                                            : BasePath::shorten);
                } else {
                    // With no file base, the rest is read as a path from the root: "file:x" gives
                    // the path "/x".
                    state_ = State::path;
                    --pointer_;
                }
                break;

            case State::file_slash:
                if (ch == '/' || ch == '\\') {
                    state_ = State::file_host;
                } else {
                    if (base_ != nullptr && base_->scheme_ == "file") {
                        url_.host_ = base_->host_;
                        const std::string_view base_first = first_segment(base_->path_);
                        if (!starts_with_windows_drive_letter(from_pointer()) &&
                            is_normalized_windows_drive_letter(base_first)) {
                            url_.path_ += "/";
                            url_.path_ += base_first;
                        }
                    }
                    state_ = State::path;
                    --pointer_;
                }
                break;

            case State::file_host:
                if (ch == END || ch == '/' || ch == '\\' || ch == '?' || ch == '#') {
                    --pointer_;
                    if (is_windows_drive_letter(buffer_)) {
                        // The buffer is kept: it becomes the first path segment.
                        state_ = State::path;
                    } else if (buffer_.empty()) {
                        url_.host_ = "";
                        state_ = State::path_start;
                    } else {
                        auto host = parse_host(buffer_, false);
                        if (!host) return host_error(host.error());
                        url_.host_ = host.value() == "localhost" ? "" : std::move(host).value();
                        buffer_.clear();
                        state_ = State::path_start;
                    }
                } else {
                    buffer_.push_back(static_cast<char>(ch));
                }
                break;

            default:
                break;
        }
        return std::nullopt;
    }

    std::optional<std::string_view> step_path(int ch) {
        switch (state_) {
            case State::path_start:
                if (special()) {
                    state_ = State::path;
                    if (ch != '/' && ch != '\\') --pointer_;
                } else if (ch == '?') {
                    url_.query_ = "";
                    state_ = State::query;
                } else if (ch == '#') {
                    url_.fragment_ = "";
                    state_ = State::fragment;
                } else if (ch != END) {
                    state_ = State::path;
                    if (ch != '/') --pointer_;
                }
                break;

            case State::path:
                if (ch == END || is_slash(ch) || ch == '?' || ch == '#') {
                    // Closes the segment before a query or fragment starts, so a final ".." or "."
                    // still takes effect.
                    end_path_segment(ch);
                    if (ch == '?') {
                        url_.query_ = "";
                        state_ = State::query;
                    } else if (ch == '#') {
                        url_.fragment_ = "";
                        state_ = State::fragment;
                    }
                } else {
                    append_percent_encoded(buffer_, static_cast<unsigned char>(ch), EncodeSet::path);
                }
                break;

            case State::opaque_path:
                if (ch == '?' || ch == '#' || ch == END) {
                    // An opaque path never ends in a space, so that it survives a round trip.
                    while (!url_.path_.empty() && url_.path_.back() == ' ') url_.path_.pop_back();
                    if (ch == '?') {
                        url_.query_ = "";
                        state_ = State::query;
                    } else if (ch == '#') {
                        url_.fragment_ = "";
                        state_ = State::fragment;
                    }
                } else {
                    // An opaque path has no segments, so bytes go straight to path_ without
                    // passing through buffer_, and dots and slashes have no special meaning.
                    append_percent_encoded(url_.path_, static_cast<unsigned char>(ch), EncodeSet::c0_control);
                }
                break;

            case State::query:
                if (ch == '#') {
                    url_.fragment_ = "";
                    state_ = State::fragment;
                } else if (ch != END) {
                    append_percent_encoded(*url_.query_, static_cast<unsigned char>(ch),
                                           special() ? EncodeSet::special_query : EncodeSet::query);
                }
                break;

            case State::fragment:
                if (ch != END) {
                    append_percent_encoded(*url_.fragment_, static_cast<unsigned char>(ch), EncodeSet::fragment);
                }
                break;

            default:
                break;
        }
        return std::nullopt;
    }

    // The tail of the relative and file states: everything up to the query comes from the base URL.
    void continue_from_base(int ch, BasePath base_path) {
        url_.username_ = base_->username_;
        url_.password_ = base_->password_;
        url_.host_ = base_->host_;
        url_.port_ = base_->port_;
        url_.path_ = base_->path_;
        url_.query_ = base_->query_;
        if (ch == '?') {
            url_.query_ = "";
            state_ = State::query;
        } else if (ch == '#') {
            url_.fragment_ = "";
            state_ = State::fragment;
        } else if (ch != END) {
            // The base's query belonged to its own path, so it goes once the input supplies a
            // path.
            url_.query_.reset();
            if (base_path == BasePath::shorten) {
                shorten_path();
            } else {
                url_.path_.clear();
            }
            state_ = State::path;
            --pointer_;
        }
    }

    void end_path_segment(int ch) {
        const bool slash = is_slash(ch);
        if (is_double_dot_segment(buffer_)) {
            shorten_path();
            // A dot segment at the very end leaves a trailing slash: "/a/b/.." shortens to "/a"
            // and ends as "/a/". When a slash follows, the next segment adds its own, so
            // "/a/b/../c" gives "/a/c".
            if (!slash) url_.path_ += "/";
        } else if (is_single_dot_segment(buffer_)) {
            if (!slash) url_.path_ += "/";
        } else {
            // Only the first segment of a file path can be a drive. Turning "C|" into "C:" here
            // matters later, since shorten_path protects only the form with a colon.
            if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(buffer_)) {
                buffer_[1] = ':';
            }
            url_.path_ += "/";
            url_.path_ += buffer_;
        }
        buffer_.clear();
    }

    std::optional<std::string_view> host_error(const std::string& message) {
        // The message lives in a Result local to the caller, so it is copied into the parser; the
        // returned view then stays valid until run() turns it into a string.
        error_ = message;
        return std::string_view(error_);
    }

    std::string input_;
    // Not owned and possibly null. The relative states use it unchecked, because they are entered
    // only after a check that it is set.
    const Url* base_;
    Url url_;
    State state_ = State::scheme_start;
    // Holds the scheme, authority, host, port or path segment being read. Each user clears it for
    // the next, except that file_host leaves a drive letter for the path state.
    std::string buffer_;
    // Signed, because a restart from the scheme state sets it to -1 for a moment.
    std::ptrdiff_t pointer_ = 0;
    bool special_ = false;
    bool at_sign_seen_ = false;
    // Lets the host state tell a colon within an IPv6 address from the one before a port.
    bool inside_brackets_ = false;
    bool password_token_seen_ = false;
    std::string error_;
};

velmo::Result<Url> parse(std::string_view input, const Url* base) {
    // Each call gets its own Parser, and the base is only read.
    return Parser(prepare_input(input), base).run();
}

}  // namespace velmo::url
