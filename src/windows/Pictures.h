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
