// Texts of the three result tables (transmit, receive, latency) for one sample, in the user's
// locale: rows 0..7 are streams 1..8, row 8 the total or average.
#pragma once

#include "core/config/test_config.h"
#include "core/execute/sample.h"

#include <QLocale>
#include <QString>

#include <array>

namespace qx::app {

inline constexpr int kResultRows = 9;

struct ResultTableTexts {
    std::array<std::array<QString, 2>, kResultRows> tx; // Tx Packet Rate, Tx Line Rate
    std::array<std::array<QString, 3>, kResultRows> rx; // Rx Packet Rate, Rx Line Rate, Loss
    std::array<QString, kResultRows> latency;           // Latency (ms)
};

// FillResultTables: enabled streams as locale numbers, disabled ones " ------ ", invalid
// latencies " N/A "; totals and the average from the values rounded as shown.
ResultTableTexts FormatResultTables(const Sample& s, const TestConfig& cfg,
                                    const QLocale& locale = QLocale());

// ClearResultTables: every cell empty, rows past the count of enabled streams " ----- ".
ResultTableTexts ClearedResultTables(uint32_t numOfStream);

} // namespace qx::app
