/*
 * Checks the cached resource accessors. Each sound accessor loads its wave file once from the
 * sound folder and then keeps that QSoundEffect, or keeps nullptr for the rest of the run once the
 * file is missing or unreadable. The picture accessor tries again on each call until a load
 * succeeds, then keeps that pixmap. ResourcesTesting::Reset runs before every test so that each
 * one starts with nothing cached, and the folder and path overrides are cleared at the end.
 * IsReadableWave is fed wave files built in memory by the little-endian RIFF helpers below.
 */
#include "Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

// Gives the four bytes of v, least significant first, which is how RIFF stores every size and
// field whatever the host's byte order.
QByteArray Le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray Le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// Builds a 24-byte fmt chunk for mono sound at 44100 Hz. The 16 after the tag is the body size,
// and byte rate and block align follow from bits: FmtChunk(1, 16) gives 88200 bytes a second and 2
// bytes a frame. Tag 1 is PCM and tag 3 is float, as the rows below name them.
QByteArray FmtChunk(quint16 tag, quint16 bits)
{
    const quint16 channels = 1;
    const quint32 rate = 44100;
    return "fmt " + Le32(16) + Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * channels * bits / 8)
           + Le16(channels * bits / 8) + Le16(bits);
}

// The RIFF size counts everything after itself: the four bytes of WAVE plus the chunks. A 24-byte
// fmt chunk and a 16-byte data chunk give 44.
QByteArray Riff(const QByteArray& chunks)
{
    return "RIFF" + Le32(4 + chunks.size()) + "WAVE" + chunks;
}

// An 8-byte chunk header followed by the given number of zero sample bytes.
QByteArray Data(int bytes)
{
    return "data" + Le32(bytes) + QByteArray(bytes, '\0');
}

// On failure QVERIFY returns only from this helper, so the test goes on without the file.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The folder of the sound files that the build places beside the binary's folder; tests also copy
// good files from here.
QString ProgramSounds()
{
    return QCoreApplication::applicationDirPath() + "/../Resources";
}

}  // namespace

class TestResources : public QObject {
    Q_OBJECT
private slots:
    // Empties the caches before each test, because a sound or picture, once loaded or once found
    // missing, stays as it is for the rest of a run.
    void init() { ResourcesTesting::Reset(); }
    void cleanupTestCase()
    {
        // Restores the default folder and path, so that nothing a test set outlasts it.
        ResourcesTesting::SetSoundFolder({});
        ResourcesTesting::SetPicturePath({});
        ResourcesTesting::Reset();
    }
    void programSoundsLoadOnceAndStay();
    void missingOrBadSoundStaysMissing();
    void waveHeaderCheck_data();
    void waveHeaderCheck();
    void pictureIsRetriedUntilLoadedThenKept();
    void pictureShowsBashCircleAndSliceArrows();
};

void TestResources::programSoundsLoadOnceAndStay()
{
    QVERIFY2(QFile::exists(ProgramSounds() + "/Bash.wav"), "the build copies the sounds beside bin/");
    ResourcesTesting::SetSoundFolder({});
    // Each accessor must return one pointer, the same before its sound is Ready and after.
    // QTRY_COMPARE keeps running the event loop until loading finishes or it times out.
    for (auto accessor : {&Bash, &Slash, &Tock, &Tick}) {
        QSoundEffect* sound = accessor();
        QVERIFY(sound);
        QCOMPARE(accessor(), sound);
        QTRY_COMPARE(sound->status(), QSoundEffect::Ready);
        QCOMPARE(accessor(), sound);
    }
    QVERIFY(Bash() != Slash());
    QVERIFY(Tick()->source().toLocalFile().endsWith("/Resources/Tick.wav"));
}

void TestResources::missingOrBadSoundStaysMissing()
{
    QTemporaryDir dir;
    // In this folder only Bash.wav is good: Tick.wav is absent and Tock.wav holds text.
    ResourcesTesting::SetSoundFolder(dir.path());
    Write(dir.filePath("Tock.wav"), "this is not a sound");
    QFile::copy(ProgramSounds() + "/Bash.wav", dir.filePath("Bash.wav"));

    QCOMPARE(Tick(), nullptr);  // missing
    QCOMPARE(Tock(), nullptr);  // holds no sound
    QVERIFY(Bash());

    // Putting good files in place later changes nothing for this run.
    QVERIFY(QFile::copy(ProgramSounds() + "/Tick.wav", dir.filePath("Tick.wav")));
    // The file is removed first, because QFile::copy does not overwrite a file that already
    // exists.
    QFile::remove(dir.filePath("Tock.wav"));
    QVERIFY(QFile::copy(ProgramSounds() + "/Tock.wav", dir.filePath("Tock.wav")));
    // Both names were already looked up once, so their nullptr answer is kept even though good
    // files now sit there.
    QCOMPARE(Tick(), nullptr);
    QCOMPARE(Tock(), nullptr);

    // A folder that does not exist at all.
    ResourcesTesting::Reset();
    // After Reset, a folder that does not exist also gives nullptr.
    ResourcesTesting::SetSoundFolder(dir.filePath("nowhere"));
    QCOMPARE(Slash(), nullptr);
    // Pointing back at the program's sounds cannot bring Slash back until the next Reset.
    ResourcesTesting::SetSoundFolder(ProgramSounds());
    QCOMPARE(Slash(), nullptr);
}

void TestResources::waveHeaderCheck_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    QTest::newRow("16-bit PCM") << Riff(FmtChunk(1, 16) + Data(8)) << true;
    QTest::newRow("float") << Riff(FmtChunk(3, 32) + Data(8)) << true;
    // The LIST chunk's 3 bytes are followed by one pad byte, giving the even length RIFF chunks
    // keep, so 4 bytes must be skipped to reach fmt.
    QTest::newRow("other chunk before fmt") << Riff("LIST" + Le32(3) + "abc" + QByteArray(1, '\0') + FmtChunk(1, 16) + Data(4)) << true;
    QTest::newRow("compressed (ADPCM)") << Riff(FmtChunk(2, 4) + Data(8)) << false;
    QTest::newRow("no data chunk") << Riff(FmtChunk(1, 16)) << false;
    QTest::newRow("empty data chunk") << Riff(FmtChunk(1, 16) + Data(0)) << false;
    QTest::newRow("data before fmt") << Riff(Data(8) + FmtChunk(1, 16)) << false;
    // 14 bytes keep the 8-byte chunk header but only 6 of the 16 body bytes it declares.
    QTest::newRow("truncated fmt") << Riff(FmtChunk(1, 16).left(14)) << false;
    // Keeps the RIFF body but replaces the first four bytes with another tag.
    QTest::newRow("not RIFF") << QByteArray("RIFX") + Riff(FmtChunk(1, 16) + Data(8)).mid(4) << false;
    QTest::newRow("empty file") << QByteArray() << false;
    // A chunk placed before fmt whose declared size runs far past the end of the file.
    QTest::newRow("huge chunk size") << Riff("junk" + Le32(0xFFFFFFF0u) + FmtChunk(1, 16) + Data(8)) << false;
}

void TestResources::waveHeaderCheck()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    QTemporaryDir dir;
    const QString path = dir.filePath("x.wav");
    Write(path, bytes);
    QCOMPARE(IsReadableWave(path), readable);
}

void TestResources::pictureIsRetriedUntilLoadedThenKept()
{
    // With a path that holds no picture, each call tries again and returns nullptr rather than
    // keeping the failure, as the sounds do.
    ResourcesTesting::SetPicturePath(":/NoSuchPicture.png");
    QCOMPARE(TargetClickHint(), nullptr);
    QCOMPARE(TargetClickHint(), nullptr);

    ResourcesTesting::SetPicturePath({});
    const QPixmap* pic = TargetClickHint();
    QVERIFY(pic);
    QCOMPARE(pic->size(), QSize(60, 60));
    QVERIFY(pic->hasAlphaChannel());

    // Once loaded it is kept, whatever happens to the source.
    ResourcesTesting::SetPicturePath(":/NoSuchPicture.png");
    // The pointer from the successful load comes back even though the path now names nothing.
    QCOMPARE(TargetClickHint(), pic);
    ResourcesTesting::SetPicturePath({});
}

void TestResources::pictureShowsBashCircleAndSliceArrows()
{
    // The cell draws the picture at (1, 1): the cell centre (30, 30) is pixel
    // (29, 29). Presses within 15 pixels of it make a Bash, further out a Slice.
    ResourcesTesting::SetPicturePath({});
    const QPixmap* pic = TargetClickHint();
    QVERIFY(pic);
    // The conversion lets qAlpha read each pixel's alpha whatever format the pixmap holds.
    const QImage image = pic->toImage().convertToFormat(QImage::Format_ARGB32);
    auto alpha = [&](int x, int y) { return qAlpha(image.pixel(x, y)); };
    QVERIFY(alpha(29, 29) > 64);                    // the Bash disc
    QVERIFY(alpha(29 + 8, 29) > 64);
    // (46, 37) lies about 19 pixels from the centre: past the disc and short of the arrows, which
    // sit at 22.
    QCOMPARE(alpha(29 + 17, 29 + 8), 0);            // clear between disc and arrows
    for (auto [dx, dy] : {std::pair{0, -1}, {1, 0}, {0, 1}, {-1, 0}})
        QVERIFY(alpha(29 + 22 * dx, 29 + 22 * dy) > 64);  // an arrow outside the circle in each direction
    // (45, 13) is about 22.6 pixels out on a diagonal, as far out as the straight arrows.
    QVERIFY(alpha(29 + 16, 29 - 16) > 64);          // and on the diagonals
    QCOMPARE(alpha(0, 0), 0);
}

QTEST_MAIN(TestResources)
#include "tst_Resources.moc"
