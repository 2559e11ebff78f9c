#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torrivane {

// The image the status button shows: the flame, plain (the host tints it) or
// in a state's colour.
enum class StatusItemImage { normal, paused, fair, serious, critical };

// A square picture of the image: `argb` holds width × height pixels, row by
// row, each 0xAARRGGBB with straight (not premultiplied) alpha.
struct StatusItemPixmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;

    bool operator==(const StatusItemPixmap&) const = default;
};

struct StatusItemColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool operator==(const StatusItemColor&) const = default;
};

// Everything the status button shows at one moment.
struct StatusItemButton {
    StatusItemImage image = StatusItemImage::normal;
    // The image drawn at the sizes a host may ask for (22 and 44 pixels).
    std::vector<StatusItemPixmap> imagePixmaps;
    // The text next to the image; empty for none.
    std::string label;
    // Absent: the host's default text colour, drawn at full strength.
    std::optional<StatusItemColor> labelColor;
    // The coloured label's opacity, 0 to 1, while it fades.
    double labelAlpha = 1;
    // Sized to image and label; otherwise the fixed width of the image alone.
    bool variableLength = false;
    std::string toolTip;

    bool operator==(const StatusItemButton&) const = default;
};

// Where the user activated the item, in global screen pixels: the item's
// rectangle, or a point (width and height 0) when the host gives only that.
struct StatusItemAnchor {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const StatusItemAnchor&) const = default;
};

// What shows the status button on the desktop: an item of the desktop's own
// panel, or a small window of ours. Main thread only.
class StatusItemBackend {
public:
    virtual ~StatusItemBackend() = default;

    // Shows the button; called again on every change.
    virtual void apply(const StatusItemButton& button) = 0;
    // Called when the user clicks the item.
    virtual void setActivationHandler(std::function<void(const StatusItemAnchor&)> handler) = 0;
};

} // namespace torrivane
