// Saved report viewer: reading a one-hour report (3601 data rows), building the viewer's values,
// opening it to a drawn window, and redrawing with ten such viewers open. Prints figures only.
#include "core/reports/report_file.h"
#include "core/reports/viewer_model.h"
#include "core/shell/ap_info.h"
#include "report_fixture.h"
#include "ui/reports/open_saved_report.h"
#include "ui/reports/show_saved_chart_form.h"
#include "widgets/latency_chart.h"
#include "widgets/rate_chart.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>

using namespace qx::app;

namespace {

constexpr int kHourRows = 3601;

QTemporaryDir& tempDir() {
    static QTemporaryDir dir;
    return dir;
}

QString hourReport(int n) {
    const QString path = tempDir().filePath(QString("hour%1.csv").arg(n));
    if (!QFile::exists(path))
        std::ofstream(path.toStdString(), std::ios::binary) << reportfixture::report(kHourRows);
    return path;
}

void BM_ReadReport(benchmark::State& state) {
    const std::string text = reportfixture::report(kHourRows);
    ReportLog log;
    for (auto _ : state) {
        ReadReportText(text, log);
        benchmark::DoNotOptimize(log.rowCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadReport)->Unit(benchmark::kMillisecond);

void BM_BuildViewerData(benchmark::State& state) {
    ReportLog log;
    ReadReportText(reportfixture::report(kHourRows), log);
    for (auto _ : state) {
        ViewerData d = BuildViewerData(log);
        benchmark::DoNotOptimize(d.rowTotal);
    }
}
BENCHMARK(BM_BuildViewerData)->Unit(benchmark::kMillisecond);

// From the path to a viewer whose charts have been drawn once (file read, values built,
// series filled, tables written, both charts rendered).
void BM_OpenHourReportDrawn(benchmark::State& state) {
    const QString path = hourReport(0);
    QMdiArea area;
    area.resize(1300, 900);
    area.show();
    for (auto _ : state) {
        if (!OpenSavedReport(&area, path))
            state.SkipWithError("not opened");
        TTorvoQoSShowSavedChartForm* v = ViewerOfSlot(0);
        v->savedChart()->replot(QCustomPlot::rpImmediateRefresh);
        v->latencyChart()->replot(QCustomPlot::rpImmediateRefresh);
        QImage img(v->size(), QImage::Format_ARGB32);
        v->render(&img);
        benchmark::DoNotOptimize(img.bits());
        state.PauseTiming();
        area.closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenHourReportDrawn)->Unit(benchmark::kMillisecond)->Iterations(10);

// Ten one-hour viewers open: what a user's action costs meanwhile. "Pan" moves the front
// viewer's time axis and redraws it; "repaint" redraws the whole MDI area with all ten.
void BM_TenViewers(benchmark::State& state) {
    QMdiArea area;
    area.resize(1300, 900);
    area.show();
    for (int i = 0; i < 10; ++i)
        OpenSavedReport(&area, hourReport(i));
    TTorvoQoSShowSavedChartForm* front = ViewerOfSlot(9);
    const bool pan = state.range(0) == 0;
    double x = 0;
    for (auto _ : state) {
        if (pan) {
            x = x > 3500 ? 0 : x + 10;
            front->savedChart()->xAxis->setRange(x, x + 60);
            front->savedChart()->replot(QCustomPlot::rpImmediateRefresh);
        } else {
            QImage img(area.size(), QImage::Format_ARGB32);
            area.render(&img);
            benchmark::DoNotOptimize(img.bits());
        }
    }
    area.closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_TenViewers)->Arg(0)->Arg(1)->ArgName("repaint")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    APInfo().StartDir = tempDir().path().toStdString();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
