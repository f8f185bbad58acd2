// The test program's library: the production classes over scripted adapters.
#include "scripted_tester.h"

#include <memory>
#include <optional>

namespace qx::test {

namespace {

// One transport per open of the scripted adapter. Its own stop flag is passed by reference into
// the tester's receive loop, so stop() ends only this transport's loop. stats() always returns
// false.
class ScriptedTransport final : public api::Transport {
public:
    explicit ScriptedTransport(ScriptedTester& t) : tester_(t) {}
    bool send(const uint8_t* frame, size_t len) override { return tester_.send(frame, len); }
    bool receive(api::FrameSink& sink) override { return tester_.receive(sink, stop_); }
    void stop() override { tester_.stop(stop_); }
    // The scripted tester hands its replies over at once: there is no sleep to avoid.
    void awaitReply(std::chrono::steady_clock::time_point) override {}
    bool stats(uint64_t&, uint64_t&) override { return false; }

private:
    ScriptedTester& tester_;
    bool stop_ = false;
};

// list() always reports "lo", and reports "qx0" only while a tester is set. open() runs the hook
// first, whatever the outcome. It then fails with openError as the reason unless a tester is set,
// the name is "qx0" and openError is empty.
class ScriptedAdapters final : public api::Adapters {
public:
    ScriptedTester* tester = nullptr;
    bool list(std::vector<api::AdapterEntry>& out) override {
        out = {{"lo", ""}};
        if (tester != nullptr)
            out.push_back({"qx0", "QX-250VT Ethernet Adapter"});
        return true;
    }
    std::function<void()> onOpen;
    std::string openError;
    std::unique_ptr<api::Transport> open(const std::string& name, std::string& why) override {
        if (onOpen)
            onOpen();
        if (tester == nullptr || name != "qx0" || !openError.empty()) {
            why = openError;
            return nullptr;
        }
        return std::make_unique<ScriptedTransport>(*tester);
    }
};

// These globals live for the whole process. The library sits in an optional so each test can
// destroy and rebuild it.
ScriptedAdapters gAdapters;
std::optional<api::Library> gLibrary;

} // namespace

api::Library& freshLibrary(ScriptedTester* tester, const api::LinkClock& clock) {
    // The old library is destroyed before the adapters change, so it never runs over another
    // test's tester. The hook and the open error are then cleared for the new test.
    gLibrary.reset();
    gAdapters.tester = tester;
    gAdapters.onOpen = nullptr;
    gAdapters.openError.clear();
    return gLibrary.emplace(gAdapters, clock);
}

void setOpenHook(std::function<void()> hook) {
    gAdapters.onOpen = std::move(hook);
}

void setOpenError(std::string why) {
    gAdapters.openError = std::move(why);
}

void dropLibrary() {
    // The library goes first, and then the tester is cleared, so any later list shows only "lo".
    gLibrary.reset();
    gAdapters.tester = nullptr;
}

} // namespace qx::test

// When no test has built a library, one is built here over the shared adapters without a clock
// argument, and later calls reuse it.
qx::api::Library& qx::api::library() {
    if (!qx::test::gLibrary)
        qx::test::gLibrary.emplace(qx::test::gAdapters);
    return *qx::test::gLibrary;
}
