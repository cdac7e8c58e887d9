// strofalin-cli search: the search job without windows.
#include "cli/Commands.h"
#include "cli/ConsoleSearch.h"
#include "search/ResultExport.h"
#include "search/XlsxExport.h"

#include <cstdio>

namespace {

// Passed to RunConsoleSearch() as it stands. The defaults, limits and exit statuses quoted here
// are plain text, so a change to any of them in the code needs the same change in this string.
const char* const kSearchUsage
    = "Usage: strofalin-cli search [--exact] [--before N] [--after N] [--limit N]\n"
      "                            [--sample first|books|random] [--seed N]\n"
      "                            [--format text|tsv|csv|json|xlsx] [--output FILE]\n"
      "                            [-q LINE]... DATABASE...\n"
      "\n"
      "Searches sentence databases for query lines, one query per line, the way the\n"
      "window's search button does.\n"
      "\n"
      "  --exact       match exactly the typed word forms (default: any form of the word)\n"
      "  --before N    sentences shown before each hit (default 0)\n"
      "  --after N     sentences shown after each hit (default 0)\n"
      "  --limit N     most fragments per query line and database (default 20, at\n"
      "                most 100000)\n"
      "  --sample S    which hits become fragments when there are more than the limit:\n"
      "                first   the first by sentence id (the default)\n"
      "                books   an equal share from each book, the first hits of each;\n"
      "                        what a book cannot fill goes to the books with more\n"
      "                random  a random choice, shown in sentence order\n"
      "  --seed N      the choice of --sample random: the same seed, the same hits\n"
      "                (default 0)\n"
      "  -q LINE       a query line; may be repeated. Without -q the query lines are\n"
      "                read from standard input (UTF-8).\n"
      "  --format F    what standard output receives (default text):\n"
      "                text  the text of the results area: the sentences and separator\n"
      "                      lines, each line ended by LF (the window ends them with CR LF)\n"
      "                tsv   a header line, then one line per fragment; fields separated\n"
      "                      by a tab; inside a field a backslash is written \\\\, a tab \\t,\n"
      "                      a line feed \\n and a carriage return \\r; lines end with LF\n"
      "                csv   RFC 4180: a header record, then one record per fragment;\n"
      "                      fields with a comma, double quote or line break are quoted,\n"
      "                      quotes doubled; records end with CR LF; no byte-order mark\n"
      "                json  one array holding an object per fragment\n"
      "                xlsx  a spreadsheet workbook, written to the --output file: the\n"
      "                      csv columns on a sheet every cell of which is text, and a\n"
      "                      second sheet of totals per query line and database\n"
      "  --output FILE write the output to FILE instead of standard output; the file\n"
      "                is replaced only once the search has ended (required by xlsx)\n"
      "\n"
      "A fragment's fields, in this order (the JSON key in brackets): query line (query),\n"
      "database (database), book title (book_title), file name (file_name), hit\n"
      "sentence id (hit_sentence_id), context before: the sentences before the hit\n"
      "joined by single spaces (context_before), hit sentence (hit_sentence), context\n"
      "after (context_after), matched words: the words of the hit sentence that answer\n"
      "the query, as written there, joined by single spaces (matched_words: an array).\n"
      "The csv and tsv header names these columns in Russian.\n"
      "\n"
      "The dictionary forms.db is read from the program's files (beside it, or\n"
      "/usr/share/strofalin when installed). All output is UTF-8.\n"
      "Standard error receives the found and not found words, the two counters and\n"
      "any failure.\n"
      "\n"
      "Exit status: 0 when every database was searched, 1 when a database could not\n"
      "be searched, 2 on a usage error, 3 when the dictionary could not be loaded,\n"
      "4 when the output file could not be written.\n";

// The search job's steps for a terminal; the job runs on the main thread, so
// they do too and nothing needs protecting.
class ConsoleSearchSteps : public ConsoleSteps {
public:
    // ResultColumns() goes to the base here while ResultFields() supplies the rows in Append(), so
    // the two must agree in the number and order of their fields.
    explicit ConsoleSearchSteps(OutputFormat format)
        : ConsoleSteps(format, ResultColumns())
    {
    }

    // Text is written for the whole batch in one call; the other formats take it apart into
    // records. A batch of three fragments gives one Out() for text, three WriteJson() for JSON,
    // and for a workbook three more entries in records_ with nothing written yet, so the memory a
    // workbook needs grows with the results.
    void Append(const QList<SearchFragment>& fragments) override
    {
        if (format_ == OutputFormat::Text) {
            Out(ResultText(fragments));
        } else {
            for (const ResultRecord& record : MakeResultRecords(fragments)) {
                // The last branch takes whatever is not Text, Xlsx or Json, so a format added to
                // the enum would come out as separated fields until it gets a branch of its own.
                if (format_ == OutputFormat::Xlsx)
                    records_.append(record);
                else if (format_ == OutputFormat::Json)
                    WriteJson(ResultJson(record));
                else
                    WriteFields(ResultFields(record));
            }
        }
        // Standard output is usually block-buffered when it is a pipe or a file; the flush lets a
        // reader see this batch before the next one is found.
        std::fflush(stdout);
    }
    // Kept whatever the format is, though only the workbook branch of WriteOutput() reads the
    // totals.
    void Count(const LineTotals& totals) override { totals_.append(totals); }
    // An empty string means success; anything else is the text of the failure.
    QString WriteOutput(const QString& path) override
    {
        if (format_ != OutputFormat::Xlsx)
            return ConsoleSteps::WriteOutput(path);
        // The workbook is made in one go from what has been gathered, so all Append() and Count()
        // calls must come before this one; later records would not be in the file.
        const XlsxWritten written = WriteXlsxFile(path, ResultTable(records_), totals_);
        // Cut cells are a warning and not a failure: the count goes to standard error, and the
        // result below still depends on the write status alone.
        if (written.cutCells > 0) {
            Write(stderr,
                QStringLiteral("Ячеек с текстом длиннее %1 знаков: %2; в них записано только начало.\n")
                    .arg(kXlsxCellLimit)
                    .arg(written.cutCells));
        }
        // An Ok status may carry a message too, so ok() is tested first; passing the message
        // straight on could make a success look like a failure.
        return written.status.ok() ? QString() : written.status.message();
    }
    // The counters go to standard error so that a redirected standard output holds nothing but
    // results. A plain %1 does not group digits: 3220718 stays 3220718, where CountText() would
    // set the thousands apart.
    void Finish(int32_t fragmentsFound, int32_t searchesRun) override
    {
        Write(stderr,
            QStringLiteral("Найдено фрагментов: %1\nЗапросов всего: %2\n")
                .arg(fragmentsFound)
                .arg(searchesRun));
    }

private:
    QList<ResultRecord> records_; // for the workbook
    // In the order of the Count() calls. Nothing empties this list or records_, so one object
    // serves one search.
    QList<LineTotals> totals_;
};

// Handed to RunConsoleSearch() as a callback because the steps need the format, which is known
// only once the raw argument list has been parsed.
std::unique_ptr<ConsoleSteps> MakeSearchSteps(const ConsoleSearchArguments& arguments)
{
    return std::make_unique<ConsoleSearchSteps>(arguments.format);
}

} // namespace

// Expects the arguments without the command's name, which main() has already taken off. The result
// becomes the exit status of the process.
int RunSearchCommand(const QStringList& arguments)
{
    return RunConsoleSearch(QStringLiteral("search"), arguments, kSearchUsage, false, MakeSearchSteps);
}
