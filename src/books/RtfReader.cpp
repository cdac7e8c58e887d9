/*
 * Turns the bytes of an RTF document into the book's text, title and author in one pass from start
 * to end. Parse walks the data with position_ as the shared cursor: braces push and pop a group
 * state, a backslash goes to ControlWord, and other bytes go through Byte to Emit. The group on
 * top of the stack decides where Emit and Break put things, so control words act mainly by
 * changing that state. Footnotes gather in their own paragraphs and join the main text when the
 * data ends.
 */
#include "books/RtfReader.h"

#include "books/Paragraphs.h"
#include "text/decode.h"

#include <QHash>
#include <QList>
#include <algorithm>
#include <cctype>

namespace {

// Where the text of a group goes.
enum class Sink { Main, Notes, Title, Author, None };

// Copied when a group opens and dropped when it closes, so a change made by a control word reaches
// nested groups but ends with the group it stands in.
struct GroupState {
    Sink sink = Sink::Main;
    int skipAfterUnicode = 1; // \ucN
};

// Destinations whose text is no text of the document.
bool IsSkippedDestination(const QByteArray& word)
{
    // Matched exactly, case included ("mmathPr"). A word listed here silences everything after it
    // up to the end of its group, so a plain formatting word added to the list would swallow
    // document text.
    static const QList<QByteArray> skipped = { "fonttbl", "colortbl", "stylesheet", "pict", "object",
        "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf", "fldinst",
        "themedata", "colorschememapping", "latentstyles", "datastore", "xmlnstbl", "listtable",
        "listoverridetable", "rsidtbl", "generator", "mmathPr", "pgdsctbl", "bkmkstart", "bkmkend", "revtbl",
        "filetbl", "nonshppict", "shpinst", "private", "operator", "company", "subject", "keywords",
        "comment", "doccomm", "hlinkbase", "category", "manager", "passwordhash", "template", "docvar",
        "atnid", "atnauthor", "annotation", "xe", "tc", "txe", "rxe", "userprops", "wgrffmtfilter" };
    return skipped.contains(word);
}

// An empty result means the word is no character, and Word then ignores it. Tabs and wide spaces
// come out as one ordinary space.
QString SpecialCharacter(const QByteArray& word)
{
    static const QHash<QByteArray, char16_t> characters
        = { { "emdash", 0x2014 }, { "endash", 0x2013 }, { "lquote", 0x2018 }, { "rquote", 0x2019 },
              { "ldblquote", 0x201C }, { "rdblquote", 0x201D }, { "bullet", 0x2022 }, { "tab", u' ' },
              { "emspace", u' ' }, { "enspace", u' ' }, { "qmspace", u' ' } };
    const auto found = characters.constFind(word);
    return found == characters.cend() ? QString() : QString(QChar(*found));
}

// Holds references to the data and the limits, so both must outlive the parser. The cursor and the
// group stack start once and are not reset, which makes one object good for one Parse.
class RtfParser {
public:
    RtfParser(const QByteArray& data, const BookLimits& limits)
        : data_(data)
        , limits_(limits)
    {
    }

    Status Parse(Book& book)
    {
        // The base state is never popped, so state() has a group to return even after a surplus
        // closing brace.
        groups_.append(GroupState());
        while (position_ < data_.size()) {
            const char c = data_[position_++];
            if (c == '{') {
                // The base state counts in size(): with a depth of 3, three groups open at sizes
                // 1, 2 and 3, and the fourth brace finds 4 and fails.
                if (groups_.size() > limits_.depth)
                    return Status::Failed(
                        QStringLiteral("группы RTF вложены глубже %1 уровней").arg(limits_.depth));
                groups_.append(groups_.last());
                pendingSkip_ = 0;
                continue;
            }
            if (c == '}') {
                if (groups_.size() > 1)
                    groups_.removeLast();
                // With {\rtf1{\info{\title X}}} the sizes are 2, 3 and 4 and infoGroup_ is 3.
                // Closing the title leaves 3 and keeps the mark; closing the info group leaves 2
                // and clears it.
                if (groups_.size() < infoGroup_)
                    infoGroup_ = 0;
                pendingSkip_ = 0;
                continue;
            }
            if (c == '\\') {
                ControlWord();
                continue;
            }
            // Line ends in the source only wrap it; paragraphs come from \par and its like. They
            // are passed over before Byte, so they do not use up a fallback count either.
            if (c == '\r' || c == '\n')
                continue;
            Byte(static_cast<unsigned char>(c));
        }
        // Runs after the loop because notes are met in the middle of the main text. Groups still
        // open when the data ends are no error: what was read is kept.
        main_.AppendLines(notes_);
        book.title = Simplified(title_);
        book.author = Simplified(author_);
        book.text = main_.Text();
        book.format = QStringLiteral("RTF");
        return Status::Ok();
    }

private:
    GroupState& state() { return groups_.last(); }

    void Emit(QStringView text)
    {
        switch (state().sink) {
        case Sink::Main:
            main_.Append(text);
            break;
        case Sink::Notes:
            notes_.Append(text);
            break;
        case Sink::Title:
            title_ += text;
            break;
        case Sink::Author:
            author_ += text;
            break;
        case Sink::None:
            break;
        }
    }

    // Title and author take no breaks, so a \par inside them leaves their text on one line.
    void Break()
    {
        if (state().sink == Sink::Main)
            main_.Break();
        else if (state().sink == Sink::Notes)
            notes_.Break();
    }

    void Byte(unsigned char b)
    {
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        const QChar c
            = b >= 0x80 && codePage_ == kWindows1251 ? QChar(decode::Windows1251ToUtf16(b)) : QChar(b);
        Emit(QStringView(&c, 1));
    }

    // Entered with the cursor just after the backslash. Reads letters, an optional minus and
    // digits, then hands them to Word; anything but a letter is a one-character symbol.
    void ControlWord()
    {
        if (position_ >= data_.size())
            return;
        const char first = data_[position_];
        if (!std::isalpha(static_cast<unsigned char>(first))) {
            ++position_;
            ControlSymbol(first);
            return;
        }
        const qsizetype start = position_;
        while (position_ < data_.size() && std::isalpha(static_cast<unsigned char>(data_[position_])))
            ++position_;
        const QByteArray word = data_.mid(start, position_ - start);
        bool hasNumber = false;
        long long number = 0;
        bool negative = false;
        if (position_ < data_.size() && data_[position_] == '-') {
            negative = true;
            ++position_;
        }
        while (position_ < data_.size() && std::isdigit(static_cast<unsigned char>(data_[position_]))) {
            hasNumber = true;
            // Capped at each digit so that a long run of digits cannot overflow, while staying far
            // above any value the words below use.
            number = std::min<long long>(number * 10 + (data_[position_] - '0'), 1LL << 40);
            ++position_;
        }
        if (negative)
            number = -number;
        if (position_ < data_.size() && data_[position_] == ' ')
            ++position_;
        Word(word, hasNumber, number);
    }

    void ControlSymbol(char symbol)
    {
        switch (symbol) {
        case '\'': {
            if (position_ + 2 > data_.size())
                return;
            // Two characters are consumed even when they are not hex digits, in which case nothing
            // is emitted.
            bool ok = false;
            const int b = data_.mid(position_, 2).toInt(&ok, 16);
            position_ += 2;
            if (ok)
                Byte(static_cast<unsigned char>(b));
            return;
        }
        case '*': // the destination that follows may be skipped when unknown
            // Only noted here; the next control word reads the flag and clears it.
            ignorable_ = true;
            return;
        case '~':
            Emit(u"\u00A0");
            return;
        case '-':
            Emit(u"\u00AD");
            return;
        case '_':
            Emit(u"-");
            return;
        case '\\':
        case '{':
        case '}': {
            const QChar c = QChar::fromLatin1(symbol);
            Emit(QStringView(&c, 1));
            return;
        }
        case '\r':
        case '\n':
            Break();
            return;
        }
    }

    void Word(const QByteArray& word, bool hasNumber, long long number)
    {
        const bool ignorable = ignorable_;
        ignorable_ = false;
        if (word == "bin" && hasNumber) { // binary data: skipped whole
            // Raw bytes may hold braces and backslashes that would upset the groups, so the cursor
            // jumps over them. The clamp keeps it within the data when the count is negative or
            // too large.
            position_ += std::clamp<long long>(number, 0, data_.size() - position_);
            return;
        }
        if (word == "u" && hasNumber) {
            // Numbers above 32767 are written as negative 16-bit values: -4064 + 65536 = 61472,
            // which is U+F020.
            const QChar c(char16_t(number < 0 ? number + 65536 : number));
            Emit(QStringView(&c, 1));
            pendingSkip_ = state().skipAfterUnicode; // the fallback for readers without \u
            return;
        }
        pendingSkip_ = 0;
        const bool inInfo = infoGroup_ > 0 && groups_.size() > infoGroup_;
        if (word == "uc" && hasNumber) {
            state().skipAfterUnicode = int(std::clamp<long long>(number, 0, 8));
        } else if (word == "ansicpg" && hasNumber) {
            codePage_ = number == 1251 ? kWindows1251 : 0;
        } else if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "cell"
            || word == "row") {
            Break();
        } else if (word == "footnote") {
            state().sink = Sink::Notes;
            // Each footnote starts a new paragraph among the notes. The main text is left unbroken
            // and goes on in the same paragraph once the group closes.
            notes_.Break();
        } else if (word == "info") {
            state().sink = Sink::None; // only \title and \author inside it are read
            infoGroup_ = groups_.size();
        } else if ((word == "title" || word == "author") && inInfo) {
            state().sink = word == "title" ? Sink::Title : Sink::Author;
        } else if (IsSkippedDestination(word) || ignorable) {
            // Tested after the destinations that are read, so \* before \footnote does not silence
            // it; before a word not handled above it drops the rest of the group.
            state().sink = Sink::None;
        } else if (const QString special = SpecialCharacter(word); !special.isEmpty()) {
            Emit(special);
        }
    }

    const QByteArray& data_;
    const BookLimits& limits_;
    qsizetype position_ = 0;
    QList<GroupState> groups_;
    bool ignorable_ = false; // \* came just before
    int pendingSkip_ = 0; // fallback characters still to skip after \uN
    int codePage_ = 0; // kWindows1251, or 0 for Windows-1252 read as Latin-1
    qsizetype infoGroup_ = 0;
    Paragraphs main_;
    Paragraphs notes_;
    QString title_;
    QString author_;
};

} // namespace

Status RtfReader::Read(QByteArray data, const BookLimits& limits, Book& book) const
{
    // Checked here because the parser itself would take any bytes as text of its base group.
    if (!data.startsWith("{\\rtf"))
        return Status::Failed(QStringLiteral("это не документ RTF (нет заголовка {\\rtf)"));
    return RtfParser(data, limits).Parse(book);
}
