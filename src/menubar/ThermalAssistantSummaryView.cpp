/*
 * Paints the popover's status line and lays out a tip and a note below it, of which at most one is
 * visible. setPresentation stores the presentation, routes its message to one of the two, and asks
 * for a repaint; paintEvent later reads the stored copy. The status line's child widget draws
 * nothing itself: it reserves a row in the layout, and this view paints inside that row's
 * geometry. The accent colour depends on the palette, so a palette change applies it again.
 */
#include "menubar/ThermalAssistantSummaryView.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QVBoxLayout>

#include "menubar/PopoverText.h"
#include "menubar/StatusPresentation.h"
#include "menubar/ThermalAssistantTipView.h"
#include "menubar/theme/qt/QtTheme.h"

namespace torrivane {
namespace {

constexpr int symbolFrameWidth = 15;
constexpr int lineSpacing = 8;
constexpr int minimumSpacer = 4;

// Messages for paused and inactive go to the plain note; those for the thermal bands go to the
// tip.
bool showsTip(PresentationStatus status) {
    return status != PresentationStatus::paused && status != PresentationStatus::inactive;
}

// The status line, drawn by the summary: one widget keeps its height fixed.
class StatusLine : public QWidget {
public:
    explicit StatusLine(QWidget* parent) : QWidget(parent) {
        const int lineHeight = std::max(QFontMetrics(QtTheme::font(Theme::Typography::subheadline)).height(),
                                        QFontMetrics(QtTheme::font(Theme::Typography::monoSmall)).height());
        // The row fits the taller of the two text fonts and never drops below 16 pixels, whatever
        // their metrics are.
        setFixedHeight(std::max(lineHeight, 16));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
};

} // namespace

ThermalAssistantSummaryView::ThermalAssistantSummaryView(Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), statusLine_(new StatusLine(this)), tip_(new ThermalAssistantTipView(scheduler, this)),
      note_(new PopoverText(QtTheme::font(Theme::Typography::caption), PopoverText::Color::secondary, true, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 5, 10, 5);
    layout->setSpacing(9);
    layout->addWidget(statusLine_);
    layout->addWidget(tip_);
    layout->addWidget(note_);
    tip_->hide();
    note_->hide();
    // Sends the default presentation through the normal path, so visibility, texts and accent
    // colour agree before a caller supplies one.
    setPresentation(presentation_);
}

std::optional<std::string> ThermalAssistantSummaryView::messageText(const ThermalAssistantPresentation& presentation) {
    // A trend label without an action message gives no text, so both the tip and the note stay
    // hidden.
    if (!presentation.actionMessage) {
        return std::nullopt;
    }
    // With the label "Rising" and the message "Close an app", the line reads "Rising - Close an
    // app".
    if (presentation.trendLabel) {
        return *presentation.trendLabel + " - " + *presentation.actionMessage;
    }
    return presentation.actionMessage;
}

void ThermalAssistantSummaryView::setPresentation(const ThermalAssistantPresentation& presentation) {
    presentation_ = presentation;
    const auto message = messageText(presentation);
    const bool tip = message && showsTip(presentation.status);
    tip_->setVisible(tip);
    note_->setVisible(message && !tip);
    // The widget that is not used gets an empty text, so no earlier message stays behind in it.
    tip_->setMessage(tip ? QString::fromStdString(*message) : QString());
    note_->setText(message && !tip ? QString::fromStdString(*message) : QString());
    // A hidden child's new text does not reach the layout's cached heights.
    layout()->invalidate();
    applyColors();
    update();
}

void ThermalAssistantSummaryView::applyColors() {
    tip_->setAccentColor(statusAccentColor(presentation_.status, QtTheme::isDark(palette())));
}

void ThermalAssistantSummaryView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        applyColors();
    }
    QWidget::changeEvent(event);
}

QRect ThermalAssistantSummaryView::statusLineRect() const {
    return statusLine_->geometry();
}

void ThermalAssistantSummaryView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool dark = QtTheme::isDark(palette());
    const QRect line = statusLine_->geometry();
    const auto status = presentation_.status;

    painter.setFont(QtTheme::symbolFont(15));
    painter.setPen(QtTheme::secondaryText(dark));
    painter.drawText(QRect(line.left(), line.top(), symbolFrameWidth, line.height()), Qt::AlignCenter,
                     QtTheme::symbolText(statusSymbol(status)));

    // QRect::right() is the last column inside the rectangle, so one is added to get the edge.
    // With the line from 10 and 206 wide, the edge is 216; a reading 50 wide starts at 166, and
    // the title must end by 162.
    int right = line.right() + 1;
    if (presentation_.popoverTemperatureText) {
        const QFont mono = QtTheme::font(Theme::Typography::monoSmall);
        const QString temperature = QString::fromStdString(*presentation_.popoverTemperatureText);
        const int width = QFontMetrics(mono).horizontalAdvance(temperature);
        painter.setFont(mono);
        painter.setPen(QtTheme::primaryText(dark));
        painter.drawText(QRect(right - width, line.top(), width, line.height()),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, temperature);
        right -= width + minimumSpacer;
    }
    const QFont titleFont = QtTheme::font(Theme::Typography::subheadline);
    const int titleLeft = line.left() + symbolFrameWidth + lineSpacing;
    // The title takes what the reading leaves and is cut with an ellipsis when it does not fit.
    // The limit of 0 keeps the width from going negative in a narrow view. The length is passed
    // along because a string_view need not end in a null character.
    const QString title = QFontMetrics(titleFont).elidedText(
        QString::fromUtf8(statusTitle(status).data(), qsizetype(statusTitle(status).size())), Qt::ElideRight,
        std::max(0, right - titleLeft));
    painter.setFont(titleFont);
    painter.setPen(statusAccentColor(status, dark));
    painter.drawText(QRect(titleLeft, line.top(), std::max(0, right - titleLeft), line.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
}

} // namespace torrivane
