#pragma once

#include "app/SavePanel.h"

class QFileDialog;

namespace torrivane {

// The save panel as Qt's file dialog, run modally.
class QtSavePanel final : public SavePanel {
public:
    std::optional<std::filesystem::path> run(const SavePanelRequest& request) override;

    // Sets the dialog up for the request: saving, the title, the proposed
    // name, one name filter, its extension added when the user leaves it out.
    static void configure(QFileDialog& dialog, const SavePanelRequest& request);
};

} // namespace torrivane
