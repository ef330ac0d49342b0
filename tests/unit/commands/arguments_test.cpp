#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "commands/arguments.hpp"

namespace velmo {
namespace {

using nlohmann::json;

// The arguments as the parser gives them, and as the bridge reads them (only the declared
// members, bytes kept as bytes): each table holds for both.
std::vector<json> both_readings(const char* args, ArgumentKind kind) {
    const Parameter declared[] = {{"k", kind}};
    return {json::parse(args), read_arguments(args, declared).value()};
}

struct AcceptedCase {
    const char* args;
    ArgumentKind kind;
    Argument expected;
};

TEST(ArgumentsTest, AcceptsEachKindAsWritten) {
    const AcceptedCase cases[] = {
        {R"({"k":"text"})", ArgumentKind::string, std::string("text")},
        {R"({"k":""})", ArgumentKind::string, std::string("")},
        {R"({"k":0})", ArgumentKind::u32, std::uint32_t{0}},
        {R"({"k":4294967295})", ArgumentKind::u32, std::uint32_t{4294967295u}},
        {R"({})", ArgumentKind::optional_bytes, std::optional<Bytes>{}},
        {R"({"k":null})", ArgumentKind::optional_bytes, std::optional<Bytes>{}},
        {R"({"k":[]})", ArgumentKind::optional_bytes, std::optional<Bytes>{Bytes{}}},
        {R"({"k":[0,1,255]})", ArgumentKind::optional_bytes, std::optional<Bytes>{Bytes{0, 1, 255}}},
        {R"({"k":"x","other":[1.5]})", ArgumentKind::string, std::string("x")},
    };
    for (const auto& c : cases) {
        for (const auto& args : both_readings(c.args, c.kind)) {
            auto value = decode_argument(args, "cmd", {"k", c.kind});
            ASSERT_TRUE(value) << c.args << ": " << value.error();
            EXPECT_EQ(value.value(), c.expected) << c.args;
        }
    }
}

struct RefusedCase {
    const char* args;
    ArgumentKind kind;
    const char* reason;
};

TEST(ArgumentsTest, RefusesWithTheKeyTheCommandAndTheReason) {
    const RefusedCase cases[] = {
        {R"({})", ArgumentKind::string, "command cmd missing required key k"},
        {R"({})", ArgumentKind::u32, "command cmd missing required key k"},
        {R"({"k":null})", ArgumentKind::string, "invalid type: null, expected a string"},
        {R"({"k":3})", ArgumentKind::string, "invalid type: integer `3`, expected a string"},
        {R"({"k":["a"]})", ArgumentKind::string, "invalid type: an array, expected a string"},
        {R"({"k":3.0})", ArgumentKind::u32, "invalid value: floating point `3.0`, expected an integer from 0 to 4294967295"},
        {R"({"k":1e3})", ArgumentKind::u32, "invalid value: floating point `1000.0`, expected an integer from 0 to 4294967295"},
        {R"({"k":2.5})", ArgumentKind::u32, "invalid value: floating point `2.5`, expected an integer from 0 to 4294967295"},
        {R"({"k":-1})", ArgumentKind::u32, "invalid value: integer `-1`, expected an integer from 0 to 4294967295"},
        {R"({"k":4294967296})", ArgumentKind::u32, "invalid value: integer `4294967296`, expected an integer from 0 to 4294967295"},
        {R"({"k":18446744073709551616})", ArgumentKind::u32, "invalid value: floating point `1.8446744073709552e+19`, expected an integer from 0 to 4294967295"},
        {R"({"k":"3"})", ArgumentKind::u32, "invalid value: a string, expected an integer from 0 to 4294967295"},
        {R"({"k":true})", ArgumentKind::u32, "invalid value: boolean `true`, expected an integer from 0 to 4294967295"},
        {R"({"k":"AAEC"})", ArgumentKind::optional_bytes, "invalid type: a string, expected null or an array of bytes"},
        {R"({"k":{}})", ArgumentKind::optional_bytes, "invalid type: an object, expected null or an array of bytes"},
        {R"({"k":[1,256]})", ArgumentKind::optional_bytes, "invalid value: integer `256` at index 1, expected an integer from 0 to 255"},
        {R"({"k":[-1]})", ArgumentKind::optional_bytes, "invalid value: integer `-1` at index 0, expected an integer from 0 to 255"},
        {R"({"k":[1.0]})", ArgumentKind::optional_bytes, "invalid value: floating point `1.0` at index 0, expected an integer from 0 to 255"},
        {R"({"k":[null]})", ArgumentKind::optional_bytes, "invalid value: null at index 0, expected an integer from 0 to 255"},
    };
    for (const auto& c : cases) {
        for (const auto& args : both_readings(c.args, c.kind)) {
            auto value = decode_argument(args, "cmd", {"k", c.kind});
            ASSERT_FALSE(value) << c.args;
            EXPECT_EQ(value.error(), std::string("invalid args `k` for command `cmd`: ") + c.reason) << c.args;
        }
    }
}

TEST(ArgumentsTest, TheBridgeKeepsOnlyTheDeclaredMembersAndBytesAsBytes) {
    const Parameter declared[] = {{"title", ArgumentKind::string}, {"image", ArgumentKind::optional_bytes}};
    struct Case {
        const char* args;
        std::optional<json> kept;
    };
    const Case cases[] = {
        {R"({"title":"t","junk":{"deep":[1,{"k":[2]}]},"image":[1,2],"more":"x"})",
         json{{"title", "t"}, {"image", json::binary({1, 2})}}},
        {R"({"image":[1,[2]],"title":["a"]})", json{{"image", json::array({1, json::array({2})})}, {"title", json::array({"a"})}}},
        {R"({"title":"a","title":"b"})", json{{"title", "b"}}},
        {R"([1,2])", json::array({1, 2})},
        {R"("text")", json("text")},
        {R"({"title":)", std::nullopt},
        {R"({"junk":[1,2]} trailing)", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(read_arguments(c.args, declared), c.kept) << c.args;
}

TEST(ArgumentsTest, KeysAreMatchedExactlyAndNonObjectsHaveNoMembers) {
    const char* cases[] = {R"({"K":"x"})", R"({"k ":"x"})", R"(["x"])", R"("k")", "null"};
    for (const char* args : cases) {
        auto value = decode_argument(json::parse(args), "cmd", {"k", ArgumentKind::string});
        ASSERT_FALSE(value) << args;
        EXPECT_EQ(value.error(), "invalid args `k` for command `cmd`: command cmd missing required key k") << args;
    }
}

TEST(ArgumentsTest, TheFirstUnfillableParameterDecides) {
    const Parameter parameters[] = {{"a", ArgumentKind::string}, {"b", ArgumentKind::u32}, {"c", ArgumentKind::string}};

    auto both_bad = decode_arguments(json::parse(R"({"b":-1})"), "cmd", parameters);
    ASSERT_FALSE(both_bad);
    EXPECT_EQ(both_bad.error(), "invalid args `a` for command `cmd`: command cmd missing required key a");

    auto second_bad = decode_arguments(json::parse(R"({"a":"x","b":2.5})"), "cmd", parameters);
    ASSERT_FALSE(second_bad);
    EXPECT_EQ(second_bad.error(),
              "invalid args `b` for command `cmd`: invalid value: floating point `2.5`, expected an integer from 0 to 4294967295");

    auto filled = decode_arguments(json::parse(R"({"c":"z","b":7,"a":"x"})"), "cmd", parameters);
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled.value(), (std::vector<Argument>{std::string("x"), std::uint32_t{7}, std::string("z")}));
}

}  // namespace
}  // namespace velmo
