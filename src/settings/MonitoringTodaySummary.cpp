/*
 * Presents a day's summary as lines of symbol, title and value. The static rows function turns a
 * ThermalDailySummary into plain records; the constructor makes one MonitoringSummaryRow from
 * each, and setSummary computes the records again and moves them into the existing rows. Each row
 * keeps its own copy of the icon lookup and hands it on only when it paints a record with
 * showsAppIcon set.
 */
#include "settings/MonitoringTodaySummary.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/DurationText.h"
#include "settings/SymbolView.h"

namespace torrivane {

namespace {

constexpr double symbolColumn = 14;
constexpr double titleColumn = 86;
constexpr double iconSize = 14;
constexpr double spacing = 8;
constexpr int rowHeight = 16;

std::string episodes(std::int64_t count) {
    return std::to_string(count) + " episodes";
}

} // namespace

std::vector<MonitoringSummaryRowValues> MonitoringTodaySummary::rows(const ThermalDailySummary& summary) {
    const std::optional<std::string> label = summary.topOffenderLabel();
    // setSummary matches records to rows by position, so their number and order must not depend on
    // the summary. In the last record the label decides everything: without one, the fallback text
    // appears with no identifier and no icon.
    return {
        {"Tracked", formatDuration(summary.levelDurations.total()), "timer", std::nullopt, false},
        {"Serious", episodes(summary.throttlingEpisodeCount), "speedometer", std::nullopt, false},
        {"Critical", episodes(summary.criticalEpisodeCount), "exclamationmark.octagon", std::nullopt, false},
        {"Frequent load", label.value_or("No clear offender yet"), "cpu",
         label ? summary.topOffenderBundleIdentifier() : std::nullopt, label.has_value()},
    };
}

MonitoringTodaySummary::MonitoringTodaySummary(const ThermalDailySummary& summary, ApplicationIconLookup lookup,
                                               QWidget* parent)
    : SettingsSection(QStringLiteral("Today"), "calendar", 8, parent) {
    auto* block = new QWidget(this);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (auto& values : rows(summary)) {
        // The record is moved because the loop runs over a temporary list, while the lookup is
        // copied because every row needs it. The block owns the rows as their parent.
        lines.push_back(new MonitoringSummaryRow(std::move(values), lookup, block));
        column->addWidget(lines.back());
    }
    addContent(block);
}

void MonitoringTodaySummary::setSummary(const ThermalDailySummary& summary) {
    auto values = rows(summary);
    // The loop stops at the shorter list, so a difference in length would leave rows unchanged
    // instead of reading past the end.
    for (std::size_t index = 0; index < lines.size() && index < values.size(); ++index) {
        lines[index]->setValues(std::move(values[index]));
    }
}

void MonitoringSummaryRow::setValues(MonitoringSummaryRowValues values) {
    values_ = std::move(values);
    update();
}

MonitoringSummaryRow::MonitoringSummaryRow(MonitoringSummaryRowValues values, ApplicationIconLookup lookup,
                                           QWidget* parent)
    : QWidget(parent), values_(std::move(values)), lookup_(std::move(lookup)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize MonitoringSummaryRow::sizeHint() const {
    // 14 + 8 + 86 + 8 + 120 = 236, where 120 is the room reserved for the value.
    return QSize(int(symbolColumn + spacing + titleColumn + spacing + 120), rowHeight);
}

void MonitoringSummaryRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = QtTheme::isDark(palette());

    painter.setPen(QtTheme::secondaryText(dark));
    painter.setFont(QtTheme::symbolFont(symbolPixelSize(11)));
    painter.drawText(QRectF(0, 0, symbolColumn, height()), Qt::AlignCenter, QtTheme::symbolText(values_.symbolName));

    const QFont caption = QtTheme::font(Theme::Typography::caption);
    painter.setFont(caption);
    double left = symbolColumn + spacing;
    painter.drawText(QRectF(left, 0, titleColumn, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(values_.title));
    // The value column starts at 22 + 86 + 8 = 116; an icon moves the text on by 14 + 4, to 134.
    left += titleColumn + spacing;

    if (values_.showsAppIcon) {
        AppBundleIconView::paint(painter, QRectF(left, (height() - iconSize) / 2, iconSize, iconSize),
                                 values_.appBundleIdentifier, lookup_, dark);
        left += iconSize + 4;
    }
    // A row narrower than the columns before the value gets a width of 0, not a negative one.
    // Eliding in the middle keeps both the start and the end of a long name.
    const double available = std::max(0.0, width() - left);
    const QString value =
        QFontMetricsF(caption).elidedText(QString::fromStdString(values_.value), Qt::ElideMiddle, available);
    painter.setPen(QtTheme::primaryText(dark));
    painter.drawText(QRectF(left, 0, available, height()), Qt::AlignLeft | Qt::AlignVCenter, value);
}

} // namespace torrivane
