#pragma once

// What a picture draws as text, read back: a paint device whose engine keeps every text item,
// and the checks on digits the digit tests share.
#include <QPaintDevice>
#include <QPaintEngine>
#include <QStringList>
#include <QTextItem>

namespace DrawnTexts {

// Collects the texts a picture draws.
class TextRecorder : public QPaintEngine
{
public:
    QStringList texts;
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF &, const QTextItem &item) override { texts << item.text(); }
    Type type() const override { return User; }
};

class TextDevice : public QPaintDevice
{
public:
    explicit TextDevice(QSize size) : m_size(size) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    QStringList texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        default:
            return 0;
        }
    }

private:
    QSize m_size;
    mutable TextRecorder m_engine;
};

// Digits other than 0 to 9 in the texts, as "text: digit" lines.
inline QStringList foreignDigits(const QStringList &texts)
{
    QStringList out;
    for (const QString &t : texts) {
        for (const QChar c : t) {
            if (c.isDigit() && (c < u'0' || c > u'9')) {
                out << t;
                break;
            }
        }
    }
    return out;
}

inline bool hasAsciiDigit(const QStringList &texts)
{
    for (const QString &t : texts) {
        for (const QChar c : t) {
            if (c >= u'0' && c <= u'9') return true;
        }
    }
    return false;
}

} // namespace DrawnTexts
