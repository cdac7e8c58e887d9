#include "books/PdfLayout.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kEdgeLines = 2; // lines looked at at the top and at the foot of a page
// Pages a line must stand on to be a running head: three, or two in a short
// book, where a left page's head and a right page's each stand on half the pages.
constexpr int kHeadPages = 3;
constexpr qsizetype kHeadLength = 120; // a longer line is text, not a running head
constexpr double kBin = 3.0; // points: line starts and ends this close count as one margin

// A line's text with its numbers made alike: "Глава 3 · 45" and "Глава 3 · 46"
// are the same running head.
QString HeadKey(const QString& text)
{
    QString key = Simplified(text);
    for (QChar& c : key) {
        if (c.isDigit())
            c = u'#';
    }
    return key;
}

// A page number: digits alone, maybe between dashes or brackets ("— 12 —").
bool IsPageNumber(const QString& text)
{
    int digits = 0;
    for (const QChar c : text) {
        if (c.isDigit())
            ++digits;
        else if (!c.isSpace() && !QStringView(u"-\u2013\u2014()[].").contains(c))
            return false;
    }
    return digits > 0 && digits <= 6;
}

// Indices of the page's lines from the top down.
QList<qsizetype> TopDown(const PdfPage& page)
{
    QList<qsizetype> order(page.size());
    for (qsizetype i = 0; i < page.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
        [&](qsizetype a, qsizetype b) { return page[a].box.center().y() < page[b].box.center().y(); });
    return order;
}

// The lines at the top and at the foot of a page, where running heads stand.
QList<qsizetype> EdgeLines(const QList<qsizetype>& topDown)
{
    const qsizetype n = topDown.size();
    QList<qsizetype> edges;
    for (qsizetype i = 0; i < n; ++i) {
        if (i < kEdgeLines || i >= n - kEdgeLines)
            edges.append(topDown[i]);
    }
    return edges;
}

class RunningLines {
public:
    explicit RunningLines(const QList<PdfPage>& pages)
        : needed_(std::clamp(int(pages.size()) / 2, 2, kHeadPages))
    {
        for (const PdfPage& page : pages) {
            QSet<QString> keys; // a page counts once for each line
            for (const qsizetype i : EdgeLines(TopDown(page))) {
                if (page[i].text.size() <= kHeadLength)
                    keys.insert(HeadKey(page[i].text));
            }
            for (const QString& key : keys)
                ++pagesWith_[key];
        }
    }

    // Which of the page's lines are text: running heads and page numbers peeled
    // off its top and its foot.
    QList<bool> Text(const PdfPage& page) const
    {
        QList<bool> text(page.size(), true);
        const QList<qsizetype> order = TopDown(page);
        const qsizetype n = order.size();
        for (qsizetype i = 0; i < std::min<qsizetype>(kEdgeLines, n) && IsRunning(page[order[i]]); ++i)
            text[order[i]] = false;
        for (qsizetype i = n - 1;
             i >= std::max<qsizetype>(n - kEdgeLines, 0) && text[order[i]] && IsRunning(page[order[i]]); --i)
            text[order[i]] = false;
        return text;
    }

private:
    bool IsRunning(const PdfLine& line) const
    {
        if (line.text.trimmed().isEmpty() || IsPageNumber(line.text))
            return true;
        return line.text.size() <= kHeadLength && pagesWith_.value(HeadKey(line.text)) >= needed_;
    }

    const int needed_;
    QHash<QString, int> pagesWith_;
};

struct Placed {
    const PdfLine* line;
    int page;
};

double Median(QList<double> values, double fallback)
{
    if (values.isEmpty())
        return fallback;
    const auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The most common of the values, binned kBin wide; the bin's least value
// (least = true) or greatest.
double Margin(const QList<double>& values, bool least)
{
    QHash<qint64, int> counts;
    for (const double v : values)
        ++counts[qint64(std::floor(v / kBin))];
    qint64 best = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most || (it.value() == most && it.key() < best)) {
            best = it.key();
            most = it.value();
        }
    }
    double margin = least ? (best + 1) * kBin : best * kBin;
    for (const double v : values) {
        if (qint64(std::floor(v / kBin)) == best)
            margin = least ? std::min(margin, v) : std::max(margin, v);
    }
    return margin;
}

// The measures of the text block: its margins (left and right pages apart,
// as books mirror them), the height of a line and the distance between lines.
struct Block {
    double left[2] = { 0, 0 };
    double right[2] = { 0, 0 };
    double height = 0;
    double pitch = 0;

    explicit Block(const QList<Placed>& lines)
    {
        QList<double> lefts[2];
        QList<double> rights[2];
        QList<double> heights;
        for (const Placed& p : lines) {
            lefts[p.page % 2].append(p.line->box.left());
            rights[p.page % 2].append(p.line->box.right());
            heights.append(p.line->box.height());
        }
        for (int side = 0; side < 2; ++side) {
            const int from = lefts[side].isEmpty() ? 1 - side : side; // a book of one page
            left[side] = Margin(lefts[from], true);
            right[side] = Margin(rights[from], false);
        }
        height = Median(heights, 10);
        QList<double> steps;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const double step = Step(lines[i - 1], lines[i]);
            if (step > 0 && step < 3 * height)
                steps.append(step);
        }
        pitch = Median(steps, 1.2 * height);
    }

    // How far below the previous line this one stands; 0 on another page.
    static double Step(const Placed& previous, const Placed& line)
    {
        return previous.page == line.page ? line.line->box.top() - previous.line->box.top() : 0;
    }
    bool Indented(const Placed& p) const
    {
        return p.line->box.left() > left[p.page % 2] + std::max(2.0, 0.4 * height);
    }
    bool Short(const Placed& p) const { return p.line->box.right() < right[p.page % 2] - 2 * height; }
};

bool EndsSentence(const QString& line)
{
    return !line.isEmpty() && QStringView(u".!?\u2026:\u00bb\"\u201d").contains(line.back());
}

bool IsLineEndHyphen(QChar c)
{
    return c == u'-' || c == u'\u2010' || c == u'\u00ad';
}

// The letters at the start of text ("то" of "то, что").
QStringView LeadingWord(QStringView text)
{
    qsizetype n = 0;
    while (n < text.size() && text[n].isLetter())
        ++n;
    return text.first(n);
}

// The letters before the hyphen at the end of text ("кто" of "…, кто-").
QStringView TrailingWord(QStringView text)
{
    qsizetype n = 0;
    while (n < text.size() && text[text.size() - 1 - n].isLetter())
        ++n;
    return text.last(n);
}

// The words of the book's lines, lower-case, hyphenated ones («сына-гимназиста»)
// whole: where a line ends in a hyphen, how the book spells the word elsewhere
// tells a hyphenated word from one broken only by the line end.
QSet<QString> WordsOf(const QList<Placed>& lines)
{
    QSet<QString> words;
    for (const Placed& p : lines) {
        const QString& text = p.line->text;
        qsizetype start = -1;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            const bool inWord = i < text.size()
                && (text[i].isLetter()
                    || (text[i] == u'-' && start >= 0 && i + 1 < text.size() && text[i + 1].isLetter()));
            if (inWord && start < 0)
                start = i;
            else if (!inWord && start >= 0) {
                words.insert(text.sliced(start, i - start).toLower());
                start = -1;
            }
        }
    }
    return words;
}

// Whether a hyphen at a line end between these halves belongs to the word: as
// the book spells it elsewhere, or else for the particles of «кто-нибудь»,
// «всё-таки», «кто-то», «кое-как».
bool KeepsHyphen(QStringView before, QStringView after, const QSet<QString>& words)
{
    const QString first = before.toString().toLower();
    const QString second = after.toString().toLower();
    if (words.contains(first + u'-' + second))
        return true;
    if (words.contains(first + second))
        return false;
    static const QStringList particles
        = { QStringLiteral("либо"), QStringLiteral("нибудь"), QStringLiteral("таки") };
    if (particles.contains(second) || first == u"кое" || first == u"кой")
        return true;
    // «то» is also the end of words («ле-то», «ав-то»): only after the question words.
    static const QStringList questions = { QStringLiteral("кто"), QStringLiteral("что"),
        QStringLiteral("чего"), QStringLiteral("кого"), QStringLiteral("кому"), QStringLiteral("чему"),
        QStringLiteral("кем"), QStringLiteral("чем"), QStringLiteral("ком"), QStringLiteral("чём"),
        QStringLiteral("где"), QStringLiteral("куда"), QStringLiteral("откуда"), QStringLiteral("когда"),
        QStringLiteral("как"), QStringLiteral("почему"), QStringLiteral("отчего"), QStringLiteral("зачем"),
        QStringLiteral("чей"), QStringLiteral("чья"), QStringLiteral("чьё"), QStringLiteral("чьи"),
        QStringLiteral("сколько") };
    return second == u"то" && (questions.contains(first) || first.startsWith(QStringLiteral("как")));
}

// Whether the paragraph ends inside a word that the line goes on with: a
// hyphen (or a soft hyphen) after a letter, a lower-case letter next.
bool WordGoesOn(const QString& paragraph, const QString& line)
{
    const qsizetype n = paragraph.size();
    return n >= 2 && IsLineEndHyphen(paragraph[n - 1]) && paragraph[n - 2].isLetter() && !line.isEmpty()
        && line[0].isLower();
}

// Adds the next line of a paragraph to it: "сло-" + "во…" gives "слово…".
void Continue(QString& paragraph, const QString& line, const QSet<QString>& words)
{
    if (paragraph.isEmpty()) {
        paragraph = line;
        return;
    }
    if (!WordGoesOn(paragraph, line)) {
        paragraph += u' ';
    } else {
        const QStringView before = TrailingWord(QStringView(paragraph).first(paragraph.size() - 1));
        if (paragraph.back() == u'\u00ad' || !KeepsHyphen(before, LeadingWord(line), words))
            paragraph.chop(1);
    }
    paragraph += line;
}

// Whether a word stands on the line: level with it (their heights overlap by
// more than half the smaller one) and not to the left of its end.
bool OnLine(const QRectF& line, const QRectF& word)
{
    const double overlap = std::min(line.bottom(), word.bottom()) - std::max(line.top(), word.top());
    return overlap > 0.5 * std::min(line.height(), word.height()) && word.left() > line.right() - 1;
}

} // namespace

PdfPage LinesOfWords(const QList<PdfWord>& words)
{
    PdfPage lines;
    const PdfWord* previous = nullptr;
    for (const PdfWord& word : words) {
        if (!previous || !OnLine(previous->box, word.box)) {
            lines.append(PdfLine { word.text, word.box });
        } else {
            PdfLine& line = lines.last();
            // A gap of a fifth of the line's height is a space the layer did not mark.
            if (!previous->spaceAfter && word.box.left() - previous->box.right() > 0.2 * word.box.height())
                line.text += u' ';
            line.text += word.text;
            line.box |= word.box;
        }
        if (word.spaceAfter)
            lines.last().text += u' ';
        previous = &word;
    }
    return lines;
}

Paragraphs LayOutPages(const QList<PdfPage>& pages)
{
    const RunningLines running(pages);
    QList<Placed> lines;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const QList<bool> text = running.Text(pages[p]);
        for (qsizetype i = 0; i < pages[p].size(); ++i) {
            if (text[i])
                lines.append({ &pages[p][i], int(p) });
        }
    }
    Paragraphs out;
    if (lines.isEmpty())
        return out;
    const Block block(lines);
    const QSet<QString> words = WordsOf(lines);
    QString paragraph;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].line->text.trimmed();
        if (i > 0 && !WordGoesOn(paragraph, line)) {
            const Placed& previous = lines[i - 1];
            const bool ends = block.Indented(lines[i]) || Block::Step(previous, lines[i]) > 1.5 * block.pitch
                || (block.Short(previous) && (EndsSentence(paragraph) || block.Indented(previous)));
            if (ends) {
                out.Append(paragraph);
                out.Break();
                paragraph.clear();
            }
        }
        Continue(paragraph, line, words);
    }
    out.Append(paragraph);
    out.Break();
    return out;
}
