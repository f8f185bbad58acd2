// A RunLibrary that writes every call as one line of text, so a test compares the run's calls
// with a list a reader can check against the sequence.
#pragma once

#include "core/execute/run_library.h"

#include <QString>
#include <QStringList>

#include <cstring>
#include <functional>
#include <vector>

// Each override first appends a text line with its arguments to calls, then runs onCall, then
// passes the call on to forward if one is set. onCall therefore runs before the forwarded call
// does. FillTxPkt also keeps the whole template, so byte-level checks can inspect it.
class RecordingLibrary final : public qx::app::RunLibrary {
public:
    QStringList calls;
    std::vector<TxPktTemplate> templates;
    std::function<void(const QString&)> onCall; // runs inside the call, as a message pump would
    qx::app::RunLibrary* forward = nullptr;     // also makes each call here, after recording it

    // Formats n bytes as uppercase hex pairs joined by '-'; for example the bytes 0x00 0x22 become
    // "00-22".
    static QString Hex(const uint8_t* p, int n) {
        return QByteArray(reinterpret_cast<const char*>(p), n).toHex('-').toUpper();
    }

    void ChangeToPGMode() override {
        add("PGMode");
        if (forward)
            forward->ChangeToPGMode();
    }
    void SetMediaType(MediaTypeArgs a) override {
        add(QStringLiteral("SetMediaType %1 %2 %3")
                .arg(a.Port)
                .arg(a.MediaType)
                .arg(a.AbilityMask));
        if (forward)
            forward->SetMediaType(a);
    }
    void SetFlowControl(FlowControlArgs a) override {
        add(QStringLiteral("SetFlowControl %1 %2").arg(a.Port).arg(a.Enable));
        if (forward)
            forward->SetFlowControl(a);
    }
    void FillTxPkt(const TxPktTemplate& t) override {
        templates.push_back(t);
        // " last" follows the template number only when LastTemplate is set, giving lines such as
        // "FillTxPkt 1 #1 last len 60 gap 96 count 100 stream 0".
        add(QStringLiteral("FillTxPkt %1 #%2%3 len %4 gap %5 count %6 stream %7")
                .arg(t.Port)
                .arg(t.TemplateNo)
                .arg(t.LastTemplate ? " last" : "")
                .arg(t.Length)
                .arg(t.FrameGap)
                .arg(t.FrameCount)
                .arg(t.StreamId));
        if (forward)
            forward->FillTxPkt(t);
    }
    void SetStreamCounter(StreamCounterArgs a) override {
        add(QStringLiteral("SetStreamCounter %1 %2").arg(a.Port).arg(a.Enable));
        if (forward)
            forward->SetStreamCounter(a);
    }
    void SetTxXTrailer(TxXTrailerArgs a) override {
        add(QStringLiteral("SetTxXTrailer %1 %2 %3 %4 %5")
                .arg(a.Port)
                .arg(a.Position)
                .arg(a.Flag1)
                .arg(a.Flag2)
                .arg(a.Flag3));
        if (forward)
            forward->SetTxXTrailer(a);
    }
    void SetRxXTrailer(RxXTrailerArgs a) override {
        // The tag is taken as exactly 4 Latin-1 bytes, so it needs no terminator; a tag of xtra
        // prints as "xtra".
        add(QStringLiteral("SetRxXTrailer %1 %2 %3 %4")
                .arg(a.Port)
                .arg(a.Position)
                .arg(a.Enable)
                .arg(QString::fromLatin1(reinterpret_cast<const char*>(a.Tag), 4)));
        if (forward)
            forward->SetRxXTrailer(a);
    }
    void ClearStreamCounterStatistics(uint32_t p) override {
        add(port("ClearStreamCounter", p));
        if (forward)
            forward->ClearStreamCounterStatistics(p);
    }
    void ClearCounterStatistics(uint32_t p) override {
        add(port("ClearCounter", p));
        if (forward)
            forward->ClearCounterStatistics(p);
    }
    void StartTxPkt(uint32_t p) override {
        add(port("StartTx", p));
        if (forward)
            forward->StartTxPkt(p);
    }
    void StopTxPkt(uint32_t p) override {
        add(port("StopTx", p));
        if (forward)
            forward->StopTxPkt(p);
    }
    void StartCounterStatistics(uint32_t p) override {
        add(port("StartCounter", p));
        if (forward)
            forward->StartCounterStatistics(p);
    }
    void StopCounterStatistics(uint32_t p) override {
        add(port("StopCounter", p));
        if (forward)
            forward->StopCounterStatistics(p);
    }

private:
    // Joins the call name and port number with a space, as in "StartTx 2".
    static QString port(const char* name, uint32_t p) {
        return QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(p);
    }
    // The line is appended before onCall runs, so a callback that counts calls already sees the
    // current one. The stop-during-set-up test relies on this when it counts "StartTx 2".
    void add(const QString& c) {
        calls << c;
        if (onCall)
            onCall(c);
    }
};
