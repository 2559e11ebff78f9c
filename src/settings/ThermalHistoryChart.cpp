/*
 * Builds the history card from stacked child widgets, a heading, a plot and a footer, over a
 * rounded background that the card paints itself. A snapshot enters through setSnapshot, which
 * hands it to the heading and the plot. The heading keeps the derived strings and level colour
 * until its next paint, while the plot passes the samples to the canvas and shows or hides the
 * empty-state text. The footer and its legend take nothing from the snapshot. Apart from the level
 * colour, the colours painted here are looked up from the palette at paint time, so a switch
 * between light and dark needs no new snapshot.
 */
#include "settings/ThermalHistoryChart.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/TemperatureText.h"
#include "menubar/theme/qt/QtTheme.h"
#include "settings/MonitoringLevelStatsSection.h"
#include "settings/ThermalHistoryCanvas.h"
#include "settings/ThermalLevelColor.h"

namespace torrivane {

namespace {

constexpr double legendCapsuleWidth = 12;
constexpr double legendCapsuleHeight = 3;
// Between a capsule and its own label; legendSpacing below separates one entry from the next.
constexpr double legendItemSpacing = 3;
constexpr double legendSpacing = 8;

QFont footerFont() {
    return QtTheme::interFont(Theme::Fonts::medium, 9);
}

// The level word and the latest temperature above the canvas.
} // namespace

class ThermalHistoryChart::Header : public QWidget {
public:
    explicit Header(QWidget* parent) : QWidget(parent) { setFixedHeight(18); }

    // Copies out what paintEvent needs, so the heading keeps no reference to the snapshot after
    // the call.
    void showSnapshot(const ThermalMonitoringSnapshot& snapshot) {
        level = ThermalHistoryChart::levelText(snapshot);
        temperature = ThermalHistoryChart::temperatureText(snapshot);
        // Cleared first, so that an empty snapshot after a filled one does not keep the old
        // level's colour. paintEvent then falls back to the secondary text colour.
        levelColor.reset();
        if (!snapshot.samples.empty()) {
            levelColor = thermalLevelColor(snapshot.samples.back().level);
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const bool dark = QtTheme::isDark(palette());
        const QFont title = QtTheme::interFont(Theme::Fonts::bold, 14);
        const QFont mono = QtTheme::font(Theme::Typography::monoSmall);
        // Drawing text at a point places its baseline there, not its top. Both texts use the
        // title's baseline, so the smaller temperature lines up with the level word.
        const double baseline = QFontMetricsF(title).ascent() + 1;
        painter.setFont(title);
        painter.setPen(levelColor.value_or(QtTheme::secondaryText(dark)));
        painter.drawText(QPointF(0, baseline), level);
        painter.setFont(mono);
        painter.setPen(QtTheme::primaryText(dark));
        painter.drawText(QPointF(width() - QFontMetricsF(mono).horizontalAdvance(temperature), baseline), temperature);
    }

private:
    QString level;
    QString temperature;
    std::optional<QColor> levelColor;
};

namespace {

// "60m ago", the legend in the middle, "now".
class ChartFooter : public QWidget {
public:
    explicit ChartFooter(QWidget* parent) : QWidget(parent) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // Equal stretches on both sides centre the legend. The two end texts are painted, not laid
        // out, so their widths do not push it aside.
        layout->addStretch(1);
        layout->addWidget(new MonitoringChartLegend(this));
        layout->addStretch(1);
        setFixedHeight(12);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(footerFont());
        painter.setPen(QtTheme::secondaryText(QtTheme::isDark(palette())));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("60m ago"));
        painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("now"));
    }
};

} // namespace

// The canvas with the empty-state text over it.
class ThermalHistoryChart::Plot : public QWidget {
public:
    // Only the canvas is in the layout. The empty-state text lies over it and gets its size from
    // resizeEvent.
    explicit Plot(QWidget* parent) : QWidget(parent) {
        setFixedHeight(ThermalHistoryChart::canvasHeight);
        canvas = new ThermalHistoryCanvas({}, Date{}, this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(canvas);
        emptyText = new EmptyText(this);
        emptyText->raise();
    }

    void showSnapshot(const ThermalMonitoringSnapshot& snapshot) {
        // The snapshot's own measuring time goes along as the present moment, not the clock's time
        // at this call.
        canvas->setHistory(snapshot.samples, snapshot.measuredAt);
        emptyText->setVisible(snapshot.samples.empty());
    }

    ThermalHistoryCanvas* canvas;

protected:
    void resizeEvent(QResizeEvent*) override { emptyText->setGeometry(rect()); }

private:
    class EmptyText : public QWidget {
    public:
        // The overlay covers the whole canvas, so mouse events have to pass through it to what
        // lies beneath.
        explicit EmptyText(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            painter.setFont(QtTheme::font(Theme::Typography::caption));
            painter.setPen(QtTheme::secondaryText(QtTheme::isDark(palette())));
            painter.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignCenter | Qt::TextWordWrap,
                             ThermalHistoryChart::emptyText);
        }
    };

    QWidget* emptyText;
};

const QString ThermalHistoryChart::emptyText = QStringLiteral("Monitoring data will appear here after a few samples.");

// Here `items` is the static function; in the constructor below, the parameter of the same name
// hides it.
MonitoringChartLegend::MonitoringChartLegend(QWidget* parent) : MonitoringChartLegend(&items, parent) {}

MonitoringChartLegend::MonitoringChartLegend(ItemsForAppearance items, QWidget* parent)
    : QWidget(parent), items_(std::move(items)) {
    // Fixed both ways, so a layout gives the legend the size of its sizeHint, which adds up the
    // same widths that paintEvent steps through.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

std::vector<MonitoringLegendItem> MonitoringChartLegend::items(bool dark) {
    return {{QtTheme::color(Theme::Colors::flame), QStringLiteral("CPU")},
            {QtTheme::color(SystemColor{SystemColorRole::cyan, 1}, dark), QStringLiteral("Temp")}};
}

QFont MonitoringChartLegend::font() {
    return footerFont();
}

// Only the labels matter for the width, so either appearance would do for items_. With two entries
// the sum is 2 × (12 + 3) + 8 = 38 plus both label widths, rounded up so that no fraction is cut
// off.
QSize MonitoringChartLegend::sizeHint() const {
    const QFontMetricsF metrics(font());
    double width = 0;
    for (const auto& item : items_(false)) {
        width += legendCapsuleWidth + legendItemSpacing + metrics.horizontalAdvance(item.label);
    }
    width += legendSpacing;
    return QSize(int(std::ceil(width)), 12);
}

// Walks from left to right with `left` as the running position. With a first label 20 wide, the
// second capsule starts at 12 + 3 + 20 + 8 = 43.
void MonitoringChartLegend::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = QtTheme::isDark(palette());
    const QFontMetricsF metrics(font());
    painter.setFont(font());
    double left = 0;
    const double middle = height() / 2.0;
    for (const auto& item : items_(dark)) {
        QPainterPath capsule;
        // A radius of half the height gives fully round ends. At a height of 12 the middle is 6,
        // so the capsule runs from 4.5 to 7.5.
        capsule.addRoundedRect(QRectF(left, middle - legendCapsuleHeight / 2, legendCapsuleWidth, legendCapsuleHeight),
                               legendCapsuleHeight / 2, legendCapsuleHeight / 2);
        painter.fillPath(capsule, item.color);
        left += legendCapsuleWidth + legendItemSpacing;
        painter.setPen(QtTheme::secondaryText(dark));
        const double labelWidth = metrics.horizontalAdvance(item.label);
        painter.drawText(QRectF(left, 0, labelWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, item.label);
        left += labelWidth + legendSpacing;
    }
}

QString ThermalHistoryChart::levelText(const ThermalMonitoringSnapshot& snapshot) {
    if (snapshot.samples.empty()) {
        return QStringLiteral("Collecting");
    }
    // back() needs at least one sample, which the early return ensures.
    const auto word = MonitoringLevelStatRow::levelWord(snapshot.samples.back().level);
    return QString::fromUtf8(word.data(), qsizetype(word.size()));
}

QString ThermalHistoryChart::temperatureText(const ThermalMonitoringSnapshot& snapshot) {
    if (snapshot.samples.empty()) {
        return QStringLiteral("--");
    }
    // The formatter may give no text even for an existing sample; that case shows the same dashes
    // as an empty history.
    const auto text = formatTemperatureText(snapshot.samples.back().temperatureCelsius);
    return text ? QString::fromStdString(*text) : QStringLiteral("--");
}

ThermalHistoryChart::ThermalHistoryChart(const ThermalMonitoringSnapshot& snapshot, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(8);
    header = new Header(this);
    plot = new Plot(this);
    layout->addWidget(header);
    layout->addWidget(plot);
    layout->addWidget(new ChartFooter(this));
    // Must come after the heading and the plot are created, since setSnapshot uses both pointers.
    setSnapshot(snapshot);
}

void ThermalHistoryChart::setSnapshot(const ThermalMonitoringSnapshot& snapshot) {
    header->showSnapshot(snapshot);
    plot->showSnapshot(snapshot);
}

// The canvas belongs to the plot through Qt's parent ownership, so callers must not delete it or
// keep it longer than the chart.
ThermalHistoryCanvas* ThermalHistoryChart::canvas() const {
    return plot->canvas;
}

void ThermalHistoryChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = QtTheme::isDark(palette());
    // Inset by half the 0.8 pen width, so the whole border stroke stays inside the widget instead
    // of being clipped at its edge.
    const QRectF card = QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4);
    QPainterPath outline;
    outline.addRoundedRect(card, 8, 8);
    painter.fillPath(outline, QtTheme::materialColor(Theme::Materials::thin, dark));
    painter.setPen(QPen(QtTheme::color(SystemColor{SystemColorRole::separator, 0.72}, dark), 0.8));
    painter.drawPath(outline);
}

} // namespace torrivane
