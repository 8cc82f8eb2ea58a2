#pragma once

// Writing a figure of a size in mm (ApplyFigureSize) to a file: a PDF page of exactly that size
// or a PNG at the size's DPI. SVG needs Qt's SVG module, which this library does not link: its
// writers set the generator up themselves (one unit a point) and call BeginFigure.

#include <QPainter>
#include <QString>
#include <functional>

#include "FigureRules.h"

namespace kov {

// Scales the painter from units of a point to the device (`pixelsPerUnit`) and whitens the
// figure's area.
void BeginFigure(QPainter& p, const FigureLayout& layout, double pixelsPerUnit);

// Writes `file` (.pdf or .png) of `size`; paint(p, print) draws the client in units of a point,
// `print` true on the PDF page. False for another suffix or when the file cannot be written.
bool WriteFigureFile(const QString& file, const FigureSize& size, const FigureLayout& layout,
                     const std::function<void(QPainter&, bool print)>& paint);

}  // namespace kov
