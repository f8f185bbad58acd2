// The capture helper's request and reply readers: every way a request can be malformed is
// refused with its reason, and only a well-formed one yields a name.
#include "api/capture_helper/helper_protocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace qx::helper;

namespace {

// Builds a request with magic QXCH, the protocol version and three zero bytes, padded to
// kRequestBytes. The name is copied from byte 8 and cut at kNameBytes, so a shorter name is
// followed by zeros.
std::vector<uint8_t> request(const std::string& name) {
    std::vector<uint8_t> r = {'Q', 'X', 'C', 'H', kProtocolVersion, 0, 0, 0};
    r.resize(kRequestBytes, 0);
    std::memcpy(r.data() + 8, name.data(), std::min(name.size(), kNameBytes));
    return r;
}

struct RequestCase {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* name;  // expected, or nullptr for a refusal
    const char* error; // part of the reason
};

// with copies a request and overwrites one byte. truncated is one byte short and longer is one
// byte over the request size.
std::vector<RequestCase> requestCases() {
    auto with = [](std::vector<uint8_t> r, size_t at, uint8_t value) {
        r[at] = value;
        return r;
    };
    auto truncated = request("eth0");
    truncated.pop_back();
    auto longer = request("eth0");
    longer.push_back(0);
    auto full = request("");
    std::memset(full.data() + 8, 'a', kNameBytes); // 16 bytes, no NUL
    return {
        {"plain name", request("enx00e04c680001"), "enx00e04c680001", ""},
        {"short name", request("e"), "e", ""},
        {"empty message", {}, nullptr, "truncated"},
        {"truncated", truncated, nullptr, "truncated"},
        {"oversized", longer, nullptr, "too long"},
        {"wrong magic", with(request("eth0"), 0, 'X'), nullptr, "not a capture helper request"},
        {"newer version", with(request("eth0"), 4, kProtocolVersion + 1), nullptr, "version 2"},
        {"junk in reserved bytes", with(request("eth0"), 6, 1), nullptr, "reserved"},
        {"name not terminated", full, nullptr, "not terminated"},
        {"junk after the name", with(request("eth0"), 8 + 6, 'x'), nullptr,
         "after the interface name"},
        {"empty name", request(""), nullptr, "not an interface name"},
        {"dot", request("."), nullptr, "not an interface name"},
        {"dot dot", request(".."), nullptr, "not an interface name"},
        {"slash", request("../x"), nullptr, "not an interface name"},
        {"colon (an alias)", request("eth0:1"), nullptr, "not an interface name"},
        {"space", request("eth 0"), nullptr, "not an interface name"},
        {"control character", request("eth\n0"), nullptr, "not an interface name"},
    };
}

TEST(HelperRequest, ReadsAWellFormedRequestAndRefusesEveryOtherWithItsReason) {
    for (const auto& c : requestCases()) {
        std::string error;
        // The reason is matched by substring. For accepted names, it is printed only when the name
        // differs.
        const std::string name = readRequest(c.bytes.data(), c.bytes.size(), error);
        if (c.name != nullptr) {
            EXPECT_EQ(name, c.name) << c.what << ": " << error;
        } else {
            EXPECT_TRUE(name.empty()) << c.what;
            EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        }
    }
}

TEST(HelperRequest, MakesOnlyWhatItsReaderAccepts) {
    for (const std::string name : {"eth0", "enx00e04c680001", "x", "wlp2s0"}) {
        Request r;
        ASSERT_TRUE(makeRequest(name, r)) << name;
        std::string error;
        EXPECT_EQ(readRequest(r.data(), r.size(), error), name);
    }
    // A 16-character name leaves no room for the terminating zero in kNameBytes, so makeRequest
    // refuses it, just as the reader refuses a full unterminated name.
    for (const std::string name : {"", "0123456789abcdef", "a/b", "..", "eth0:1"}) {
        Request r;
        EXPECT_FALSE(makeRequest(name, r)) << name;
    }
}

TEST(HelperReply, CarriesStatusAndTextAndRefusesMalformedReplies) {
    const Reply ok = makeReply(Status::NotTester, "lo is not a QX-250VT adapter");
    Status status = Status::Ok;
    std::string text;
    ASSERT_TRUE(readReply(ok.data(), ok.size(), status, text));
    EXPECT_EQ(status, Status::NotTester);
    EXPECT_EQ(text, "lo is not a QX-250VT adapter");

    // A long text is cut; control characters from a foreign helper never reach a message.
    const Reply cut = makeReply(Status::Failed, std::string(300, 'x') + "\n");
    ASSERT_TRUE(readReply(cut.data(), cut.size(), status, text));
    EXPECT_EQ(text, std::string(kReplyTextBytes, 'x'));
    const Reply line = makeReply(Status::Failed, "a\nb\x1b");
    ASSERT_TRUE(readReply(line.data(), line.size(), status, text));
    // Each control character becomes '?', so "a\nb\x1b" reads as "a?b?".
    EXPECT_EQ(text, "a?b?");

    struct Bad {
        const char* what;
        size_t at;
        uint8_t value;
    };
    // One byte is changed in an otherwise valid empty-text reply: the magic, the version, status
    // 5, a text length one past the limit, a reserved byte, and a byte after the empty text at
    // offset 48.
    for (const Bad& b : {Bad{"magic", 1, 'Y'}, Bad{"version", 4, 9}, Bad{"status", 5, 5},
                         Bad{"text length", 6, kReplyTextBytes + 1}, Bad{"reserved", 7, 1},
                         Bad{"junk after the text", 8 + 40, 'j'}}) {
        Reply r = makeReply(Status::Ok, "");
        r[b.at] = b.value;
        EXPECT_FALSE(readReply(r.data(), r.size(), status, text)) << b.what;
    }
    // A valid reply missing its last byte is also refused.
    EXPECT_FALSE(readReply(ok.data(), ok.size() - 1, status, text));
}

} // namespace
