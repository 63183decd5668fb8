/*
 * Draws a highlight-colour ring along a control's edges while that control has the keyboard focus.
 * The ring is a see-through child covering the control, and it filters the control's events: it
 * repaints on focus changes, follows resizes, and rises above children added later.
 */
#include "FocusRing.h"

#include <QEvent>
#include <QPainter>

FocusRing::FocusRing(QWidget* control) : QWidget(control), control(control)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(control->rect());
    raise();
    control->installEventFilter(this);
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == control) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            update();
            break;
        case QEvent::Resize:
            setGeometry(control->rect());
            break;
        case QEvent::ChildAdded:
            // A child made later would lie above the ring.
            raise();
            break;
        default:
            break;
        }
    }
    // Events are only observed and passed on, so the control still gets every one.
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent*)
{
    if (!control->hasFocus())
        return;
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(control->palette().color(QPalette::Active, QPalette::Highlight));
    pen.setWidth(Width);
    pen.setJoinStyle(Qt::MiterJoin);
    g.setPen(pen);
    g.setBrush(Qt::NoBrush);
    // A 2-point pen is centred on the path, so insetting by 1 keeps the whole stroke inside. For a
    // 100×20 ring, the rect runs from (1,1) to (99,19) and the stroke covers 0–2 and 98–100.
    const double inset = Width / 2.0;
    g.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
}
