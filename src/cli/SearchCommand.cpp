// strofalin-cli search: the search job without windows.
#include "cli/Commands.h"
#include "common/ProgramFolders.h"
#include "dictionary/FormsDbLookup.h"
#include "search/DO_SEARCH.h"
#include "search/QueryPreparation.h"
#include "search/ResultExport.h"
#include "search/WORDS_EXCLUDER.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace {

const char* const kSearchUsage
    = "Usage: strofalin-cli search [--exact] [--before N] [--after N] [--limit N]\n"
      "                            [--format text|tsv|csv|json] [-q LINE]... DATABASE...\n"
      "\n"
      "Searches sentence databases for query lines, one query per line, the way the\n"
      "window's search button does.\n"
      "\n"
      "  --exact       match exactly the typed word forms (default: any form of the word)\n"
      "  --before N    sentences shown before each hit (default 0)\n"
      "  --after N     sentences shown after each hit (default 0)\n"
      "  --limit N     most fragments per query line and database (default 20)\n"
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
      "be searched, 2 on a usage error, 3 when the dictionary could not be loaded.\n";

enum class OutputFormat { Text, Tsv, Csv, Json };

struct SearchArguments {
    SearchOptions options { 0, 0, 20, false };
    OutputFormat format = OutputFormat::Text;
    QStringList queryLines;
    bool queryGiven = false;
    QStringList databases;
};

void Write(FILE* stream, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stream);
}

bool ParseFormat(const QString& text, OutputFormat& format)
{
    static const QList<std::pair<QString, OutputFormat>> names
        = { { QStringLiteral("text"), OutputFormat::Text }, { QStringLiteral("tsv"), OutputFormat::Tsv },
              { QStringLiteral("csv"), OutputFormat::Csv }, { QStringLiteral("json"), OutputFormat::Json } };
    for (const auto& [name, value] : names) {
        if (text == name) {
            format = value;
            return true;
        }
    }
    return false;
}

bool ParseCount(const QString& text, int32_t& value)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || number < 0)
        return false;
    value = number;
    return true;
}

// Returns an error text, empty on success.
QString ParseArguments(const QStringList& arguments, SearchArguments& parsed)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--exact")) {
            parsed.options.exact = true;
            continue;
        }
        const bool takesValue = argument == QLatin1String("--before") || argument == QLatin1String("--after")
            || argument == QLatin1String("--limit") || argument == QLatin1String("-q")
            || argument == QLatin1String("--format");
        if (!takesValue) {
            if (argument.startsWith(u'-') && argument.size() > 1)
                return QStringLiteral("неизвестный параметр %1").arg(argument);
            parsed.databases.append(argument);
            continue;
        }
        if (++i >= arguments.size())
            return QStringLiteral("после %1 нужно значение").arg(argument);
        const QString& value = arguments.at(i);
        if (argument == QLatin1String("--format")) {
            if (!ParseFormat(value, parsed.format))
                return QStringLiteral("--format принимает text, tsv, csv или json, а не «%1»").arg(value);
            continue;
        }
        if (argument == QLatin1String("-q")) {
            parsed.queryLines.append(value);
            parsed.queryGiven = true;
            continue;
        }
        int32_t& target = argument == QLatin1String("--before") ? parsed.options.before
            : argument == QLatin1String("--after")              ? parsed.options.after
                                                                : parsed.options.limit;
        if (!ParseCount(value, target))
            return QStringLiteral("%1 принимает целое число от 0, а не «%2»").arg(argument, value);
    }
    if (parsed.databases.isEmpty())
        return QStringLiteral("не указана база данных");
    return {};
}

QString ReadStandardInput()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(input.readAll());
}

// The search job's steps for a terminal; the job runs on the main thread, so
// they do too and nothing needs protecting.
class ConsoleSearchSteps : public SearchSteps {
public:
    ConsoleSearchSteps(OutputFormat format, const WordLookup& dictionary, bool exact)
        : format_(format)
        , dictionary_(dictionary)
        , exact_(exact)
    {
    }

    // What comes before the first fragment and after the last.
    void Begin()
    {
        if (format_ == OutputFormat::Csv)
            Write(stdout, CsvLine(ResultColumns()));
        else if (format_ == OutputFormat::Tsv)
            Write(stdout, TsvLine(ResultColumns()));
        else if (format_ == OutputFormat::Json)
            Write(stdout, QStringLiteral("["));
    }
    void End()
    {
        if (format_ == OutputFormat::Json)
            Write(stdout, written_ == 0 ? QStringLiteral("]\n") : QStringLiteral("\n]\n"));
        std::fflush(stdout);
    }

    void ReportFailure(const QString& message) override { Write(stderr, message + u'\n'); }
    void Append(const QList<SearchFragment>& fragments) override
    {
        if (format_ == OutputFormat::Text)
            Write(stdout, ResultText(fragments));
        else
            WriteRecords(fragments);
        std::fflush(stdout);
    }
    void Finish(int32_t fragmentsFound, int32_t searchesRun) override
    {
        Write(stderr,
            QStringLiteral("Найдено фрагментов: %1\nЗапросов всего: %2\n")
                .arg(fragmentsFound)
                .arg(searchesRun));
    }

private:
    void WriteRecords(const QList<SearchFragment>& fragments)
    {
        for (const ResultRecord& record : MakeResultRecords(fragments, dictionary_, exact_)) {
            if (format_ == OutputFormat::Csv)
                Write(stdout, CsvLine(ResultFields(record)));
            else if (format_ == OutputFormat::Tsv)
                Write(stdout, TsvLine(ResultFields(record)));
            else
                Write(stdout, QString::fromUtf8((written_ == 0 ? "\n" : ",\n") + ResultJson(record)));
            ++written_;
        }
    }

    const OutputFormat format_;
    const WordLookup& dictionary_;
    const bool exact_;
    qsizetype written_ = 0;
};

void PrintWordLists(const PreparedQuery& query)
{
    Write(stderr, QStringLiteral("Найденные слова: %1\n").arg(query.foundWords.join(u' ')));
    Write(stderr, QStringLiteral("Не найденные слова: %1\n").arg(query.notFoundWords.join(u' ')));
}

} // namespace

int RunSearchCommand(const QStringList& arguments)
{
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        Write(stdout, QString::fromUtf8(kSearchUsage));
        return 0;
    }
    SearchArguments parsed;
    const QString error = ParseArguments(arguments, parsed);
    if (!error.isEmpty()) {
        Write(stderr,
            QStringLiteral("strofalin-cli search: %1\n\n").arg(error) + QString::fromUtf8(kSearchUsage));
        return 2;
    }
    // A few words are looked up in forms.db itself: loading every form first cost more than the search.
    FormsDbLookup dictionary;
    if (const Status opened = dictionary.Open(LocateProgramFolders(QCoreApplication::applicationDirPath())
                                                  .DataFile(QStringLiteral("forms.db")));
        !opened.ok()) {
        Write(stderr, opened.message() + u'\n');
        return 3;
    }

    const QString queryText = parsed.queryGiven ? parsed.queryLines.join(u'\n') : ReadStandardInput();
    const PreparedQuery query = PrepareQuery(queryText, int(parsed.databases.size()), dictionary);
    if (query.refusal != PreparedQuery::Refusal::None) {
        Write(stderr, QStringLiteral("strofalin-cli search: %1\n").arg(query.refusalMessage));
        return 2;
    }
    PrintWordLists(query);

    SearchRequest request;
    request.databases = parsed.databases;
    request.query_lines = query.query_lines;
    request.options = parsed.options;
    SearchShared shared;
    WORDS_EXCLUDER excluder;
    ConsoleSearchSteps steps(parsed.format, dictionary, parsed.options.exact);
    DO_SEARCH job(std::move(request), shared, dictionary, excluder, steps);
    steps.Begin();
    job.RunOnCallingThread();
    steps.End();
    return job.failedDatabases() > 0 ? 1 : 0;
}
