// Records every call on its way to the next TesterApi as one line of text, so a test compares a
// run's calls with a list a reader checks against the sequence ("StartTx 1",
// "FillTxPkt 1 #1 last len 60 gap 96 count 100 stream 0").
#pragma once

#include "core/shell/tester_api.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <type_traits>

namespace qx::test {

class RecordingTester final : public qx::app::ForwardingTesterApi {
public:
    using ForwardingTesterApi::ForwardingTesterApi;

    QStringList calls;
    std::function<void(const QString&)> onCall; // runs inside the call, as a message pump would

    static QString Hex(const uint8_t* p, int n) {
        return QByteArray(reinterpret_cast<const char*>(p), n).toHex('-').toUpper();
    }

protected:
    uint16_t pass(const qx::app::TesterCall& call, const Next& next) override {
        const QString line = Name(call.name) + ArgText(call.arg);
        calls << line;
        if (onCall)
            onCall(line);
        return next();
    }

private:
    // The run's calls by the short names its tests read; any other call by its own name.
    static QString Name(std::string_view name) {
        static const std::map<std::string_view, const char*> shortName = {
            {"ChangeToPGMode", "PGMode"},
            {"StartTxPkt", "StartTx"},
            {"StopTxPkt", "StopTx"},
            {"StartCounterStatistics", "StartCounter"},
            {"StopCounterStatistics", "StopCounter"},
            {"ClearCounterStatistics", "ClearCounter"},
            {"ClearStreamCounterStatistics", "ClearStreamCounter"}};
        const auto it = shortName.find(name);
        return it != shortName.end()
                   ? QLatin1String(it->second)
                   : QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    }

    static QString ArgText(const qx::app::TesterCall::Arg& arg) {
        return std::visit(
            [](const auto& a) -> QString {
                using A = std::decay_t<decltype(a)>;
                auto n = [](auto v) { return QStringLiteral(" %1").arg(v); };
                if constexpr (std::is_same_v<A, uint32_t>)
                    return n(a);
                else if constexpr (std::is_same_v<A, MediaTypeArgs>)
                    return n(a.Port) + n(a.MediaType) + n(a.AbilityMask);
                else if constexpr (std::is_same_v<A, FlowControlArgs> ||
                                   std::is_same_v<A, StreamCounterArgs>)
                    return n(a.Port) + n(a.Enable);
                else if constexpr (std::is_same_v<A, TxXTrailerArgs>)
                    return n(a.Port) + n(a.Position) + n(a.Flag1) + n(a.Flag2) + n(a.Flag3);
                else if constexpr (std::is_same_v<A, RxXTrailerArgs>)
                    return n(a.Port) + n(a.Position) + n(a.Enable) + " " +
                           QString::fromLatin1(reinterpret_cast<const char*>(a.Tag), 4);
                else if constexpr (std::is_same_v<A, const TxPktTemplate*>)
                    return QStringLiteral(" %1 #%2%3 len %4 gap %5 count %6 stream %7")
                        .arg(a->Port)
                        .arg(a->TemplateNo)
                        .arg(a->LastTemplate ? " last" : "")
                        .arg(a->Length)
                        .arg(a->FrameGap)
                        .arg(a->FrameCount)
                        .arg(a->StreamId);
                else if constexpr (std::is_same_v<A, const RxCaptureConfig*>)
                    return n(a->Port) + n(a->LengthLimitHigh) + n(a->LengthLimitLow) +
                           n(a->CaptureFlags);
                else
                    return QString(); // no argument, a buffer or a hook
            },
            arg);
    }
};

} // namespace qx::test
