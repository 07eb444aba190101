#pragma once

// What the widget tests and the window's benchmarks share besides the product's own
// UseOffscreenPlatformByDefault.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace obst::support {

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }

    int Paints() const { return paints_; }

    // Lets the message loop run until the widget has painted since it had painted paintsBefore
    // times.
    void WaitForPaintAfter(int paintsBefore) const
    {
        while (paints_ == paintsBefore) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints_ += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }

private:
    int paints_ = 0;
};

} // namespace obst::support
