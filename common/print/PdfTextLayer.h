#pragma once

#include <QByteArray>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QString>

#include <functional>

class QPageLayout;
class QPagedPaintDevice;
class QPainter;
class QTextLayout;
class QTextLine;

// What a PDF's text layer says for the texts the printouts draw.
//
// A PDF maps each drawn glyph back to characters through its font's character map. Thai shaping
// draws tone marks and vowels as glyphs that the font keeps at private-use code points (a mark
// moved left or down) and splits SARA AM into two glyphs, so the text a viewer extracts or
// searches is not the text typed ("กอสราง" for "ก่อสร้าง"). The printouts therefore draw their
// texts here: each drawn line is noted with its characters and the number of glyph runs it took,
// and fix() marks those runs in the PDF with the line's characters (marked content with
// /ActualText), which viewers and pdftotext use in place of the glyphs' own mapping.
class PdfTextLayer
{
public:
    // A line ready to draw, as often as needed, anywhere: its glyph runs relative to its layout's
    // origin and what the layer notes for it.
    struct Line
    {
        QList<QGlyphRun> runs;
        QString text;
        bool marked = false;
        qreal ascent = 0;
    };
    static Line prepare(const QTextLayout &layout, const QTextLine &line);
    void draw(QPainter &painter, const Line &line, QPointF origin);

    // Draws a laid-out line whose layout stands at origin, and notes its text.
    void drawLine(QPainter &painter, const QTextLayout &layout, const QTextLine &line, QPointF origin);
    // Draws every line of a layout at origin.
    void drawLayout(QPainter &painter, const QTextLayout &layout, QPointF origin);

    // A PDF as QPdfWriter wrote it with the lines drawn above, its pages' text marked with what
    // was typed. When the PDF does not hold the runs as noted (a text drawn past this layer), it
    // is returned as it came and *marked is false.
    QByteArray fix(const QByteArray &pdf, bool *marked = nullptr) const;

    qsizetype lines() const { return m_runs.size(); }

    // Writes a PDF (fonts embedded, its pages in the given layout) whose text layer says what
    // paint drew through its layer, whole or not at all: an existing file stays as it was when
    // anything fails. paint returns the pages drawn, 0 when it could not draw. Throws AppError
    // with the reason and the path.
    static void savePdf(const QString &path, const QString &title, const QPageLayout &layout,
                        const std::function<int(QPagedPaintDevice &, PdfTextLayer &)> &paint);

private:
    struct Run
    {
        QString text;
        int glyphRuns;
        bool marked;
    };
    QList<Run> m_runs;
};
