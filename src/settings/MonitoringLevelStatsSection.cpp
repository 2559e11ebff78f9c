/*
 * Shows how long each of four thermal levels lasted and what share of the total that is. The
 * section creates one row per level in its constructor; afterwards setDurations only passes new
 * numbers to the rows, which store them and repaint. The text is made while painting:
 * formatDuration writes the time, and ICU writes the percentage in the default locale.
 */
#include "settings/MonitoringLevelStatsSection.h"

#include <array>
#include <memory>

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/DurationText.h"
#include "settings/ThermalLevelColor.h"

namespace torrivane {

namespace {

constexpr double dotSize = 8;
constexpr double labelColumn = 138;
constexpr double shareColumn = 42;
constexpr double spacing = 8;
constexpr int rowHeight = 16;

std::string percentText(double share, const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    // The percent unit adds the sign without scaling, so the fraction is multiplied by 100 first:
    // 0.42 goes in as 42 and reads "42%" in English.
    const auto formatted = icu::number::NumberFormatter::withLocale(locale)
                               .unit(icu::NoUnit::percent())
                               .precision(icu::number::Precision::integer())
                               .formatDouble(share * 100, status);
    std::string text;
    if (U_SUCCESS(status)) {
        formatted.toString(status).toUTF8String(text);
    }
    if (U_FAILURE(status) || text.empty()) {
        // Used when ICU reports an error or gives no text. Halves can differ from the normal path:
        // 12.5 becomes 13 here, while ICU's default half-even rounding gives 12.
        return std::to_string(std::lround(share * 100)) + "%";
    }
    return text;
}

std::string shareTextIn(double duration, double total, const icu::Locale& locale) {
    // A total that is zero, negative or not a number gives a share of 0 without dividing. The
    // finite check on the next line catches what a bad duration can still produce.
    const double share = total > 0 ? duration / total : 0;
    return "(" + percentText(std::isfinite(share) ? share : 0, locale) + ")";
}

} // namespace

MonitoringLevelStatRow::MonitoringLevelStatRow(ThermalLevel level, double duration, double total, QWidget* parent)
    : QWidget(parent), level_(level), duration_(duration), total_(total) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

std::string_view MonitoringLevelStatRow::levelWord(ThermalLevel level) {
    return title(thermalBand(level));
}

bool MonitoringLevelStatRow::showsThrottling(ThermalLevel level) {
    return level == ThermalLevel::serious || level == ThermalLevel::critical;
}

std::string MonitoringLevelStatRow::shareText(double duration, double total) {
    return shareTextIn(duration, total, icu::Locale::getDefault());
}

std::string MonitoringLevelStatRow::shareText(double duration, double total, std::string_view localeIdentifier) {
    return shareTextIn(duration, total, icu::Locale(std::string(localeIdentifier).c_str()));
}

void MonitoringLevelStatRow::setValues(double duration, double total) {
    duration_ = duration;
    total_ = total;
    update();
}

QString MonitoringLevelStatRow::durationText() const {
    return QString::fromStdString(formatDuration(duration_));
}

QString MonitoringLevelStatRow::shareText() const {
    return QString::fromStdString(shareText(duration_, total_));
}

QSize MonitoringLevelStatRow::sizeHint() const {
    // 8 + 8 + 138 + 8 + 48 + 8 + 42 = 260, where 48 is the room reserved for the duration. The row
    // may grow wider, and paintEvent then gives the extra width to the duration.
    return QSize(int(dotSize + spacing + labelColumn + spacing + 48 + spacing + shareColumn), rowHeight);
}

void MonitoringLevelStatRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = QtTheme::isDark(palette());
    const double middle = height() / 2.0;

    painter.setPen(Qt::NoPen);
    painter.setBrush(thermalLevelColor(level_));
    painter.drawEllipse(QRectF(0, middle - dotSize / 2, dotSize, dotSize));

    const QFont caption = QtTheme::font(Theme::Typography::caption);
    painter.setFont(caption);
    const double labelLeft = dotSize + spacing;
    // A string_view need not end in a null character, so its length is passed along.
    const QString word = QString::fromUtf8(levelWord(level_).data(), qsizetype(levelWord(level_).size()));
    painter.setPen(QtTheme::primaryText(dark));
    painter.drawText(QRectF(labelLeft, 0, labelColumn, height()), Qt::AlignLeft | Qt::AlignVCenter, word);
    if (showsThrottling(level_)) {
        // The remark follows the measured word instead of a fixed column. A word 40 wide puts it
        // at 16 + 40 + 3 = 59 and leaves it 138 - 40 - 3 = 95.
        const double wordWidth = QFontMetricsF(caption).horizontalAdvance(word);
        painter.setPen(QtTheme::secondaryText(dark));
        painter.drawText(QRectF(labelLeft + wordWidth + 3, 0, labelColumn - wordWidth - 3, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("(throttling)"));
    }

    // The share is pinned to the right edge and the duration fills the space up to it. At a width
    // of 260 the share starts at 218, and the duration's box runs from 154 to 210, leaving a gap
    // of 8.
    const double shareLeft = width() - shareColumn;
    painter.setPen(QtTheme::secondaryText(dark));
    painter.drawText(QRectF(shareLeft, 0, shareColumn, height()), Qt::AlignRight | Qt::AlignVCenter, shareText());

    painter.setFont(QtTheme::font(Theme::Typography::monoSmall));
    painter.setPen(QtTheme::primaryText(dark));
    painter.drawText(QRectF(labelLeft + labelColumn, 0, shareLeft - spacing - labelLeft - labelColumn, height()),
                     Qt::AlignRight | Qt::AlignVCenter, durationText());
}

MonitoringLevelStatsSection::MonitoringLevelStatsSection(const QString& sectionTitle,
                                                         const ThermalLevelDurations& durations, QWidget* parent)
    : SettingsSection(sectionTitle, "clock", 8, parent) {
    auto* block = new QWidget(this);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (ThermalLevel level :
         std::array{ThermalLevel::normal, ThermalLevel::fair, ThermalLevel::serious, ThermalLevel::critical}) {
        // The block owns the rows as their parent; the rows vector only keeps pointers for later
        // updates.
        rows.push_back(new MonitoringLevelStatRow(level, durations.duration(level), durations.total(), block));
        column->addWidget(rows.back());
    }
    addContent(block);
}

void MonitoringLevelStatsSection::setDurations(const ThermalLevelDurations& durations) {
    // Each row asks for its own level, so the order of the rows does not matter here. Shares are
    // rounded one by one and need not add up to 100: three equal levels show 33% each.
    for (auto* row : rows) {
        row->setValues(durations.duration(row->level()), durations.total());
    }
}

} // namespace torrivane
