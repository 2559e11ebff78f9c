/*
 * Translates a save request into a Qt file dialog, runs it modally and returns the chosen path, or
 * nothing when there is none.
 */
#include "app/QtSavePanel.h"

#include <QFileDialog>
#include <QStringList>

namespace torrivane {

void QtSavePanel::configure(QFileDialog& dialog, const SavePanelRequest& request) {
    dialog.setWindowTitle(QString::fromStdString(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList patterns;
    for (const auto& extension : request.allowedExtensions) {
        // With extensions "csv" and "txt" and the type name "Data", the filter reads "Data (*.csv
        // *.txt)".
        patterns << QStringLiteral("*.") + QString::fromStdString(extension);
    }
    dialog.setNameFilter(QString::fromStdString(request.contentTypeName) + QStringLiteral(" (") +
                         patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    // Only the first extension becomes the suffix for a name typed without one; front() must not
    // be called on an empty list.
    if (!request.allowedExtensions.empty()) {
        dialog.setDefaultSuffix(QString::fromStdString(request.allowedExtensions.front()));
    }
    // A read-only dialog offers no "new folder".
    dialog.setOption(QFileDialog::ReadOnly, !request.canCreateDirectories);
    dialog.selectFile(QString::fromStdString(request.proposedFileName));
}

std::optional<std::filesystem::path> QtSavePanel::run(const SavePanelRequest& request) {
    QFileDialog dialog;
    configure(dialog, request);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList files = dialog.selectedFiles();
    // An accepted dialog without a file name counts as cancelled, so the caller never gets an
    // empty path.
    if (files.isEmpty() || files.front().isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(files.front().toStdString());
}

} // namespace torrivane
