#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QIcon>
#include <QWidget>

namespace torrivane {

// Finds an installed application's icon by its identifier; a null icon when
// there is none.
using ApplicationIconLookup = std::function<QIcon(const std::string& bundleIdentifier)>;

// The icon theme's icon of that name: desktop applications name their icon
// after their identifier.
QIcon themeApplicationIcon(const std::string& bundleIdentifier);

// An application's icon on a small rounded tile, or the "app" symbol when the
// application is unknown or not installed. Looked up again at every redraw.
class AppBundleIconView : public QWidget {
    Q_OBJECT

public:
    AppBundleIconView(std::optional<std::string> bundleIdentifier, double size,
                      ApplicationIconLookup lookup = themeApplicationIcon, QWidget* parent = nullptr);

    // Draws the tile into `rect` (a square of the view's size).
    static void paint(QPainter& painter, const QRectF& rect, const std::optional<std::string>& bundleIdentifier,
                      const ApplicationIconLookup& lookup, bool dark);
    static double cornerRadius(double size);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<std::string> bundleIdentifier_;
    double size_;
    ApplicationIconLookup lookup_;
};

} // namespace torrivane
