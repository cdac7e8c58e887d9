// strofalin-cli count: how often and where the query lines answer, without the fragments.
#include "cli/Commands.h"
#include "cli/ConsoleSearch.h"
#include "search/ResultExport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {

// RunConsoleSearch prints this on standard output for --help and on standard error after a usage
// error. The options and statuses are written out by hand, so change them together with
// ParseArguments and RunConsoleSearch.
const char* const kCountUsage
    = "Usage: strofalin-cli count [--exact] [--format text|tsv|csv|json] [-q LINE]... DATABASE...\n"
      "\n"
      "Counts, for each query line and database, every sentence that answers the line\n"
      "(the search shows only the first of them), the matched word occurrences in\n"
      "them, the sentences per book and the occurrences per matched word form. The\n"
      "query lines are read as the search reads them.\n"
      "\n"
      "  --exact       match exactly the typed word forms (default: any form of the word)\n"
      "  -q LINE       a query line; may be repeated. Without -q the query lines are\n"
      "                read from standard input (UTF-8).\n"
      "  --format F    what standard output receives (default text):\n"
      "                text  a block per query line and database: the totals, then\n"
      "                      the books and the forms, one per line\n"
      "                tsv   a header line, then a line for the totals of each query\n"
      "                      line and database, one for each of its books and one\n"
      "                      for each form; escaped as the search's tsv\n"
      "                csv   the same as RFC 4180 records, as the search's csv\n"
      "                json  one array holding an object per query line and database:\n"
      "                      {\"query\", \"database\", \"sentences\", \"occurrences\",\n"
      "                       \"books\": [{\"title\", \"file_name\", \"sentences\", \"words\"}],\n"
      "                       \"forms\": [{\"form\", \"occurrences\"}]}\n"
      "\n"
      "Occurrences are the words of the answering sentences that the search marks:\n"
      "every occurrence of a word of the line, the words of a phrase only where they\n"
      "stand as the phrase asks, nothing for words after a minus; a word that answers\n"
      "two words of the line counts once. The forms' occurrences add up to the\n"
      "line's. A form is written as the dictionary (or, for a word outside it, the\n"
      "database) stores it, in lower case. A book's words are the word occurrences\n"
      "it holds; its sentences per million words are its sentences divided by them.\n"
      "Books come in the order of their first sentence, forms the most frequent\n"
      "first. Sentences without a book make a book with an empty title.\n"
      "\n"
      "The dictionary forms.db is read from the program's files (beside it, or\n"
      "/usr/share/strofalin when installed). All output is UTF-8.\n"
      "Standard error receives the found and not found words and any failure.\n"
      "\n"
      "Exit status: 0 when every database was counted, 1 when a database could not\n"
      "be searched, 2 on a usage error, 3 when the dictionary could not be loaded.\n";

// The nine names match CountRows cell by cell: three from its `row` helper and six added for each
// kind. A new column has to be added in both places, or the header no longer fits the rows.
QStringList CountColumns()
{
    return { QStringLiteral("Запрос"), QStringLiteral("База данных"), QStringLiteral("Строка"),
        QStringLiteral("Книга"), QStringLiteral("Файл"), QStringLiteral("Форма"), QStringLiteral("Предложений"),
        QStringLiteral("Словоупотреблений"), QStringLiteral("Слов в книге") };
}

// The rows of the tsv and csv output: the totals, each book, each form.
QList<QStringList> CountRows(const LineTotals& totals)
{
    // Starts each row with the query line and the database, so a row still makes sense after
    // sorting or filtering. `kind` tells the three sorts of row apart.
    const auto row = [&totals](const QString& kind) {
        return QStringList { totals.queryLine, totals.databasePath, kind };
    };
    QList<QStringList> rows;
    // Cells that do not apply stay empty rather than being dropped, so each row has nine. A line
    // with two books and three forms gives 1 + 2 + 3 = 6 rows.
    rows.append(row(QStringLiteral("итог"))
        + QStringList { QString(), QString(), QString(), QString::number(totals.sentences),
              QString::number(totals.occurrences), QString() });
    for (const BookTotals& book : totals.books)
        rows.append(row(QStringLiteral("книга"))
            + QStringList { book.book.title, book.book.filename, QString(), QString::number(book.sentences),
                  QString::number(book.occurrences), QString::number(book.words) });
    // A form has occurrences but no sentence count, so that cell is empty, not 0.
    for (const FormTotals& form : totals.forms)
        rows.append(row(QStringLiteral("форма"))
            + QStringList { QString(), QString(), form.form, QString(), QString::number(form.occurrences),
                  QString() });
    return rows;
}

QString CountTextBlock(const LineTotals& totals)
{
    QString text = QStringLiteral("Запрос: %1\nБаза данных: %2\nПредложений: %3\nСловоупотреблений: %4\n")
                       .arg(totals.queryLine, totals.databasePath)
                       .arg(totals.sentences)
                       .arg(totals.occurrences);
    // The heading is left out with its list, so a line without answers in any book shows only its
    // totals.
    if (!totals.books.isEmpty())
        text += QStringLiteral("Книги (предложений, слов в книге, предложений на миллион слов, книга):\n");
    for (const BookTotals& book : totals.books) {
        // Without a file name the title stands alone, not followed by empty brackets. Both strings
        // go into one arg call, so a "%2" inside a title is not replaced by the file name.
        const QString name = book.book.filename.isEmpty()
            ? book.book.title
            : QStringLiteral("%1 (%2)").arg(book.book.title, book.book.filename);
        // The name is filled in last, so a percent sign and digit in a title is not taken for a
        // place still to be filled. The rate has one decimal in fixed notation: 0.04 prints as
        // 0.0.
        text += QStringLiteral("  %1\t%2\t%3\t%4\n")
                    .arg(book.sentences)
                    .arg(book.words)
                    .arg(book.SentencesPerMillion(), 0, 'f', 1)
                    .arg(name);
    }
    if (!totals.forms.isEmpty())
        text += QStringLiteral("Формы (словоупотреблений, форма):\n");
    for (const FormTotals& form : totals.forms)
        text += QStringLiteral("  %1\t%2\n").arg(form.occurrences).arg(form.form);
    // The extra line break leaves a blank line between one block and the next.
    return text + u'\n';
}

QByteArray CountJson(const LineTotals& totals)
{
    QJsonArray books;
    // A book object carries its sentences and words but not its occurrences, which the tsv and csv
    // rows do give. The casts choose QJsonValue's 64-bit integer constructor whatever integer type
    // the totals use.
    for (const BookTotals& book : totals.books)
        books.append(QJsonObject { { QStringLiteral("title"), book.book.title },
            { QStringLiteral("file_name"), book.book.filename },
            { QStringLiteral("sentences"), qint64(book.sentences) }, { QStringLiteral("words"), qint64(book.words) } });
    QJsonArray forms;
    for (const FormTotals& form : totals.forms)
        forms.append(QJsonObject {
            { QStringLiteral("form"), form.form }, { QStringLiteral("occurrences"), qint64(form.occurrences) } });
    // QJsonObject keeps its keys sorted, so they are printed as books, database, forms,
    // occurrences, query, sentences and not in the order written here. Readers should go by key.
    const QJsonObject object {
        { QStringLiteral("query"), totals.queryLine },
        { QStringLiteral("database"), totals.databasePath },
        { QStringLiteral("sentences"), qint64(totals.sentences) },
        { QStringLiteral("occurrences"), qint64(totals.occurrences) },
        { QStringLiteral("books"), books },
        { QStringLiteral("forms"), forms },
    };
    // The compact form has no line breaks of its own, so each object takes one line of the array
    // that WriteJson builds.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The job runs on the main thread, so the steps do too.
class ConsoleCountSteps : public ConsoleSteps {
public:
    // The column names go to the base class, whose Begin prints them as the header for tsv and csv
    // and ignores them for text and json.
    explicit ConsoleCountSteps(OutputFormat format)
        : ConsoleSteps(format, CountColumns())
    {
    }

    // Writes one LineTotals in full, in the chosen format, before returning, so nothing is
    // gathered across calls.
    void Count(const LineTotals& totals) override
    {
        if (format_ == OutputFormat::Text) {
            // Goes to standard output directly and not through Out. That is enough here, because
            // ParseArguments refuses --output when counting and nothing is ever kept for a file.
            Write(stdout, CountTextBlock(totals));
        } else if (format_ == OutputFormat::Json) {
            WriteJson(CountJson(totals));
        } else {
            // Only tsv and csv get here: ParseArguments refuses xlsx for a counting command.
            for (const QStringList& row : CountRows(totals))
                WriteFields(row);
        }
        // Flushed after each result, so a program reading through a pipe sees it before the next
        // one is counted.
        std::fflush(stdout);
    }
    // Fragments are of no use to a count, and RunConsoleSearch sets the limit to 0 for it.
    void Append(const QList<SearchFragment>&) override { }
    void Finish(int32_t, int32_t) override { }
};

// Only the format matters to these steps; RunConsoleSearch passes the other arguments to the job
// itself.
std::unique_ptr<ConsoleSteps> MakeCountSteps(const ConsoleSearchArguments& arguments)
{
    return std::make_unique<ConsoleCountSteps>(arguments.format);
}

} // namespace

int RunCountCommand(const QStringList& arguments)
{
    // `true` selects counting: it narrows the accepted options and formats and sets the fragment
    // limit to 0.
    return RunConsoleSearch(QStringLiteral("count"), arguments, kCountUsage, true, MakeCountSteps);
}
