// Test reports as a run writes them: the two header lines, then rows of 51 fields with "N/A"
// for the streams a row does not name.
#pragma once

#include "../reports/report_fixture.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace qx::test {

struct Rates {
    double tx = 0; // line rates, Mb/s
    double rx = 0;
    bool latencyValid = true;
};

// Packet rates are those of 64-byte frames at the given line rates.
inline std::string ReportRow(const std::string& elapsed,
                             const std::array<std::optional<Rates>, 8>& rates) {
    auto fixed = [](double v, int decimals) {
        char b[32];
        std::snprintf(b, sizeof b, "%.*f", decimals, v);
        return std::string(b);
    };
    std::vector<std::string> fields = {"12/12/2026", "20:1:0", elapsed};
    auto group = [&](auto value) {
        for (const auto& r : rates)
            fields.push_back(r ? value(*r) : std::string("N/A"));
    };
    group([&](const Rates& r) { return std::to_string(static_cast<long>(r.tx * 1e6 / 704)); });
    group([&](const Rates& r) { return fixed(r.tx, 2); });
    group([&](const Rates& r) { return std::to_string(static_cast<long>(r.rx * 1e6 / 704)); });
    group([&](const Rates& r) { return fixed(r.rx, 2); });
    group([&](const Rates& r) { return fixed(r.tx > r.rx ? r.tx - r.rx : 0, 2); });
    group([&](const Rates& r) { return r.latencyValid ? fixed(0.01, 3) : std::string("N/A"); });
    std::string s;
    for (size_t i = 0; i < fields.size(); ++i)
        s += (i ? "," : "") + fields[i];
    return s;
}

inline std::string ReportText(const std::vector<std::string>& rows) {
    std::string s = "Quellon QX-250VT QoS Test Report, Date: 12/12/2026\r\n" +
                    reportfixture::columnHeader() + "\r\n";
    for (const auto& r : rows)
        s += r + "\r\n";
    return s;
}

} // namespace qx::test
