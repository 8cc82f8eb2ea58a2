#pragma once

// "Export Figure": the current plot as PDF, SVG or PNG at a size in mm, inches or pixels, a
// resolution and a text size in points, with a preview of the figure at its proportions. The
// rules are FigureExport's; the figure is drawn by a FigurePaint.

#include <QDialog>
#include <QSizeF>
#include <functional>

#include "kov.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPainter;

namespace kov {

// Draws the figure on a painter whose units are points, `units` large, with text of `fontPt`.
using FigurePaint = std::function<void(QPainter&, const QSizeF& units, double fontPt)>;

// Writes the figure of `f` to f.FileName; false when the file could not be written.
bool WriteFigure(const FIGUREEXPORT& f, const FigurePaint& paint);

// The figure painter of the window program: the current plot drawn by PaintWindow at the
// figure's size (in points), as a print draws it.
FigurePaint CurrentFigurePainter(KOVRECORDS& records);

class FigureDialog : public QDialog {
    Q_OBJECT
public:
    FigureDialog(FIGUREEXPORT& record, FigurePaint paint, QWidget* parent = nullptr);
    void accept() override;

    // What the dialog shows now.
    const FIGUREEXPORT& settings() const { return m_f; }

private:
    void display(const FIGUREEXPORT& f);
    void read();
    void refresh();
    void browse();

    FIGUREEXPORT& m_record;
    FIGUREEXPORT m_f;
    FigurePaint m_paint;
    bool m_showing = false;
    QComboBox* m_format;
    QComboBox* m_unit;
    QDoubleSpinBox* m_width;
    QDoubleSpinBox* m_height;
    QDoubleSpinBox* m_dpi;
    QDoubleSpinBox* m_font;
    QLineEdit* m_file;
    QLabel* m_pixels;
    QLabel* m_preview;
};

}  // namespace kov
