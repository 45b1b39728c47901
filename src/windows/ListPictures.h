#pragma once

#include <QIcon>

// The small pictures of the file-contents list, by their positions in the list's picture set: the
// folder of each colour scheme, the drive of a file in the root folder, the plain document, the
// warning triangles and the size cylinders (red up to 1 KB, tallest first; green up to 1 MB and
// blue above, flattest first).
QIcon ListPicture(int position);
