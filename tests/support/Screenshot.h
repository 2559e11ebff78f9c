#pragma once

#include <filesystem>
#include <string>

#include <QImage>
#include <QLayout>
#include <QWidget>

namespace torrivane::testing {

// Where screenshot tests write their pictures: build/screenshots/.
inline std::filesystem::path screenshotsDirectory() {
    std::filesystem::path folder = TORRIVANE_SCREENSHOTS_DIR;
    std::filesystem::create_directories(folder);
    return folder;
}

// Renders the widget (shown or not) at its current size and writes
// "<name>.png" ("menubar-popover-normal-light"); returns the picture for probes.
inline QImage saveScreenshot(QWidget& widget, const std::string& name) {
    widget.ensurePolished();
    if (auto* layout = widget.layout()) {
        layout->activate();
    }
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    image.save(QString::fromStdString((screenshotsDirectory() / (name + ".png")).string()));
    return image;
}

} // namespace torrivane::testing
