#pragma once
// Helpers shared by the widget tests: song folders with a silent WAV written
// by the test, and answering modal dialogs.
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "MainMenuBar.h"
#include "WaveHeader.h"

namespace TestSupport {

// A mono 16-bit PCM WAV of silence, after noiseSeconds of loud noise.
inline bool WriteWav(const QString& path, double seconds, int sampleRate = 8000, double noiseSeconds = 0)
{
    const uint32_t dataBytes = static_cast<uint32_t>(seconds * sampleRate) * 2;
    const std::string header = WaveHeader::Make(WaveHeader::IntegerPcm, 1, sampleRate, 16, dataBytes);
    QByteArray wav(header.data(), static_cast<qsizetype>(header.size()));
    wav.append(QByteArray(static_cast<int>(dataBytes), '\0'));
    uint32_t noise = 1;
    const qsizetype noiseEnd = header.size() + std::min<qsizetype>(dataBytes, qsizetype(noiseSeconds * sampleRate) * 2);
    for (qsizetype at = static_cast<qsizetype>(header.size()); at < noiseEnd; at += 2) {
        noise = noise * 1664525u + 1013904223u;
        const int16_t sample = static_cast<int16_t>(noise >> 17) - 16384;
        wav[at] = static_cast<char>(sample & 0xFF);
        wav[at + 1] = static_cast<char>((sample >> 8) & 0xFF);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(wav) == wav.size();
}

inline bool WriteText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(text) == text.size();
}

// "<dir>/<base>.song/<base>.wav" with its metafile and (when beatText is not
// null) its beat file; returns the audio file's path.
inline QString MakeSong(const QString& dir, const QString& base, double seconds, const QByteArray& metaText,
                        const QByteArray& beatText)
{
    const QString folder = dir + "/" + base + ".song";
    QDir().mkpath(folder);
    const QString audio = folder + "/" + base + ".wav";
    WriteWav(audio, seconds);
    WriteText(folder + "/" + base + "-meta.txt", metaText);
    if (!beatText.isNull())
        WriteText(folder + "/" + base + "-beatdata.csv", beatText);
    return audio;
}

// An MP3 of silence encoded by lame (installed by scripts/setup), after
// noiseSeconds of noise; false when lame is missing or fails. With noise
// first, a VBR file's first frames are far larger than the rest.
inline bool WriteMp3(const QString& path, double seconds, const QStringList& lameOptions = {},
                     double noiseSeconds = 0)
{
    const QString wav = path + ".source.wav";
    if (!WriteWav(wav, seconds, noiseSeconds > 0 ? 44100 : 8000, noiseSeconds))
        return false;
    QProcess lame;
    lame.start(QStringLiteral("lame"), QStringList{QStringLiteral("--quiet")} + lameOptions + QStringList{wav, path});
    const bool ok = lame.waitForFinished(30000) && lame.exitStatus() == QProcess::NormalExit && lame.exitCode() == 0;
    QFile::remove(wav);
    return ok;
}

// As MakeSong, with "<base>.mp3" in place of the WAV; empty when the MP3
// could not be made.
inline QString MakeMp3Song(const QString& dir, const QString& base, double seconds, const QByteArray& metaText,
                           const QByteArray& beatText, const QStringList& lameOptions = {}, double noiseSeconds = 0)
{
    const QString wav = MakeSong(dir, base, seconds, metaText, beatText);
    QFile::remove(wav);
    const QString mp3 = wav.left(wav.size() - 4) + ".mp3";
    return WriteMp3(mp3, seconds, lameOptions, noiseSeconds) ? mp3 : QString();
}

// Parent of the pollers that AnswerNextModal starts, so that cleanup can stop
// those still waiting before they answer a later test's dialog.
inline QObject* ModalAnswerers()
{
    static QPointer<QObject> owner;
    if (!owner)
        owner = new QObject(qApp);
    return owner;
}

// Runs answer on the next modal dialog that shows (polling), from the event loop.
inline void AnswerNextModal(std::function<void(QWidget*)> answer, int timeoutMs = 5000)
{
    auto* timer = new QTimer(ModalAnswerers());
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, deadline, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal || deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
            if (modal)
                answer(modal);
        }
    });
    timer->start(10);
}

// Leaves nothing of one test behind for the next: stops the pending modal
// answers, rejects open dialogs and deletes every visible window. Deleting
// instead of closing asks nothing, so a window left modified by a failed check
// cannot block the run on its save prompt. For the cleanup() of widget tests.
// The names of the menu items shown enabled, in menu order.
inline QStringList EnabledMenuItems()
{
    QStringList names;
    for (QMenu* menu : {MainMenuBar::Instance().FileMenu(), MainMenuBar::Instance().EditMenu()})
        for (QAction* item : menu->actions())
            if (!item->isSeparator() && item->isEnabled())
                names << item->objectName();
    return names;
}

inline void CloseEveryWindow()
{
    for (QObject* poller : ModalAnswerers()->children())
        delete poller;
    // One window at a time: deleting one can delete or hide others.
    for (int guard = 0; guard < 100; ++guard) {
        QWidget* open = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) {
                open = w;
                break;
            }
        if (!open)
            return;
        if (auto* dialog = qobject_cast<QDialog*>(open))
            dialog->reject();
        if (open->isVisible())
            delete open;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Presses the message box button whose text is buttonText (or the standard
// button when buttonText is empty), recording the box's texts first.
inline void PressButton(QWidget* modal, const QString& buttonText, QString* text = nullptr,
                        QString* informative = nullptr, QMessageBox::StandardButton standard = QMessageBox::NoButton)
{
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box)
        return;
    if (text)
        *text = box->text();
    if (informative)
        *informative = box->informativeText();
    if (standard != QMessageBox::NoButton) {
        box->button(standard)->click();
        return;
    }
    for (QAbstractButton* b : box->buttons())
        if (b->text() == buttonText) {
            b->click();
            return;
        }
    box->reject();
}

// A window on a song made by MakeSong, once its rows are built; null when
// they never came.
template <class Window>
Window* OpenSongWindow(const QString& audio)
{
    auto* w = new Window();
    w->LoadSong(audio);
    if (!QTest::qWaitFor([w] { return w->TimelineBuilt(); }, 5000))
        return nullptr;
    return w;
}

// Closes a window, answering "Don't Save" when it asks, and waits until it is
// gone; the test fails when it stays.
template <class Window>
void CloseDiscarding(Window* w)
{
    QPointer<Window> p(w);
    if (w->Modified())
        AnswerNextModal([](QWidget* m) { PressButton(m, "Don't Save"); });
    w->close();
    QVERIFY2(QTest::qWaitFor([&p] { return p.isNull(); }, 2000), "the window did not close");
}

// The row tags of a window's timeline list, top to bottom.
template <class Window>
std::vector<int64_t> RowKeys(const Window& w)
{
    std::vector<int64_t> keys;
    for (int i = 0; i < w.TimelineLst()->ListCount(); ++i)
        keys.push_back(w.TimelineLst()->RowTag(i));
    return keys;
}

}  // namespace TestSupport
