#pragma once

#include <QByteArray>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QString>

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

private:
    struct Run
    {
        QString text;
        int glyphRuns;
        bool marked;
    };
    QList<Run> m_runs;
};
