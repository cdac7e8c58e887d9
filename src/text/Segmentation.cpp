#include "text/Segmentation.h"

#include <QStringView>
#include <algorithm>

namespace {

// Copies text[from, to) to out; returns the end of the copy.
QChar* CopyRun(QStringView text, qsizetype from, qsizetype to, QChar* out)
{
    std::copy(text.data() + from, text.data() + to, out);
    return out + (to - from);
}

// First position at or after from where mark starts, or the text's length.
qsizetype NextMark(QStringView text, qsizetype from, QStringView mark)
{
    const qsizetype found = text.indexOf(mark, from);
    return found < 0 ? text.size() : found;
}

// Lower-case in the sense of the line joiner: the upper-case mapping changes it.
bool IsLowerCase(QChar c)
{
    return c.toUpper() != c;
}

bool IsTerminator(QChar c)
{
    return c == u'.' || c == u'!' || c == u'?';
}

// Last character other than a space among the three before position p; a
// space when all three are spaces; none when p < 3.
QChar CharacterBeforeBreak(QStringView text, qsizetype p)
{
    if (p < 3)
        return QChar();
    for (qsizetype i = p - 1; i >= p - 3; --i) {
        if (text[i] != u' ')
            return text[i];
    }
    return QChar(u' ');
}

// First character other than a space among the three after the CR LF at p; a
// space when all that exist are spaces; none when the text ends there.
QChar CharacterAfterBreak(QStringView text, qsizetype p)
{
    const qsizetype end = std::min(text.size(), p + 5);
    if (p + 2 >= end)
        return QChar();
    for (qsizetype i = p + 2; i < end; ++i) {
        if (text[i] != u' ')
            return text[i];
    }
    return QChar(u' ');
}

// Characters that a printed word may carry without being another word.
bool IsPrintMark(char16_t c)
{
    return c == 0x00AD || c == 0x0300 || c == 0x0301 || c == 0x0306 || c == 0x0308;
}

// Collects words as slices of the text; words longer than maxLen (after
// FoldWord) are dropped.
int CollectWords(const QString& source, QStringList& words, qsizetype maxLen)
{
    const QString text = source; // the list may hold the text itself
    words.clear();
    const qsizetype n = text.size();
    qsizetype start = 0;
    bool marked = false; // the word at hand holds a print mark
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && !IsWordSeparator(text[i])) {
            marked = marked || IsPrintMark(text[i].unicode());
            continue;
        }
        const qsizetype length = i - start;
        if (marked) {
            const QString word = FoldWord(QStringView(text).sliced(start, length));
            if (!word.isEmpty() && word.size() <= maxLen)
                words.append(word);
        } else if (length > 0 && length <= maxLen) {
            words.append(text.sliced(start, length));
        }
        start = i + 1;
        marked = false;
    }
    return static_cast<int>(words.size());
}

} // namespace

QString StripTags(const QString& text, const QString& openMark, const QString& closeMark, int maxSpan)
{
    const QStringView view(text);
    const qsizetype n = view.size();
    qsizetype i = NextMark(view, 0, openMark);
    if (i == n)
        return text; // nothing to strip: share the text instead of copying it
    QString output(n, Qt::Uninitialized);
    QChar* out = CopyRun(view, 0, i, output.data());
    // The next closing mark at or after i; it only moves forward, so the whole
    // pass stays linear however many opening marks lie inside one span.
    qsizetype nextClose = -1;
    while (i < n) {
        const qsizetype open = NextMark(view, i, openMark);
        out = CopyRun(view, i, open, out);
        i = open;
        if (i >= n)
            break;
        if (nextClose < i)
            nextClose = NextMark(view, i, closeMark);
        if (nextClose < n && nextClose - i <= maxSpan) {
            i = nextClose + 1; // the span up to the closing mark's first character goes
        } else if (i + static_cast<qsizetype>(maxSpan) + 1 < n) {
            *out++ = view[i++]; // too long: the opening mark is kept as text
        } else {
            ++i; // no closing mark before the end: the opening character goes
        }
    }
    output.truncate(out - output.constData());
    return output;
}

QString JoinLines(const QString& text)
{
    const QStringView view(text);
    const qsizetype n = view.size();
    QString output(n + 1, Qt::Uninitialized);
    QChar* const begin = output.data();
    QChar* out = begin;
    qsizetype p = 0;
    while (p < n) {
        const qsizetype cr = NextMark(view, p, u"\r");
        out = CopyRun(view, p, cr, out);
        p = cr;
        if (p >= n)
            break;
        if (p + 1 >= n || view[p + 1] != u'\n') {
            *out++ = view[p++]; // a CR on its own is an ordinary character
            continue;
        }
        const QChar before = CharacterBeforeBreak(view, p);
        const QChar after = CharacterAfterBreak(view, p);
        const qsizetype written = out - begin;
        if (before == u'\r' || before == u'\n' || (IsTerminator(before) && !IsLowerCase(after))) {
            *out++ = u'\r';
            *out++ = u'\n';
        } else if (written < 2) {
            // too little text yet to join anything to
        } else if (IsLowerCase(after) && out[-1] == u'-' && IsLowerCase(out[-2])) {
            --out; // the halves of a hyphenated word meet
        } else if (out[-1] != u' ') {
            *out++ = u' ';
        }
        p += 2;
    }
    output.truncate(out - begin);
    return output;
}

int SplitSentences(const QString& source, QStringList& sentences, int maxLen, int* dropped)
{
    int longOnes = 0;
    const QString text = source; // the list may hold the text itself
    sentences.clear();
    const qsizetype limit = std::clamp<qsizetype>(maxLen, 0, text.size());
    // Only the first limit characters of a sentence are stored; a longer one is
    // dropped anyway, so its length and last character are all that matter.
    // Marks of print (soft hyphens, stress marks) are stored but not counted,
    // so a typeset sentence is kept when its plain copy is; the buffer grows
    // for them.
    QString current(limit + 1, Qt::Uninitialized);
    QChar* stored = current.data();
    qsizetype kept = 0; // characters stored
    qsizetype length = 0; // characters counted
    QChar last;
    const auto store = [&](QChar c) {
        if (kept == current.size()) {
            current.resize(2 * current.size());
            stored = current.data();
        }
        stored[kept++] = c;
    };
    for (QChar c : text) {
        if (c == u'\t')
            c = u' ';
        else if (c == u'\r')
            c = u'\n';
        if (IsTerminator(c)) {
            if (length > 0 && length <= maxLen) {
                store(c);
                sentences.append(QString(stored, kept));
            } else if (length > 0) { // longer than maxLen
                ++longOnes;
            }
            length = 0;
            kept = 0;
            continue;
        }
        if (c == u'\n')
            c = u' ';
        if (c == u' ' && (length == 0 || last == u' '))
            continue;
        if (length < limit || (length == limit && kept > 0 && IsPrintMark(c.unicode())))
            store(c);
        if (!IsPrintMark(c.unicode()))
            ++length;
        last = c;
    }
    if (length > 0 && length <= maxLen)
        sentences.append(QString(stored, kept));
    else if (length > 0)
        ++longOnes;
    if (dropped)
        *dropped = longOnes;
    return static_cast<int>(sentences.size());
}

bool IsWordSeparator(QChar c)
{
    switch (c.unicode()) {
    case 0x0009:
    case 0x000A:
    case 0x000D:
    case 0x0020:
    case 0x0021:
    case 0x0022:
    case 0x0027:
    case 0x0028:
    case 0x0029:
    case 0x002B:
    case 0x002C:
    case 0x002E:
    case 0x002F:
    case 0x003A:
    case 0x003B:
    case 0x003C:
    case 0x003D:
    case 0x003E:
    case 0x003F:
    case 0x005B:
    case 0x005C:
    case 0x005D:
    case 0x007B:
    case 0x007C:
    case 0x007D:
    case 0x00AB:
    case 0x00BB:
    case 0x201C:
    case 0x201D:
    case 0x2026:
    case 0x2014:
    // Printed text: no-break spaces, and the quotation marks „ ‚ ‘ ’.
    case 0x00A0:
    case 0x202F:
    case 0x2007:
    case 0x201E:
    case 0x201A:
    case 0x2018:
    case 0x2019:
        return true;
    }
    return false;
}

int SplitWords(const QString& text, QStringList& words, int maxLen)
{
    return CollectWords(text, words, maxLen);
}

int SplitWordsAll(const QString& text, QStringList& words)
{
    return CollectWords(text, words, text.size());
}

bool HoldsPrintMark(QStringView word)
{
    return std::any_of(word.begin(), word.end(), [](QChar c) { return IsPrintMark(c.unicode()); });
}

QString FoldWord(QStringView word)
{
    QString folded;
    folded.reserve(word.size());
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t c = word[i].unicode();
        const char16_t before = folded.isEmpty() ? 0 : folded.back().unicode();
        switch (c) {
        case 0x00AD: // soft hyphen
        case 0x0301: // stress mark
            continue;
        case 0x0300: // grave accent, a stress mark after a letter
            if (QChar(before).isLetter())
                continue;
            break;
        case 0x0308: // diaeresis: е + U+0308 is ё
            if (before == u'е' || before == u'Е') {
                folded.back() = before == u'е' ? u'ё' : u'Ё';
                continue;
            }
            break;
        case 0x0306: // breve: и + U+0306 is й
            if (before == u'и' || before == u'И') {
                folded.back() = before == u'и' ? u'й' : u'Й';
                continue;
            }
            break;
        }
        folded.append(QChar(c));
    }
    return folded;
}
