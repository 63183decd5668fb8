/*
 * Tests the painting of one row's "Targets" cell in the editor list, and the helpers for beat and
 * measure text. Each test builds a LineArray of BeatLines through Line() and draws it with
 * DrawRow(), which paints into a translated painter the way the list does. Painted() or InColour()
 * then reduces the image to a set of pixel coordinates, and Dashes() is the expected set for a row
 * with nothing drawn on it. Positions 1 to 12 sit on a 4 by 3 grid, and positions 13 to 15 sit
 * apart from it as plus signs.
 */
#include <QImage>
#include <QPainter>
#include <QTest>
#include <set>
#include <utility>

#include "LineArray.h"
#include "TimelinePainting.h"

namespace {

QRgb Rgb(int rgb)
{
    // qRgb sets alpha to opaque, which matches what pixel() returns for a Format_RGB32 image; for
    // example 0xCCCCCC becomes red, green and blue 0xCC each.
    return qRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Defaults to rotation 0 and levels "12", so a line is shown for any current levels containing 1
// or 2.
BeatLine Line(const std::string& type, int64_t position, int64_t rotation = 0, const std::string& levels = "12")
{
    BeatLine line;
    line.EventType = type;
    line.Position = position;
    line.Rotation = rotation;
    line.Levels = levels;
    return line;
}

// One "Targets" cell of a row, drawn the way the list draws it: the painter
// translated to the cell's top left, over the row's background.
QImage DrawRow(const LineArray& la, bool selected, const std::string& levels, QColor background = Qt::white)
{
    QImage image(200, 24, QImage::Format_RGB32);
    image.fill(background);
    QPainter g(&image);
    // Drawing 40 pixels in from the image's left edge makes the cell start away from the image
    // origin.
    g.translate(40, 0);
    DrawLinesInList(g, la, selected, levels);
    g.end();
    // Copying from x 40 gives cell-local coordinates, so result pixel (20, 6) is cell point (20,
    // 6); anything drawn at a negative cell x is cut off.
    return image.copy(40, 0, 160, 24);
}

using Pixels = std::set<std::pair<int, int>>;

// Every pixel that differs from the background.
Pixels Painted(const QImage& image, QRgb background)
{
    Pixels pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                pixels.insert({x, y});
    return pixels;
}

// Pixels of one colour.
Pixels InColour(const QImage& image, QRgb colour)
{
    Pixels pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                pixels.insert({x, y});
    return pixels;
}

Pixels Dashes()
{
    Pixels pixels;
    // Position p of 1 to 12 has its dash starting at x = 20 + 8 * ((p - 1) % 4), y = 6 + 6 * ((p -
    // 1) / 4); position 6 gives (28, 12). Each dash is two pixels wide.
    for (int gy = 0; gy < 3; ++gy)
        for (int gx = 0; gx < 4; ++gx)
            for (int dx = 0; dx < 2; ++dx)
                pixels.insert({20 + 8 * gx + dx, 6 + 6 * gy});
    // These are the dashes of positions 13, 14 and 15, the same points as the plus-sign centres
    // tested below.
    for (auto [x, y] : {std::pair{76, 9}, std::pair{84, 6}, std::pair{92, 9}}) {
        pixels.insert({x, y});
        pixels.insert({x + 1, y});
    }
    return pixels;
}

}  // namespace

class TimelinePaintingTest : public QObject {
    Q_OBJECT

private slots:
    void emptyListDrawsOnlyTheDashes()
    {
        const LineArray la(400);
        const QImage plain = DrawRow(la, false, "1234");
        QCOMPARE(Painted(plain, Rgb(0xFFFFFF)), Dashes());
        // Nothing other than the dashes differs from white, and every dash pixel is 0xCCCCCC.
        QCOMPARE(InColour(plain, Rgb(0xCCCCCC)), Dashes());

        const QImage selected = DrawRow(la, true, "1234", QColor(0x30, 0x60, 0xC0));
        // On a selected row the dashes are 0x444444 instead.
        QCOMPARE(InColour(selected, Rgb(0x444444)), Dashes());
        QCOMPARE(Painted(selected, Rgb(0x3060C0)), Dashes());
    }

    void bashIsASmallCircle()
    {
        LineArray la(0);
        la.Append(Line("Bash", 6));
        const Pixels black = InColour(DrawRow(la, false, "1234"), Rgb(0x000000));
        // Box (26, 10) to (30, 14): every painted pixel inside it, its four
        // extreme sides touched and its centre left open.
        QVERIFY(!black.empty());
        int minX = 999, maxX = -1, minY = 999, maxY = -1;
        for (auto [x, y] : black) {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        QCOMPARE(minX, 26);
        QCOMPARE(maxX, 30);
        QCOMPARE(minY, 10);
        QCOMPARE(maxY, 14);
        // The centre of position 6's dash point is left open, so the Bash is a ring of radius 2
        // rather than a disc.
        QVERIFY(!black.count({28, 12}));
        QVERIFY(black.count({28, 10}) && black.count({28, 14}) && black.count({26, 12}) && black.count({30, 12}));
    }

    void typeStartingWithBIsABash()
    {
        const auto draw = [](const std::string& type) {
            LineArray la(0);
            la.Append(Line(type, 6));
            return DrawRow(la, false, "1");
        };
        const QImage bash = draw("Bash");
        QCOMPARE(draw("bash"), bash);
        // Only the first letter counts, in either case, so "Bounce" draws exactly as "Bash".
        QCOMPARE(draw("Bounce"), bash);
        QVERIFY(draw("Slice") != bash);
        // Any type not starting with b draws the same arrow as a Slice.
        QCOMPARE(draw("Throw"), draw("Slice"));  // any other type is an arrow
    }

    void arrowTurnsWithRotation_data()
    {
        QTest::addColumn<qint64>("rotation");
        QTest::addColumn<QPoint>("tip");
        QTest::addColumn<QPoint>("awayFromTip");
        // Foot at (20, 6), position 1.
        QTest::newRow("0 points up") << qint64(0) << QPoint(20, 1) << QPoint(20, 11);
        QTest::newRow("90 points right") << qint64(90) << QPoint(25, 6) << QPoint(15, 6);
        QTest::newRow("180 points down") << qint64(180) << QPoint(20, 11) << QPoint(20, 1);
        QTest::newRow("-90 points left") << qint64(-90) << QPoint(15, 6) << QPoint(25, 6);
        // Rotation is in degrees clockwise from up; 270 draws the same as -90.
        QTest::newRow("270 points left") << qint64(270) << QPoint(15, 6) << QPoint(25, 6);
    }

    void arrowTurnsWithRotation()
    {
        QFETCH(qint64, rotation);
        QFETCH(QPoint, tip);
        QFETCH(QPoint, awayFromTip);
        LineArray la(0);
        la.Append(Line("Slice", 1, rotation));
        const QImage image = DrawRow(la, false, "1234");
        QCOMPARE(image.pixel(20, 6), Rgb(0x000000));  // foot
        QCOMPARE(image.pixel(tip), Rgb(0x000000));
        // Checking the opposite side shows which way the arrow points, not just that a line passes
        // through the foot.
        QVERIFY(image.pixel(awayFromTip) != Rgb(0x000000));
        // The stem runs from the foot to the tip.
        const QPoint mid((20 + tip.x()) / 2, (6 + tip.y()) / 2);
        // Integer division picks a stem pixel; for example, tip (15, 6) gives (17, 6).
        QCOMPARE(image.pixel(mid), Rgb(0x000000));
        // Nothing but the arrow and the dashes; the arrow stays within 5 pixels of its foot.
        for (auto [x, y] : InColour(image, Rgb(0x000000)))
            QVERIFY(std::abs(x - 20) <= 5 && std::abs(y - 6) <= 5);
    }

    void interruptPositionsArePlusSigns_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QPoint>("centre");
        QTest::newRow("13") << 13 << "Throw" << QPoint(76, 9);
        QTest::newRow("14") << 14 << "Throw" << QPoint(84, 6);
        QTest::newRow("15") << 15 << "Throw" << QPoint(92, 9);
        QTest::newRow("14 as a Bash") << 14 << "Bash" << QPoint(84, 6);
        // The plus sign replaces the arrow or ring for any type, and the rotation of 90 given
        // below has no effect.
        QTest::newRow("14 as a Slice") << 14 << "Slice" << QPoint(84, 6);
    }

    void interruptPositionsArePlusSigns()
    {
        QFETCH(int, position);
        QFETCH(QString, type);
        QFETCH(QPoint, centre);
        LineArray la(0);
        la.Append(Line(type.toStdString(), position, 90));
        Pixels plus;
        // Arms of 3 pixels give 13 distinct pixels, because the set holds the centre once. The
        // plus covers its own dash, so the black set equals it exactly.
        for (int d = -3; d <= 3; ++d) {
            plus.insert({centre.x() + d, centre.y()});
            plus.insert({centre.x(), centre.y() + d});
        }
        QCOMPARE(InColour(DrawRow(la, false, "1234"), Rgb(0x000000)), plus);
    }

    void selectedRowsDrawInWhite()
    {
        LineArray la(0);
        la.Append(Line("Bash", 6));
        la.Append(Line("Slice", 1, 90));
        la.Append(Line("Throw", 14));
        const QImage plain = DrawRow(la, false, "1234");
        const QImage selected = DrawRow(la, true, "1234", QColor(0x30, 0x60, 0xC0));
        const Pixels black = InColour(plain, Rgb(0x000000));
        // Without this guard an empty black set would compare equal to an empty white set.
        QVERIFY(black.size() > 20);
        // Every black pixel becomes white and no other pixel is white; the dashes stay 0x444444,
        // not white.
        QCOMPARE(InColour(selected, Rgb(0xFFFFFF)), black);
    }

    void onlyLinesOfTheCurrentLevelsAndPositionsAreDrawn_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("lineLevels");
        QTest::addColumn<QString>("currentLevels");
        QTest::newRow("levels 12 under 34") << "Bash" << 6 << "12" << "34";
        QTest::newRow("no current levels") << "Slice" << 1 << "1234" << "";
        QTest::newRow("line without levels") << "Bash" << 2 << "" << "1234";
        QTest::newRow("comment-only line") << "<Comment Only>" << 0 << "" << "1234";
        QTest::newRow("comment-only line with levels") << "<Comment Only>" << 0 << "1234" << "1234";
        // Only positions 1 to 15 have a place in the cell.
        QTest::newRow("position 16") << "Throw" << 16 << "1234" << "1234";
        QTest::newRow("negative position") << "Slice" << -1 << "1234" << "1234";
    }

    void onlyLinesOfTheCurrentLevelsAndPositionsAreDrawn()
    {
        QFETCH(QString, type);
        QFETCH(int, position);
        QFETCH(QString, lineLevels);
        QFETCH(QString, currentLevels);
        LineArray la(0);
        la.Append(Line(type.toStdString(), position, 0, lineLevels.toStdString()));
        // In each case the row shows only the dashes.
        QCOMPARE(Painted(DrawRow(la, false, currentLevels.toStdString()), Rgb(0xFFFFFF)), Dashes());
    }

    void anySharedLevelShowsTheLine()
    {
        LineArray la(0);
        la.Append(Line("Bash", 6, 0, "12"));
        // "12" and "24" share level 2; (28, 10) is the top of the position-6 ring.
        QVERIFY(InColour(DrawRow(la, false, "24"), Rgb(0x000000)).count({28, 10}));
    }

    void leavesThePainterAsItFoundIt()
    {
        // The image is left unfilled because only the painter's state is checked.
        QImage image(200, 24, QImage::Format_RGB32);
        QPainter g(&image);
        g.translate(40, 0);
        g.setPen(QColor(0x12, 0x34, 0x56));
        g.setBrush(Qt::red);
        LineArray la(0);
        la.Append(Line("Slice", 3, 45));
        DrawLinesInList(g, la, false, "1");
        QCOMPARE(g.pen().color(), QColor(0x12, 0x34, 0x56));
        QCOMPARE(g.brush().color(), QColor(Qt::red));
        // The transform is compared exactly, so any rotation used for the 45-degree arrow must be
        // undone.
        QCOMPARE(g.transform(), QTransform::fromTranslate(40, 0));
    }

    void beatAndMeasureHelpers()
    {
        QVERIFY(!BeatTextIsSubdivision("1"));
        QVERIFY(!BeatTextIsSubdivision("4"));
        // Text with a fractional part counts as a subdivision.
        QVERIFY(BeatTextIsSubdivision("1.5"));
        QVERIFY(BeatTextIsSubdivision("2.25"));
        QVERIFY(BeatTextIsSubdivision("3.33"));
        QCOMPARE(SubdivisionBeatColor(), QColor(0x80, 0x80, 0x80));

        // Rows of measure 1 (beats 0 to 3, with a subdivision) then measure 2 and 3.
        const QStringList measures{"1", "1", "1", "1", "1", "2", "2", "2", "2", "3"};
        QStringList starts;
        for (int row = 0; row < measures.size(); ++row)
            if (RowStartsMeasure(measures[row], row > 0 ? measures[row - 1] : QString(), row))
                starts << QString::number(row);
        // Only rows whose measure text differs from the row before are reported. Row 0 is not
        // reported, even though it opens measure 1.
        QCOMPARE(starts, QStringList({"5", "9"}));
    }
};

// Creates the application object the painting tests need and runs every private slot as a test.
QTEST_MAIN(TimelinePaintingTest)
#include "tst_TimelinePainting.moc"
