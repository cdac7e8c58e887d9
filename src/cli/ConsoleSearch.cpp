/*
 * Turns a command line into one run of the search job and its output. RunConsoleSearch leads:
 * ParseArguments fills a ConsoleSearchArguments, forms.db is opened, and the query text from -q or
 * standard input goes through PrepareQuery to DO_SEARCH. The job reports to a ConsoleSteps object
 * made by the caller's function, and its record writers end in Out, which prints the text or keeps
 * it for a file. KeepForFile has to come before Begin, and the job, End and WriteOutput follow in
 * that order. Messages and word lists go to standard error, apart from the records.
 */
#include "cli/ConsoleSearch.h"

#include "common/ProgramFolders.h"
#include "dictionary/FormsDbLookup.h"
#include "search/QueryPreparation.h"
#include "search/ResultExport.h"
#include "search/WORDS_EXCLUDER.h"

#include <QCoreApplication>
#include <QFile>

namespace {

// The most fragments a line may show per database.
constexpr int32_t kMaxLimit = 100000;

// The value named `text` in `names`; false when none is.
template <class Value>
bool ParseName(const QString& text, const QList<std::pair<const char*, Value>>& names, Value& value)
{
    for (const auto& [name, named] : names) {
        if (text == QLatin1String(name)) {
            value = named;
            return true;
        }
    }
    return false;
}

bool ParseFormat(const QString& text, OutputFormat& format)
{
    return ParseName<OutputFormat>(text,
        { { "text", OutputFormat::Text }, { "tsv", OutputFormat::Tsv }, { "csv", OutputFormat::Csv },
            { "json", OutputFormat::Json }, { "xlsx", OutputFormat::Xlsx } },
        format);
}

bool ParseSample(const QString& text, SampleOrder& order)
{
    return ParseName<SampleOrder>(
        text, { { "first", SampleOrder::First }, { "books", SampleOrder::Books }, { "random", SampleOrder::Random } },
        order);
}

// Accepts whole numbers from 0 to `most`. Empty text, other characters and a number too big for 64
// bits clear `ok`; "-1" parses but fails the range test. On failure `value` keeps what it had.
bool ParseNumber(const QString& text, int64_t most, int64_t& value)
{
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    if (!ok || number < 0 || number > most)
        return false;
    value = number;
    return true;
}

// Returns an error text, empty on success.
QString ParseArguments(const QStringList& arguments, bool counting, ConsoleSearchArguments& parsed)
{
    const QStringList shared { QStringLiteral("-q"), QStringLiteral("--format") };
    const QStringList ofFragments { QStringLiteral("--before"), QStringLiteral("--after"), QStringLiteral("--limit"),
        QStringLiteral("--sample"), QStringLiteral("--seed"), QStringLiteral("--output") };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--exact")) {
            parsed.options.exact = true;
            continue;
        }
        // When counting, the options of fragments are not recognised here, so `count --limit 5`
        // ends in the unknown-option error below.
        const bool takesValue = shared.contains(argument) || (!counting && ofFragments.contains(argument));
        if (!takesValue) {
            // A lone "-" is one character long and passes as a database name.
            if (argument.startsWith(u'-') && argument.size() > 1)
                return QStringLiteral("неизвестный параметр %1").arg(argument);
            parsed.databases.append(argument);
            continue;
        }
        // The next argument is taken as the value whatever it looks like, so a query line may
        // start with a minus: `-q -word` gives the line "-word".
        if (++i >= arguments.size())
            return QStringLiteral("после %1 нужно значение").arg(argument);
        const QString& value = arguments.at(i);
        if (argument == QLatin1String("--format")) {
            if (!ParseFormat(value, parsed.format) || (counting && parsed.format == OutputFormat::Xlsx)) {
                return QStringLiteral("--format принимает %1, а не «%2»")
                    .arg(counting ? QStringLiteral("text, tsv, csv или json")
                                  : QStringLiteral("text, tsv, csv, json или xlsx"),
                        value);
            }
        } else if (argument == QLatin1String("--output")) {
            parsed.outputPath = value;
        } else if (argument == QLatin1String("-q")) {
            parsed.queryLines.append(value);
            parsed.queryGiven = true;
        } else if (argument == QLatin1String("--sample")) {
            if (!ParseSample(value, parsed.options.sample))
                return QStringLiteral("--sample принимает first, books или random, а не «%1»").arg(value);
        } else if (argument == QLatin1String("--seed")) {
            int64_t seed = 0;
            // The upper bound makes the cast to uint32_t below lossless.
            if (!ParseNumber(value, UINT32_MAX, seed))
                return QStringLiteral("--seed принимает целое число от 0 до %1, а не «%2»").arg(UINT32_MAX).arg(value);
            parsed.options.seed = uint32_t(seed);
        } else {
            // Only --before, --after and --limit reach this branch. Both bounds fit in 32 bits, so
            // the later cast to int32_t loses nothing: --limit 100000 passes and 100001 is
            // refused.
            const int64_t most = argument == QLatin1String("--limit") ? kMaxLimit : INT32_MAX;
            int64_t number = 0;
            if (!ParseNumber(value, most, number))
                return QStringLiteral("%1 принимает целое число от 0 до %2, а не «%3»").arg(argument).arg(most).arg(value);
            int32_t& target = argument == QLatin1String("--before") ? parsed.options.before
                : argument == QLatin1String("--after")              ? parsed.options.after
                                                                    : parsed.options.limit;
            target = int32_t(number);
        }
    }
    if (parsed.databases.isEmpty())
        return QStringLiteral("не указана база данных");
    // Tested after the loop, because --output may stand before or after --format.
    if (parsed.format == OutputFormat::Xlsx && parsed.outputPath.isEmpty())
        return QStringLiteral("--format xlsx пишет книгу в файл: укажите --output ФАЙЛ");
    return {};
}

// Reads up to the end of input, so at a terminal it waits until the user closes the input. A
// failed open gives the same empty text as empty input.
QString ReadStandardInput()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(input.readAll());
}

void PrintWordLists(const PreparedQuery& query)
{
    Write(stderr, QStringLiteral("Найденные слова: %1\n").arg(query.foundWords.join(u' ')));
    Write(stderr, QStringLiteral("Не найденные слова: %1\n").arg(query.notFoundWords.join(u' ')));
}

} // namespace

// Does not flush. End flushes standard output once after the last record; steps that want their
// output seen sooner flush it themselves.
void Write(FILE* stream, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stream);
}

// Goes to standard error, so a failure in the middle of a run does not land inside the csv or json
// on standard output.
void ConsoleSteps::ReportFailure(const QString& message)
{
    Write(stderr, message + u'\n');
}

void ConsoleSteps::Begin()
{
    if (format_ == OutputFormat::Csv || format_ == OutputFormat::Tsv)
        WriteFields(columns_);
    else if (format_ == OutputFormat::Json)
        Out(QStringLiteral("["));
}

void ConsoleSteps::End()
{
    // With no element written the output is "[]". Otherwise the bracket gets a line of its own, as
    // WriteJson leaves the last element without a line break.
    if (format_ == OutputFormat::Json)
        Out(written_ == 0 ? QStringLiteral("]\n") : QStringLiteral("\n]\n"));
    std::fflush(stdout);
}

// Writes the kept text as UTF-8. A derived class whose file is not plain text can override this.
QString ConsoleSteps::WriteOutput(const QString& path)
{
    const Status written = WriteExportFile(path, kept_.toUtf8());
    return written.ok() ? QString() : written.message();
}

void ConsoleSteps::Out(const QString& text)
{
    if (toFile_)
        kept_ += text;
    else
        Write(stdout, text);
}

void ConsoleSteps::WriteFields(const QStringList& fields)
{
    // Every format but csv gives a tsv line here, so call it only for these two.
    Out(format_ == OutputFormat::Csv ? CsvLine(fields) : TsvLine(fields));
}

void ConsoleSteps::WriteJson(const QByteArray& object)
{
    // The separator goes before each element, since the last one is not known in advance: A and B
    // come out as "\nA" and ",\nB".
    Out(QString::fromUtf8((written_++ == 0 ? "\n" : ",\n") + object));
}

int RunConsoleSearch(const QString& command, const QStringList& arguments, const char* usage, bool counting,
    MakeConsoleSteps makeSteps)
{
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        Write(stdout, QString::fromUtf8(usage));
        return 0;
    }
    ConsoleSearchArguments parsed;
    const QString error = ParseArguments(arguments, counting, parsed);
    if (!error.isEmpty()) {
        Write(stderr, QStringLiteral("strofalin-cli %1: %2\n\n").arg(command, error) + QString::fromUtf8(usage));
        return 2;
    }
    // A few words are looked up in forms.db itself: loading every form first cost more than the search.
    FormsDbLookup dictionary;
    // Opened before standard input is read, so a missing dictionary is reported without waiting
    // for the user to type a query.
    if (const Status opened = dictionary.Open(LocateProgramFolders(QCoreApplication::applicationDirPath())
                                                  .DataFile(QStringLiteral("forms.db")));
        !opened.ok()) {
        Write(stderr, opened.message() + u'\n');
        return 3;
    }

    // An empty -q value still counts as given, and standard input is then left alone.
    const QString queryText = parsed.queryGiven ? parsed.queryLines.join(u'\n') : ReadStandardInput();
    const PreparedQuery query = PrepareQuery(queryText, int(parsed.databases.size()), dictionary);
    if (query.refusal != PreparedQuery::Refusal::None) {
        Write(stderr, QStringLiteral("strofalin-cli %1: %2\n").arg(command, query.refusalMessage));
        return 2;
    }
    PrintWordLists(query);

    SearchRequest request;
    request.databases = parsed.databases;
    request.query_lines = query.query_lines;
    request.options = parsed.options;
    // Replaces the default limit of 20 from ConsoleSearchArguments.
    if (counting)
        request.options.limit = 0; // no fragment is read
    else
        request.options.totals = parsed.format == OutputFormat::Xlsx; // only the workbook prints them
    SearchShared shared;
    WORDS_EXCLUDER excluder;
    const std::unique_ptr<ConsoleSteps> steps = makeSteps(parsed);
    // Must precede Begin, or the header or opening bracket would go to standard output instead of
    // the file.
    if (!parsed.outputPath.isEmpty())
        steps->KeepForFile();
    DO_SEARCH job(std::move(request), shared, dictionary, excluder, *steps);
    steps->Begin();
    job.RunOnCallingThread();
    steps->End();
    // Comes after End, so the kept text includes the closing bracket. A failed write returns 4
    // even when a database failed too.
    if (!parsed.outputPath.isEmpty()) {
        if (const QString failure = steps->WriteOutput(parsed.outputPath); !failure.isEmpty()) {
            Write(stderr, failure + u'\n');
            return 4;
        }
    }
    return job.failedDatabases() > 0 ? 1 : 0;
}
