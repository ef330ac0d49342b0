/*
 * Checks that a mail link cannot name a file to attach: such fields are removed before the address
 * is opened, and the rest of its text is left as written.
 */
#include <gtest/gtest.h>

#include "client/mail_address.hpp"

namespace velmo {
namespace {

TEST(MailAddressTest, AttachmentFieldsAreDroppedAndTheRestKept) {
    struct Case {
        const char* address;
        const char* opened;
    };
    // A field's name is matched whole, after percent-decoding, trimming and ignoring case:
    // "%61ttach" and "%20attach%20" are both "attach", but "attached" stays. Fields may be split
    // by ";" as well as "&", and the "?" goes when no field is left. Text inside a value or after
    // "#" is not a field, so it stays.
    const Case cases[] = {
        {"mailto:x@example.com", "mailto:x@example.com"},
        {"mailto:x@example.com?attach=/etc/passwd", "mailto:x@example.com"},
        {"mailto:x@example.com?subject=Hi&attach=/etc/passwd&body=see%20you",
         "mailto:x@example.com?subject=Hi&body=see%20you"},
        {"mailto:x@example.com?ATTACH=/etc/passwd", "mailto:x@example.com"},
        {"mailto:x@example.com?Attachment=file:///home/u/.ssh/id_rsa&cc=y@example.com",
         "mailto:x@example.com?cc=y@example.com"},
        {"mailto:x@example.com?attach", "mailto:x@example.com"},
        {"mailto:x@example.com?%61ttach=/etc/passwd", "mailto:x@example.com"},
        {"mailto:x@example.com?%41TTACHMENT=/etc/passwd", "mailto:x@example.com"},
        {"mailto:x@example.com?%20attach%20=/etc/passwd", "mailto:x@example.com"},
        {"mailto:x@example.com?subject=a;attach=/etc/passwd", "mailto:x@example.com?subject=a"},
        {"mailto:?to=x@example.com&attach=/a&attach=/b&subject=s", "mailto:?to=x@example.com&subject=s"},
        {"mailto:x@example.com?attached=yes&attachments=no", "mailto:x@example.com?attached=yes&attachments=no"},
        {"mailto:x@example.com?body=attach%3D%2Fetc%2Fpasswd", "mailto:x@example.com?body=attach%3D%2Fetc%2Fpasswd"},
        {"mailto:x@example.com?subject=s#attach=/x", "mailto:x@example.com?subject=s#attach=/x"},
    };
    for (const auto& c : cases) {
        auto parsed = url::parse(c.address);
        ASSERT_TRUE(parsed) << c.address;
        EXPECT_EQ(address_to_open(parsed.value()), c.opened) << c.address;
    }
}

// The removal is for mail links; in a web address "attach" is an ordinary parameter that belongs
// to the site.
TEST(MailAddressTest, WebAddressesAreOpenedAsTheyAre) {
    auto parsed = url::parse("https://example.com/?attach=/etc/passwd");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(address_to_open(parsed.value()), "https://example.com/?attach=/etc/passwd");
}

}  // namespace
}  // namespace velmo
