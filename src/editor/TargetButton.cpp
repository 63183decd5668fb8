#include "TargetButton.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTransform>
#include <cmath>
#include <numbers>

#include "TargetClickHint.h"
#include "Text.h"

namespace {

const QString kSlice = QStringLiteral("Slice");
const QString kBash = QStringLiteral("Bash");
const QString kThrow = QStringLiteral("Throw");

bool IsType(const QString& type, const QString& word)
{
    return Text::Equal(type.toStdString(), word.toStdString());
}

// A filled outline with its own border colour, shared by every cell.
struct Figure {
    QPainterPath path;
    QColor fill;
    QColor border;
};

// Flat base at y = 20, straight sides up to y = 0 and a rounded top whose peak
// (0, -20) points the way the Slice goes.
const Figure& SliceFigure()
{
    static const Figure figure = [] {
        QPainterPath p;
        p.moveTo(20, 20);
        p.lineTo(-20, 20);
        p.lineTo(-20, 0);
        p.cubicTo(-20, -10, -10, -20, 0, -20);
        p.cubicTo(10, -20, 20, -10, 20, 0);
        p.lineTo(20, 20);
        p.closeSubpath();
        return Figure{p, QColor(0x44, 0x44, 0x44), QColor(0xCC, 0xCC, 0xFF)};
    }();
    return figure;
}

// A regular octagon with its corners on the axes, radius 20.
const Figure& BashFigure()
{
    static const Figure figure = [] {
        QPainterPath p;
        for (int k = 0; k < 8; ++k) {
            const float angle = static_cast<float>(45 * k * std::numbers::pi / 180.0);
            const QPointF corner(20.0f * std::cos(angle), 20.0f * std::sin(angle));
            if (k == 0)
                p.moveTo(corner);
            else
                p.lineTo(corner);
        }
        p.closeSubpath();
        return Figure{p, QColor(0x44, 0x44, 0x44), QColor(0xCC, 0xFF, 0xCC)};
    }();
    return figure;
}

void DrawFigure(QPainter& g, const Figure& figure, const QPointF& origin, double degrees)
{
    g.save();
    g.setRenderHint(QPainter::Antialiasing, true);
    QTransform t;
    t.translate(origin.x(), origin.y());
    t.rotate(degrees);  // y points down, so a positive angle turns clockwise on screen
    g.setTransform(t, true);
    QPen pen(figure.border);
    pen.setCosmetic(true);
    pen.setWidth(1);
    g.setPen(pen);
    g.setBrush(figure.fill);
    g.drawPath(figure.path);
    g.restore();
}

QPen PixelPen(const QColor& color)
{
    // Non-antialiased, one pixel wide, endpoints included: a line from (a, y) to
    // (b, y) lights exactly the pixels a..b.
    QPen pen(color);
    pen.setWidth(1);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

// The cell's outline: one device pixel wide along the inside of the device
// pixels the cell covers. At a fractional scale a cell's edges fall between
// device pixels; a line drawn on its logical edge could round to a pixel just
// outside what the cell may paint and vanish. Qt gives a widget the pixels from
// the rounded device position of its corner, as many as its rounded device
// size; the outline keeps to those.
void DrawDeviceFrame(QPainter& g, const QSize& size, const QColor& color)
{
    const QTransform toDevice = g.deviceTransform();
    if (toDevice.type() > QTransform::TxScale) {
        g.setPen(PixelPen(color));
        g.drawRect(0, 0, size.width() - 1, size.height() - 1);
        return;
    }
    const QRectF area = toDevice.mapRect(QRectF(QPointF(0, 0), QSizeF(size)));
    const QRect pixels(qRound(area.x()), qRound(area.y()), qRound(area.width()), qRound(area.height()));
    if (pixels.isEmpty())
        return;
    const QTransform fromDevice = toDevice.inverted();
    const auto fill = [&](int x, int y, int w, int h) {
        g.fillRect(fromDevice.mapRect(QRectF(x, y, w, h)), color);
    };
    fill(pixels.left(), pixels.top(), pixels.width(), 1);
    fill(pixels.left(), pixels.bottom(), pixels.width(), 1);
    fill(pixels.left(), pixels.top(), 1, pixels.height());
    fill(pixels.right(), pixels.top(), 1, pixels.height());
}

}  // namespace

TargetButton::TargetButton(int index, QWidget* parent) : QWidget(parent), mIndex(index)
{
    setFocusPolicy(Qt::NoFocus);
    // The cell draws only its frame and target; whatever lies behind shows through.
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TargetButton::SetIsInterrupt(bool value)
{
    mIsInterrupt = value;
    update();
}

void TargetButton::SetLevels(const QString& value)
{
    mLevels = value;
    update();
}

void TargetButton::SetRotation(int64_t value)
{
    mRotation = value;
    update();
}

void TargetButton::SetTargetType(const QString& value)
{
    mTargetType = value;
    update();
}

// ---- Qt event plumbing ----------------------------------------------------

static int WholeCoordinate(double v)
{
    return static_cast<int>(std::floor(v));
}

void TargetButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    mTrackingPress = Event_MouseDown(WholeCoordinate(event->position().x()), WholeCoordinate(event->position().y()));
}

void TargetButton::mouseMoveEvent(QMouseEvent* event)
{
    const int x = WholeCoordinate(event->position().x());
    const int y = WholeCoordinate(event->position().y());
    if (mTrackingPress && (event->buttons() & Qt::LeftButton))
        Event_MouseDrag(x, y);
    else
        Event_MouseMove(x, y);
}

void TargetButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !mTrackingPress) {
        event->ignore();
        return;
    }
    event->accept();
    mTrackingPress = false;
    Event_MouseUp(WholeCoordinate(event->position().x()), WholeCoordinate(event->position().y()));
}

void TargetButton::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    Event_MouseEnter();
}

void TargetButton::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    Event_MouseExit();
}

void TargetButton::paintEvent(QPaintEvent*)
{
    QPainter g(this);
    Event_Paint(g);
}

// ---- The cell's own behaviour ---------------------------------------------

bool TargetButton::Event_MouseDown(int x, int y)
{
    if (drawCloseBox && x < 10 && y < 10) {
        // Clears whatever the cell holds; an empty cell still reports the press,
        // so the window stores the (empty) state for the row.
        mTargetType.clear();
        update();
        emit Changed();
        return false;
    }
    if (drawCloseBox) {
        drawCloseBox = false;
        update();  // the close box is not live while the button is down
    }
    UpdateWithMousePressed(x, y);
    return true;
}

void TargetButton::Event_MouseDrag(int x, int y)
{
    UpdateWithMousePressed(x, y);
}

void TargetButton::Event_MouseEnter()
{
    drawHint = true;
    drawCloseBox = true;
    update();
}

void TargetButton::Event_MouseExit()
{
    drawHint = false;
    drawCloseBox = false;
    update();
}

void TargetButton::Event_MouseMove(int, int)
{
}

void TargetButton::Event_MouseUp(int x, int y)
{
    // A release on the row just below the cell (y == height) still counts.
    if (!mTargetType.isEmpty() && x >= 0 && x < width() && y >= 0 && y <= height()) {
        drawCloseBox = true;
        update();
    }
}

void TargetButton::UpdateWithMousePressed(int x, int y)
{
    const double w = width();
    const double h = height();
    const double dx = x - w / 2.0;
    const double dy = y - h / 2.0;
    const double d = std::sqrt(dx * dx + dy * dy);

    QString newType;
    bool changed = false;
    if (mIsInterrupt) {
        newType = kThrow;
        changed = !IsType(mTargetType, kThrow);
    } else if (d > w / 4.0) {
        newType = kSlice;
        // Sectors of 45 degrees centred on the eight directions; atan2 gives
        // (-180, 180], so straight left is 270 on or below the centre line and
        // -90 above it.
        const double degrees = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
        const int64_t rotation = 45 * Text::Round(degrees / 45.0) + 90;
        changed = !IsType(mTargetType, kSlice) || rotation != mRotation;
        mRotation = rotation;
    } else {
        newType = kBash;
        changed = !IsType(mTargetType, kBash);
    }
    mTargetType = newType;
    if (changed) {
        update();
        emit Changed();
    }
}

void TargetButton::Event_Paint(QPainter& g)
{
    const int w = width();
    const int h = height();

    g.setRenderHint(QPainter::Antialiasing, false);
    g.setBrush(Qt::NoBrush);
    DrawDeviceFrame(g, size(), QColor(0xAA, 0xAA, 0xAA));

    if (drawHint && !mIsInterrupt) {
        if (const QPixmap* hint = TargetClickHint())
            g.drawPixmap(1, 1, *hint);
    }

    if (mTargetType.isEmpty())
        return;

    const QPointF centre(w / 2.0, h / 2.0);
    if (IsType(mTargetType, kSlice)) {
        DrawFigure(g, SliceFigure(), centre, static_cast<double>(mRotation));
    } else if (IsType(mTargetType, kBash)) {
        DrawFigure(g, BashFigure(), centre, 0.0);
    } else if (IsType(mTargetType, kThrow)) {
        const int r = static_cast<int>(w * 0.3);
        g.save();
        g.setRenderHint(QPainter::Antialiasing, true);
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(0x44, 0x44, 0x44));
        g.drawEllipse(QRectF(w / 2.0 - r, h / 2.0 - r, 2.0 * r, 2.0 * r));
        g.restore();
    }

    if (!mLevels.isEmpty()) {
        QFont captionFont = font();
        captionFont.setPointSize(9);
        g.setFont(captionFont);
        const QFontMetricsF metrics(captionFont);
        const double textWidth = metrics.horizontalAdvance(mLevels);
        g.setPen(QColor(0xDD, 0xDD, 0xDD));
        g.drawText(QPointF(w / 2.0 - textWidth / 2.0, h / 2.0 + 0.4 * metrics.ascent()), mLevels);
    }

    if (drawCloseBox) {
        g.setRenderHint(QPainter::Antialiasing, false);
        g.fillRect(0, 0, 10, 10, QColor(0, 0, 0));
        g.setPen(PixelPen(QColor(0xCC, 0xCC, 0xCC)));
        g.drawLine(2, 2, 7, 7);
        g.drawLine(2, 7, 7, 2);
    }
}
