/*
 * Turns a storage reading into display strings and fractions, then pushes them into a header, a
 * two-segment bar and up to three rows. `storageBreakdownModel` depends only on the reading, and
 * its result can be compared with `==`. `setStorage` recomputes the model, and `show` writes every
 * field of it into the widgets. The purgeable and free rows appear only when the reading carries a
 * purgeable size, even one of zero.
 */
#include "ui/kit/StorageBreakdown.h"

#include "platform/ByteCount.h"
#include "ui/Theme.h"
#include "ui/kit/InfoRow.h"
#include "ui/kit/SegmentedBar.h"
#include "ui/kit/TextLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>

namespace ui {

namespace {

QString fileSize(int64_t bytes) { return platform::byteCountText(bytes, platform::ByteCountStyle::File); }

}  // namespace

StorageBreakdownModel storageBreakdownModel(const StorageReading& s)
{
    StorageBreakdownModel m;
    const int64_t total = s.total, available = s.available;
    // An absent purgeable size counts as 0 for the bar's second segment.
    const int64_t purgeable = s.purgeable.value_or(0);
    // Differences of counts near the ends of the range would overflow; work in doubles past the check.
    const double usedExact = double(total) - double(available);
    // Used is 0 when available reaches or exceeds total, and INT64_MAX when the difference lies
    // beyond the int64 range. Only otherwise is the exact integer difference taken: total 500 GB
    // and available 120 GB give 380 GB, a fraction of 0.76.
    const int64_t used = usedExact < 1 ? 0 : usedExact >= 9.2e18 ? INT64_MAX : total - available;
    // A total below 1 leaves both fractions at 0, so there is no division by zero or by a negative
    // total.
    if (total >= 1) {
        m.usedFraction = double(used) / double(total);
        m.purgeableFraction = double(purgeable) / double(total);
    }
    m.availableText = fileSize(available);
    // The word mentions purgeable space only for a purgeable size of at least 1 byte. A reading
    // with 0 purgeable still shows the rows, but with the plain word.
    m.availableWord = s.purgeable && *s.purgeable >= 1 ? QStringLiteral("可用（含可清除）") : QStringLiteral("可用");
    m.totalText = QStringLiteral("共 ") + fileSize(total);
    m.usedText = fileSize(used) + QStringLiteral("（") + percentText(m.usedFraction, 0) + QStringLiteral("）");
    m.showsPurgeable = s.purgeable.has_value();
    if (m.showsPurgeable) {
        m.purgeableText = fileSize(purgeable);
        // A purgeable size above the available one would read as a negative free size.
        m.freeText = fileSize(double(available) - double(purgeable) < 0 ? 0 : available - purgeable);
    }
    return m;
}

StorageBreakdown::StorageBreakdown(const StorageReading& storage, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    available_ = new TextLabel(QString(), textFont(TextStyle::title2, QFont::Bold), QColor(), this);
    word_ = new TextLabel(QString(), textFont(TextStyle::body), colors::secondaryText, this);
    total_ = new TextLabel(QString(), textFont(TextStyle::footnote), colors::secondaryText, this);
    header->addWidget(available_, 0, Qt::AlignBaseline);
    header->addWidget(word_, 0, Qt::AlignBaseline);
    header->addStretch(1);
    header->addWidget(total_, 0, Qt::AlignBaseline);
    column->addLayout(header);
    // Starts empty; the closing `setStorage` call fills it.
    bar_ = new SegmentedBar({}, this);
    column->addWidget(bar_);
    used_ = new InfoRow(QStringLiteral("已用"), QString(), color(Palette::yellow), this);
    purgeable_ = new InfoRow(QStringLiteral("可清除"), QString(), color(Palette::yellow, 0.4), this);
    free_ = new InfoRow(QStringLiteral("空闲"), QString(), colors::white(0.15), this);
    column->addWidget(used_);
    column->addWidget(purgeable_);
    column->addWidget(free_);
    // Must come last, since `show` writes into every label and row created above.
    setStorage(storage);
}

void StorageBreakdown::setStorage(const StorageReading& storage) { show(storageBreakdownModel(storage)); }

void StorageBreakdown::show(const StorageBreakdownModel& m)
{
    available_->setText(m.availableText);
    word_->setText(m.availableWord);
    total_->setText(m.totalText);
    // The purgeable segment follows the used one, so it sits right of it in a lighter shade of the
    // same yellow.
    bar_->setSegments({{m.usedFraction, color(Palette::yellow)}, {m.purgeableFraction, color(Palette::yellow, 0.4)}});
    used_->setValue(m.usedText);
    purgeable_->setVisible(m.showsPurgeable);
    free_->setVisible(m.showsPurgeable);
    // Values are written even to hidden rows, so they are current if a later reading shows them.
    purgeable_->setValue(m.purgeableText);
    free_->setValue(m.freeText);
}

}  // namespace ui
