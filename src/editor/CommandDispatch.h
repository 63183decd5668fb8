#pragma once
// Menu commands by item name, offered level by level.
//
// A chosen menu item (or its shortcut) is offered first to the handlers that
// the focused control registered under the item's name (the focus widget, then
// its ancestors up to but not including its window), then to the handler of
// the active window, then to the application's. The first handler that returns
// true ends the dispatch; false passes the command on.
//
// A control's handler may come with a condition: while it answers false the
// control does not take the item, which passes on as if no handler were there.
// Menus show an item enabled exactly when some level will take it (WillTake).
//
// Registrations of a widget vanish with the widget. Registering again under the
// same widget and name replaces the earlier handler.
#include <QString>
#include <functional>

class QWidget;

namespace CommandDispatch {

using Handler = std::function<bool()>;
using Condition = std::function<bool()>;
using EnableHook = std::function<void()>;

void RegisterControl(QWidget* control, const QString& item, Handler handler, Condition takesIt = {});
void RegisterWindow(QWidget* window, const QString& item, Handler handler);
void RegisterApplication(const QString& item, Handler handler);

// A control's menu-enabling code, run each time a menu of the menu bar is about
// to show while the control (or a child of it) has the focus.
void RegisterEnableHook(QWidget* control, EnableHook hook);

// Offers the item to the focused control of the active window, then to that
// window, then to the application. The active window is
// QApplication::activeWindow(), or the window of the focus widget when no
// window is active (as under the offscreen platform). True when a handler took it.
bool Dispatch(const QString& item);

// The same, with the window given: its focused control is window->focusWidget().
// A null window offers the item to the application only.
bool Dispatch(const QString& item, QWidget* window);

// Whether Dispatch(item) would find a handler now: one registered for the item
// at a level it offers the item to, whose condition (if any) holds. Whether the
// handler then answers true is not asked.
bool WillTake(const QString& item);
bool WillTake(const QString& item, QWidget* window);

// Runs the enable hooks of the focused control of the active window and of its
// ancestors, the window included, innermost first.
void RunEnableHooks();

// The window that Dispatch() would use: the active window, else the window of
// the focus widget, else null.
QWidget* CurrentWindow();

}  // namespace CommandDispatch
