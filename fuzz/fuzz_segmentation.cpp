// StripTags, JoinLines, SplitSentences and SplitWords on arbitrary UTF-16 text.
// Besides the promised invariants, each routine is compared with a plain,
// slow rendering of its rules written here, so a wrong cut shows up too.
#include "FuzzCheck.h"
#include "text/LowerCase.h"
#include "text/ReadTextFile.h"
#include "text/Segmentation.h"

#include <QStringList>
#include <cstdint>
#include <cstring>

namespace {

// Takes the input through the steps of indexing, StripTags, JoinLines, SplitSentences, LowerCase
// and SplitWords, and compares the stripping, joining and splitting with the slow Reference
// versions below. Each step receives the real routine's output from the step before, so a
// difference points at the step where it arises. The Reference functions are the rules in
// executable form: a deliberate change to a routine needs the same change here.
bool MarkAt(const QString& text, qsizetype i, const QString& mark)
{
    // The index must not exceed the text size, which callers ensure with i < n. A mark cut short
    // by the end of the text does not match.
    return QStringView(text).sliced(i).startsWith(mark);
}

QString ReferenceStripTags(const QString& text, const QString& open, const QString& close, int maxSpan)
{
    QString out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (!MarkAt(text, i, open)) {
            out += text[i++];
            continue;
        }
        bool decided = false;
        for (qsizetype k = i; k < n; ++k) {
            // The span is tested before the closing mark, so the mark may start at most maxSpan
            // units after the opening one. With maxSpan 1, "<b>" stays whole; with 2 it is
            // removed. On overrun only one unit is copied and the search resumes right behind it.
            if (k - i > maxSpan) {
                out += text[i++];
                decided = true;
                break;
            }
            if (MarkAt(text, k, close)) {
                // Only the first unit of the closing mark is skipped, so the rest of a longer mark
                // remains in the text.
                i = k + 1;
                decided = true;
                break;
            }
        }
        // The text ended within the span without a closing mark: this one unit is dropped and the
        // rest is examined again, so "a<b" becomes "ab".
        if (!decided)
            ++i;
    }
    return out;
}

bool IsLower(QChar c)
{
    // Digits, punctuation and spaces have no upper case of their own and so count as not lower,
    // just like capitals.
    return c.toUpper() != c;
}

QString ReferenceJoinLines(const QString& text)
{
    QString out;
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p < n) {
        if (!(text[p] == u'\r' && p + 1 < n && text[p + 1] == u'\n')) {
            out += text[p++];
            continue;
        }
        // With fewer than three units before the break nothing is looked at, so neither a full
        // stop nor a blank line there can keep the break.
        bool hasBefore = p >= 3;
        QChar before = u' ';
        // Looks back in the source text, not in out, for the nearest non-space among three units.
        // If all three are spaces, before stays a space.
        for (qsizetype i = p - 1; hasBefore && i >= p - 3; --i)
            if (text[i] != u' ') {
                before = text[i];
                break;
            }
        bool hasAfter = p + 2 < n;
        QChar after = u' ';
        for (qsizetype i = p + 2; hasAfter && i < n && i <= p + 4; ++i)
            if (text[i] != u' ') {
                after = text[i];
                break;
            }
        const bool afterLower = hasAfter && IsLower(after);
        // The order of the cases matters. A blank line keeps its break, and so does a sentence end
        // unless a small letter follows: "end.\r\nNext" stays, "etc.\r\nand" becomes "etc. and".
        // With under two units in out the break vanishes, which also guards the look at the second
        // last unit. A word split by a hyphen between small letters is rejoined, and otherwise one
        // space replaces the break.
        if (hasBefore && (before == u'\r' || before == u'\n'))
            out += QStringLiteral("\r\n");
        else if (hasBefore && (before == u'.' || before == u'!' || before == u'?') && !afterLower)
            out += QStringLiteral("\r\n");
        else if (out.size() < 2)
            ;
        else if (afterLower && out.back() == u'-' && IsLower(out[out.size() - 2]))
            out.chop(1);
        else if (out.back() != u' ')
            out += u' ';
        p += 2;
    }
    return out;
}

// Soft hyphens and combining stress and letter marks: stored, not counted.
bool IsPrintMark(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x00AD || u == 0x0300 || u == 0x0301 || u == 0x0306 || u == 0x0308;
}

qsizetype CountedLength(const QString& sentence)
{
    qsizetype n = 0;
    for (QChar c : sentence)
        n += !IsPrintMark(c);
    return n;
}

QStringList ReferenceSplitSentences(const QString& text, int maxLen)
{
    QStringList out;
    QString current;
    qsizetype counted = 0;
    for (QChar c : text) {
        if (c == u'\t')
            c = u' ';
        // CR turns into LF here and LF into a space further down, so a line break never ends a
        // sentence.
        if (c == u'\r')
            c = u'\n';
        if (c == u'.' || c == u'!' || c == u'?') {
            // The length is tested before the end mark is added, so a sentence may count maxLen +
            // 1. One that is too long is dropped whole, not cut. In "Hi..." the first dot ends the
            // sentence and the others find counted at 0 and add nothing.
            if (counted <= maxLen && counted > 0)
                out << current + c;
            current.clear();
            counted = 0;
            continue;
        }
        if (c == u'\n')
            c = u' ';
        // Testing counted first protects back() from an empty string. It also drops spaces that
        // follow nothing but print marks.
        if (c == u' ' && (counted == 0 || current.back() == u' '))
            continue;
        current += c;
        counted += !IsPrintMark(c);
    }
    // Text left without an end mark is still a sentence and is stored without one.
    if (counted > 0 && counted <= maxLen)
        out << current;
    return out;
}

QStringList ReferenceSplitWords(const QString& text, qsizetype maxLen)
{
    QStringList out;
    QString current;
    // The extra round at i == text.size() acts as a separator and stores the last word.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !IsWordSeparator(text[i])) {
            current += text[i];
            continue;
        }
        // The limit applies to the folded word. Neighbouring separators give an empty word, which
        // is skipped.
        const QString word = FoldWord(current);
        if (!word.isEmpty() && word.size() <= maxLen)
            out << word;
        current.clear();
    }
    return out;
}

const QString kSeparators = QString::fromUtf16(
    u"\t\n\r "
    u"!\"'()+,./:;<=>?[\\]{|}\u00AB\u00BB\u201C\u201D\u2026\u2014\u00A0\u202F\u2007\u201E\u201A\u2018\u2019");

void CheckSeparators()
{
    // An int is needed: a 16-bit counter would wrap to 0 after 0xFFFF and the loop would not end.
    for (int u = 0; u <= 0xFFFF; ++u) {
        const QChar c { char16_t(u) };
        FUZZ_CHECK(IsWordSeparator(c) == kSeparators.contains(c),
            "exactly the separators of plain and printed text");
    }
}

void CheckSentences(const QString& text)
{
    // The list starts with an entry so that a routine that appends without clearing it first is
    // caught.
    QStringList sentences { QStringLiteral("left over") };
    const int count = SplitSentences(text, sentences, kMaxSentenceLength);
    FUZZ_CHECK(count == sentences.size(), "SplitSentences returns the number it lists");
    for (const QString& s : sentences) {
        FUZZ_CHECK(!s.isEmpty() && s.front() != u' ', "a sentence starts with a non-space");
        FUZZ_CHECK(CountedLength(s) <= kMaxSentenceLength + 1, "a sentence has at most 301 characters");
        FUZZ_CHECK(!s.contains(u'\t') && !s.contains(u'\r') && !s.contains(u'\n'), "no tab, CR or LF");
        FUZZ_CHECK(!s.contains(QStringLiteral("  ")), "never two spaces in a row");
    }
    FUZZ_CHECK(
        sentences == ReferenceSplitSentences(text, kMaxSentenceLength), "SplitSentences follows its rules");
}

void CheckWords(const QString& text, int maxLen)
{
    QStringList words { QStringLiteral("left over") };
    const int count = SplitWords(text, words, maxLen);
    FUZZ_CHECK(count == words.size(), "SplitWords returns the number it lists");
    for (const QString& w : words) {
        FUZZ_CHECK(!w.isEmpty() && w.size() <= maxLen, "a word is never empty nor over the limit");
        for (QChar c : w)
            FUZZ_CHECK(!IsWordSeparator(c), "a word holds no separator");
    }
    FUZZ_CHECK(words == ReferenceSplitWords(text, maxLen), "SplitWords follows its rules");

    QStringList all;
    const int allCount = SplitWordsAll(text, all);
    FUZZ_CHECK(allCount == all.size(), "SplitWordsAll returns the number it lists");
    // No piece of the text is longer than the text itself, so this limit is meant to exclude
    // nothing.
    FUZZ_CHECK(all == ReferenceSplitWords(text, text.size() + 1), "SplitWordsAll keeps every word");
}

// Marks and span taken from the input, so that other settings than the job's are tried as well.
void CheckOtherMarks(const QString& text)
{
    if (text.size() < 3)
        return;
    const QString open(text[0]);
    // Equal marks would make the opening one close itself, so a second character is added: "**" at
    // the start gives the marks "*" and "*>". This also tries a closing mark of two units.
    const QString close = text[1] == open[0] ? QString(text[1]) + u'>' : QString(text[1]);
    // A span of 0 to 63 is small enough for short inputs to overrun it.
    const int span = text[2].unicode() % 64;
    const QString body = text.sliced(3);
    FUZZ_CHECK(StripTags(body, open, close, span) == ReferenceStripTags(body, open, close, span),
        "StripTags follows its rules for any marks");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static makes the walk over all 65,536 code units happen once per process instead of for
    // each input.
    static const bool separatorsChecked = (CheckSeparators(), true);
    (void)separatorsChecked;

    // Code units as they come, unpaired surrogates and NUL included.
    QString raw(qsizetype(size / 2), Qt::Uninitialized);
    // Dividing and multiplying by 2 leaves out an odd last byte, for which raw has no room.
    std::memcpy(raw.data(), data, size / 2 * 2);
    CheckOtherMarks(raw);

    // What the indexing job does: text from the reader, cleaned, then split.
    for (const QString& input : { NormaliseLines(raw), raw }) {
        // The raw round brings in NUL and lone CR or LF, which normalised text does not contain.
        const QString stripped = StripTags(input, QStringLiteral("<"), QStringLiteral(">"), 1000);
        FUZZ_CHECK(stripped.size() <= input.size(), "StripTags never lengthens");
        FUZZ_CHECK(stripped == ReferenceStripTags(input, QStringLiteral("<"), QStringLiteral(">"), 1000),
            "StripTags follows its rules");
        const QString joined = JoinLines(stripped);
        FUZZ_CHECK(joined.size() <= stripped.size(), "JoinLines never lengthens");
        FUZZ_CHECK(joined == ReferenceJoinLines(stripped), "JoinLines follows its rules");
        CheckSentences(joined);
        QStringList sentences;
        SplitSentences(joined, sentences, kMaxSentenceLength);
        for (const QString& sentence : sentences) {
            const QString lower = LowerCase(sentence);
            FUZZ_CHECK(lower.size() == sentence.size(), "lower-casing keeps the length");
            CheckWords(lower, kMaxWordLength);
        }
    }
    CheckWords(raw, kMaxWordLength);
    // With a limit of 1 nearly every word is too long, which exercises the dropping of words.
    CheckWords(raw, 1);
    return 0;
}
