#pragma once

#include <QColor>
#include <QPixmap>

// The marks beside compared values in the check's dialogs, and the colours of their texts.
namespace checkmarks {

enum class Mark { Tick, Cross, Warning };

// A blue tick, a red cross or a yellow warning triangle, drawn at the given size.
QPixmap MarkPixmap(Mark mark, int size = 20);

inline const QColor kBlue{0, 0, 255};
inline const QColor kRed{255, 0, 0};
// Pure yellow is unreadable on the light dialog face; a dark gold stands in for it.
inline const QColor kYellow{196, 150, 0};

} // namespace checkmarks
