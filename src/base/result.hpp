/*
 * Carries a value or an error message out of a function. The implicit constructors let a function
 * return either a plain value or fail(...), and the caller tests the result before reading the
 * side it holds.
 */
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace velmo {

// A failure carries one plain text meant for the user.
struct Error {
    std::string message;
};

inline Error fail(std::string message) { return Error{std::move(message)}; }

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Error error) : value_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(value_); }
    explicit operator bool() const { return ok(); }

    // Taking the value of a failure throws std::bad_variant_access, as does asking a success for
    // its error.
    T& value() & { return std::get<T>(value_); }
    const T& value() const& { return std::get<T>(value_); }
    T&& value() && { return std::get<T>(std::move(value_)); }
    const std::string& error() const { return std::get<Error>(value_).message; }

private:
    std::variant<T, Error> value_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error.message)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    // Empty on success, where the general template would throw.
    const std::string& error() const { return error_; }

private:
    std::string error_;
    bool failed_ = false;
};

}  // namespace velmo
