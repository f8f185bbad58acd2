// Reading a saved test report (CSV: a header line, a column-header line, one row per sample)
// into the viewer's log grid, and the values of one row.
#pragma once

#include "core/config/error_message.h"
#include "core/config/report_columns.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx::app {

// Rows kept beyond the column-header row; the viewer's time labels hold as many.
inline constexpr int kMaxReportDataRows = 4000;
// Bytes kept of one line: a real row is under 1200 bytes. The rest of a longer line is skipped.
inline constexpr size_t kMaxReportLineLength = 4096;
// Bytes read at most, so no file, however large, holds the program up.
inline constexpr uint64_t kMaxReportBytes = 32ull << 20;

// The log grid: row 0 is the column-header line, rows 1.. the data rows; kReportColumns cells
// per row.
class ReportLog {
public:
    int rowCount() const { return static_cast<int>(rows_.size()); }
    // "" outside the grid.
    std::string_view cell(int column, int row) const;
    void clear();
    // Splits one line into kReportColumns (51) cells: each column takes the text before the next
    // ",", and the rest of the line follows; without a "," the column takes the whole rest, and so
    // does every later column. Text beyond the 51st field is dropped; nothing is trimmed.
    void addRow(std::string_view line);
    // The line's number of fields, counted up to 52 (52: text beyond the 51st field).
    int fieldCount(int row) const;
    void removeLastRow();

private:
    struct Cell {
        uint32_t offset;
        uint32_t length;
    };
    struct Row {
        std::array<Cell, kReportColumns> cells;
        int fields;
    };
    std::string text_;
    std::vector<Row> rows_;
};

struct ReportReadResult {
    bool existed = false;     // false: missing, not a regular file or unreadable; log unchanged
    bool notReport = false;   // binary, or its second line is not the column header; log empty
    bool rowsDropped = false; // more data rows than kMaxReportDataRows, or beyond kMaxReportBytes
    bool linesCut = false;    // a line longer than kMaxReportLineLength was cut
    bool lastRowCut = false; // the file ended inside a row (no line break, too few fields): dropped
    int extraFieldRows = 0;  // data rows of more than kReportColumns fields (a decimal comma, say)
    int dataRows = 0;        // rows of the log after the column header
};

// Fills the log from the file: line 1 (the report header) is skipped, every later line becomes
// one row (blank lines are skipped). Lines end with CR LF, LF or CR.
ReportReadResult ReadReportFile(const std::filesystem::path& path, ReportLog& log);
// The same on bytes in memory (existed is true).
ReportReadResult ReadReportText(std::string_view text, ReportLog& log);

// What the user should be told about a read, if anything: a file that is not a report (caption
// "Error"), or rows left out or shifted (caption "Note"). Nothing for a missing file.
std::optional<ErrorMessage> ReportReadMessage(const ReportReadResult& result,
                                              const std::string& path);

// The values of one data row. A stream's value is empty where the cell is "N/A".
struct ReportSample {
    std::string date;
    std::string realTime;
    std::string elapsedTime;
    std::array<std::optional<int64_t>, kStreamCount> txPacketRate;
    std::array<std::optional<double>, kStreamCount> txLineRate;
    std::array<std::optional<int64_t>, kStreamCount> rxPacketRate;
    std::array<std::optional<double>, kStreamCount> rxLineRate;
    std::array<std::optional<double>, kStreamCount> lossRate;
    std::array<std::optional<double>, kStreamCount> latency;
};

// Reads data row `row` (1..rowCount()-1). A cell that is neither "N/A" nor a number gives the
// conversion error ("'X' is not a valid integer value" or "... floating point value").
std::optional<ErrorMessage> ParseReportSample(const ReportLog& log, int row, ReportSample& out);

// Cell conversions: "N/A" is not a number here; numbers always use "." whatever the locale.
bool IsNotAvailable(std::string_view cell);
std::optional<double> ReportCellToFloat(std::string_view cell);
std::optional<int64_t> ReportCellToInt(std::string_view cell);

} // namespace qx::app
