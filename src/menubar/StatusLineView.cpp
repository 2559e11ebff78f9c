/*
 * Shows one result of the hardware check as a symbol and a text in the same colour. The
 * constructor builds both children with a neutral look and then calls setLine, so the first
 * display and each later update take the same path from status kind to symbol and colour.
 */
#include "menubar/StatusLineView.h"

#include <QHBoxLayout>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/SymbolView.h"
#include "settings/TextLabel.h"

namespace torrivane {
namespace {

struct StatusLook {
    std::string_view symbol;
    ThemeColor color;
};

StatusLook look(const HardwareCheckStatus& status) {
    switch (status.kind()) {
    case HardwareCheckStatus::Kind::supported:
        return {"checkmark.circle.fill", Theme::Colors::lime};
    case HardwareCheckStatus::Kind::unsupported:
        return {"xmark.circle.fill", Theme::Colors::systemRed};
    case HardwareCheckStatus::Kind::checking:
        return {"clock", ThemeColor::secondary()};
    }
    // Reached only when kind() holds a value outside its enumerators; the line then looks like a
    // check that is still running.
    return {"clock", ThemeColor::secondary()};
}

} // namespace

StatusLineView::StatusLineView(const QString& text, const HardwareCheckStatus& status, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const QFont caption = QtTheme::font(Theme::Typography::caption);
    symbol = new SymbolView("clock", caption.pixelSize(), ThemeColor::secondary());
    // The symbol is as tall as one caption line, so with top alignment it stays beside the first
    // line of a longer text.
    symbol->setFixedHeight(QFontMetrics(caption).height());
    row->addWidget(symbol, 0, Qt::AlignTop);
    label = new TextLabel(text, caption, ThemeColor::secondary(), 0);
    row->addWidget(label, 1);
    setLine(text, status);
}

void StatusLineView::setLine(const QString& text, const HardwareCheckStatus& status) {
    const StatusLook chosen = look(status);
    symbol->setSymbolName(chosen.symbol);
    symbol->setColor(chosen.color);
    label->setText(text);
    label->setColor(chosen.color);
}

} // namespace torrivane
