/*
 * Draws a row's target map at fixed pixel coordinates inside the cell. Dashes for positions 1 to
 * 12 form a grid of four columns by three rows, with three more dashes to the right for positions
 * 13 to 15. One mark is then drawn for each line on the shown levels. The file also gives the
 * timeline's paint code its colours and its tests for subdivision beats and measure separators.
 */
#include "TimelinePainting.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPoint>
#include <QTransform>

#include "LineArray.h"
#include "StringUtils.h"

namespace {

// Centre of a target position on the map; false for positions outside 1..15.
bool MapCentre(int64_t position, QPoint& centre)
{
    if (position >= 1 && position <= 12) {
        // The grid is 8 px apart across and 6 px down; for example, position 6 gives column 1 and
        // row 1, so (28, 12).
        centre = QPoint(20 + 8 * static_cast<int>((position - 1) % 4), 6 + 6 * static_cast<int>((position - 1) / 4));
        return true;
    }
    switch (position) {
    // Positions 13 to 15 form a small peak with the middle one higher, matching the three dashes
    // drawn in DrawLinesInList.
    case 13: centre = QPoint(76, 9); return true;
    case 14: centre = QPoint(84, 6); return true;
    case 15: centre = QPoint(92, 9); return true;
    default: return false;
    }
}

// Foot at the origin, tip at (0, -5): pointing up before it is turned.
const QPainterPath& Arrow()
{
    static const QPainterPath arrow = [] {
        QPainterPath p;
        p.moveTo(0, 0);
        p.lineTo(0, -5);
        // After the shaft, the path runs to both barb ends and back to the tip, closing a
        // triangular head 4 px to each side.
        p.lineTo(-4, -1);
        p.lineTo(4, -1);
        p.lineTo(0, -5);
        return p;
    }();
    return arrow;
}

// Aliased, one pixel, endpoints included, so that the map's few pixels land
// exactly on its grid.
QPen MapPen(const QColor& color)
{
    QPen pen(color);
    pen.setWidth(1);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

}  // namespace

void DrawLinesInList(QPainter& g, const LineArray& la, bool selected, const std::string& difficultyLevels)
{
    g.save();
    g.setRenderHint(QPainter::Antialiasing, false);
    g.setBrush(Qt::NoBrush);

    g.setPen(MapPen(selected ? QColor(0x44, 0x44, 0x44) : QColor(0xCC, 0xCC, 0xCC)));
    for (int gy = 0; gy < 3; ++gy)
        for (int gx = 0; gx < 4; ++gx)
            g.drawLine(20 + 8 * gx, 6 + 6 * gy, 21 + 8 * gx, 6 + 6 * gy);
    g.drawLine(76, 9, 77, 9);
    g.drawLine(84, 6, 85, 6);
    g.drawLine(92, 9, 93, 9);

    const QColor foreColor = selected ? QColor(0xFF, 0xFF, 0xFF) : QColor(0, 0, 0);
    g.setPen(MapPen(foreColor));
    for (const BeatLine& line : la.Items) {
        if (!line.OverlapsLevels(difficultyLevels))
            continue;
        QPoint c;
        // Positions outside 1 to 15 have no place on the map, and the line is skipped.
        if (!MapCentre(line.Position, c))
            continue;
        // Positions 13 to 15 are drawn as plus signs 7 px across.
        if (line.Position >= 13) {
            g.drawLine(c.x() - 3, c.y(), c.x() + 3, c.y());
            g.drawLine(c.x(), c.y() - 3, c.x(), c.y() + 3);
        } else if (StringUtils::StartsWith(line.EventType, "B")) {
            g.drawEllipse(QRect(c.x() - 2, c.y() - 2, 4, 4));
        } else {
            const QTransform saved = g.transform();
            QTransform t;
            t.translate(c.x(), c.y());
            t.rotate(static_cast<double>(line.Rotation));  // clockwise on screen, y down
            // Combining multiplies onto the cell translation already set; the saved transform is
            // put back so that the next mark is not turned.
            g.setTransform(t, true);
            g.drawPath(Arrow());
            g.setTransform(saved);
        }
    }
    g.restore();
}

bool BeatTextIsSubdivision(const QString& beatText)
{
    // For example, "2.5" counts as a subdivision and "2" does not.
    return beatText.contains(QLatin1Char('.'));
}

QColor SubdivisionBeatColor(bool selected)
{
    return selected ? QColor(0xD4, 0xD4, 0xD4) : QColor(0x80, 0x80, 0x80);
}

QColor TimelineHighlightColor()
{
    return QColor(0x1E, 0x5A, 0x96);
}

bool RowStartsMeasure(const QString& measureText, const QString& previousMeasureText, int row)
{
    // Row 0 never gets a separator, whatever its text.
    return row > 0 && measureText != previousMeasureText;
}
