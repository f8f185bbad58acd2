// One sampling tick of the test panel with eight streams: the engine's tick (sample, report row),
// the tables and both charts, with the rate chart replotted at once, timed with 3600 points per
// curve already drawn. Then the memory of a run past the one-hour mark: resident size every
// 1800 samples up to 4 h (demo mode, manual clock; the charts keep the newest 3800 points).
// Prints figures; run with QT_QPA_PLATFORM=offscreen.
#include "core/shell/ap_info.h"
#include "ui/execute/execute_form.h"
#include "widgets/latency_chart.h"
#include "widgets/rate_chart.h"
#include "widgets/result_grid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

using namespace qx::app;

namespace {

// CPU time of this thread in ns: the figure that a loaded machine does not inflate.
qint64 CpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<qint64>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

long ResidentKb() {
    std::ifstream f("/proc/self/status");
    std::string key;
    while (f >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            f >> kb;
            return kb;
        }
        f.ignore(1 << 12, '\n');
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    auto& info = APInfo();
    info.DemoMode = 1;
    info.StartDir = dir.path().toStdString();
    ApplyDemoDefaults(info.Cfg);
    info.Cfg.TestTime = 4 * 3600;
    ManualRunClock clock;
    TTorvoQoSExecuteForm form;
    form.setRunClock(clock);
    form.resize(969, 625);
    form.show();
    form.tbReadCtrClick();
    clock.advance(3600 * 1000); // 3600 samples
    QApplication::processEvents();

    std::vector<double> us, wallUs, tickUs, rateUs, latUs;
    for (int i = 0; i < 300; ++i) {
        QElapsedTimer t;
        t.start();
        const qint64 start = CpuNs();
        clock.advance(1000); // one tick: sample, row, tables, chart data
        const qint64 a = CpuNs() - start;
        form.RptChart->replot(QCustomPlot::rpImmediateRefresh);
        const qint64 b = CpuNs() - start;
        form.LChart->replot(QCustomPlot::rpImmediateRefresh);
        const qint64 c = CpuNs() - start;
        wallUs.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
        us.push_back(static_cast<double>(c) / 1000.0);
        tickUs.push_back(static_cast<double>(a) / 1000.0);
        rateUs.push_back(static_cast<double>(b - a) / 1000.0);
        latUs.push_back(static_cast<double>(c - b) / 1000.0);
        QApplication::processEvents();
    }
    for (auto* v : {&tickUs, &rateUs, &latUs})
        std::sort(v->begin(), v->end());
    std::printf(
        "  parts (CPU) p50/p90: tick and tables %.0f/%.0f us, rate replot %.0f/%.0f us, latency "
        "replot %.0f/%.0f us\n",
        tickUs[150], tickUs[270], rateUs[150], rateUs[270], latUs[150], latUs[270]);
    auto part = [&](const char* name, auto f) {
        std::vector<double> v;
        for (int i = 0; i < 100; ++i) {
            QElapsedTimer t;
            t.start();
            f();
            v.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
        }
        std::sort(v.begin(), v.end());
        std::printf("  %-28s p50 %8.0f us\n", name, v[v.size() / 2]);
    };
    part("rate chart replot", [&] { form.RptChart->replot(QCustomPlot::rpImmediateRefresh); });
    part("latency chart replot", [&] { form.LChart->replot(QCustomPlot::rpImmediateRefresh); });
    part("tables repaint", [&] {
        form.ASGTx->viewport()->repaint();
        form.ASGRx->viewport()->repaint();
    });
    part("tick without the window", [&] {
        QObject::disconnect(&form.engine(), &ExecuteEngine::sampleTaken, &form, nullptr);
        clock.advance(1000);
    });
    std::sort(us.begin(), us.end());
    std::sort(wallUs.begin(), wallUs.end());
    std::printf("wall time of the same ticks (other load inflates it): p50 %.0f us, p99 %.0f us\n",
                wallUs[150], wallUs[297]);
    std::printf("tick with %d points per curve, 8 curves, incl. replot, CPU time: p50 %.0f us, p99 "
                "%.0f us, "
                "max %.0f us\n",
                form.RptChart->curve(1)->dataCount(), us[us.size() / 2], us[us.size() * 99 / 100],
                us.back());

    std::printf("%10s %12s %12s\n", "samples", "rss KiB", "report rows");
    for (int step = 0; step < 6; ++step) {
        std::printf("%10zu %12ld %12lld\n", form.engine().sampleTimes().size(), ResidentKb(),
                    static_cast<long long>(form.engine().reportLines().size()) - 2);
        clock.advance(1800 * 1000);
        QApplication::processEvents();
    }
    form.tbStopCtrClick();
    clock.advance(0);
    info.DemoMode = 0;
    return 0;
}
