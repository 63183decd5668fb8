#include "CommandDispatch.h"

#include <QApplication>
#include <QHash>
#include <QWidget>

namespace CommandDispatch {
namespace {

struct ControlHandler {
    Handler handler;
    Condition takesIt;
};

struct WidgetEntry {
    QHash<QString, ControlHandler> controlHandlers;
    QHash<QString, Handler> windowHandlers;
    EnableHook enableHook;
};

struct Registry {
    QHash<const QWidget*, WidgetEntry> widgets;
    QHash<QString, Handler> application;
};

// Never destroyed: widgets may still be destroyed (and unregister) while
// static objects are torn down at exit.
Registry& TheRegistry()
{
    static Registry* registry = new Registry;
    return *registry;
}

WidgetEntry& EntryFor(QWidget* widget)
{
    Registry& registry = TheRegistry();
    auto it = registry.widgets.find(widget);
    if (it == registry.widgets.end()) {
        it = registry.widgets.insert(widget, WidgetEntry{});
        const QWidget* key = widget;
        QObject::connect(widget, &QObject::destroyed, [key] { TheRegistry().widgets.remove(key); });
    }
    return it.value();
}

// The handler is copied before it runs, so that a handler may register or
// unregister (destroy its widget) without pulling the ground from under itself.
Handler Find(const QHash<QString, Handler>& handlers, const QString& item)
{
    auto it = handlers.constFind(item);
    return it == handlers.constEnd() ? Handler{} : it.value();
}

// The control's handler, when it takes the item now.
Handler TakingControlHandler(const QWidget* widget, const QString& item)
{
    const Registry& registry = TheRegistry();
    auto it = registry.widgets.constFind(widget);
    if (it == registry.widgets.constEnd())
        return {};
    auto found = it->controlHandlers.constFind(item);
    if (found == it->controlHandlers.constEnd())
        return {};
    const ControlHandler entry = found.value();
    if (entry.takesIt && !entry.takesIt())
        return {};
    return entry.handler;
}

Handler WindowHandler(const QWidget* window, const QString& item)
{
    const Registry& registry = TheRegistry();
    auto it = registry.widgets.constFind(window);
    return it == registry.widgets.constEnd() ? Handler{} : Find(it->windowHandlers, item);
}

}  // namespace

void RegisterControl(QWidget* control, const QString& item, Handler handler, Condition takesIt)
{
    if (control)
        EntryFor(control).controlHandlers.insert(item, ControlHandler{std::move(handler), std::move(takesIt)});
}

void RegisterWindow(QWidget* window, const QString& item, Handler handler)
{
    if (window)
        EntryFor(window).windowHandlers.insert(item, std::move(handler));
}

void RegisterApplication(const QString& item, Handler handler)
{
    TheRegistry().application.insert(item, std::move(handler));
}

void RegisterEnableHook(QWidget* control, EnableHook hook)
{
    if (control)
        EntryFor(control).enableHook = std::move(hook);
}

QWidget* CurrentWindow()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    if (QWidget* focus = QApplication::focusWidget())
        return focus->window();
    return nullptr;
}

bool Dispatch(const QString& item)
{
    return Dispatch(item, CurrentWindow());
}

namespace {

// Offers the item level by level to the handlers that take it, until visit
// returns true; true then.
template <typename Visit>
bool OfferInTurn(const QString& item, QWidget* window, Visit visit)
{
    if (window) {
        // The focused control and its ancestors first. A handler that closes
        // its window returns true (the walk ends there); window deletion is
        // deferred by Qt anyway, so the parent chain stays valid meanwhile.
        for (QWidget* w = window->focusWidget(); w && w != window; w = w->parentWidget()) {
            if (Handler handler = TakingControlHandler(w, item); handler && visit(handler))
                return true;
        }
        if (Handler handler = WindowHandler(window, item); handler && visit(handler))
            return true;
    }
    if (Handler handler = Find(TheRegistry().application, item); handler && visit(handler))
        return true;
    return false;
}

}  // namespace

bool Dispatch(const QString& item, QWidget* window)
{
    return OfferInTurn(item, window, [](const Handler& handler) { return handler(); });
}

bool WillTake(const QString& item)
{
    return WillTake(item, CurrentWindow());
}

bool WillTake(const QString& item, QWidget* window)
{
    return OfferInTurn(item, window, [](const Handler&) { return true; });
}

void RunEnableHooks()
{
    QWidget* window = CurrentWindow();
    if (!window)
        return;
    QWidget* w = window->focusWidget();
    if (!w)
        w = window;
    for (; w; w = (w == window ? nullptr : w->parentWidget())) {
        const Registry& registry = TheRegistry();
        auto it = registry.widgets.constFind(w);
        if (it != registry.widgets.constEnd() && it->enableHook) {
            EnableHook hook = it->enableHook;
            hook();
        }
    }
}

}  // namespace CommandDispatch
