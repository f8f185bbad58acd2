// Adapter detection against real interfaces of a private network namespace: the emulator's TAP
// and further TAP interfaces whose aliases play other adapters.
#include "e2e_env.h"

#include "platform/adapter_info.h"

#include <pcap/pcap.h>

#include <cstdio>
#include <fstream>

using namespace qx;

namespace {

// Each test runs against the suite's emulator, and TearDown leaves qx0 with its usual alias and no
// d1 or d2.
class Detect : public ::testing::Test {
protected:
    static inline std::unique_ptr<emu::Emulator> emulator;
    static void SetUpTestSuite() { emulator = e2e::startEmulator(); }
    static void TearDownTestSuite() { emulator.reset(); }
    void TearDown() override {
        // The trailing true keeps sh from failing when the test created neither interface.
        e2e::sh("ip link del d1; ip link del d2; true");
        // Restores the alias that the other tests expect of the emulator's interface.
        e2e::sh("ip link set dev qx0 alias 'QX-250VT Ethernet Adapter'");
    }
    // Interface names in the order libpcap enumerates them, which is the order detection is
    // checked against; empty when enumeration fails.
    static std::vector<std::string> pcapOrder() {
        std::vector<std::string> names;
        pcap_if_t* all = nullptr;
        char err[PCAP_ERRBUF_SIZE];
        if (pcap_findalldevs(&all, err) == 0) {
            for (auto* d = all; d; d = d->next)
                names.push_back(d->name);
            pcap_freealldevs(all);
        }
        return names;
    }
};

} // namespace

TEST_F(Detect, FindsTheEmulatorByItsAlias) {
    ASSERT_TRUE(emulator);
    char desc[1024];
    ASSERT_EQ(Torvo_SYS_DetectTorvoDevice(desc), 1);
    EXPECT_STREQ(desc, "QX-250VT Ethernet Adapter");
}

TEST_F(Detect, DescriptionPrefixRules) {
    ASSERT_TRUE(emulator);
    // The QX alias may be shortened down to "Adap" or extended with a suffix. The USB alias needs
    // its full text, and the match is case-sensitive.
    struct Case {
        const char* alias;
        bool found;
    } cases[] = {
        {"QX-250VT Ethernet Adap", true},
        {"QX-250VT Ethernet Adapter (port 2)", true},
        {"QX-250VT Ethernet Ada", false},
        {"USB2.0 to Gigabit Ethernet Adapter", true},
        {"USB2.0 to Gigabit Ethernet Adapte", false},
        {"usb2.0 to gigabit ethernet adapter", false},
    };
    for (const auto& c : cases) {
        // Only qx0 is renamed each time, so it is the only candidate.
        e2e::sh(std::string("ip link set dev qx0 alias '") + c.alias + "'");
        char desc[1024];
        EXPECT_EQ(Torvo_SYS_DetectTorvoDevice(desc), c.found ? 1 : 0) << c.alias;
        // On failure the description reads "NULL Description" rather than keeping an earlier
        // alias.
        EXPECT_STREQ(desc, c.found ? c.alias : "NULL Description");
        // Without a selected adapter nothing can connect.
        if (!c.found) {
            EXPECT_EQ(Torvo_SYS_ConnectToTorvoDevice(), 0);
        }
    }
}

TEST_F(Detect, LowerEnumerationIndexWins) {
    ASSERT_TRUE(emulator);
    // Two more TAP interfaces, one with each accepted alias, so three candidates compete.
    e2e::sh("ip tuntap add dev d1 mode tap && ip link set d1 up");
    e2e::sh("ip tuntap add dev d2 mode tap && ip link set d2 up");
    e2e::sh("ip link set dev d1 alias 'USB2.0 to Gigabit Ethernet Adapter #1'");
    e2e::sh("ip link set dev d2 alias 'QX-250VT Ethernet Adapter #2'");
    const auto order = pcapOrder();
    const char* expected = nullptr;
    // The expected winner is whichever of qx0, d1 and d2 libpcap lists first.
    for (const auto& n : order) {
        if (n == "qx0")
            expected = "QX-250VT Ethernet Adapter";
        else if (n == "d1")
            expected = "USB2.0 to Gigabit Ethernet Adapter #1";
        else if (n == "d2")
            expected = "QX-250VT Ethernet Adapter #2";
        if (expected)
            break;
    }
    ASSERT_NE(expected, nullptr);
    char desc[1024];
    ASSERT_EQ(Torvo_SYS_DetectTorvoDevice(desc), 1);
    EXPECT_STREQ(desc, expected);
}

TEST_F(Detect, LongAliasIsCutToTheTableSlot) {
    ASSERT_TRUE(emulator);
    // The kernel keeps aliases up to 255 bytes; the table slot takes 1023 and a terminator.
    const std::string alias = "QX-250VT Ethernet Adapter " + std::string(200, 'x');
    e2e::sh("ip link set dev qx0 alias '" + alias + "'");
    char desc[1024];
    ASSERT_EQ(Torvo_SYS_DetectTorvoDevice(desc), 1);
    EXPECT_EQ(std::string(desc), alias);
}

TEST_F(Detect, OnlyTheFirstTwentyAdaptersAreLookedAt) {
    ASSERT_TRUE(emulator);
    // 24 extra TAPs make sure the enumeration reaches past the 21st entry.
    for (int i = 0; i < 24; ++i)
        e2e::sh("ip tuntap add dev t" + std::to_string(100 + i) + " mode tap");
    e2e::sh("ip link set dev qx0 alias 'not the tester'");
    const auto order = pcapOrder();
    // The tester's name on the 20th and then on the 21st adapter of the enumeration.
    for (size_t index : {size_t{19}, size_t{20}}) {
        ASSERT_GT(order.size(), index);
        // Every interface but lo and any is renamed each round, undoing the previous round's
        // tester alias. std::system ignores the entries that cannot take an alias.
        for (const auto& n : order)
            if (n != "lo" && n != "any")
                std::system(("ip link set dev " + n + " alias 'other' 2>/dev/null").c_str());
        e2e::sh("ip link set dev " + order[index] + " alias 'QX-250VT Ethernet Adapter'");
        char desc[1024];
        // Index 19, the 20th entry, is found; index 20, the 21st, is not.
        EXPECT_EQ(Torvo_SYS_DetectTorvoDevice(desc), index < 20 ? 1 : 0) << index;
    }
    for (int i = 0; i < 24; ++i)
        std::system(("ip link del t" + std::to_string(100 + i) + " 2>/dev/null").c_str());
}

TEST_F(Detect, TesterMacFoundByDescription) {
    ASSERT_TRUE(emulator);
    // sysfs gives the address as 17 characters of lowercase hex pairs joined by colons.
    std::ifstream in("/sys/class/net/qx0/address");
    std::string text;
    std::getline(in, text);
    ASSERT_EQ(text.size(), 17u);
    const auto mac = platform::findMacByDescriptionPrefix("QX-250VT Ethernet Adapter");
    ASSERT_TRUE(mac);
    // 17 characters plus the terminator, in the sysfs format so the two strings compare directly.
    char got[18];
    std::snprintf(got, sizeof got, "%02x:%02x:%02x:%02x:%02x:%02x", (*mac)[0], (*mac)[1], (*mac)[2],
                  (*mac)[3], (*mac)[4], (*mac)[5]);
    EXPECT_EQ(text, got);
    // A prefix that no adapter has gives an empty result.
    EXPECT_FALSE(platform::findMacByDescriptionPrefix("No such adapter"));
}
