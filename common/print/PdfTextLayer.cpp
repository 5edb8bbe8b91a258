/*
 * Draws text lines into a PDF and then wraps the lines that need it in marked content carrying
 * their real text, so that a reader can copy and search them. draw() notes each line as it is
 * painted; fix() later walks the finished file's text objects and pairs them with the notes purely
 * by order. All text on the writer must therefore be drawn through the same PdfTextLayer. fix()
 * gives the file back unchanged as soon as something does not fit, and savePdf() joins painting,
 * fixing and writing.
 */
#include "PdfTextLayer.h"

#include "AtomicSave.h"
#include "Errors.h"

#include <QBuffer>
#include <QDir>
#include <QPdfWriter>

#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

PdfTextLayer::Line PdfTextLayer::prepare(const QTextLayout &layout, const QTextLine &line)
{
    Line out;
    qsizetype glyphs = 0;
    const QList<QGlyphRun> runs = line.glyphRuns();
    for (const QGlyphRun &run : runs) {
        // An empty run draws nothing, and counting it would shift the pairing in fix().
        if (run.glyphIndexes().isEmpty()) continue;
        out.runs.append(run);
        glyphs += run.glyphIndexes().size();
    }
    out.text = layout.text().mid(line.textStart(), line.textLength());
    // Latin text drawn one glyph a character maps back by itself: it needs no mark, which keeps
    // the numbers, dates and codes of long lists cheap.
    bool plain = glyphs == out.text.size();
    // "12/05" in five glyphs is plain; a line with any Thai letter is not, whatever its glyph
    // count.
    for (qsizetype i = 0; plain && i < out.text.size(); ++i)
        plain = out.text[i].unicode() < 0x0100;
    out.marked = !plain;
    // Trimmed only now, since the glyph count was compared with the whole text.
    while (!out.text.isEmpty() && out.text.back().isSpace())
        out.text.chop(1);
    if (plain) out.text.clear();
    return out;
}

void PdfTextLayer::draw(QPainter &painter, const Line &line, QPointF origin)
{
    for (const QGlyphRun &run : line.runs)
        painter.drawGlyphRun(origin, run);
    // fix() expects one text object for each run counted here, in the order of these calls.
    m_runs.append({line.text, int(line.runs.size()), line.marked});
}

void PdfTextLayer::drawLine(QPainter &painter, const QTextLayout &layout, const QTextLine &line,
                            QPointF origin)
{
    draw(painter, prepare(layout, line), origin);
}

void PdfTextLayer::drawLayout(QPainter &painter, const QTextLayout &layout, QPointF origin)
{
    // One origin serves all lines, as the runs' positions already include each line's place in the
    // layout.
    for (int i = 0; i < layout.lineCount(); ++i)
        drawLine(painter, layout, layout.lineAt(i), origin);
}

namespace {

// QPdfWriter's output: numbered objects one after the other, a cross-reference table of their
// offsets, the trailer. Nothing else is read or assumed.
struct PdfObject
{
    int number;
    qsizetype begin;
    // One past the object's last byte: the next object's begin, or the cross-reference table.
    qsizetype end;
};

// The unsigned number at or after blanks from at; -1 when there is none.
qsizetype numberAt(const QByteArray &pdf, qsizetype at)
{
    while (at < pdf.size() && (pdf[at] == ' ' || pdf[at] == '\n' || pdf[at] == '\r'))
        ++at;
    qsizetype end = at;
    while (end < pdf.size() && pdf[end] >= '0' && pdf[end] <= '9')
        ++end;
    bool ok = false;
    // Without a digit the conversion fails, as it does on overflow, and both give -1.
    const qsizetype value = pdf.mid(at, end - at).toLongLong(&ok);
    return ok ? value : -1;
}

// Opens marked content whose text is the given one, in UTF-16 as hexadecimal digits.
void appendActualText(QByteArray &out, const QString &text)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    // FEFF is the byte order mark that tells a reader the string is UTF-16, high byte first.
    out += "/Span <</ActualText <FEFF";
    const qsizetype at = out.size();
    // Four digits for each UTF-16 unit: U+0E01 becomes 0E01, and a surrogate pair takes eight.
    out.resize(at + 4 * text.size());
    char *p = out.data() + at;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        *p++ = Hex[(u >> 12) & 15];
        *p++ = Hex[(u >> 8) & 15];
        *p++ = Hex[(u >> 4) & 15];
        *p++ = Hex[u & 15];
    }
    out += ">>> BDC\n";
}

// The next text object's start ("BT") or end ("ET") operator from at, each on a line of its own
// as QPdfWriter writes them; -1 when there is none.
qsizetype nextTextOperator(const char *data, qsizetype size, qsizetype at)
{
    // The bound leaves room for the operator's second letter and the newline after it.
    for (qsizetype i = at; i + 2 < size; ++i) {
        if (data[i + 1] == 'T' && (data[i] == 'B' || data[i] == 'E') && data[i + 2] == '\n' &&
            (i == 0 || data[i - 1] == '\n'))
            return i;
    }
    return -1;
}

} // namespace

// Works on a copy. Each early return hands back the input itself with *marked false, so a caller
// always has a usable result to write.
QByteArray PdfTextLayer::fix(const QByteArray &pdf, bool *marked) const
{
    if (marked) *marked = false;
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0) return pdf;
    // 9 is the length of "startxref"; the number after it is the table's offset.
    const qsizetype xref = numberAt(pdf, startxref + 9);
    if (xref < 0 || !pdf.mid(xref, 4).startsWith("xref")) return pdf;
    qsizetype at = xref + 4;
    const qsizetype first = numberAt(pdf, at);
    // In "xref, 0 12" this is the blank between the two numbers, so count becomes 12.
    at = pdf.indexOf(' ', at + 1);
    const qsizetype count = at < 0 ? -1 : numberAt(pdf, at);
    if (first != 0 || count < 1) return pdf;
    // Now at entry 0. Every entry takes 20 bytes: ten digits of offset, a blank, five of
    // generation, a blank and the letter at position 17, n for an object in use.
    at = pdf.indexOf('\n', at + 1) + 1;
    const qsizetype trailer = pdf.indexOf("trailer", at);
    if (trailer < 0 || at + count * 20 > trailer) return pdf;

    QList<PdfObject> objects;
    for (int n = 1; n < count; ++n) {
        const QByteArray entry = pdf.mid(at + n * 20, 20);
        if (entry.size() < 18 || entry[17] != 'n') continue;
        objects.append({n, entry.left(10).toLongLong(), 0});
    }
    // An object ends where the next one in the file begins, and numbers need not follow the file's
    // order.
    std::sort(objects.begin(), objects.end(),
              [](const PdfObject &a, const PdfObject &b) { return a.begin < b.begin; });
    QHash<int, qsizetype> index;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        objects[i].end = i + 1 < objects.size() ? objects[i + 1].begin : xref;
        index.insert(objects[i].number, i);
    }
    // The number must be in index: an unknown one would silently give the first object, so callers
    // check it beforehand.
    const auto body = [&](int number) {
        const PdfObject &o = objects[index.value(number)];
        return pdf.mid(o.begin, o.end - o.begin);
    };

    // The pages in their order and the content stream of each.
    static const QRegularExpression kidsPattern(QStringLiteral("/Type /Pages\\s*/Kids\\s*\\[([^\\]]*)\\]"));
    static const QRegularExpression contentsPattern(QStringLiteral("/Contents (\\d+) 0 R"));
    static const QRegularExpression lengthPattern(QStringLiteral("^\\d+ 0 obj\\s*<<\\s*/Length (\\d+) 0 R"));
    static const QRegularExpression refPattern(QStringLiteral("(\\d+) 0 R"));
    QList<int> contents;
    for (const PdfObject &o : std::as_const(objects)) {
        // The page tree's list of pages grows with the pages: only its head is looked at first.
        if (!pdf.mid(o.begin, std::min<qsizetype>(o.end - o.begin, 4096)).contains("/Type /Pages")) continue;
        const auto kids = kidsPattern.match(QString::fromLatin1(pdf.mid(o.begin, o.end - o.begin)));
        if (!kids.hasMatch()) continue;
        for (auto it = refPattern.globalMatch(kids.captured(1)); it.hasNext();) {
            const int page = it.next().captured(1).toInt();
            if (!index.contains(page)) return pdf;
            const auto c = contentsPattern.match(QString::fromLatin1(body(page).left(4096)));
            if (!c.hasMatch() || !index.contains(c.captured(1).toInt())) return pdf;
            contents.append(c.captured(1).toInt());
        }
        break;
    }

    // Each noted line's glyph runs are the next text objects (BT … ET) of the pages, in order.
    struct Page
    {
        int number;
        QByteArray content;
        bool compressed;
    };
    QList<Page> pages;
    // Runs on from page to page, as the notes are not divided by page.
    qsizetype run = 0;
    int inRun = 0; // text objects of the current line still to come
    for (const int number : std::as_const(contents)) {
        const QByteArray object = body(number);
        const auto length = lengthPattern.match(QString::fromLatin1(object.left(200)));
        const qsizetype streamAt = object.indexOf("stream\n");
        if (!length.hasMatch() || streamAt < 0 || !index.contains(length.captured(1).toInt())) return pdf;
        const QByteArray lengthObject = body(length.captured(1).toInt());
        // The stream's length is an object of its own: "7 0 obj 1234 endobj" gives 1234.
        const qsizetype streamLength = numberAt(lengthObject, lengthObject.indexOf("obj") + 3);
        if (streamLength < 0 || streamAt + 7 + streamLength > object.size()) return pdf;
        const QByteArray raw = object.mid(streamAt + 7, streamLength);
        const bool compressed = object.left(streamAt).contains("/FlateDecode");
        QByteArray content = raw;
        if (compressed) {
            QByteArray sized(4, '\0');
            // qUncompress() wants the expected size in four bytes, high byte first, ahead of the
            // zlib data. The real size is unknown, so this is an estimate: 100 bytes give 2464, or
            // 00 00 09 A0.
            const quint32 hint = quint32(std::min<qsizetype>(raw.size() * 24 + 64, 0x7fffffff));
            for (int i = 0; i < 4; ++i)
                sized[i] = char((hint >> (24 - 8 * i)) & 0xff);
            content = qUncompress(sized + raw);
            if (content.isEmpty() && !raw.isEmpty()) return pdf;
        }
        QByteArray out;
        out.reserve(content.size() + content.size() / 8);
        const char *data = content.constData();
        const qsizetype size = content.size();
        qsizetype from = 0;
        bool marking = false;
        // i + 3 steps over the operator and its newline.
        for (qsizetype i = nextTextOperator(data, size, 0); i >= 0; i = nextTextOperator(data, size, i + 3)) {
            if (data[i] == 'B') {
                // Still inside a line: with three runs, the mark opens before the first BT and
                // closes after the third ET.
                if (inRun > 0) continue;
                // A line without runs, such as an empty one, left no text object to pair with.
                while (run < m_runs.size() && m_runs[run].glyphRuns == 0)
                    ++run;
                // More text objects than noted lines: the pairing by order no longer holds.
                if (run >= m_runs.size()) return pdf;
                marking = m_runs[run].marked;
                if (marking) {
                    // Copies what precedes the BT, then opens the mark; from stays on the BT,
                    // which is copied later.
                    out.append(data + from, i - from);
                    appendActualText(out, m_runs[run].text);
                    from = i;
                }
                inRun = m_runs[run].glyphRuns;
                ++run;
            } else {
                if (inRun == 0) return pdf;
                if (--inRun == 0 && marking) {
                    // i + 3 takes in the ET and its newline, so EMC stands on a line of its own.
                    out.append(data + from, i + 3 - from);
                    out += "EMC\n";
                    from = i + 3;
                }
            }
        }
        // A line's runs never cross a page.
        if (inRun > 0) return pdf;
        // Takes the rest of the page, or all of it when nothing was marked.
        out.append(data + from, size - from);
        pages.append({number, out, compressed});
    }
    while (run < m_runs.size() && m_runs[run].glyphRuns == 0)
        ++run;
    // Notes left over mean that some text never reached the pages.
    if (run != m_runs.size()) return pdf;

    // Compressing the pages again is most of the work: the pages go to a few threads.
    std::vector<QByteArray> streams(std::size_t(pages.size()));
    // Hands each page to exactly one thread. Each writes only its own element of streams, whose
    // size is fixed by now, so no lock is needed.
    std::atomic<qsizetype> next{0};
    const auto compress = [&] {
        // qCompress() puts a four-byte size in front, which a PDF stream must not have; mid(4)
        // drops it.
        for (qsizetype i = next++; i < pages.size(); i = next++)
            streams[std::size_t(i)] =
                pages[i].compressed ? qCompress(pages[i].content).mid(4) : pages[i].content;
    };
    {
        std::vector<std::thread> workers;
        // hardware_concurrency() may return 0. The calling thread compresses too, so at most three
        // more are started.
        const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
        for (unsigned t = 1; t < threads; ++t)
            workers.emplace_back(compress);
        compress();
        // The threads use local variables by reference, and the streams are read right after this.
        for (std::thread &w : workers)
            w.join();
    }
    QHash<int, QByteArray> rewritten;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const QByteArray &stream = streams[std::size_t(i)];
        // The new length is written directly into the dictionary, so the separate length object no
        // longer matters to this stream.
        QByteArray head =
            QByteArray::number(pages[i].number) + " 0 obj\n<<\n/Length " + QByteArray::number(stream.size());
        if (pages[i].compressed) head += "\n/Filter /FlateDecode";
        rewritten.insert(pages[i].number, head + "\n>>\nstream\n" + stream + "\nendstream\nendobj\n");
    }

    QByteArray result;
    result.reserve(pdf.size() + pdf.size() / 8);
    result += pdf.left(objects.isEmpty() ? xref : objects.first().begin);
    // -1 stays for numbers without an object, which are written as free entries below.
    QList<qsizetype> offsets(count, -1);
    for (const PdfObject &o : std::as_const(objects)) {
        // Taken before the object is appended, as changed pages move everything after them.
        offsets[o.number] = result.size();
        const auto it = rewritten.constFind(o.number);
        result += it != rewritten.constEnd() ? *it : pdf.mid(o.begin, o.end - o.begin);
    }
    const qsizetype newXref = result.size();
    result += "xref\n0 " + QByteArray::number(count) + "\n0000000000 65535 f \n";
    // Entries must keep their 20 bytes: offset 1234 is written as 0000001234 00000 n, a blank and
    // a newline.
    for (int n = 1; n < count; ++n) {
        if (offsets[n] < 0)
            result += "0000000000 65535 f \n";
        else
            result += QByteArray::number(offsets[n]).rightJustified(10, '0') + " 00000 n \n";
    }
    // The trailer can be copied, since the object numbers and their count stay the same.
    result += pdf.mid(trailer, startxref - trailer);
    result += "startxref\n" + QByteArray::number(newXref) + "\n%%EOF\n";
    if (marked) *marked = true;
    return result;
}

// Paints the whole document in memory first, and throws AppError when painting or saving fails.
// paint returns the number of pages, 0 for failure.
void PdfTextLayer::savePdf(const QString &path, const QString &title, const QPageLayout &layout,
                           const std::function<int(QPagedPaintDevice &, PdfTextLayer &)> &paint)
{
    QString error;
    const bool saved = xls::saveAtomically(
        path,
        [&](QIODevice *file, QString *failure) {
            int pages = 0;
            QByteArray pdf;
            PdfTextLayer text;
            {
                // The block's end destroys the writer before the buffer, and only then is pdf
                // complete.
                QBuffer buffer(&pdf);
                buffer.open(QIODevice::WriteOnly);
                QPdfWriter writer(&buffer);
                writer.setPageLayout(layout);
                writer.setTitle(title);
                writer.setCreator(QStringLiteral("Tamsaron"));
                pages = paint(writer, text);
            }
            if (pages == 0) {
                *failure = xls::saveFailed(QStringLiteral("วาดหน้ารายงานไม่ได้"));
                return false;
            }
            // Text that could not be paired does not stop the save: the file is then written as
            // the writer made it.
            const QByteArray marked = text.fix(pdf);
            // A short write, as on a full disk, counts as a failure.
            if (file->write(marked) != marked.size()) {
                *failure = xls::saveFailed(file->errorString());
                return false;
            }
            return true;
        },
        &error);
    if (!saved) throw AppError(QStringLiteral("%1\n(%2)").arg(error, QDir::toNativeSeparators(path)));
}
