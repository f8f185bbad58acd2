/*
 * Reads a saved report into a ReportLog, from a file or from bytes in memory. Both paths feed one
 * ReportReader, which splits the input into lines with a LineSplitter and keeps the column-header
 * line and the data rows. It also records in a ReportReadResult why anything was left out. The log
 * stores the text of all rows in one string, and each cell is an offset and a length into it.
 */
#include "core/reports/report_file.h"

#include "core/config/line_splitter.h"
#include "core/config/str_to_float.h"
#include "core/config/str_to_int.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <type_traits>

namespace qx::app {

namespace {

constexpr size_t kReadBlock = 256 * 1024;

bool isBlankLine(std::string_view line) {
    for (char c : line)
        if (c != ' ' && c != '\t')
            return false;
    return true;
}

// Takes bytes in pieces of any size, cuts them into lines and fills the log.
class ReportReader {
public:
    // Clearing here starts every read from an empty log. ReadReportFile builds the reader only
    // after the file has opened, so a missing file leaves the log as it was.
    explicit ReportReader(ReportLog& log) : log_(log) { log_.clear(); }

    // False once no more input is wanted.
    bool feed(std::string_view bytes) {
        if (done_)
            return false;
        if (bytes.find('\0') != std::string_view::npos) {
            notReport();
            return false;
        }
        // Another piece arriving after the limit was reached means the input is larger than the
        // limit, so rows count as dropped.
        if (fed_ >= kMaxReportBytes) {
            result_.rowsDropped = true;
            done_ = true;
            return false;
        }
        // Only the bytes within the limit are split: with 100 bytes of budget left, for example, a
        // 256 KiB block is cut to 100 bytes.
        if (bytes.size() > kMaxReportBytes - fed_)
            bytes = bytes.substr(0, static_cast<size_t>(kMaxReportBytes - fed_));
        fed_ += bytes.size();
        lines_.feed(bytes, [this](std::string_view line, bool cut) { return onLine(line, cut); });
        return !done_;
    }

    ReportReadResult finish() {
        if (lines_.cutPending())
            result_.linesCut = true;
        if (!done_ &&
            lines_.finish([this](std::string_view line, bool cut) { return onLine(line, cut); })) {
            // The file ended inside its last row: a cut file, not a row the test wrote.
            const int last = log_.rowCount() - 1;
            // A skipped blank line or first line resets lastLineWasRow_. The column-header row
            // (last 0) is never removed, and a last row with all kReportColumns fields is kept
            // even without a line break.
            if (!done_ && last >= 1 && lastLineWasRow_ && log_.fieldCount(last) < kReportColumns) {
                log_.removeLastRow();
                result_.lastRowCut = true;
            }
        }
        if (fed_ >= kMaxReportBytes && !done_)
            result_.rowsDropped = true;
        done_ = true;
        if (!result_.notReport) {
            result_.dataRows = log_.rowCount() > 0 ? log_.rowCount() - 1 : 0;
            result_.extraFieldRows = 0;
            for (int r = 1; r < log_.rowCount(); ++r)
                if (log_.fieldCount(r) > kReportColumns)
                    ++result_.extraFieldRows;
        }
        return result_;
    }

private:
    bool onLine(std::string_view line, bool cut) {
        if (cut)
            result_.linesCut = true;
        lastLineWasRow_ = false;
        // lineNumber_ counts blank lines too, so only the file's very first line, the report
        // header, is skipped. Lines holding only spaces and tabs make no row.
        if (++lineNumber_ > 1 && !isBlankLine(line))
            addLine(line);
        return !done_;
    }

    void addLine(std::string_view line) {
        if (log_.rowCount() == 0) {
            if (!line.starts_with(kReportColumnLineStart)) {
                notReport();
                return;
            }
        } else if (log_.rowCount() - 1 >= kMaxReportDataRows) {
            result_.rowsDropped = true;
            done_ = true;
            return;
        }
        log_.addRow(line);
        lastLineWasRow_ = true;
    }

    void notReport() {
        log_.clear();
        result_.notReport = true;
        done_ = true;
    }

    ReportLog& log_;
    ReportReadResult result_{.existed = true};
    LineSplitter lines_{kMaxReportLineLength};
    uint64_t fed_ = 0;
    int lineNumber_ = 0;
    bool lastLineWasRow_ = false;
    bool done_ = false;
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

// The view points into text_, so it holds only until the next addRow, clear or removeLastRow
// changes that string.
std::string_view ReportLog::cell(int column, int row) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= kReportColumns)
        return {};
    const Cell& c = rows_[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
    return std::string_view(text_).substr(c.offset, c.length);
}

void ReportLog::clear() {
    text_.clear();
    rows_.clear();
}

void ReportLog::addRow(std::string_view line) {
    const uint32_t base = static_cast<uint32_t>(text_.size());
    text_.append(line);
    Row row{};
    size_t rest = 0; // start of the rest of the line
    int fields = 1;
    // fields starts at 1 and grows with each comma used. "a,b" gives cell 0 "a", every later cell
    // "b", and 2 fields. A line with kReportColumns commas fills every cell from the text before
    // them and gets kReportColumns + 1 fields; its tail stays in text_ but belongs to no cell.
    for (int col = 0; col < kReportColumns; ++col) {
        const size_t comma = line.find(',', rest);
        if (comma == std::string_view::npos) {
            // Without a separator this column and all later ones hold the rest.
            const Cell whole{base + static_cast<uint32_t>(rest),
                             static_cast<uint32_t>(line.size() - rest)};
            for (int c = col; c < kReportColumns; ++c)
                row.cells[static_cast<size_t>(c)] = whole;
            break;
        }
        row.cells[static_cast<size_t>(col)] = {base + static_cast<uint32_t>(rest),
                                               static_cast<uint32_t>(comma - rest)};
        rest = comma + 1;
        ++fields;
    }
    row.fields = fields;
    rows_.push_back(row);
}

int ReportLog::fieldCount(int row) const {
    return row >= 0 && row < rowCount() ? rows_[static_cast<size_t>(row)].fields : 0;
}

void ReportLog::removeLastRow() {
    if (rows_.empty())
        return;
    // Cell 0 always starts at the row's base offset, so this trims exactly that row's line from
    // text_.
    text_.resize(rows_.back().cells[0].offset);
    rows_.pop_back();
}

ReportReadResult ReadReportText(std::string_view text, ReportLog& log) {
    ReportReader reader(log);
    reader.feed(text);
    return reader.finish();
}

ReportReadResult ReadReportFile(const std::filesystem::path& path, ReportLog& log) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f)
        return {};
    ReportReader reader(log);
    std::unique_ptr<char[]> block(new char[kReadBlock]);
    for (;;) {
        // A zero count ends the loop on end of file and on a read error alike; a false from feed
        // stops the loop once the reader is done.
        const size_t n = std::fread(block.get(), 1, kReadBlock, f.get());
        if (n == 0 || !reader.feed(std::string_view(block.get(), n)))
            break;
    }
    return reader.finish();
}

std::optional<ErrorMessage> ReportReadMessage(const ReportReadResult& r, const std::string& path) {
    if (!r.existed)
        return std::nullopt;
    if (r.notReport)
        return ErrorMessage{"Error", "\"" + path + "\" is not a QX-250VT QoS test report."};
    // Every note ends with a space so that several can combine into one message; the final space
    // is dropped below.
    std::string text;
    if (r.rowsDropped)
        text +=
            "Only the first " + std::to_string(r.dataRows) + " data rows of the report are shown. ";
    if (r.lastRowCut)
        text += "The report ends inside a row (a cut file); that row is left out. ";
    if (r.linesCut)
        text += "Over-long lines were cut. ";
    if (r.extraFieldRows > 0)
        text += std::to_string(r.extraFieldRows) + " data rows have more than " +
                std::to_string(kReportColumns) +
                " fields, as a report written with a decimal comma has; their values are "
                "shifted. ";
    if (text.empty())
        return std::nullopt;
    text.pop_back();
    return ErrorMessage{"Note", text};
}

bool IsNotAvailable(std::string_view cell) {
    return cell == kReportNotAvailable;
}

std::optional<double> ReportCellToFloat(std::string_view cell) {
    return StrToFloat(cell);
}

std::optional<int64_t> ReportCellToInt(std::string_view cell) {
    // Spaces and tabs at both ends are ignored and one leading '+' is skipped, since from_chars
    // does not accept '+'. For example, " +42\t" gives 42, while "4 2", "" or "+" give nothing.
    size_t b = 0;
    size_t e = cell.size();
    while (b < e && isBlank(cell[b]))
        ++b;
    while (e > b && isBlank(cell[e - 1]))
        --e;
    if (b < e && cell[b] == '+')
        ++b;
    if (b == e)
        return std::nullopt;
    int64_t v = 0;
    const char* first = cell.data() + b;
    const char* last = cell.data() + e;
    const auto [ptr, ec] = std::from_chars(first, last, v, 10);
    if (ec != std::errc() || ptr != last)
        return std::nullopt;
    return v;
}

std::optional<ErrorMessage> ParseReportSample(const ReportLog& log, int row, ReportSample& out) {
    out = ReportSample{};
    out.date = log.cell(kReportDateColumn, row);
    out.realTime = log.cell(kReportRealTimeColumn, row);
    out.elapsedTime = log.cell(kReportElapsedTimeColumn, row);
    // Each group's cells in the row's order, so the first bad cell is the one reported.
    auto read = [&](ReportGroup g, auto& to) -> std::optional<ErrorMessage> {
        for (int s = 0; s < kStreamCount; ++s) {
            const std::string_view c = log.cell(ReportColumn(g, s), row);
            if (IsNotAvailable(c))
                continue;
            auto& v = to[static_cast<size_t>(s)];
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::optional<int64_t>>) {
                if (!(v = ReportCellToInt(c)))
                    return IntConversionError(c);
            } else if (!(v = ReportCellToFloat(c))) {
                return FloatConversionError(c);
            }
        }
        return std::nullopt;
    };
    // Groups are read in this order and the first error stops the read, leaving the earlier groups
    // filled. A row outside the log reads as empty cells and fails on the first packet-rate cell.
    if (auto e = read(ReportGroup::TxPacketRate, out.txPacketRate))
        return e;
    if (auto e = read(ReportGroup::TxLineRate, out.txLineRate))
        return e;
    if (auto e = read(ReportGroup::RxPacketRate, out.rxPacketRate))
        return e;
    if (auto e = read(ReportGroup::RxLineRate, out.rxLineRate))
        return e;
    if (auto e = read(ReportGroup::LossRate, out.lossRate))
        return e;
    return read(ReportGroup::Latency, out.latency);
}

} // namespace qx::app
