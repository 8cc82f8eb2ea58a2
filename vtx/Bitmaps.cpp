/*
 * Paints the small button symbols in code on a transparent pixmap, with size and shape picked by
 * the id.
 */
#include "Bitmaps.h"

#include <QPainter>
#include <QPolygonF>

#include "vtxdefs.h"

namespace vtx {

QPixmap ButtonBitmap(int id) {
    const QSize size = id == IDBMP_START ? QSize(15, 9) : QSize(7, 9);
    // Unknown ids leave here, so the default case below can only mean IDBMP_RECORD.
    if (id != IDBMP_STOP && id != IDBMP_START && id != IDBMP_RECORD) {
        return {};
    }
    QPixmap pixmap(size);
    // A new pixmap has undefined contents, so it is cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    switch (id) {
        case IDBMP_STOP:
            painter.fillRect(QRect(0, 1, 7, 7), Qt::black);
            break;
        case IDBMP_START:
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(Qt::black);
            painter.drawPolygon(QPolygonF({QPointF(3, 0), QPointF(12, 4.5), QPointF(3, 9)}));
            break;
        default:
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(Qt::red);
            painter.drawEllipse(QRectF(0, 1, 7, 7));
            break;
    }
    return pixmap;
}

}  // namespace vtx
