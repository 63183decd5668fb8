/*
 * Tests TargetButton, a cell that the pointer sets to a target type and rotation. A press within
 * 15 px of the centre makes it a Bash. Farther out it makes a Slice turned to one of eight
 * 45-degree directions, and an interrupt cell always becomes a Throw. Panel builds a window
 * holding one 60 x 60 cell and spies on its Changed signal, so each test counts changes after
 * sending enter, leave, press, drag and release events straight to the cell. A close box in the
 * hovered cell's top-left corner clears the type, and Render draws the cell alone onto white so
 * tests can check the exact colours of its frame, shapes, caption, close box and hint.
 */
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "TargetClickHint.h"
#include "TargetButton.h"

namespace {

// A 60 x 60 cell at (20, 20) in a larger window, so that a pointer can leave
// the cell and come back without leaving the window.
struct Panel {
    // Leaves 20 px beside the cell on the left and top and 60 px on the right and bottom, room for
    // pointer positions off the cell.
    QWidget window;
    // A child of window, which deletes it.
    TargetButton* cell;
    // Built in the constructor body once the cell exists, because the spy connects to that object.
    std::unique_ptr<QSignalSpy> changed;

    // With show false the window stays hidden, so only the events sent by these helpers decide
    // whether the cell is hovered.
    explicit Panel(bool show = true)
    {
        window.resize(140, 140);
        cell = new TargetButton(7, &window);
        cell->setGeometry(20, 20, 60, 60);
        changed = std::make_unique<QSignalSpy>(cell, &TargetButton::Changed);
        if (show) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
    }

    // Marks the cell hovered without a real pointer: the local point is the cell's centre, and
    // (50, 50) is that point in the window.
    void Enter()
    {
        QEnterEvent e(QPointF(30, 30), QPointF(50, 50), QPointF(50, 50));
        QCoreApplication::sendEvent(cell, &e);
    }
    void Leave()
    {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(cell, &e);
    }
    void Press(int x, int y) { QTest::mousePress(cell, Qt::LeftButton, {}, QPoint(x, y)); }
    // Built by hand as a move during a press: no button of its own, LeftButton among the held
    // buttons, and a global point mapped from the cell so that points beyond it stay consistent.
    void Drag(int x, int y)
    {
        QMouseEvent e(QEvent::MouseMove, QPointF(x, y), cell->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(cell, &e);
    }
    void Release(int x, int y) { QTest::mouseRelease(cell, Qt::LeftButton, {}, QPoint(x, y)); }
    void Click(int x, int y)
    {
        Press(x, y);
        Release(x, y);
    }
    // Changed signals since the panel was built, narrowed to int to compare with literals.
    int Changes() const { return static_cast<int>(changed->count()); }
};

// Empty RenderFlags leave out the window background and children, so any pixel that is not white
// was painted by the cell itself.
QImage Render(TargetButton& cell)
{
    QImage image(cell.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    cell.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// Turns 0xRRGGBB into an opaque QRgb as pixel() returns it for Format_RGB32; 0xAAAAAA gives
// 0xFFAAAAAA.
QRgb Rgb(int rgb)
{
    return qRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// The tests below take exactly 0x444444 as the fill of a drawn shape.
bool IsShapeFill(QRgb c)
{
    return c == Rgb(0x444444);
}

}  // namespace

class TargetButtonTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Pictures compiled into the static ui library are registered explicitly.
        Q_INIT_RESOURCE(resources);
    }

    // A new cell holds only its index, and it takes no keyboard focus.
    void startsEmptyAndKeepsItsIndex()
    {
        TargetButton cell(12);
        QCOMPARE(cell.Index(), 12);
        QCOMPARE(cell.TargetType(), QString());
        QCOMPARE(cell.Levels(), QString());
        QCOMPARE(cell.Rotation(), int64_t(0));
        QVERIFY(!cell.IsInterrupt());
        QCOMPARE(cell.focusPolicy(), Qt::NoFocus);
    }

    // Values set in code raise no Changed, even when all four are set in a row.
    void settersNeverRaiseChanged()
    {
        Panel p;
        p.cell->SetTargetType("Slice");
        p.cell->SetRotation(135);
        p.cell->SetLevels("12");
        p.cell->SetIsInterrupt(true);
        QCOMPARE(p.Changes(), 0);
    }

    // Cell coordinates with the centre at (30, 30): up to 15 px away a press is a Bash, from 16 px
    // a Slice turned clockwise from up. Straight left reads 270 on the centre line but -90 one
    // pixel above it.
    void pressClassifies_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QString>("type");
        QTest::addColumn<qint64>("rotation");
        // Rotation starts at 0 and only a Slice changes it.
        QTest::newRow("15 px right of centre is still a Bash") << 45 << 30 << "Bash" << qint64(0);
        QTest::newRow("centre") << 30 << 30 << "Bash" << qint64(0);
        QTest::newRow("15 px below centre") << 30 << 45 << "Bash" << qint64(0);
        QTest::newRow("16 px right") << 46 << 30 << "Slice" << qint64(90);
        QTest::newRow("up") << 30 << 2 << "Slice" << qint64(0);
        QTest::newRow("up right") << 55 << 5 << "Slice" << qint64(45);
        QTest::newRow("down right") << 55 << 55 << "Slice" << qint64(135);
        QTest::newRow("down") << 30 << 58 << "Slice" << qint64(180);
        QTest::newRow("down left") << 5 << 55 << "Slice" << qint64(225);
        QTest::newRow("left on the centre line") << 5 << 30 << "Slice" << qint64(270);
        QTest::newRow("left just above it") << 5 << 29 << "Slice" << qint64(-90);
        QTest::newRow("up left") << 5 << 5 << "Slice" << qint64(-45);
        // Sector borders at 22.5 degrees: (55, 40) is 21.8 degrees below the
        // axis, (55, 41) 23.7 degrees.
        QTest::newRow("just inside the right sector") << 55 << 40 << "Slice" << qint64(90);
        QTest::newRow("just inside the down-right sector") << 55 << 41 << "Slice" << qint64(135);
    }

    // Each press raises Changed exactly once, and the release after it raises none.
    void pressClassifies()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QString, type);
        QFETCH(qint64, rotation);
        Panel p;
        p.Press(x, y);
        QCOMPARE(p.cell->TargetType(), type);
        QCOMPARE(p.cell->Rotation(), rotation);
        QCOMPARE(p.Changes(), 1);
        p.Release(x, y);
        QCOMPARE(p.Changes(), 1);
    }

    // The press gives -90, and the drag into the up-left sector turns the slice to -45, a second
    // change.
    void dragTurnsTheSlice()
    {
        Panel p;
        p.Press(5, 29);
        QCOMPARE(p.cell->Rotation(), int64_t(-90));
        p.Drag(5, 5);
        QCOMPARE(p.cell->TargetType(), QString("Slice"));
        QCOMPARE(p.cell->Rotation(), int64_t(-45));
        QCOMPARE(p.Changes(), 2);
    }

    // A press that gives the type and rotation the cell already has raises nothing. (58, 33) is
    // 28.2 px out at 6 degrees below the axis, still the 90 sector, and (35, 35) is 7.1 px from
    // the centre.
    void samePressAgainChangesNothing()
    {
        Panel p;
        p.Click(46, 30);
        QCOMPARE(p.Changes(), 1);
        p.Click(58, 33);  // same sector
        QCOMPARE(p.Changes(), 1);
        p.Click(30, 30);
        QCOMPARE(p.Changes(), 2);
        p.Click(35, 35);  // still inside the Bash circle
        QCOMPARE(p.Changes(), 2);
        QCOMPARE(p.cell->TargetType(), QString("Bash"));
    }

    // Words set in code in other case match the types a press gives, so clicks that agree with
    // them raise no change; (50, 30) is a Slice at 90.
    void typeWordsCompareIgnoringCase()
    {
        Panel p;
        p.cell->SetTargetType("bash");
        p.Click(30, 30);
        QCOMPARE(p.Changes(), 0);
        p.cell->SetTargetType("SLICE");
        p.cell->SetRotation(90);
        p.Click(50, 30);
        QCOMPARE(p.Changes(), 0);
    }

    // While the button is held each move is classified again, with one Changed per change of type
    // or sector: (40, 30) is 10 px out and (50, 30) is 20 px out.
    void dragOutAndBackRaisesAtEachCrossing()
    {
        Panel p;
        p.Press(30, 30);  // Bash
        QCOMPARE(p.Changes(), 1);
        p.Drag(40, 30);  // still inside the circle
        QCOMPARE(p.Changes(), 1);
        p.Drag(50, 30);  // out: Slice 90
        QCOMPARE(p.Changes(), 2);
        p.Drag(58, 31);  // same sector
        QCOMPARE(p.Changes(), 2);
        p.Drag(55, 55);  // next sector: 135
        QCOMPARE(p.Changes(), 3);
        QCOMPARE(p.cell->Rotation(), int64_t(135));
        p.Drag(32, 31);  // back in: Bash, keeping the direction
        QCOMPARE(p.Changes(), 4);
        QCOMPARE(p.cell->TargetType(), QString("Bash"));
        QCOMPARE(p.cell->Rotation(), int64_t(135));
        p.Drag(-20, 30);  // beyond the cell, classified all the same
        QCOMPARE(p.Changes(), 5);
        QCOMPARE(p.cell->TargetType(), QString("Slice"));
        QCOMPARE(p.cell->Rotation(), int64_t(270));
        p.Release(-20, 30);
        QCOMPARE(p.Changes(), 5);
    }

    // An interrupt cell becomes a Throw on any press and ignores direction: its rotation stays as
    // set, and later presses, drags and clicks raise nothing.
    void interruptCellAlwaysThrows()
    {
        Panel p;
        p.cell->SetIsInterrupt(true);
        p.cell->SetRotation(45);
        p.Press(30, 30);
        QCOMPARE(p.cell->TargetType(), QString("Throw"));
        QCOMPARE(p.Changes(), 1);
        p.Drag(55, 55);
        p.Release(55, 55);
        p.Click(5, 30);
        QCOMPARE(p.cell->TargetType(), QString("Throw"));
        QCOMPARE(p.cell->Rotation(), int64_t(45));
        QCOMPARE(p.Changes(), 1);
    }

    // (28, 33) is 3.6 px from the centre: a Bash that keeps the slice's rotation.
    void slicePressedNearCentreBecomesBashKeepingRotation()
    {
        Panel p;
        p.cell->SetTargetType("Slice");
        p.cell->SetRotation(135);
        p.Click(28, 33);
        QCOMPARE(p.cell->TargetType(), QString("Bash"));
        QCOMPARE(p.cell->Rotation(), int64_t(135));
        QCOMPARE(p.Changes(), 1);
    }

    // With the cell hovered, a press at (3, 3) hits the close box: the type is cleared, while
    // rotation and levels stay.
    void closeBoxClearsAndEndsThePress()
    {
        Panel p;
        p.cell->SetTargetType("Slice");
        p.cell->SetRotation(90);
        p.cell->SetLevels("12");
        p.Enter();
        p.Press(3, 3);
        QCOMPARE(p.cell->TargetType(), QString());
        QCOMPARE(p.cell->Rotation(), int64_t(90));
        QCOMPARE(p.cell->Levels(), QString("12"));
        QCOMPARE(p.Changes(), 1);
        // The press asked for no drag: moving with the button down places nothing.
        p.Drag(50, 30);
        p.Release(50, 30);
        QCOMPARE(p.cell->TargetType(), QString());
        QCOMPARE(p.Changes(), 1);
    }

    // The close-box press raises Changed even though the cell was already empty.
    void closeBoxOfEmptyHoveredCellStillReports()
    {
        Panel p;
        p.Enter();
        p.Press(3, 3);
        QCOMPARE(p.cell->TargetType(), QString());
        QCOMPARE(p.Changes(), 1);
        p.Release(3, 3);
        QCOMPARE(p.Changes(), 1);
    }

    void cornerPressWithoutHoverIsASlice()
    {
        // The close box is live only while the pointer is over the cell and
        // after a release inside it.
        Panel p;
        // Not hovered, (3, 3) is 38 px up-left of the centre: a Slice at -45.
        p.Press(3, 3);
        QCOMPARE(p.cell->TargetType(), QString("Slice"));
        QCOMPARE(p.cell->Rotation(), int64_t(-45));
        p.Release(3, 3);

        // Enter then Leave leaves the close box dead; the corner press gives the same Slice, so
        // the count stays at one.
        p.Enter();
        p.Leave();
        p.Press(3, 3);
        QCOMPARE(p.cell->TargetType(), QString("Slice"));
        p.Release(3, 3);
        QCOMPARE(p.Changes(), 1);
    }

    void closeBoxComesBackAfterReleaseInside()
    {
        Panel p;
        p.Enter();
        p.Click(30, 30);  // Bash; the release inside makes the close box live again
        QCOMPARE(p.Changes(), 1);
        // The hover from Enter still holds, so this corner press hits the close box.
        p.Press(3, 3);
        QCOMPARE(p.cell->TargetType(), QString());
        QCOMPARE(p.Changes(), 2);
    }

    void noCloseBoxAfterReleaseOutside()
    {
        Panel p(false);  // events sent straight to the cell: no pointer to re-enter it
        p.Enter();
        // A Bash at the centre, then a Slice at 90 after the drag 70 px right; the release lands
        // outside the cell.
        p.Press(30, 30);
        p.Drag(100, 30);
        p.Release(100, 30);
        QCOMPARE(p.cell->TargetType(), QString("Slice"));
        QCOMPARE(Render(*p.cell).pixel(0, 0), Rgb(0xAAAAAA));  // frame, no close box over it
        p.Press(3, 3);  // a corner press, not a close-box press
        QCOMPARE(p.cell->TargetType(), QString("Slice"));
        QCOMPARE(p.cell->Rotation(), int64_t(-45));
        p.Release(3, 3);
        // After a release inside, the close box is drawn black at (0, 0) again.
        QCOMPARE(Render(*p.cell).pixel(0, 0), Rgb(0x000000));
        // A fresh leave and enter before the corner press, which then hits the close box and
        // clears the cell.
        p.Leave();
        p.Enter();
        p.Press(3, 3);
        QCOMPARE(p.cell->TargetType(), QString());
    }

    void releaseEdgesOfTheCell_data()
    {
        // closeBox says whether the close box shows at (0, 0) after a press at the centre and a
        // release at this point; the cell spans 0 to 59 each way.
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("inside, bottom right pixel") << QPoint(59, 59) << true;
        QTest::newRow("row just below the cell") << QPoint(30, 60) << true;
        QTest::newRow("column just right of the cell") << QPoint(60, 30) << false;
        QTest::newRow("above the cell") << QPoint(30, -1) << false;
    }

    void releaseEdgesOfTheCell()
    {
        QFETCH(QPoint, release);
        QFETCH(bool, closeBox);
        Panel p(false);
        p.Enter();
        p.Press(30, 30);
        p.Release(release.x(), release.y());
        QCOMPARE(Render(*p.cell).pixel(0, 0), closeBox ? Rgb(0x000000) : Rgb(0xAAAAAA));
    }

    // Levels without a type draw nothing but the 1 px frame of 0xAAAAAA along every edge; the
    // inside stays white.
    void paintsFrameAndNothingElseWhenEmpty()
    {
        TargetButton cell(0);
        cell.resize(60, 60);
        cell.SetLevels("1234");
        const QImage image = Render(cell);
        for (QPoint pt : {QPoint(0, 0), QPoint(59, 0), QPoint(0, 59), QPoint(59, 59), QPoint(30, 0), QPoint(0, 30)})
            QCOMPARE(image.pixel(pt), Rgb(0xAAAAAA));
        for (int y = 1; y < 59; ++y)
            for (int x = 1; x < 59; ++x)
                if (image.pixel(x, y) != Rgb(0xFFFFFF))
                    QFAIL(qPrintable(QString("pixel (%1, %2) painted in an empty cell").arg(x).arg(y)));
    }

    void frameIsWholeAtEveryScale_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("offset");  // the cell's place in its parent, in points
        // Offsets of 0, 1 and 3 points at these scales put the cell's start both on and between
        // device pixels.
        for (double scale : {1.0, 1.25, 1.5, 2.0})
            for (int offset : {0, 1, 3})
                QTest::addRow("scale %g at %d", scale, offset) << scale << offset;
    }

    void frameIsWholeAtEveryScale()
    {
        // At a fractional scale a cell at an odd place starts between two device
        // pixels (275 points is 412.5 pixels at 1.5); it owns the pixels from the
        // rounded start, as many as its rounded size.
        QFETCH(double, scale);
        QFETCH(int, offset);
        TargetButton cell(0);
        cell.resize(60, 60);
        // Four points wider than the cell so that pixels off the frame on every side can be
        // checked; at 1.25 it is 80 device pixels.
        QImage image(QSize(64, 64) * scale, QImage::Format_RGB32);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::white);
        // The offset is in points: the image's device pixel ratio scales it together with the
        // cell.
        cell.render(&image, QPoint(offset, offset), QRegion(), QWidget::RenderFlags());

        // qRound rounds halves away from zero. At 1.5 and offset 3, 4.5 becomes 5, and the frame
        // runs from 5 to 5 + 90 - 1 = 94 in a 96-pixel image.
        const int first = qRound(offset * scale);
        const int last = first + qRound(60 * scale) - 1;
        for (int i = first; i <= last; ++i) {
            for (QPoint pt : {QPoint(i, first), QPoint(i, last), QPoint(first, i), QPoint(last, i)})
                if (image.pixel(pt) != Rgb(0xAAAAAA))
                    QFAIL(qPrintable(QString("frame pixel (%1, %2) not drawn").arg(pt.x()).arg(pt.y())));
        }
        // Nothing beyond the frame, and a plain inside.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // On the frame means on the first or last row or column of the cell's own square.
                const bool onFrame = (x == first || x == last || y == first || y == last) && x >= first
                                     && x <= last && y >= first && y <= last;
                if (!onFrame && image.pixel(x, y) != Rgb(0xFFFFFF))
                    QFAIL(qPrintable(QString("pixel (%1, %2) painted off the frame").arg(x).arg(y)));
            }
    }

    void sliceTurnsClockwise()
    {
        TargetButton cell(0);
        cell.resize(60, 60);
        cell.SetTargetType("Slice");
        // Unturned: flat base below, rounded top; the top corners stay empty.
        QImage image = Render(cell);
        QVERIFY(IsShapeFill(image.pixel(13, 47)));
        QVERIFY(IsShapeFill(image.pixel(47, 47)));
        QVERIFY(!IsShapeFill(image.pixel(13, 13)));
        QVERIFY(!IsShapeFill(image.pixel(47, 13)));
        QVERIFY(IsShapeFill(image.pixel(30, 12)));  // just inside the peak
        // At 90 the peak points right: the rounded corners are on the right.
        cell.SetRotation(90);
        image = Render(cell);
        // Turned clockwise by 90, the flat base is on the left, so both left corners are filled
        // and both right ones stay empty.
        QVERIFY(IsShapeFill(image.pixel(13, 13)));
        QVERIFY(IsShapeFill(image.pixel(13, 47)));
        QVERIFY(!IsShapeFill(image.pixel(47, 13)));
        QVERIFY(!IsShapeFill(image.pixel(47, 47)));
        QVERIFY(IsShapeFill(image.pixel(48, 30)));
    }

    void bashThrowAndOtherWords()
    {
        // Bash is an octagon reaching 18 px along the axes but not to (46, 46), 22.6 px out on the
        // diagonal. Throw is a disc of radius 18, and any other word draws no shape fill.
        TargetButton cell(0);
        cell.resize(60, 60);
        cell.SetTargetType("Bash");
        QImage image = Render(cell);
        QVERIFY(IsShapeFill(image.pixel(30 + 18, 30)));
        QVERIFY(IsShapeFill(image.pixel(30, 30 - 18)));
        QVERIFY(!IsShapeFill(image.pixel(30 + 16, 30 + 16)));  // cut corner of the octagon

        cell.SetTargetType("Throw");
        image = Render(cell);
        QVERIFY(IsShapeFill(image.pixel(30, 30 + 16)));
        QVERIFY(!IsShapeFill(image.pixel(30 + 14, 30 + 14)));  // 19.8 px out, beyond the disc of 18

        cell.SetTargetType("Spin");
        image = Render(cell);
        for (int y = 1; y < 59; ++y)
            for (int x = 1; x < 59; ++x)
                if (IsShapeFill(image.pixel(x, y)))
                    QFAIL("a word other than the three drew a shape");
    }

    void captionOnlyWithTypeAndLevels()
    {
        // Type and levels together add a caption: it differs from the plain Bash in more than five
        // pixels, all in rows 19 to 41, the middle of the cell.
        TargetButton cell(0);
        cell.resize(60, 60);
        cell.SetTargetType("Bash");
        const QImage plain = Render(cell);
        cell.SetLevels("1234");
        const QImage captioned = Render(cell);
        QVERIFY(plain != captioned);
        int lightPixels = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                if (plain.pixel(x, y) != captioned.pixel(x, y)) {
                    QVERIFY2(y > 18 && y < 42, "caption away from the middle of the cell");
                    ++lightPixels;
                }
        QVERIFY(lightPixels > 5);
    }

    void closeBoxAndHintWhenHovered()
    {
        // Hovered, the close box is black at (0, 0) and (9, 9), with 0xCCCCCC marks at (2, 2) and
        // (7, 2) and black between them at (4, 2).
        Panel p;
        p.cell->SetTargetType("Slice");
        p.Enter();
        QImage image = Render(*p.cell);
        QCOMPARE(image.pixel(0, 0), Rgb(0x000000));
        QCOMPARE(image.pixel(9, 9), Rgb(0x000000));
        QCOMPARE(image.pixel(2, 2), Rgb(0xCCCCCC));
        QCOMPARE(image.pixel(7, 2), Rgb(0xCCCCCC));
        QCOMPARE(image.pixel(4, 2), Rgb(0x000000));
        // An empty hovered cell shows no close box.
        p.cell->SetTargetType(QString());
        image = Render(*p.cell);
        QCOMPARE(image.pixel(0, 0), Rgb(0xAAAAAA));
    }

    void hintOnlyOverOrdinaryCells()
    {
        // The empty cell shows no close box when hovered, so the difference comes from the hover
        // hint alone. Hovered as an interrupt cell, it renders just as the unhovered ordinary
        // cell.
        Panel p;
        const QImage away = Render(*p.cell);
        p.Enter();
        const QImage over = Render(*p.cell);
        QVERIFY(TargetClickHint() != nullptr);
        QVERIFY(away != over);
        p.cell->SetIsInterrupt(true);
        QCOMPARE(Render(*p.cell), away);
    }
};

// Creates the QApplication that widgets need and runs each private slot as a test.
QTEST_MAIN(TargetButtonTest)
#include "tst_TargetButton.moc"
