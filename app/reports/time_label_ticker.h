// Bottom-axis ticker of the rate charts: ticks on whole sample indexes, labelled with the
// sample's time text, spaced so the labels do not run into each other.
#pragma once

#include <qcustomplot.h>

#include <QString>
#include <QVector>

namespace qx::app {

class TimeLabelTicker : public QCPAxisTicker {
public:
    void setLabels(QVector<QString> labels) { labels_ = std::move(labels); }
    const QVector<QString>& labels() const { return labels_; }
    // The label of a whole sample index; empty between samples and outside them.
    QString labelAt(double tick) const;

protected:
    double getTickStep(const QCPRange& range) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                         int precision) override;

private:
    QVector<QString> labels_;
};

} // namespace qx::app
