/*
 * Parses a typed query line into a tree of clauses in one left-to-right pass over its lower-cased
 * copy. Parse looks at the character under `at_` and hands it to ReadPhrase or ReadWord, which
 * append clauses to `tree_` and leave `at_` after what they took. Fail stores an error there, and
 * that stops the loops. A parser serves one line, since Parse moves its tree out.
 */
#include "search/QueryTree.h"

#include "text/LowerCase.h"
#include "text/Segmentation.h"

namespace {

const char* const kOnlyExcluded = "В строке «%1» все слова с минусом: добавьте слово, которое нужно найти "
                                  "(например, князь -старый).";
const char* const kShortPrefix = "В строке «%1» перед звёздочкой нужно не меньше трёх букв "
                                 "(например, писа*).";
const char* const kGapWithoutNumber
    = "В строке «%1» после ~ нужно число слов (например, \"старый князь\"~3).";

// Reads the line left to right; each Read* leaves `at` after what it took.
class LineParser {
public:
    explicit LineParser(const QString& line)
        : typed_(line)
        , text_(LowerCase(line))
    {
    }

    QueryTree Parse()
    {
        while (at_ < text_.size() && tree_.ok()) {
            // The quote is tested before the separators, so that it opens a phrase even where it
            // counts as a separator itself.
            if (text_[at_] == u'"')
                ReadPhrase();
            else if (IsWordSeparator(text_[at_]))
                ++at_;
            else
                ReadWord();
        }
        // A line without clauses is no error: it gives an empty tree that is ok(), so callers must
        // allow for that.
        if (tree_.ok() && !tree_.clauses.empty() && !HasPositive())
            Fail(kOnlyExcluded);
        // Clauses read before the failure go too, so a tree with an error never offers half a
        // query.
        if (!tree_.ok())
            tree_.clauses.clear();
        return std::move(tree_);
    }

private:
    // A run of word characters from `at`, at most up to `end`.
    QString TakeRun(qsizetype end)
    {
        const qsizetype start = at_;
        while (at_ < end && !IsWordSeparator(text_[at_]))
            ++at_;
        return text_.mid(start, at_ - start);
    }

    // A word as SplitWords keeps it, the star making it a prefix; false when
    // the splitter would drop it (too long) or it is a bad prefix (then failed).
    bool MakeTerm(QString word, QueryTerm& term)
    {
        if (word.size() > kMaxWordLength)
            return false;
        term.prefix = word.endsWith(u'*');
        // Repeated stars count as one: «писа**» gives the prefix «писа». The length test below
        // sees the letters alone, so «пи*» (2 letters) and a bare star fail.
        while (word.endsWith(u'*'))
            word.chop(1);
        if (term.prefix && word.size() < kMinPrefixLetters) {
            Fail(kShortPrefix);
            return false;
        }
        term.text = word;
        return true;
    }

    void ReadWord()
    {
        QString word = TakeRun(text_.size());
        bool negated = false;
        if (word.startsWith(u'-')) {
            qsizetype minus = 0;
            while (minus < word.size() && word[minus] == u'-')
                ++minus;
            // TakeRun stopped at the quote, so it is the next character Parse sees and ReadPhrase
            // picks up `negateNext_`. With a space after the dash the flag stays false and the
            // dash is dropped.
            if (minus == word.size()) { // a dash alone, or a minus before a quote
                negateNext_ = at_ < text_.size() && text_[at_] == u'"';
                return;
            }
            word = word.mid(minus);
            negated = true;
        }
        QueryClause clause;
        clause.negated = negated;
        QueryTerm term;
        if (MakeTerm(word, term)) {
            clause.terms.push_back(term);
            tree_.clauses.push_back(std::move(clause));
        }
    }

    void ReadPhrase()
    {
        QueryClause clause;
        clause.phrase = true;
        // The flag is cleared as it is read, so one minus negates one phrase only.
        clause.negated = std::exchange(negateNext_, false);
        ++at_; // the opening quote
        qsizetype end = text_.indexOf(u'"', at_);
        const bool closed = end >= 0;
        if (!closed)
            end = text_.size();
        while (at_ < end && tree_.ok()) {
            if (IsWordSeparator(text_[at_])) {
                ++at_;
                continue;
            }
            QueryTerm term;
            if (MakeTerm(TakeRun(end), term))
                clause.terms.push_back(term);
        }
        // An open phrase ends at the end of the text, where there is no quote to step over and no
        // gap to read.
        at_ = closed ? end + 1 : end;
        if (closed && at_ < text_.size() && text_[at_] == u'~')
            ReadGap(clause);
        // One word has no neighbours, so "князь"~3 becomes the same clause as князь; a minus is
        // kept.
        if (clause.terms.size() == 1)
            clause.phrase = false, clause.gap = 0;
        if (!clause.terms.empty() && tree_.ok())
            tree_.clauses.push_back(std::move(clause));
    }

    void ReadGap(QueryClause& clause)
    {
        const qsizetype start = ++at_;
        // isDigit also accepts digits of other scripts, hence the ASCII test.
        while (at_ < text_.size() && text_[at_].isDigit() && text_[at_].unicode() < 128)
            ++at_;
        if (at_ == start) {
            Fail(kGapWithoutNumber);
            return;
        }
        bool ok = false;
        const int gap = QStringView(text_).sliced(start, at_ - start).toInt(&ok);
        // toInt fails on a number too large for int, and that too gives kMaxPhraseGap: ~3 stays 3,
        // ~5000 and ~99999999999 become 1000.
        clause.gap = ok && gap < kMaxPhraseGap ? gap : kMaxPhraseGap;
    }

    bool HasPositive() const
    {
        for (const QueryClause& clause : tree_.clauses) {
            if (!clause.negated)
                return true;
        }
        return false;
    }

    // Keeps the first failure, quoting the line as typed, not its lower-cased copy.
    void Fail(const char* text)
    {
        if (tree_.ok())
            tree_.error = QString::fromUtf8(text).arg(typed_.trimmed());
    }

    const QString typed_;
    const QString text_;
    qsizetype at_ = 0;
    bool negateNext_ = false;
    QueryTree tree_;
};

} // namespace

// True for a tree without clauses as well.
bool QueryTree::plain() const
{
    for (const QueryClause& clause : clauses) {
        if (clause.negated || clause.phrase || clause.terms.size() != 1 || clause.terms.front().prefix)
            return false;
    }
    return true;
}

std::vector<QueryTerm> QueryTree::terms() const
{
    std::vector<QueryTerm> all;
    for (const QueryClause& clause : clauses)
        all.insert(all.end(), clause.terms.begin(), clause.terms.end());
    return all;
}

QueryTree ParseQueryLine(const QString& line)
{
    return LineParser(line).Parse();
}
