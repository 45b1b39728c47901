#pragma once

#include "schedule/LogLineImage.h"

#include <QIcon>

// The small pictures of the log viewer's rows, drawn here at 16 by 16 pixels.
QIcon LogPicture(schedule::LogImage image);
