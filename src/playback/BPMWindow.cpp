#include "BPMWindow.h"

#include <QPointer>

BPMWindow* BPMWindow::Instance()
{
    static QPointer<BPMWindow> instance;
    if (!instance)
        instance = new BPMWindow();
    return instance;
}

BPMWindow::BPMWindow(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

void BPMWindow::ShowForSong(const PlayerStrip*)
{
    show();
    raise();
    activateWindow();
}
