/*
 * Captures painting as a list of Primitive entries. A QPainter opened on the device draws through
 * its engine, which remembers the pen, brush and transform announced by updateState() and copies
 * them into the entries that draw calls append. Bounds are mapped through the transform at that
 * moment, so later state changes leave earlier entries alone. The device's queries scan the same
 * log, which keeps growing over several painters until clear() is called.
 */
#pragma once

// A paint device that records every primitive drawn on it: kind, pen, brush, text and bounds
// in device units. Tests read the log instead of pixels.

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QTextItem>
#include <memory>
#include <vector>

namespace kov::test {

// One logged draw call, or one rectangle of a drawRects() call. Text entries leave brush and count
// at their defaults, and image is filled by drawImage() only, so a pixmap entry has a null image.
struct Primitive {
    enum Kind { Line, Polyline, Polygon, Path, Text, Image, Rect, Ellipse, Points };
    Kind kind = Line;
    QPen pen;
    QBrush brush;
    QString text;
    QRectF bounds;
    int count = 0;  // lines, points, path subpaths
    QImage image;
};

class RecordingEngine : public QPaintEngine {
public:
    // With all features declared, QPainter hands over transforms, translucent brushes and paths
    // instead of emulating them first, so the log stays close to the calls that were made.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    // Qt flags in state() what has changed since the last call; anything not flagged keeps its
    // remembered value.
    void updateState(const QPaintEngineState& s) override {
        if (s.state() & DirtyPen) m_pen = s.pen();
        if (s.state() & DirtyBrush) m_brush = s.brush();
        if (s.state() & DirtyTransform) m_transform = s.transform();
        if (s.state() & DirtyFont) m_font = s.font();
    }
    void drawLines(const QLineF* lines, int n) override {
        QRectF r;
        // A line may run leftwards or upwards and give negative extents, which normalized() turns
        // positive before the union. From (10, 5) to (2, 5) the bounds are x = 2 to 10 with zero
        // height.
        for (int i = 0; i < n; ++i) r |= QRectF(lines[i].p1(), lines[i].p2()).normalized();
        add(Primitive::Line, r, n);
    }
    void drawPolygon(const QPointF* pts, int n, PolygonDrawMode mode) override {
        QPolygonF poly(QList<QPointF>(pts, pts + n));
        add(mode == PolylineMode ? Primitive::Polyline : Primitive::Polygon, poly.boundingRect(),
            n);
    }
    void drawPath(const QPainterPath& path) override {
        int subpaths = 0;
        // Each subpath starts with one moveTo, so counting those counts the subpaths. A
        // rectangle's path has one moveTo and four lineTo elements and counts as 1.
        for (int i = 0; i < path.elementCount(); ++i) {
            if (path.elementAt(i).isMoveTo()) ++subpaths;
        }
        add(Primitive::Path, path.boundingRect(), subpaths);
    }
    void drawRects(const QRectF* rects, int n) override {
        // One entry per rectangle, unlike lines and points, so that tests can count and measure
        // rectangles singly.
        for (int i = 0; i < n; ++i) add(Primitive::Rect, rects[i], 1);
    }
    void drawEllipse(const QRectF& r) override { add(Primitive::Ellipse, r, 1); }
    void drawPoints(const QPointF* pts, int n) override {
        QRectF r;
        // A point has no extent and a union ignores a null rectangle, so a square of 0.1 stands in
        // for each point.
        for (int i = 0; i < n; ++i) r |= QRectF(pts[i], QSizeF(0.1, 0.1));
        add(Primitive::Points, r, n);
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        Primitive prim;
        prim.kind = Primitive::Text;
        prim.pen = m_pen;
        prim.text = item.text();
        // The position is the start of the baseline, so the box reaches up by the ascent and down
        // by the descent. With y = 100, ascent 12 and descent 4 it starts at 88 and is 16 high,
        // before the transform.
        prim.bounds = m_transform.mapRect(
            QRectF(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent()));
        log.push_back(prim);
    }
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override {
        add(Primitive::Image, r, 1);
    }
    void drawImage(const QRectF& r, const QImage& img, const QRectF&,
                   Qt::ImageConversionFlags) override {
        add(Primitive::Image, r, 1);
        // add() has just appended the entry for this image, so back() is the right one to
        // complete.
        log.back().image = img;
    }

    std::vector<Primitive> log;

private:
    void add(Primitive::Kind k, const QRectF& r, int count) {
        Primitive prim;
        prim.kind = k;
        prim.pen = m_pen;
        prim.brush = m_brush;
        // Under a rotation this is the upright box around the rotated rectangle, so it can be
        // larger than the shape itself.
        prim.bounds = m_transform.mapRect(r);
        prim.count = count;
        log.push_back(prim);
    }
    QPen m_pen;
    QBrush m_brush;
    QTransform m_transform;
    QFont m_font;
};

class RecordingDevice : public QPaintDevice {
public:
    RecordingDevice(int w, int h) : m_w(w), m_h(h), m_engine(std::make_unique<RecordingEngine>()) {}
    QPaintEngine* paintEngine() const override { return m_engine.get(); }
    const std::vector<Primitive>& log() const { return m_engine->log; }
    void clear() { m_engine->log.clear(); }

    std::vector<QString> texts() const {
        std::vector<QString> out;
        for (const Primitive& p : log()) {
            if (p.kind == Primitive::Text) out.push_back(p.text);
        }
        return out;
    }
    bool hasText(const QString& t) const {
        for (const QString& s : texts()) {
            if (s == t) return true;
        }
        return false;
    }
    // Primitives drawn with a pen of this colour (curves, markers, lines).
    int countWithPen(const QColor& c, Primitive::Kind kind) const {
        int n = 0;
        for (const Primitive& p : log()) {
            // rgb() leaves the alpha value out, so a translucent pen of the same colour counts as
            // well. A primitive drawn without a pen does not count, whatever colour that pen
            // holds.
            if (p.kind == kind && p.pen.style() != Qt::NoPen && p.pen.color().rgb() == c.rgb()) ++n;
        }
        return n;
    }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth:
                return m_w;
            case PdmHeight:
                return m_h;
            case PdmWidthMM:
                // Millimetres at 96 dots per inch: 25.4 / 96 is written as 254 / 960 to stay in
                // integers. A width of 800 gives 203200 / 960 = 211, rounded down. The value has
                // to agree with the dpi reported below.
                return m_w * 254 / 960;
            case PdmHeightMM:
                return m_h * 254 / 960;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmNumColors:
                return 0x7fffffff;
            case PdmDepth:
                return 32;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                // This metric carries the ratio as a fixed-point number, so a ratio of 1 is
                // reported as Qt's scale factor itself.
                return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
            default:
                return 0;
        }
    }

private:
    int m_w, m_h;
    std::unique_ptr<RecordingEngine> m_engine;
};

}  // namespace kov::test
