/*
 * Resolves an application's icon when a consumer is set and paints the stored result over a plate.
 * Lookup goes from bundle path to icon source, then to a file or a theme name, and ends in a null
 * icon if a step fails. Painting reads that null as the sign to draw the category symbol, so it
 * does no lookup itself.
 */
#include "settings/ProcessIconView.h"

#include <algorithm>

#include <QFileInfo>
#include <QPainter>

#include "menubar/theme/qt/QtTheme.h"
#include "platform/ApplicationIconSource.h"
#include "settings/SeparatorBorder.h"

namespace torrivane {

ProcessIconView::ProcessIconView(const ApplicationIconSource* icons, int size, QWidget* parent)
    : QWidget(parent), icons_(icons), size_(std::max(1, size)) {
    // The side was raised to at least 1 above, so a zero or negative request still gives a valid
    // square.
    setFixedSize(size_, size_);
}

double ProcessIconView::cornerRadius(double size) {
    // A side of 32 gives 7.04; a side of 40 would give 8.8 and is held at 8.
    return std::min(size * 0.22, 8.0);
}

std::string_view ProcessIconView::categorySymbol(ProcessOffenderCategory category) {
    switch (category) {
    case ProcessOffenderCategory::userApplication:
        return "app";
    case ProcessOffenderCategory::browserWorkload:
        return "globe";
    case ProcessOffenderCategory::developerWorkload:
        return "hammer";
    case ProcessOffenderCategory::indexingOrSetup:
        return "magnifyingglass";
    case ProcessOffenderCategory::backgroundSystem:
    case ProcessOffenderCategory::system:
        return "gearshape";
    case ProcessOffenderCategory::unknown:
        return "app";
    }
    return "app";
}

void ProcessIconView::setOffender(const ProcessOffender& offender) {
    // Stored even when an icon is found, since the painter falls back on it whenever the icon is
    // null.
    category_ = offender.category();
    icon_ = resolveIcon(offender);
    update();
}

// Looked up each time a consumer is set, never cached: an application
// installed or updated meanwhile shows its current icon.
QIcon ProcessIconView::resolveIcon(const ProcessOffender& offender) const {
    if (!icons_ || !offender.appBundlePath()) {
        return {};
    }
    const auto found = icons_->icon(*offender.appBundlePath());
    if (!found) {
        return {};
    }
    QIcon icon;
    // A path that is not an existing file falls through to the theme name. A file that exists but
    // can't be drawn does not: it fails the check below and leaves the category symbol.
    if (found->filePath && QFileInfo(QString::fromStdString(*found->filePath)).isFile()) {
        icon = QIcon(QString::fromStdString(*found->filePath));
    } else if (found->themeName) {
        icon = QIcon::fromTheme(QString::fromStdString(*found->themeName));
    }
    // An icon the image readers cannot draw counts as none.
    if (icon.isNull() || icon.pixmap(size_, size_).isNull()) {
        return {};
    }
    return icon;
}

void ProcessIconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = QtTheme::isDark(palette());
    const QRectF plate(0, 0, size_, size_);
    painter.fillPath(roundedRectanglePath(plate, cornerRadius(size_)), QtTheme::materialColor(Material::thin, dark));
    if (!icon_.isNull()) {
        icon_.paint(&painter, rect(), Qt::AlignCenter);
        // The plate is already painted, so it shows through any transparent parts of the icon.
        return;
    }
    painter.setFont(QtTheme::symbolFont(size_ * 0.56));
    painter.setPen(QtTheme::secondaryText(dark));
    painter.drawText(plate, Qt::AlignCenter, QtTheme::symbolText(categorySymbol(category_)));
}

} // namespace torrivane
