// The runner's side of the tester: the program's own start-up steps without its questions
// (capture rights, detection and connection, report dispatch, the first queries), the library
// the run calls, and the program's close sequence without its end of the process.
#pragma once

#include "core/shell/tester_api.h"

#include <functional>
#include <optional>
#include <string>

namespace qx::cli {

class RunnerTester {
public:
    // Checks the right to capture, detects and connects the tester, installs the report
    // dispatch, sets the shell's fields (StartDir is the current folder) and asks the tester for
    // its board status, both link states and PG mode, as the program does when it shows its
    // main window. `step` hears each stage as it begins. The reason when it cannot: one line.
    std::optional<std::string> connect(const std::function<void(const std::string&)>& step = {});
    // Demo mode: the program's demo fields; no library call.
    void startDemo();

    const std::string& description() const { return description_; }
    qx::app::TesterApi& library() { return qx::app::realTesterApi(); }

    // The program's close sequence (trailers and stream counters off, capture, UDF counters and
    // counters stopped, neutral capture settings, auto-negotiation, transmission stopped, TAP
    // mode) without ending the process, so the runner can still give its exit code.
    void leaveNeutral();

private:
    std::string description_;
    bool connected_ = false;
};

} // namespace qx::cli
