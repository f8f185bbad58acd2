// The runner's live output: a table redrawn in place on a terminal, plain lines otherwise.
#include "cli/live_table.h"

#include <gtest/gtest.h>

using namespace qx;

namespace {

// Enables streams 1 and 3 (indices 0 and 2) and tags only stream 1, with CoS 5, so the untagged
// stream 3 shows "-" in the CoS column. The 10 s test time is the scale of the progress bar.
app::TestConfig twoStreams() {
    app::TestConfig c;
    c.EnableStream[0] = c.EnableStream[2] = 1;
    c.EnableVLAN[0] = 1;
    c.CoS[0] = 5;
    c.NumOfStream = 2;
    c.TestTime = 10;
    return c;
}

// Stream 1 forwards everything and has a valid latency. Stream 3 loses most of its 50 Mb/s and has
// no valid latency, so it prints N/A. The expected totals are sums: 71022+71022=142044 Tx pkt/s
// and 71022+608=71630 Rx pkt/s.
cli::LiveSample sample(uint32_t elapsed) {
    cli::LiveSample s;
    s.elapsed = elapsed;
    s.elapsedText = "0:0:" + std::to_string(elapsed);
    s.txPacketRate[0] = 71022;
    s.rxPacketRate[0] = 71022;
    s.txLineRate[0] = 50.0f;
    s.rxLineRate[0] = 50.0f;
    s.latency[0] = 0.0124f;
    s.latencyValid[0] = true;
    s.txPacketRate[2] = 71022;
    s.rxPacketRate[2] = 608;
    s.txLineRate[2] = 50.0f;
    s.rxLineRate[2] = 0.43f;
    s.lossRate[2] = 49.57f;
    return s;
}

TEST(LiveTable, TerminalRedrawsTheTableInPlace) {
    cli::LiveTable t(twoStreams(), true);
    // The first draw on a terminal has nothing above it to erase, so it starts with the header. It
    // is five lines: header, two streams, total and the progress bar.
    const std::string first = t.update(sample(3));
    EXPECT_EQ(first,
              "Stream  CoS     Tx pkt/s     Rx pkt/s   Tx Mb/s   Rx Mb/s  Loss Mb/s  Latency ms\n"
              "     1    5        71022        71022     50.00     50.00       0.00       0.012\n"
              "     3    -        71022          608     50.00      0.43      49.57         N/A\n"
              " Total            142044        71630    100.00     50.43      49.57       0.012\n"
              "[############............................] 3/10 s  elapsed 0:0:3\n");
    const std::string second = t.update(sample(4));
    // ESC[5F moves the cursor up five lines, one for each line of the previous draw, and ESC[J
    // erases to the end of the screen. The new table then overwrites the old one in place.
    EXPECT_EQ(second.substr(0, 7), "\x1b[5F\x1b[J");
    // On the 40-cell bar, 4 of 10 s fills 16 cells, where 3 s filled 12.
    EXPECT_NE(second.find("[################........................] 4/10 s"), std::string::npos);
}

TEST(LiveTable, PlainOutputIsAHeaderOnceThenALinePerStreamAndSample) {
    cli::LiveTable t(twoStreams(), false);
    // In plain mode the header comes only with the first sample, so the second output holds
    // nothing but stream lines prefixed with the elapsed text.
    const std::string first = t.update(sample(0));
    const std::string second = t.update(sample(1));
    EXPECT_EQ(first.substr(0, first.find('\n') + 1),
              "Elapsed   Stream  CoS     Tx pkt/s     Rx pkt/s   Tx Mb/s   Rx Mb/s  Loss Mb/s  "
              "Latency ms\n");
    EXPECT_EQ(second,
              "0:0:1          1    5        71022        71022     50.00     50.00       0.00     "
              "  0.012\n"
              "0:0:1          3    -        71022          608     50.00      0.43      49.57     "
              "    N/A\n");
    // Plain output must carry no escape byte, so that a pipe or a log file receives text only.
    EXPECT_EQ(second.find('\x1b'), std::string::npos);
}

TEST(LiveTable, ProgressBarStaysWithinItsWidth) {
    // The arguments are elapsed, total and width in cells. An elapsed time above the total is
    // clamped, so 15 of 10 still reads 10/10. A total of 0 draws a full bar.
    EXPECT_EQ(cli::LiveTable::progressBar(0, 10, 10), "[..........] 0/10 s");
    EXPECT_EQ(cli::LiveTable::progressBar(10, 10, 10), "[##########] 10/10 s");
    EXPECT_EQ(cli::LiveTable::progressBar(15, 10, 10), "[##########] 10/10 s");
    EXPECT_EQ(cli::LiveTable::progressBar(0, 0, 4), "[####] 0/0 s");
}

} // namespace

namespace {

// Until the table starts: on a terminal one line written over in place with the seconds left of
// the step's wait; in a pipe a line per step and no countdown.
TEST(StatusLine, TerminalRewritesOneLinePipeKeepsALinePerStep) {
    cli::StatusLine tty(true);
    EXPECT_EQ(tty.clear(), ""); // nothing shown yet: nothing to erase
    // "\r\033[K" returns to column 0 and erases the line, so each step replaces the previous
    // step's text.
    EXPECT_EQ(tty.step("Finding the QX-250VT tester"), "\r\033[KFinding the QX-250VT tester");
    EXPECT_EQ(tty.step("Change media type of receive port"),
              "\r\033[KChange media type of receive port");
    // The countdown is appended to the current step's text, not to a new line.
    EXPECT_EQ(tty.secondsLeft(3), "\r\033[KChange media type of receive port (3 s)");
    EXPECT_EQ(tty.clear(), "\r\033[K");
    // After clear() the countdown stays erased until the next step() call.
    EXPECT_EQ(tty.secondsLeft(2), ""); // erased: no countdown line comes back
    EXPECT_EQ(tty.clear(), "");

    cli::StatusLine pipe(false);
    // Without a terminal each step is a whole line ending in a newline, and clear() has nothing to
    // undo.
    EXPECT_EQ(pipe.step("Finding the QX-250VT tester"), "Finding the QX-250VT tester\n");
    EXPECT_EQ(pipe.secondsLeft(3), "");
    EXPECT_EQ(pipe.clear(), "");
}

} // namespace
