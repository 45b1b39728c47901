#pragma once

#include <QString>

class QLabel;
class QWidget;

// The headline of a warning window: bold, in red.
QLabel* RedHeadline(const QString& text, QWidget* parent = nullptr);
