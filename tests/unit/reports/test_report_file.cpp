// Reading saved reports: the field-splitting rule, the viewer's curves, bars, times and tables,
// and files that are cut, binary, huge, hand-edited or written with a decimal comma.
#include "../config/temp_dir.h"
#include "core/reports/report_file.h"
#include "core/reports/viewer_model.h"
#include "report_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace qx::app;
using namespace std::string_literals;
namespace fx = reportfixture;

namespace {

// Tests reading saved report text into a ReportLog and building the viewer's data from it.
// ReadReportText or ReadReportFile splits each line into comma-separated cells in the log and
// returns a ReportReadResult of counts and flags. ReportReadMessage turns that result into an
// optional message for the user. BuildViewerData then converts the cells into rate curves, latency
// bars, time labels and summary tables, stopping at the first value that does not convert. Report
// text comes from the reportfixture helpers, and writeFile puts raw bytes on disk for the tests
// that read real files.
void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// A line is split only at commas. A line with fewer fields than kReportColumns repeats its last
// field in the remaining cells, an empty line gives all empty cells, and a cell outside the
// columns or rows reads as empty.
TEST(ReportLog, FieldSplittingRule) {
    ReportLog log;
    log.addRow("a,b,c,d,e,f,g,h,i,tenth");
    log.addRow("");
    log.addRow(std::string(60, ','));
    log.addRow(" x , \"q,uoted\"");
    ASSERT_EQ(log.rowCount(), 4);
    EXPECT_EQ(log.cell(0, 0), "a");
    EXPECT_EQ(log.cell(8, 0), "i");
    for (int c = 9; c < kReportColumns; ++c)
        EXPECT_EQ(log.cell(c, 0), "tenth") << c;
    EXPECT_EQ(log.fieldCount(0), 10);
    for (int c = 0; c < kReportColumns; ++c)
        EXPECT_EQ(log.cell(c, 1), "");
    // Sixty commas: 51 empty fields, the text beyond them dropped.
    EXPECT_EQ(log.cell(50, 2), "");
    // The count stops at 52, one more than the 51 columns named by the decimal-comma message,
    // which is enough to flag a row that is too wide.
    EXPECT_EQ(log.fieldCount(2), 52);
    // Nothing trimmed or unquoted.
    EXPECT_EQ(log.cell(0, 3), " x ");
    EXPECT_EQ(log.cell(1, 3), " \"q");
    EXPECT_EQ(log.cell(2, 3), "uoted\"");
    EXPECT_EQ(log.cell(51, 0), "");
    EXPECT_EQ(log.cell(0, 4), "");
}

TEST(ReportFile, ColumnHeaderAndRowsOfARun) {
    ReportLog log;
    const ReportReadResult r = ReadReportText(fx::report(3, 2), log);
    EXPECT_TRUE(r.existed);
    EXPECT_FALSE(r.notReport);
    EXPECT_EQ(r.dataRows, 3);
    EXPECT_FALSE(ReportReadMessage(r, "x.csv"));
    // The report's first header line is not kept, so row 0 is the column header and rows 1 to 3
    // are the data rows.
    ASSERT_EQ(log.rowCount(), 4);
    EXPECT_EQ(log.cell(0, 0), "Date");
    EXPECT_EQ(log.cell(1, 0), " Real Time");
    EXPECT_EQ(log.cell(19, 0), " Stream 1 RxPacketRate  (packet/sec)");
    EXPECT_EQ(log.cell(50, 0), " Stream 8 Latency (ms)");
    EXPECT_EQ(log.cell(1, 3), "14:0:2");
    EXPECT_EQ(log.cell(3, 3), "18601");
    EXPECT_EQ(log.cell(5, 3), "N/A");
    EXPECT_EQ(log.cell(11, 3), "12.50");
    EXPECT_EQ(log.cell(50, 3), "N/A");

    // ParseReportSample returns nothing on success. Streams without data (here stream 3, with only
    // two streams in the report) and missing latencies stay empty optionals.
    ReportSample s;
    ASSERT_FALSE(ParseReportSample(log, 3, s));
    EXPECT_EQ(s.elapsedTime, "0:0:2");
    EXPECT_EQ(s.txPacketRate[0], 18601);
    EXPECT_EQ(s.rxPacketRate[1], 2002);
    EXPECT_DOUBLE_EQ(*s.rxLineRate[1], 2.02);
    EXPECT_DOUBLE_EQ(*s.latency[0], 0.125);
    EXPECT_FALSE(s.txPacketRate[2]);
    EXPECT_FALSE(s.latency[7]);
}

TEST(ViewerModel, TwoStreamsGiveTwoCurvesBarsAndTotals) {
    ReportLog log;
    ReadReportText(fx::report(5, 2), log);
    const ViewerData d = BuildViewerData(log);
    ASSERT_FALSE(d.error);
    // rowTotal counts the column header plus the five data rows. A curve's x is the data row's
    // index, so stream 2's fifth row sits at x = 4 with line rate 2.04.
    EXPECT_EQ(d.rowTotal, 6);
    ASSERT_EQ(d.ratePoints[0].size(), 5u);
    EXPECT_EQ(d.ratePoints[1].size(), 5u);
    for (size_t s = 2; s < 8; ++s)
        EXPECT_TRUE(d.ratePoints[s].empty());
    EXPECT_DOUBLE_EQ(d.ratePoints[1][4].x, 4);
    EXPECT_DOUBLE_EQ(d.ratePoints[1][4].y, 2.04);
    EXPECT_DOUBLE_EQ(*d.latencyBars[0], 0.125);
    EXPECT_DOUBLE_EQ(*d.latencyBars[1], 0.25);
    EXPECT_FALSE(d.latencyBars[2]);
    EXPECT_EQ(d.realTimeLabels.back(), "14:0:4");
    EXPECT_EQ(d.elapsedTimeLabels.back(), "0:0:4");
    EXPECT_EQ(d.startTime, "12/12/2026 14:0:0");
    EXPECT_EQ(d.endTime, "12/12/2026 14:0:4");

    ASSERT_TRUE(d.tablesFilled);
    const ViewerTables& t = d.tables;
    EXPECT_EQ(t.tx[0][0], "18601");
    EXPECT_EQ(t.tx[1][1], "12.50");
    for (size_t s = 2; s < 8; ++s) {
        EXPECT_EQ(t.tx[s][0], "N/A");
        EXPECT_EQ(t.rx[s][2], "N/A");
        EXPECT_EQ(t.latency[s], "N/A");
    }
    // Column 8 of each table is the total over streams: rates are summed, and latency is the mean
    // of the streams that have one, printed with three decimals.
    EXPECT_EQ(t.tx[8][0], "37202");
    EXPECT_EQ(t.tx[8][1], "25.00");
    EXPECT_EQ(t.rx[8][0], "3008");    // 1004 + 2004
    EXPECT_EQ(t.rx[8][1], "3.08");    // 1.04 + 2.04
    EXPECT_EQ(t.rx[8][2], "21.92");   // 11.46 + 10.46
    EXPECT_EQ(t.latency[8], "0.188"); // (0.125 + 0.250) / 2
}

TEST(ViewerModel, LatencyAverageIsNotAvailableWhenNoStreamHasOne) {
    ReportLog log;
    // fx::row(0, 3, false) gives one row of three streams with no latency values, so latency shows
    // N/A both per stream and averaged, and no bar is drawn.
    ReadReportText(fx::headerLine() + "\r\n" + fx::columnHeader() + "\r\n" + fx::row(0, 3, false) +
                       "\r\n",
                   log);
    const ViewerData d = BuildViewerData(log);
    ASSERT_FALSE(d.error);
    EXPECT_EQ(d.tables.latency[0], "N/A");
    EXPECT_EQ(d.tables.latency[8], "N/A");
    EXPECT_FALSE(d.latencyBars[0]);
    EXPECT_EQ(d.ratePoints[2].size(), 1u); // the curves do not need latencies
}

TEST(ViewerModel, FullRangeFromSixtyOneRows) {
    struct Case {
        int dataRows;
        std::optional<int> max;
    };
    // FullRangeMaximum takes rowTotal, the data rows plus the header. 59 data rows give 60 and no
    // maximum; from 61 on it returns rowTotal itself, so 60 data rows give 61.
    for (const Case c : {Case{59, std::nullopt}, Case{60, 61}, Case{61, 62}, Case{3600, 3601}}) {
        SCOPED_TRACE(c.dataRows);
        ReportLog log;
        ReadReportText(fx::report(c.dataRows, 1), log);
        const ViewerData d = BuildViewerData(log);
        EXPECT_EQ(d.rowTotal, c.dataRows + 1);
        EXPECT_EQ(FullRangeMaximum(d.rowTotal), c.max);
        EXPECT_EQ(d.ratePoints[0].size(), size_t(c.dataRows));
    }
}

TEST(ViewerModel, TenFieldLineRepeatsItsLastField) {
    ReportLog log;
    const std::string tenth = "7";
    // The appended ten-field line fills columns 9 onward with its last field, so every stream's
    // packet rate, line rate and latency reads 7.
    ReadReportText(fx::report(1) + "d,1:0:0,0:0:1,1,2,3,4,5,6," + tenth + "\r\n", log);
    ASSERT_EQ(log.rowCount(), 3);
    const ViewerData d = BuildViewerData(log);
    ASSERT_FALSE(d.error);
    // Every rate curve gets the tenth field as its second point.
    for (size_t s = 0; s < 8; ++s) {
        ASSERT_EQ(d.ratePoints[s].size(), 2u);
        EXPECT_DOUBLE_EQ(d.ratePoints[s][1].y, 7);
    }
    EXPECT_EQ(d.tables.tx[8][0], "35"); // 1 + ... + 6 + 7 + 7
    EXPECT_EQ(d.tables.tx[8][1], "56.00");
    EXPECT_EQ(d.tables.latency[8], "7.000");
    // A tenth field that is no integer stops the build at the packet-rate total.
    ReadReportText(fx::report(1) + "d,1:0:0,0:0:1,1,2,3,4,5,6,0.5\r\n", log);
    ASSERT_TRUE(BuildViewerData(log).error);
    EXPECT_EQ(BuildViewerData(log).error->text, "'0.5' is not a valid integer value");
}

// One malformed input and what each stage must report about it: dataRows and notReport from the
// read result, message from ReportReadMessage, and error from BuildViewerData.
struct BadCase {
    const char* name;
    std::string text;
    int dataRows;
    bool notReport;
    std::string error;   // conversion error of the build, empty when none
    std::string message; // start of ReportReadMessage's text, empty when none
};

// Two variants are built from fixture rows. The first replaces one line-rate field with a
// non-number. The second turns every '.' at or after position 30 into ',', so each decimal splits
// into two fields and the row grows past the column count.
std::vector<BadCase> badCases() {
    const std::string ok = fx::report(3);
    const std::string head = fx::headerLine() + "\r\n" + fx::columnHeader() + "\r\n";
    std::string edited = fx::row(1);
    edited.replace(edited.find(",2.01,"), 6, ",2.0x,");
    std::string comma = fx::row(0);
    for (size_t p = comma.find('.', 30); p != std::string::npos; p = comma.find('.', p + 1))
        comma[p] = ',';
    return {
        {"empty", "", 0, false, "", ""},
        {"header lines only", head, 0, false, "", ""},
        {"report header only", fx::headerLine(), 0, false, "", ""},
        {"cut inside the last row", ok.substr(0, ok.size() - 40), 2, false, "",
         "The report ends inside a row"},
        {"cut right after a line break", ok.substr(0, ok.size() - 1), 3, false, "", ""},
        {"binary", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, 0, true, "", "\"f\" is not a QX-250VT"},
        {"text that is not a report", "SelCurveWidth=2\r\nUnSelCurveWidth=1\r\n##end##\r\n", 0,
         true, "", "\"f\" is not"},
        {"LF only, blank lines, no final break",
         fx::headerLine() + "\n" + fx::columnHeader() + "\n\n" + fx::row(0) + "\n  \n" + fx::row(1),
         2, false, "", ""},
        {"hand-edited value", head + fx::row(0) + "\r\n" + edited + "\r\n", 2, false,
         "'2.0x' is not a valid floating point value", ""},
        {"hand-edited packet rate", head + "d,t,e,18,601,x\r\n", 1, false,
         "'x' is not a valid floating point value", ""},
        {"decimal comma", head + comma + "\r\n", 1, false, "", "1 data rows have more than 51"},
    };
}

TEST(ReportFile, BadFiles) {
    for (const BadCase& c : badCases()) {
        SCOPED_TRACE(c.name);
        ReportLog log;
        const ReportReadResult r = ReadReportText(c.text, log);
        EXPECT_EQ(r.dataRows, c.dataRows);
        EXPECT_EQ(r.notReport, c.notReport);
        // A file judged not to be a report leaves nothing in the log.
        if (c.notReport) {
            EXPECT_EQ(log.rowCount(), 0);
        }
        const auto msg = ReportReadMessage(r, "f");
        if (c.message.empty()) {
            EXPECT_FALSE(msg) << msg->text;
        } else {
            ASSERT_TRUE(msg);
            EXPECT_EQ(msg->text.substr(0, c.message.size()), c.message) << msg->text;
        }
        const ViewerData d = BuildViewerData(log);
        if (c.error.empty()) {
            EXPECT_FALSE(d.error) << d.error->text;
        } else {
            ASSERT_TRUE(d.error);
            EXPECT_EQ(d.error->caption, "Error");
            EXPECT_EQ(d.error->text, c.error);
        }
    }
}

// Conversion runs row by row and stream by stream, appending to the curves as it goes, so an error
// leaves partial curves behind.
TEST(ReportFile, ConversionErrorKeepsWhatWasBuilt) {
    ReportLog log;
    std::string bad = fx::row(2);
    bad.replace(bad.find(",3.02,"), 6, ",abc,");
    ReadReportText(fx::report(2) + bad + "\r\n" + fx::row(3) + "\r\n", log);
    const ViewerData d = BuildViewerData(log);
    ASSERT_TRUE(d.error);
    EXPECT_EQ(d.error->text, "'abc' is not a valid floating point value");
    // Rows 0 and 1 complete, row 2 up to stream 2, nothing after; no bars, no tables.
    EXPECT_EQ(d.ratePoints[0].size(), 3u);
    EXPECT_EQ(d.ratePoints[2].size(), 2u);
    EXPECT_EQ(d.realTimeLabels.size(), 3u);
    EXPECT_FALSE(d.latencyBars[0]);
    EXPECT_FALSE(d.tablesFilled);
}

// A missing path, and a folder given as the path, both report existed as false, change nothing in
// the log and produce no message.
TEST(ReportFile, MissingFileLeavesTheLog) {
    TempDir dir;
    ReportLog log;
    log.addRow("kept");
    const ReportReadResult r = ReadReportFile(dir / "none.csv", log);
    EXPECT_FALSE(r.existed);
    EXPECT_EQ(log.rowCount(), 1);
    EXPECT_FALSE(ReportReadMessage(r, "none.csv"));
    EXPECT_FALSE(ReadReportFile(dir.path(), log).existed); // a folder
}

// Reading stops after kMaxReportDataRows data rows, the 4000 named in the message. Because row 0
// is the column header, row kMaxReportDataRows holds the last data row kept.
TEST(ReportFile, HugeFilesAreBounded) {
    TempDir dir;
    // 100 MB of valid rows: the first 4000 are kept, the rest are not even read.
    {
        std::ofstream out(dir / "rows.csv", std::ios::binary);
        out << fx::report(0);
        const std::string r = fx::row(7) + "\r\n";
        for (size_t written = 0; written < (100u << 20); written += r.size())
            out << r;
    }
    ReportLog log;
    ReportReadResult r = ReadReportFile(dir / "rows.csv", log);
    EXPECT_EQ(r.dataRows, kMaxReportDataRows);
    EXPECT_TRUE(r.rowsDropped);
    EXPECT_EQ(ReportReadMessage(r, "f")->text,
              "Only the first 4000 data rows of the report are shown.");
    EXPECT_EQ(log.cell(50, kMaxReportDataRows), "1.000");

    // One 100 MB line: cut, read no further than the byte bound, no row left.
    {
        std::ofstream out(dir / "line.csv", std::ios::binary);
        out << fx::report(1);
        const std::string chunk(1 << 20, '7');
        for (int i = 0; i < 100; ++i)
            out << chunk;
    }
    r = ReadReportFile(dir / "line.csv", log);
    EXPECT_EQ(r.dataRows, 1);
    EXPECT_TRUE(r.linesCut);
    EXPECT_TRUE(r.rowsDropped);
    EXPECT_FALSE(BuildViewerData(log).error);
}

// Here eight streams at 18601 packets/s each sum to 8 × 18601 in the transmit total, and 31 rows,
// one per second, end at elapsed time 0:0:30.
TEST(ReportFile, ReadsWhatTheWriterWroteFromDisk) {
    TempDir dir;
    writeFile(dir / "r.csv", fx::report(31, 8));
    ReportLog log;
    const ReportReadResult r = ReadReportFile(dir / "r.csv", log);
    EXPECT_TRUE(r.existed);
    EXPECT_EQ(r.dataRows, 31);
    const ViewerData d = BuildViewerData(log);
    ASSERT_FALSE(d.error);
    EXPECT_EQ(d.tables.tx[8][0], std::to_string(8 * 18601));
    EXPECT_EQ(d.elapsedTimeLabels.back(), "0:0:30");
}

} // namespace
