#pragma once
// The artwork under ":/res/".

#include <QPixmap>
#include <QSize>
#include <QString>

// Registers the artwork. Safe to call more than once.
void InitQuillonResources();

// Renders ":/res/<name>.svg" at size (device-independent pixels). A null
// pixmap when the picture is missing.
QPixmap ArtPixmap(const QString& name, QSize size);
