/*
 * Parses CSV text with a single cursor, i_, and stops at the first departure from the strict form.
 * Read takes a field and then demands a comma or CR LF; a row enters the table only at its CR LF,
 * so the last row needs one too. Rows completed before an error stay in the table beside the
 * message, and empty text gives no rows and no error.
 */
#include "common/StrictCsv.h"

namespace {

class Reader {
public:
    explicit Reader(const QString& text)
        : text_(text)
    {
    }

    CsvTable Read()
    {
        CsvTable table;
        QStringList row;
        while (error_.isEmpty() && i_ < text_.size()) {
            row.append(Field());
            if (!error_.isEmpty())
                break;
            if (At(u',')) {
                ++i_;
                // Without this check "a," would end the loop with its row lost and no error set.
                if (i_ == text_.size())
                    Fail(QStringLiteral("the text ends after a comma"));
                continue;
            }
            if (!At(u'\r') || i_ + 1 >= text_.size() || text_[i_ + 1] != u'\n') {
                Fail(QStringLiteral("a field is not followed by a comma or CR LF"));
                break;
            }
            i_ += 2;
            table.rows.append(row);
            row.clear();
        }
        table.error = error_;
        return table;
    }

private:
    bool At(char16_t c) const { return i_ < text_.size() && text_[i_] == c; }
    void Fail(const QString& what) { error_ = what + QStringLiteral(" at %1").arg(i_); }

    QString Field() { return At(u'"') ? Quoted() : Bare(); }

    QString Quoted()
    {
        QString field;
        ++i_;
        for (;;) {
            if (i_ >= text_.size()) {
                Fail(QStringLiteral("unclosed quote"));
                return field;
            }
            const QChar c = text_[i_++];
            if (c != u'"') {
                field += c;
                continue;
            }
            // Two quotes in a row stand for one: "a""b" in quotes reads as a"b.
            if (!At(u'"'))
                return field; // the closing quote
            field += u'"';
            ++i_;
        }
    }

    QString Bare()
    {
        const qsizetype start = i_;
        // A lone carriage return ends the field here and is then refused by Read.
        while (i_ < text_.size() && text_[i_] != u',' && text_[i_] != u'\r') {
            if (text_[i_] == u'"' || text_[i_] == u'\n') {
                Fail(QStringLiteral("a quote or line feed in an unquoted field"));
                break;
            }
            ++i_;
        }
        return text_.sliced(start, i_ - start);
    }

    const QString& text_;
    qsizetype i_ = 0;
    QString error_;
};

} // namespace

CsvTable ReadStrictCsv(const QString& text)
{
    return Reader(text).Read();
}
