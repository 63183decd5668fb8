#include "TargetClickHint.h"

#include <QImage>
#include <QPixmap>
#include <QTest>

class TestTargetClickHint : public QObject {
    Q_OBJECT
private slots:
    void init() { TargetClickHintTesting::Reset(); }
    void cleanupTestCase()
    {
        TargetClickHintTesting::SetPicturePath({});
        TargetClickHintTesting::Reset();
    }
    void pictureIsRetriedUntilLoadedThenKept();
    void pictureShowsBashCircleAndSliceArrows();
};

void TestTargetClickHint::pictureIsRetriedUntilLoadedThenKept()
{
    TargetClickHintTesting::SetPicturePath(":/NoSuchPicture.png");
    QCOMPARE(TargetClickHint(), nullptr);
    QCOMPARE(TargetClickHint(), nullptr);

    TargetClickHintTesting::SetPicturePath({});
    const QPixmap* pic = TargetClickHint();
    QVERIFY(pic);
    QCOMPARE(pic->size(), QSize(60, 60));
    QVERIFY(pic->hasAlphaChannel());

    // Once loaded it is kept, whatever happens to the source.
    TargetClickHintTesting::SetPicturePath(":/NoSuchPicture.png");
    QCOMPARE(TargetClickHint(), pic);
    TargetClickHintTesting::SetPicturePath({});
}

void TestTargetClickHint::pictureShowsBashCircleAndSliceArrows()
{
    // The cell draws the picture at (1, 1): the cell centre (30, 30) is pixel
    // (29, 29). Presses within 15 pixels of it make a Bash, further out a Slice.
    TargetClickHintTesting::SetPicturePath({});
    const QPixmap* pic = TargetClickHint();
    QVERIFY(pic);
    const QImage image = pic->toImage().convertToFormat(QImage::Format_ARGB32);
    auto alpha = [&](int x, int y) { return qAlpha(image.pixel(x, y)); };
    QVERIFY(alpha(29, 29) > 64);                    // the Bash disc
    QVERIFY(alpha(29 + 8, 29) > 64);
    QCOMPARE(alpha(29 + 17, 29 + 8), 0);            // clear between disc and arrows
    for (auto [dx, dy] : {std::pair{0, -1}, {1, 0}, {0, 1}, {-1, 0}})
        QVERIFY(alpha(29 + 22 * dx, 29 + 22 * dy) > 64);  // an arrow outside the circle in each direction
    QVERIFY(alpha(29 + 16, 29 - 16) > 64);          // and on the diagonals
    QCOMPARE(alpha(0, 0), 0);
}

QTEST_MAIN(TestTargetClickHint)
#include "tst_TargetClickHint.moc"
