/*
 * Builds read-only rows from a common start of symbol and title, followed either by one label or
 * by a series of labels with bars between them. The segmented row keeps pointers to its labels
 * beside the layout that holds them. Those pointers are its only record of the texts, so the list
 * and the layout must change together.
 */
#include "settings/ContextReadoutRow.h"

#include <QHBoxLayout>
#include <QPainter>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/SymbolView.h"
#include "settings/TextLabel.h"

namespace torrivane {
namespace {

// A fixed width for the title makes the values of rows below one another start at the same place.
constexpr int titleColumnWidth = 68;

// The leading symbol and title shared by both rows.
QHBoxLayout* readoutLine(QWidget* row, const QString& title, std::string_view symbolName) {
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    const QFont caption = QtTheme::font(Theme::Typography::caption);
    auto* symbol = new SymbolView(symbolName, 11, ThemeColor::secondary(), 14);
    // As tall as one caption line, so the symbol stays beside the title's first line when the
    // value wraps and the row grows.
    symbol->setFixedHeight(QFontMetrics(caption).height());
    line->addWidget(symbol, 0, Qt::AlignTop);
    auto* titleLabel = new TextLabel(title, caption, ThemeColor::secondary());
    titleLabel->setFixedWidth(titleColumnWidth);
    line->addWidget(titleLabel, 0, Qt::AlignTop);
    return line;
}

// The thin bar between two segments.
class SegmentBar : public QWidget {
public:
    SegmentBar() { setFixedSize(2, 10); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor::fromRgbF(1, 1, 1, 0.72f)); }
};

} // namespace

ContextReadoutRow::ContextReadoutRow(const QString& title, std::string_view symbolName, QWidget* parent)
    : QWidget(parent) {
    auto* line = readoutLine(this, title, symbolName);
    value = new TextLabel(QString(), QtTheme::interFont(Theme::Fonts::medium, 11), ThemeColor::primary(), 2);
    // The stretch gives the value the width that the symbol and title leave over.
    line->addWidget(value, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ContextReadoutRow::setValue(const QString& text, ThemeColor color) {
    value->setText(text);
    value->setColor(color);
}

ContextSegmentedReadoutRow::ContextSegmentedReadoutRow(const QString& title, std::string_view symbolName,
                                                       std::optional<QString> helpText, QWidget* parent)
    : QWidget(parent) {
    auto* line = readoutLine(this, title, symbolName);
    segmentStack = new QHBoxLayout;
    segmentStack->setContentsMargins(0, 0, 0, 0);
    segmentStack->setSpacing(4);
    line->addLayout(segmentStack);
    line->addStretch(1);
    if (helpText) {
        setToolTip(*helpText);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ContextSegmentedReadoutRow::setSegments(const QStringList& texts, ThemeColor color) {
    // Unchanged texts only need the new colour. The widgets stay, so pointers handed out by
    // segmentLabels remain valid; after a change of texts they do not.
    if (texts == segments()) {
        for (auto* label : labels) {
            label->setColor(color);
        }
        return;
    }
    // takeAt hands over the layout item without deleting it or its widget, so both are deleted
    // here. It returns null once the layout is empty, which ends the loop.
    while (auto* item = segmentStack->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // These pointers now refer to deleted labels and must go before the list is filled again.
    labels.clear();
    const QFont font = QtTheme::interFont(Theme::Fonts::medium, 11);
    for (const QString& text : texts) {
        // The list is empty only for the first text, so three texts give label, bar, label, bar,
        // label.
        if (!labels.empty()) {
            segmentStack->addWidget(new SegmentBar, 0, Qt::AlignVCenter);
        }
        auto* label = new TextLabel(text, font, color);
        // Keeps the layout from squeezing a label below the width of its text, with one unit to
        // spare.
        label->setMinimumWidth(label->naturalWidth() + 1);
        segmentStack->addWidget(label, 0, Qt::AlignVCenter);
        labels.push_back(label);
    }
}

QStringList ContextSegmentedReadoutRow::segments() const {
    QStringList result;
    for (const auto* label : labels) {
        result.append(label->text());
    }
    return result;
}

} // namespace torrivane
