/*
 * Puts the rate charts' bottom-axis ticks on whole sample indexes, at least one sample apart, and
 * labels each tick with the stored text of that sample.
 */
#include "reports/time_label_ticker.h"

#include <cmath>

namespace qx::app {

double TimeLabelTicker::getTickStep(const QCPRange& range) {
    // Whole samples, at least one, rounded to a "nice" 1, 2, 5, 10, ... step.
    const double step = QCPAxisTicker::getTickStep(range);
    return std::max(1.0, std::round(step));
}

QString TimeLabelTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
    return labelAt(tick);
}

QString TimeLabelTicker::labelAt(double tick) const {
    // A tick more than a millionth away from a whole index, or outside 0 to size-1, gets an empty
    // label. For example, 2.5 gives an empty label and 2.0000001 gives labels_[2].
    const double i = std::round(tick);
    if (std::fabs(tick - i) > 1e-6 || i < 0 || i >= labels_.size())
        return {};
    return labels_[static_cast<qsizetype>(i)];
}

} // namespace qx::app
