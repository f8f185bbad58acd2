/*
 * Hands out and frees slots in a table of report paths held by reference, where an empty string
 * marks a free slot. take refuses an empty path or one already in the table, so each path holds at
 * most one slot.
 */
#include "core/reports/report_slots.h"

namespace qx::app {

std::optional<int> ReportSlots::take(const std::string& path) {
    if (path.empty() || isOpen(path))
        return std::nullopt;
    for (int i = 0; i < kReportSlots; ++i) {
        if (paths_[static_cast<size_t>(i)].empty()) {
            paths_[static_cast<size_t>(i)] = path;
            return i;
        }
    }
    return std::nullopt;
}

void ReportSlots::release(int slot) {
    if (slot >= 0 && slot < kReportSlots)
        paths_[static_cast<size_t>(slot)].clear();
}

const std::string& ReportSlots::path(int slot) const {
    // A static empty string lets an out-of-range slot still return a reference that stays valid.
    static const std::string none;
    return slot >= 0 && slot < kReportSlots ? paths_[static_cast<size_t>(slot)] : none;
}

bool ReportSlots::isOpen(const std::string& path) const {
    for (const std::string& p : paths_)
        if (p == path)
            return true;
    return false;
}

int ReportSlots::openCount() const {
    int n = 0;
    for (const std::string& p : paths_)
        n += p.empty() ? 0 : 1;
    return n;
}

} // namespace qx::app
