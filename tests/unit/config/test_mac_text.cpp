// Text rules of the MAC address control.
#include "core/config/mac_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qx::app;

namespace {

// Each row gives a text, a case mode and the pairs CheckMacText must write back; every row here
// must return no error, so the table holds only accepted texts, including short, empty and
// trailing-junk ones.
TEST(CheckMacText, HexPairsJoinedByDashes) {
    const struct {
        std::string text;
        // Upper and Lower rewrite the letters of the stored pairs ("c8" becomes "C8", "0A" becomes
        // "0a"); Normal keeps them as typed ("aB").
        CharCase charCase;
        std::vector<std::string> pairs;
    } cases[] = {
        {"00-80-C8-00-02-01", CharCase::Upper, {"00", "80", "C8", "00", "02", "01"}},
        {"00-80-c8-00-02-0a", CharCase::Upper, {"00", "80", "C8", "00", "02", "0A"}},
        {"00-80-C8-00-02-0A", CharCase::Lower, {"00", "80", "c8", "00", "02", "0a"}},
        {"aB-80-C8-00-02-01", CharCase::Normal, {"aB", "80", "C8", "00", "02", "01"}},
        {"00-80", CharCase::Upper, {"00", "80"}}, // a short text sets the first fields
        {"00-8", CharCase::Upper, {"00"}},        // an incomplete pair is not written
        {"", CharCase::Upper, {}},
        {"00-80-C8-00-02-01zz", CharCase::Upper, {"00", "80", "C8", "00", "02", "01"}},
    };
    for (const auto& c : cases) {
        // The vector starts with one entry so the comparison below proves CheckMacText replaces
        // the old contents instead of appending to them; for the empty text the result must be an
        // empty vector.
        std::vector<std::string> pairs{"stale"};
        EXPECT_EQ(CheckMacText(c.text, c.charCase, pairs), std::nullopt) << c.text;
        EXPECT_EQ(pairs, c.pairs) << c.text;
    }
}

// Each text breaks the layout once (a non-hex digit, colons, a one-digit field, a space, a leading
// dash), and each must give the same message: a leading space, the text as typed, then the fixed
// sentence.
TEST(CheckMacText, OtherCharactersAreErrors) {
    for (const std::string text : {"00-80-C8-00-02-0G", "00:80:C8:00:02:01", "0-80-C8-00-02-01",
                                   "00-80-C8-00-02- 1", "-00-80-C8-00-02-01"}) {
        std::vector<std::string> pairs;
        const auto error = CheckMacText(text, CharCase::Upper, pairs);
        // ASSERT because the next lines dereference the optional; a failure here ends the whole
        // test, so the texts after it go unchecked.
        ASSERT_TRUE(error) << text;
        EXPECT_EQ(error->caption, "Error");
        EXPECT_EQ(error->text, " " + text + " is not a valid MAC string.");
        EXPECT_TRUE(pairs.empty()) << text;
    }
}

// MacFieldValue reads up to two hex digits in either case and gives 0 for the empty field, but
// nullopt for a non-hex digit or a third character; IsMacPair wants exactly two hex digits.
TEST(MacFields, ValuesAndPairs) {
    EXPECT_EQ(MacFieldValue(""), 0);
    EXPECT_EQ(MacFieldValue("f"), 15);
    EXPECT_EQ(MacFieldValue("C8"), 0xC8);
    EXPECT_EQ(MacFieldValue("c8"), 0xC8);
    EXPECT_EQ(MacFieldValue("G1"), std::nullopt);
    EXPECT_EQ(MacFieldValue("123"), std::nullopt);
    EXPECT_TRUE(IsMacPair("0a"));
    EXPECT_FALSE(IsMacPair("a"));
    EXPECT_FALSE(IsMacPair("0x"));
    EXPECT_FALSE(IsMacPair("abc"));
}

// FormatMacText writes upper case with dashes unless told otherwise; ParseMacText accepts lower
// case but refuses five fields, a trailing dash, another separator, a bad digit and the empty
// string.
TEST(MacText, FormatAndParse) {
    const MacOctets demo{0x00, 0x80, 0xC8, 0x00, 0x02, 0x01};
    EXPECT_EQ(FormatMacText(demo), "00-80-C8-00-02-01");
    EXPECT_EQ(FormatMacText({0xAB, 0xCD, 0xEF, 1, 2, 3}, CharCase::Lower), "ab-cd-ef-01-02-03");
    EXPECT_EQ(ParseMacText("00-80-c8-00-02-01"), demo);
    // The all-255 round trip checks that "FF-FF-FF-FF-FF-FF" parses back to the top value of every
    // octet.
    EXPECT_EQ(ParseMacText(FormatMacText({255, 255, 255, 255, 255, 255})),
              (MacOctets{255, 255, 255, 255, 255, 255}));
    for (const char* bad :
         {"00-80-C8-00-02", "00-80-C8-00-02-01-", "00_80-C8-00-02-01", "00-80-C8-00-02-0G", ""})
        EXPECT_EQ(ParseMacText(bad), std::nullopt) << bad;
}

// Colon, dash, three dot-separated groups of four, or twelve bare digits are all accepted, with
// surrounding whitespace trimmed; mixed separators, eleven or thirteen digits and dots in the
// wrong place are refused.
TEST(MacText, PastedInTheCommonForms) {
    const MacOctets demo{0x00, 0x80, 0xC8, 0x00, 0x02, 0x01};
    for (const char* good : {"00:80:C8:00:02:01", "00-80-c8-00-02-01", "0080.c800.0201",
                             "0080c8000201", "  00:80:C8:00:02:01\n"})
        EXPECT_EQ(ParsePastedMac(good), demo) << good;
    for (const char* bad : {"00:80-C8:00:02:01", "00:80:C8:00:02", "0080.c800:0201", "0080c800020",
                            "0080c80002011", "00:80:C8:00:02:0G", "008.0c800.0201", "", "zz"})
        EXPECT_EQ(ParsePastedMac(bad), std::nullopt) << bad;
}

} // namespace
