// The main window's table of open saved report viewers: 100 slots, one viewer per path.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace qx::app {

inline constexpr int kReportSlots = 100;

// Works on the program's table of report file names ("" = free slot).
class ReportSlots {
public:
    using Table = std::array<std::string, kReportSlots>;
    explicit ReportSlots(Table& paths) : paths_(paths) {}

    // The lowest free slot, now taken by path; empty when the path is already open or every
    // slot is taken.
    std::optional<int> take(const std::string& path);
    void release(int slot);
    const std::string& path(int slot) const;
    bool isOpen(const std::string& path) const;
    int openCount() const;

    // Where the viewer of a slot is placed: 20 pixels lower per slot.
    static int left() { return 15; }
    static int top(int slot) { return 20 + 20 * slot; }
    static int width() { return 993; }
    static int height() { return 674; }

private:
    Table& paths_;
};

} // namespace qx::app
