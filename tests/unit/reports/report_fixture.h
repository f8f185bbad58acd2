// Test reports written to the exact file format of a run's report: the header line, the
// column header and one row per sample, CR LF line ends.
#pragma once

#include <array>
#include <cstdio>
#include <string>

namespace reportfixture {

inline std::string columnHeader() {
    std::string s = "Date, Real Time, Elapsed Time, ";
    const char* groups[] = {
        "Stream %d TxPacketRate (packet/sec), ",  "Stream %d TxLineRate (Mb/sec), ",
        "Stream %d RxPacketRate  (packet/sec), ", "Stream %d RxLineRate (Mb/sec), ",
        "Stream %d LossRate (Mb/sec), ",          "Stream %d Latency (ms), "};
    char buf[64];
    for (const char* g : groups)
        for (int n = 1; n <= 8; ++n) {
            std::snprintf(buf, sizeof buf, g, n);
            s += buf;
        }
    s.resize(s.size() - 2); // the last name has no separator
    return s;
}

inline std::string headerLine() {
    return "Quellon QX-250VT QoS Test Report, Date: 12/12/2026, QX-250VT MAC: 00-11-22-33-44-55, "
           "Hardware version: 1.2, QX-250VT-QoS version: 1.0";
}

// Row i (0-based) of a run with streams 1..enabled enabled: stream s sends 18601 packets/s at
// 12.50 Mb/s and receives 1000*s + i packets/s at s + i/100 Mb/s; latency s/8 ms.
inline std::string row(int i, int enabled = 8, bool latencyValid = true) {
    auto on = [&](int s) { return s <= enabled; };
    char buf[64];
    std::snprintf(buf, sizeof buf, "12/12/2026,14:%d:%d,%d:%d:%d", i / 60 % 60, i % 60, i / 3600,
                  i / 60 % 60, i % 60);
    std::string r = buf;
    auto add = [&](int s, const char* fmt, double v) {
        r += ',';
        if (!on(s)) {
            r += "N/A";
            return;
        }
        std::snprintf(buf, sizeof buf, fmt, v);
        r += buf;
    };
    for (int s = 1; s <= 8; ++s)
        add(s, "%.0f", 18601);
    for (int s = 1; s <= 8; ++s)
        add(s, "%.2f", 12.5);
    for (int s = 1; s <= 8; ++s)
        add(s, "%.0f", 1000.0 * s + i);
    for (int s = 1; s <= 8; ++s)
        add(s, "%.2f", s + i / 100.0);
    for (int s = 1; s <= 8; ++s)
        add(s, "%.2f", 12.5 - (s + i / 100.0) > 0 ? 12.5 - (s + i / 100.0) : 0.0);
    for (int s = 1; s <= 8; ++s) {
        if (!latencyValid && on(s)) {
            r += ",N/A";
            continue;
        }
        add(s, "%.3f", s / 8.0);
    }
    return r;
}

inline std::string report(int rows, int enabled = 8) {
    std::string s = headerLine() + "\r\n" + columnHeader() + "\r\n";
    for (int i = 0; i < rows; ++i)
        s += row(i, enabled) + "\r\n";
    return s;
}

} // namespace reportfixture
