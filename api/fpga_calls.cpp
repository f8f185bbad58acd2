// FPGA image download (Torvo_SYS_DownloadFPGA): scan the file, announce the transfer, send the
// blocks, wait for the tester to configure its FPGA, close the transfer.
//
// Refused (0, nothing sent) from inside the report callback: every block waits for an
// acknowledgement that only the receive thread, the caller there, could deliver.
#include "api/call_support.h"
#include "api/proto/fpga.h"
#include "api/qx250vtapi.h"

#include <cstdio>
#include <memory>

using namespace qx::api;
namespace proto = qx::proto;

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

constexpr auto kConfiguredWait = std::chrono::seconds(45);

// Reads the image's bytes from the current position; the read that meets the end of the file
// yields one 0xFF, as the scan counted it, so the blocks sent match the count announced.
class ImageReader {
public:
    explicit ImageReader(std::FILE* f) : f_(f) {}
    // Fills 256 bytes; false when the file ended before the block was complete.
    bool nextBlock(uint8_t* block) {
        size_t n = 0;
        while (n < proto::kFpgaBlockLen) {
            if (ended_)
                return false;
            const size_t got = std::fread(block + n, 1, proto::kFpgaBlockLen - n, f_);
            n += got;
            if (n < proto::kFpgaBlockLen && got == 0) {
                ended_ = true;
                block[n++] = 0xFF;
            }
        }
        return true;
    }

private:
    std::FILE* f_;
    bool ended_ = false;
};

uint16_t downloadFpga(const char* path) {
    Library& lib = library();
    Link& link = lib.link;
    if (link.onReceiveThread())
        return 0;
    // 1. Find the image and count its blocks.
    proto::FpgaScanner scan;
    {
        File f(path != nullptr ? std::fopen(path, "rb") : nullptr);
        if (!f) {
            lib.showMessage("FPGA file error!", "Note");
            return 0;
        }
        uint8_t buf[65536];
        while (!scan.done()) {
            const size_t n = std::fread(buf, 1, sizeof buf, f.get());
            if (n == 0)
                break;
            scan.feed(buf, n);
        }
        scan.finish();
    }

    // 2. Announce the download in the mode record.
    lib.modeRecord().fpgaDownload = 1;
    if (!lib.sendModeCommand())
        return 0;

    // 3. Begin, with the number of blocks; refused without marker, without a whole block, or
    // with more blocks than the tester takes.
    const uint32_t blocks = scan.markerFound() ? scan.blocks() : 0;
    const auto begin = proto::fpgaBeginFrame(blocks);
    const uint16_t controlAck = proto::ackCode(proto::kFnFpgaControl, 1);
    if (!begin || !link.sendAndWait(begin->data(), begin->size(), 1, controlAck))
        return 0;

    // 4, 5. The blocks, bits of every byte reversed.
    {
        File f(std::fopen(path, "rb"));
        if (!f || std::fseek(f.get(), static_cast<long>(scan.imageStart()), SEEK_SET) != 0) {
            lib.showMessage("Can not open FPGA file!", "Note");
            return 0;
        }
        ImageReader reader(f.get());
        uint8_t block[proto::kFpgaBlockLen];
        const uint16_t blockAck = proto::ackCode(proto::kFnFpgaBlock, 1);
        for (uint32_t i = 0; i < blocks && reader.nextBlock(block); ++i) {
            const auto frame = proto::fpgaBlockFrame(block);
            if (!link.sendAndWait(frame.data(), frame.size(), 1, blockAck))
                return 0;
        }
    }

    // 6, 7. Finished; the tester reports "FPGA configured" when it is done.
    link.armReportLatch(proto::kCodeFpgaConfigured);
    const auto finished = proto::fpgaFinishedFrame();
    if (!link.sendAndWait(finished.data(), finished.size(), 1,
                          proto::ackCode(proto::kFnFpgaFinished, 1))) {
        link.waitReportLatch(proto::kCodeFpgaConfigured, std::chrono::milliseconds(0));
        return 0;
    }
    if (!link.waitReportLatch(proto::kCodeFpgaConfigured, kConfiguredWait))
        return 0;

    // 8, 9. End, and clear the download from the mode record.
    const auto end = proto::fpgaEndFrame(blocks);
    if (!link.sendAndWait(end.data(), end.size(), 1, controlAck))
        return 0;
    lib.modeRecord().fpgaDownload = 0;
    return lib.sendModeCommand() ? 1 : 0;
}

} // namespace

extern "C" {

QX_API uint16_t Torvo_SYS_DownloadFPGA(const char* path) {
    return guarded([&] { return downloadFpga(path); });
}

} // extern "C"
