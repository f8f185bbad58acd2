// Cuts bytes fed in pieces of any size into lines, for every text file the program reads
// (configuration, settings, colours, reports): CR, LF or CR LF end a line, also when split
// across two pieces; a line longer than the limit is kept cut to it and flagged, so no file
// can make a reader hold more than one limited line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qx::app {

class LineSplitter {
public:
    explicit LineSplitter(size_t maxLine) : max_(maxLine) {}

    // Calls onLine(std::string_view line, bool cut) for each whole line; onLine returns false
    // to stop reading. Returns false once stopped.
    template <typename OnLine> bool feed(std::string_view bytes, OnLine&& onLine) {
        size_t i = 0;
        while (i < bytes.size() && !stopped_) {
            if (pendingCr_) {
                pendingCr_ = false;
                if (bytes[i] == '\n') {
                    ++i;
                    continue;
                }
            }
            const size_t brk = bytes.find_first_of("\r\n", i);
            if (brk == std::string_view::npos) {
                append(bytes.substr(i));
                break;
            }
            append(bytes.substr(i, brk - i));
            endLine(onLine);
            pendingCr_ = bytes[brk] == '\r';
            i = brk + 1;
        }
        return !stopped_;
    }

    // End of input: a last line without a line break counts too. True when there was one.
    template <typename OnLine> bool finish(OnLine&& onLine) {
        const bool tail = !stopped_ && (!line_.empty() || cut_);
        if (tail)
            endLine(onLine);
        stopped_ = true;
        return tail;
    }

    bool stopped() const { return stopped_; }
    // The line not yet ended was already cut (a reader stopped inside an endless line).
    bool cutPending() const { return cut_; }

private:
    void append(std::string_view bytes) {
        const size_t room = max_ - line_.size();
        if (bytes.size() > room) {
            cut_ = true;
            bytes = bytes.substr(0, room);
        }
        line_.append(bytes);
    }

    template <typename OnLine> void endLine(OnLine& onLine) {
        if (!onLine(std::string_view(line_), cut_))
            stopped_ = true;
        line_.clear();
        cut_ = false;
    }

    size_t max_;
    std::string line_;
    bool cut_ = false;
    bool pendingCr_ = false;
    bool stopped_ = false;
};

} // namespace qx::app
