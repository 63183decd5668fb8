// The focus ring lies along the edges of its control at every size the
// control takes: made at one size, it follows later resizes and layouts.
#include "FocusRing.h"

#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>

#include "CustomClipListbox.h"
#include "PlayerStrip.h"

namespace {

QRect RingGeometry(const QWidget* control)
{
    const auto rings = control->findChildren<FocusRing*>(Qt::FindDirectChildrenOnly);
    return rings.size() == 1 ? rings.first()->geometry() : QRect(-1, -1, 0, 0);
}

}  // namespace

class TestFocusRing : public QObject {
    Q_OBJECT
private slots:
    void followsItsControlsSize();
};

void TestFocusRing::followsItsControlsSize()
{
    // The two controls that carry a ring, and a plain one, made before the
    // window lays them out: each ring is made at the control's first size.
    QWidget window;
    auto* list = new CustomClipListbox();
    auto* strip = new PlayerStrip();
    auto* plain = new QWidget();
    new FocusRing(plain);
    const QList<QWidget*> controls{list, strip, plain};
    auto* layout = new QVBoxLayout(&window);
    auto* row = new QHBoxLayout();
    row->addWidget(strip, 1);
    row->addWidget(plain, 1);
    layout->addWidget(list, 1);
    layout->addLayout(row);
    for (QWidget* control : controls)
        QCOMPARE(RingGeometry(control), control->rect());

    // Laid out when the window shows, and again after each resize.
    for (const QSize size : {QSize(520, 400), QSize(900, 700), QSize(300, 260)}) {
        window.resize(size);
        if (!window.isVisible()) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        QTRY_VERIFY(list->width() > size.width() / 2);
        for (QWidget* control : controls) {
            QVERIFY(control->width() > 20 && control->height() > 10);
            QCOMPARE(RingGeometry(control), control->rect());
        }
    }

    // Resized directly, as a window of its own: before it shows (the resize
    // reaches it when it shows) and while it shows.
    plain->setParent(nullptr);
    plain->resize(123, 45);
    plain->show();
    QVERIFY(QTest::qWaitForWindowExposed(plain));
    QCOMPARE(RingGeometry(plain), QRect(0, 0, 123, 45));
    plain->resize(210, 77);
    QCOMPARE(RingGeometry(plain), QRect(0, 0, 210, 77));
    delete plain;
}

QTEST_MAIN(TestFocusRing)
#include "tst_FocusRing.moc"
