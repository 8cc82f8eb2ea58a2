#pragma once

#include <QPixmap>

namespace vtx {

// The button bitmaps, drawn at their sizes: 13007 a black square (7 × 9), 13000 a black
// triangle pointing right (15 × 9), 13006 a red filled circle (7 × 9). A null pixmap for any
// other id.
QPixmap ButtonBitmap(int id);

}  // namespace vtx
