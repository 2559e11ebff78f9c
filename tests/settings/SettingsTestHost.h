#pragma once

#include <memory>
#include <optional>

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include "SettingsViewSupport.h"
#include "app/AppModel.h"
#include "settings/SettingsAboutOverlay.h"
#include "settings/SettingsConfirmation.h"
#include "settings/SettingsConfirmationOverlay.h"

namespace torrivane::testing {

// A settings window's root as the pages see it: a 460 x 640 view holding one
// page, with presenters that show the confirmation card and the About panel
// over it and take them away again when they dismiss themselves.
class SettingsTestHost {
public:
    explicit SettingsTestHost(AppModel& model, bool dark = false) : appModel(model) {
        root.resize(460, 640);
        applyAppearance(root, dark);
        auto* layout = new QVBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 0);
    }

    QWidget root;

    // Puts `page` into the window (the window owns it).
    template <typename Page> Page* setPage(Page* page) {
        root.layout()->addWidget(page);
        return page;
    }

    SettingsPresenters presenters() {
        SettingsPresenters result;
        result.presentConfirmation = [this](SettingsConfirmation confirmation) { present(std::move(confirmation)); };
        result.presentAbout = [this] { presentAbout(); };
        return result;
    }

    void present(SettingsConfirmation confirmation) {
        dropConfirmation();
        pendingConfirmation = confirmation.id;
        confirmationOverlay = new SettingsConfirmationOverlay(
            std::move(confirmation), [this] { dropConfirmation(); }, &root);
        confirmationOverlay->show();
    }

    void presentAbout() {
        if (aboutOverlay) {
            return;
        }
        aboutOverlay = new SettingsAboutOverlay(
            appModel, [this] { dropAbout(); }, &root);
        aboutOverlay->show();
    }

    std::optional<QUuid> pendingConfirmation;
    QPointer<SettingsConfirmationOverlay> confirmationOverlay;
    QPointer<SettingsAboutOverlay> aboutOverlay;
    int dismissCount = 0;

private:
    void dropConfirmation() {
        if (confirmationOverlay) {
            ++dismissCount;
            confirmationOverlay->hide();
            confirmationOverlay->deleteLater();
            confirmationOverlay = nullptr;
        }
        pendingConfirmation.reset();
    }

    void dropAbout() {
        if (aboutOverlay) {
            ++dismissCount;
            aboutOverlay->hide();
            aboutOverlay->deleteLater();
            aboutOverlay = nullptr;
        }
    }

    AppModel& appModel;
};

} // namespace torrivane::testing
