#pragma once
// Places child widgets at fixed design coordinates and keeps them at their
// distance to the parent's edges they are locked to when the parent resizes.
//
// Coordinates are given for the parent at its design size. Per axis: locked to
// the near edge only (or to neither edge), the widget keeps its place and size;
// locked to the far edge only, it keeps its distance to that edge; locked to
// both, it keeps both distances and stretches. Sizes never go below zero.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

class AnchoredLayout : public QObject {
    Q_OBJECT
public:
    enum Anchor : int { L = 1, T = 2, R = 4, B = 8 };
    using Anchors = int;  // an OR of Anchor values

    // Watches parent's resizes; owned by parent.
    AnchoredLayout(QWidget* parent, QSize designSize);

    // Places w (a child of the parent) now and after every resize of the parent.
    void Place(QWidget* w, int left, int top, int width, int height, Anchors locks);

    // The geometry of a design rectangle with those locks for a parent of that size.
    static QRect Arrange(QRect design, Anchors locks, QSize designSize, QSize actualSize);

    QSize DesignSize() const { return designSize; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> widget;
        QRect design;
        Anchors locks;
    };
    void Apply(const Entry& entry) const;

    QWidget* parentWidget;
    QSize designSize;
    QList<Entry> entries;
};
