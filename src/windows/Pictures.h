#pragma once

#include <QCursor>
#include <QIcon>
#include <QPixmap>

// The program's pictures, icons and cursors, found by their resource numbers. A number with no
// resource gives a null pixmap or icon (painting then simply draws nothing).
QPixmap Picture(int id);
QIcon IconResource(int id);
QCursor CursorResource(int id);
// A picture that has a name rather than a number.
QPixmap NamedPicture(const char* name);

// The marks of the permission lists and the permissions report: a tick for a right held, a cross
// for a right not held, and the warning.
inline constexpr int kTickIcon = 390;
inline constexpr int kCrossIcon = 391;
inline constexpr int kWarningIcon = 402;
// A service: the services report's rows and the services windows.
inline constexpr int kServicesIcon = 660;
