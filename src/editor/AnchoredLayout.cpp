/*
 * Records each placed child's design rectangle and locks, applies Arrange to it at once, and again
 * to every entry whenever the watched parent is resized. Entries whose widget has been destroyed
 * are dropped at that resize.
 */
#include "AnchoredLayout.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>

AnchoredLayout::AnchoredLayout(QWidget* parent, QSize designSize)
    : QObject(parent), parentWidget(parent), designSize(designSize)
{
    // Without this filter, resizes of the parent would never reach eventFilter.
    parent->installEventFilter(this);
}

void AnchoredLayout::Place(QWidget* w, int left, int top, int width, int height, Anchors locks)
{
    Entry entry{w, QRect(left, top, width, height), locks};
    // A second Place of the same widget replaces its entry.
    auto same = std::find_if(entries.begin(), entries.end(), [w](const Entry& e) { return e.widget == w; });
    if (same != entries.end())
        *same = entry;
    else
        entries.append(entry);
    Apply(entry);
}

QRect AnchoredLayout::Arrange(QRect design, Anchors locks, QSize designSize, QSize actualSize)
{
    auto axis = [](int start, int length, bool nearLock, bool farLock, int designExtent, int actualExtent,
                   int& outStart, int& outLength) {
        const int farGap = designExtent - (start + length);
        if (farLock && nearLock) {
            outStart = start;
            // Example: design width 400, left 10, width 100 gives farGap 290; at an actual width
            // of 600 the widget gets 600 - 290 - 10 = 300.
            outLength = std::max(0, actualExtent - farGap - start);
        } else if (farLock) {
            outStart = actualExtent - farGap - length;
            outLength = length;
        } else {
            outStart = start;
            outLength = length;
        }
    };
    int x, w, y, h;
    axis(design.left(), design.width(), locks & L, locks & R, designSize.width(), actualSize.width(), x, w);
    axis(design.top(), design.height(), locks & T, locks & B, designSize.height(), actualSize.height(), y, h);
    return QRect(x, y, w, h);
}

void AnchoredLayout::Apply(const Entry& entry) const
{
    if (entry.widget)
        entry.widget->setGeometry(Arrange(entry.design, entry.locks, designSize, parentWidget->size()));
}

bool AnchoredLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget && event->type() == QEvent::Resize) {
        // A QPointer turns null once its widget dies, so such entries go before anything is
        // applied.
        entries.removeIf([](const Entry& e) { return e.widget.isNull(); });
        for (const Entry& entry : entries)
            Apply(entry);
    }
    return QObject::eventFilter(watched, event);
}
