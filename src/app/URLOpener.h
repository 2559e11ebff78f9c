#pragma once

#include <QUrl>

namespace torrivane {

// Opens a web page in the user's default browser. The program uses the
// desktop's handler; tests record what was asked.
class URLOpener {
public:
    virtual ~URLOpener() = default;
    virtual void open(const QUrl& url) = 0;
};

// Through QDesktopServices.
class DesktopURLOpener final : public URLOpener {
public:
    void open(const QUrl& url) override;
};

} // namespace torrivane
