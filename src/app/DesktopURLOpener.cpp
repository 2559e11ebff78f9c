/*
 * Opens links through Qt's desktop services, ignoring the returned result.
 */
#include <QDesktopServices>

#include "app/URLOpener.h"

namespace torrivane {

void DesktopURLOpener::open(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

} // namespace torrivane
