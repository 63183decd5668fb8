#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "App.h"
#include "PlayerStrip.h"

int main(int argc, char* argv[])
{
    // Without a display Qt would abort with a message that does not say what to do.
    const std::string noDisplay = App::MissingDisplayMessage(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                                                             std::getenv("QT_QPA_PLATFORM"));
    if (!noDisplay.empty()) {
        std::fprintf(stderr, "%s\n", noDisplay.c_str());
        return 1;
    }

    // Sharp drawing on high-resolution screens: fractional scale factors are
    // used as they are, not rounded to whole numbers. Must precede the app object.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);

    App app(argc, argv);
    // A run that was killed, or crashed, left the copies of the songs it
    // played in the temporary folder; they go before any song opens.
    PlayerStrip::RemoveLeftoverCopies();
    // Started without a document: ask for a song once the event loop runs.
    QTimer::singleShot(0, &app, &App::Event_NewDocument);
    return app.exec();
}
