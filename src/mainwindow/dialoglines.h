#pragma once
// The centred text lines the countdown and notice windows share.

#include <QLabel>

constexpr int DialogLineWidth = 420;

// A centred, wrapping line of fixed width; a bold headline is a little lower than an info line.
QLabel *MakeDialogLine(QWidget *parent, const char *name, int pointSizeDelta, bool bold);
