#pragma once
// The BPM Estimator: one window shared by every editor window.
#include <QWidget>

class PlayerStrip;

class BPMWindow : public QWidget {
    Q_OBJECT
public:
    // The open estimator, or a new one when none is open.
    static BPMWindow* Instance();
    // Plays the song of that editor player and brings the estimator to the front.
    void ShowForSong(const PlayerStrip* songPlayer);

private:
    explicit BPMWindow(QWidget* parent = nullptr);
};
