/*
 * Two widgets whose painting and mouse handling go to std::function members set by their owner:
 * Canvas passes paint and mouse moves on, and MouseLabel passes a left press on and, when that
 * handler returns true, the drags and release that follow.
 */
#include "SimpleControls.h"

#include <QMouseEvent>
#include <QPainter>

Canvas::Canvas(QWidget* parent) : QWidget(parent)
{
    // Tracking makes moves with no button held reach MouseMove too.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void Canvas::paintEvent(QPaintEvent*)
{
    if (!Paint)
        return;
    QPainter g(this);
    Paint(g);
}

void Canvas::mouseMoveEvent(QMouseEvent* event)
{
    if (MouseMove) {
        const QPoint p = event->position().toPoint();
        MouseMove(p.x(), p.y());
    }
    QWidget::mouseMoveEvent(event);
}

MouseLabel::MouseLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void MouseLabel::SetTextColor(unsigned rgb)
{
    mTextColor = rgb;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor::fromRgb(rgb));
    setPalette(p);
}

void MouseLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    // With no MouseDown set, mFollowing stays false, so this press reports no drag or release.
    mFollowing = MouseDown ? MouseDown(p.x(), p.y()) : false;
}

void MouseLabel::mouseMoveEvent(QMouseEvent* event)
{
    if (mFollowing && MouseDrag) {
        const QPoint p = event->position().toPoint();
        MouseDrag(p.x(), p.y());
    }
}

void MouseLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Releases of other buttons, or of presses MouseDown declined, end here.
    if (event->button() != Qt::LeftButton || !mFollowing)
        return;
    mFollowing = false;
    if (MouseUp) {
        const QPoint p = event->position().toPoint();
        MouseUp(p.x(), p.y());
    }
}
