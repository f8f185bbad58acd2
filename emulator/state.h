// What the emulated tester keeps from the commands it was sent, as plain copyable records.
// Every field is decoded by the emulator's own code from the frames on the wire.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qx::emu {

// Mode command (tester-wide): byte 16 and 17 of the last one, and what they say.
struct ModeRecord {
    uint32_t commands = 0; // mode commands received
    uint8_t byte16 = 0;
    uint8_t byte17 = 0;
    int mode = 0; // 1 TAP or FN, 2 PG, 3 PL; 0 before the first command or when 0x80 and 0x40
                  // are both set
    bool fpgaDownload = false;
    bool port1Enabled = false;
    bool port2Enabled = false;
    bool fnOn = false;
    bool fnParam2 = false;
    bool streamCounter1 = false;
    bool streamCounter2 = false;
};

// Register 4 style ability bits, used for both our own and the partner's advertisement.
namespace ability {
inline constexpr uint16_t kSelector8023 = 0x0001;
inline constexpr uint16_t k10Half = 0x0020;
inline constexpr uint16_t k10Full = 0x0040;
inline constexpr uint16_t k100Half = 0x0080;
inline constexpr uint16_t k100Full = 0x0100;
inline constexpr uint16_t kPause = 0x0400;
inline constexpr uint16_t kAck = 0x4000;
inline constexpr uint16_t kAllSpeeds = 0x01E0;
inline constexpr uint16_t kDefaultPartner = 0x05E1; // 10/100 half/full, PAUSE
} // namespace ability

struct LinkPartner {
    bool connected = true;
    uint16_t abilities = ability::kDefaultPartner;
    bool operator==(const LinkPartner&) const = default;
};

struct PhyState {
    std::array<uint16_t, 32> regs{};
    LinkPartner partner;
    bool linkUp = false;
    bool autoNegotiation = false;
    bool speed100 = false;
    bool fullDuplex = false;
    uint32_t writes = 0;
    uint32_t reads = 0;
    uint32_t linkReports = 0; // link-status reports sent for this port
};

// One traffic template of a port, as assembled from its header and data frames.
struct TemplateRecord {
    uint32_t templateNo = 0;
    // Header frame (the one that preceded the first data frame on this port).
    bool headerSeen = false;
    uint32_t countField = 0; // bytes 16-19 as sent
    uint32_t frameCount = 0; // frames to send; 0 means without end (a field of 0)
    uint8_t headerFlag = 0;  // byte 28
    uint8_t headerValue = 0; // byte 29
    uint16_t mask = 0;       // bytes 30-31
    // First data frame.
    bool slotFlag7 = false; // the slot's high byte came without its usual 0x40
    uint8_t byte20 = 0;
    uint8_t byte21 = 0;
    uint8_t streamId = 0; // low four bits of byte 20, plus one
    uint8_t txFlags = 0;  // high four bits of byte 20
    uint16_t lengthField = 0;
    uint16_t length = 0;     // frame length without checksum
    bool last = false;       // length field bit 14
    bool lengthFlag = false; // length field bit 12
    bool lengthBit15 = false;
    uint32_t gapField = 0;
    bool gapFlag = false; // bit 5 of byte 24
    uint64_t gapBits = 0; // gap after each frame in bit times
    // Test trailer, when the data carries one where templates put it.
    bool trailerFound = false;
    uint16_t trailerPosition = 0; // data offset of the tag
    std::array<uint8_t, 4> trailerTag{};
    bool complete = false; // every data frame arrived
    std::vector<uint8_t> data;
};

// One match field of a receive filter: its position word and its right-aligned slots.
struct MatchField {
    uint16_t positionWord = 0;
    uint8_t size = 0;    // bytes compared, 1..16 as the word says (a size of 0 is sent as 1)
    uint16_t offset = 0; // byte position in the received frame
    uint8_t slotWidth = 0;
    std::array<uint8_t, 6> value{};
    std::array<uint8_t, 6> mask{};
};

struct RxFilter {
    std::array<MatchField, 6> fields{};
};

struct RxConfig {
    uint32_t frames = 0; // receive configuration frames received
    uint16_t optionWord = 0;
    bool captureOn = false;
    bool flowControl = false;
    uint32_t captureFlags = 0; // bits 0..10 as the host gave them
    uint16_t limitHighWord = 0;
    uint16_t lengthLimitHigh = 0;
    uint16_t lengthLimitLow = 0;
    bool bert = false;
    RxFilter filterA;
    RxFilter filterB;
};

struct UdfConfig {
    uint32_t frames = 0;
    bool running = false;
    uint8_t udfByte1 = 0;
    uint8_t code1 = 0;
    uint8_t udfByte2 = 0;
    uint8_t code2 = 0;
    int select1 = -1; // selector the code stands for; -1 when the code fits none
    int select2 = -1;
};

struct TxTrailer {
    bool seen = false;
    uint16_t word = 0;
    uint16_t position = 0;
    bool flag1 = false;
    bool flag2 = false;
    bool flag3 = false;
};

struct RxTrailer {
    bool seen = false;
    uint16_t word = 0;
    uint16_t position = 0;
    bool enabled = false;
    std::array<uint8_t, 4> tag{};
};

struct TimeStampSetting {
    bool seen = false;
    uint8_t mode = 0;
    uint16_t value = 0;
};

struct PortRunState {
    bool txRunning = false;
    bool txPaused = false;
    bool countersRunning = false;
    uint32_t txStarts = 0;
    uint32_t counterClears = 0;
    uint32_t streamCounterClears = 0;
    uint32_t captureStops = 0;
    uint32_t uploadAcks = 0;
};

struct PortState {
    PhyState phy;
    std::map<uint32_t, TemplateRecord> templates; // by TemplateNo
    RxConfig rx;
    UdfConfig udf;
    TxTrailer txTrailer;
    RxTrailer rxTrailer;
    TimeStampSetting timeStamp;
    PortRunState run;
};

struct FpgaTransfer {
    uint32_t transfers = 0; // "begin" frames received
    bool begun = false;
    uint32_t announcedBlocks = 0; // from the "begin" frame
    uint32_t blocksReceived = 0;
    std::vector<uint8_t> image; // bit order restored
    bool finished = false;
    bool configuredSent = false;
    bool ended = false;
};

struct Stats {
    uint64_t framesIn = 0;      // every frame read from the wire
    uint64_t controlFrames = 0; // with a control EtherType
    uint64_t foreignFrames = 0; // any other EtherType (ignored)
    uint64_t badFrames = 0;     // control frames that made no sense; not answered
    uint64_t badShort = 0;
    uint64_t badUnknownCode = 0;
    uint64_t badLength = 0;
    uint64_t badValue = 0;
    uint64_t orphanFrames = 0; // answered, but belonging to no template or transfer in progress
    std::string lastBadReason;
    // Filled in by the emulator around the core.
    uint64_t framesOut = 0;
    uint64_t sendErrors = 0;
    uint64_t responsesDropped = 0;
    uint64_t responsesDelayed = 0;
    uint64_t responsesDuplicated = 0;
    uint64_t injected = 0;
    uint64_t receivedNotKept = 0;
    uint64_t scheduleOverflows = 0;
};

struct TesterState {
    ModeRecord mode;
    std::array<PortState, 2> ports{};
    FpgaTransfer fpga;
    Stats stats;
};

} // namespace qx::emu
