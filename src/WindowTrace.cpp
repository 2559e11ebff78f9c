/*
 * An event filter that prints a line when a top-level widget is shown or hidden. It only observes:
 * every path returns false, so the event carries on to its receiver.
 */
#include "WindowTrace.h"

#include <QEvent>
#include <QWidget>

namespace torrivane {

WindowTrace::WindowTrace(std::FILE* output, QObject* parent) : QObject(parent), output_(output) {}

bool WindowTrace::isRequested() {
    // Only presence counts: an empty value or "0" also turns the trace on.
    return qEnvironmentVariableIsSet(environmentVariable);
}

bool WindowTrace::eventFilter(QObject* watched, QEvent* event) {
    const bool shown = event->type() == QEvent::Show;
    if (!shown && event->type() != QEvent::Hide) {
        return false;
    }
    const auto* widget = qobject_cast<const QWidget*>(watched);
    // Tooltips come and go with the pointer; they are not the program's windows.
    if (!widget || !widget->isWindow() || widget->windowType() == Qt::ToolTip) {
        return false;
    }
    // geometry() leaves out the window manager's frame, so position and size are those of the
    // client area.
    const QRect frame = widget->geometry();
    std::fprintf(output_, "torrivane: window %s: %s \"%s\" at %d,%d %dx%d\n", shown ? "shown" : "hidden",
                 widget->metaObject()->className(), qUtf8Printable(widget->windowTitle()), frame.x(), frame.y(),
                 frame.width(), frame.height());
    // Flushed per line, so a reader sees each window at once even when the output is buffered.
    std::fflush(output_);
    return false;
}

} // namespace torrivane
