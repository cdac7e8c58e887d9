// The matched words of a hit sentence and the export formats built on them.
#include "SearchFixtures.h"
#include "common/StrictCsv.h"
#include "search/MatchedWords.h"
#include "search/QueryTree.h"
#include "search/ResultExport.h"
#include "text/Segmentation.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const WORDS_CHECKER& Dictionary()
{
    return FixtureDictionary();
}

// Drops the positions so that expected lists can be written as plain texts; spans are checked
// separately.
QStringList Texts(const QList<MatchedWord>& words)
{
    QStringList texts;
    for (const MatchedWord& word : words)
        texts.append(word.text);
    return texts;
}

// The spans cut the same words as SplitWords, so highlighting marks what indexing stored.
TEST(WordSpans, CutTheWordsSplitWordsCuts)
{
    // Runs of 21 and 20 letters share one text, so both functions must agree on each side of a
    // length limit. The last text ends in 19 letters plus a stress mark and a soft hyphen: 21 code
    // units, which shows whether such marks count towards the length.
    const QString longWord(21, u'к');
    const QStringList texts = { QString(), QStringLiteral("Кот"),
        QStringLiteral("«Кот», сказал пёс... — дома!"), QStringLiteral("  a|b\\c\tд\r\nе  "),
        longWord + QStringLiteral(" кот ") + longWord.left(20), QStringLiteral("кто-то по-русски"),
        // Printed text: a no-break space, „quotes‘, a stress mark and soft hyphens.
        QStringLiteral("–\u00a0мо\u00adло\u00adко́ „да‘ ") + longWord.left(19)
            + QStringLiteral("\u0301\u00ad") };
    for (const QString& text : texts) {
        QStringList words;
        SplitWords(text, words, kMaxWordLength);
        // Spans index the original text, while SplitWords returns folded words, so each slice is
        // folded before the two lists are compared.
        QStringList cut;
        for (const WordSpan& span : WordSpans(text, kMaxWordLength))
            cut.append(FoldWord(QStringView(text).sliced(span.position, span.length)));
        EXPECT_EQ(cut, words) << text.toStdString();
    }
}

TEST(MatchedWords, ExactFormsOrAnyFormOfTheQueryWords)
{
    // 18 letters plus "кот" make 21 characters, so a matcher that looked only at the tail of the
    // word would report it.
    const QString longWord = QString(18, u'ж') + QStringLiteral("кот");
    // Exact matching ignores case but not the form: "кот дом" marks "КОТ" and passes over "Кота"
    // and "дома". With any form allowed, all three are marked. Expected words keep the spelling of
    // the sentence, and repeated words are listed each time they occur.
    const struct {
        const char* sentence;
        const char* query;
        bool exact;
        QStringList expected;
    } cases[] = {
        { "Кота и КОТ видел пёс у дома.", "кот дом", true, { "КОТ" } },
        { "Кота и КОТ видел пёс у дома.", "кот дом", false, { "Кота", "КОТ", "дома" } },
        { "Кота и КОТ видел пёс у дома.", "ПСА", false, { "пёс" } },
        { "Кота и КОТ видел пёс у дома.", "пса", true, {} },
        { "Кот, кот и кот.", "коту", false, { "Кот", "кот", "кот" } },
        { "Кот спал.", "xyz неизвестно", false, {} },
        { "Кот спал.", "", false, {} },
        { "", "кот", false, {} },
    };
    for (const auto& c : cases) {
        const QString sentence = QString::fromUtf8(c.sentence);
        const QList<MatchedWord> matched
            = MatchedWords(sentence, QString::fromUtf8(c.query), Dictionary(), c.exact);
        EXPECT_EQ(Texts(matched), c.expected) << c.sentence << " / " << c.query << " / " << c.exact;
        // The span has to point into the unmodified sentence, since highlighting needs to cut
        // exactly the text that was reported.
        for (const MatchedWord& word : matched)
            EXPECT_EQ(sentence.sliced(word.span.position, word.span.length), word.text);
    }
    // A word longer than indexing keeps is never matched, even when it ends in a query word.
    EXPECT_EQ(Texts(MatchedWords(
                  longWord + QStringLiteral(" пёс"), QStringLiteral("кот пёс"), Dictionary(), false)),
        QStringList({ "пёс" }));
}

// A dictionary that only looks words up, as forms.db itself does: any-form
// highlighting then looks each word of a sentence up.
class LookupOnly final : public WordLookup {
public:
    explicit LookupOnly(const WordLookup& dictionary)
        : dictionary_(dictionary)
    {
    }
    // Only these look-up operations are forwarded. Anything else WordLookup may offer keeps its
    // base behaviour, which is what sets this object apart from the dictionary it wraps.
    bool IsReady() const override { return dictionary_.IsReady(); }
    bool Find(QStringView word, int32_t& id, int32_t& initformId) const override
    {
        return dictionary_.Find(word, id, initformId);
    }
    DictionaryVersion version() const override { return dictionary_.version(); }
    void VisitPrefix(QStringView prefix, const PrefixVisitor& visit) const override
    {
        dictionary_.VisitPrefix(prefix, visit);
    }

private:
    // Held by reference, so the wrapped dictionary must outlive this object.
    const WordLookup& dictionary_;
};

// With the spellings of the query's words listed, any-form highlighting marks
// by spelling what looking each word of the sentence up marks: a spelling two
// lexemes share for the lexeme the look-up finds, forms of other letters, ё
// and е as the dictionary spells them, a word outside the dictionary by its
// spelling; and with a prefix in the line, as before.
TEST(MatchedWords, SpellingsOfTheQueryWordsMarkWhatLookingUpMarks)
{
    WORDS_CHECKER dictionary;
    // Each entry holds an id, a spelling and the id of its initial form. "стали" is listed under
    // both 10 and 20, "шёл" and "шел" both lead to 31, and "мёл" belongs to "мести" while "мел"
    // stands for itself. These are the cases where matching by spelling could drift from looking
    // words up.
    ASSERT_TRUE(BuildDictionary(dictionary,
        { { 10, "стать", 10 }, { 11, "стали", 10 }, { 12, "стал", 10 }, { 20, "сталь", 20 },
            { 21, "стали", 20 }, { 22, "сталью", 20 }, { 31, "идти", 31 }, { 30, "шёл", 31 },
            { 32, "шел", 31 }, { 40, "я", 40 }, { 41, "меня", 40 }, { 50, "мел", 50 }, { 60, "мёл", 61 },
            { 61, "мести", 61 } }));
    // Wraps the same dictionary, so any difference between the two matchers comes from the route
    // taken and not from the data.
    const LookupOnly lookup(dictionary);
    const char* const sentences[] = { "Стали стали из стали, сталью.", "Я шёл, меня ждали; шел снег.",
        "Мел мёл и мёл Савельич, савельич.", "Стал я сталью", "" };
    // Besides single words, the lines cover quoted phrases, a prefix, a word with a minus sign and
    // a word the dictionary lacks.
    const char* const lines[] = { "сталь", "стать", "стали", "идти", "шел", "шёл", "меня", "мел", "мести",
        "савельич", "\"я шёл\"", "\"стали стали\"~1", "стал* я", "мел -мёл", "ничто" };
    // Counts matches over all pairs. Two matchers that both found nothing would agree everywhere,
    // so the total must exceed 20 for the comparison to mean anything.
    int marked = 0;
    for (const char* line : lines) {
        const QueryTree tree = ParseQueryLine(QString::fromUtf8(line));
        // Both matchers are built once per line from the same tree and then reused for every
        // sentence, so a match must not depend on the sentences seen before.
        const LineMatcher bySpelling(tree, dictionary, false);
        const LineMatcher byLookUp(tree, lookup, false);
        for (const char* sentence : sentences) {
            const QList<MatchedWord> matched = bySpelling.Match(QString::fromUtf8(sentence));
            EXPECT_EQ(matched, byLookUp.Match(QString::fromUtf8(sentence))) << line << " / " << sentence;
            marked += int(matched.size());
        }
    }
    EXPECT_GT(marked, 20);
    // Neither marked word shares its spelling with "идти"; they are reached only through the
    // common initial form 31.
    EXPECT_EQ(Texts(LineMatcher(ParseQueryLine(QStringLiteral("идти")), dictionary, false)
                        .Match(QString::fromUtf8(sentences[1]))),
        QStringList({ "шёл", "шел" }));
    EXPECT_EQ(Texts(LineMatcher(ParseQueryLine(QStringLiteral("савельич")), dictionary, false)
                        .Match(QString::fromUtf8(sentences[2]))),
        QStringList({ "Савельич", "савельич" }));
}

// A fragment as the search job makes it: its matches are those of its hit sentence.
SearchFragment Fragment(bool exact = false)
{
    SearchFragment fragment;
    fragment.queryLine = QStringLiteral("кот дом");
    // The comma, quotes, pipe and line break in these values are characters that could collide
    // with the separators of an export format.
    fragment.databasePath = QStringLiteral("/базы/a,b.db");
    fragment.hitSentenceId = 11;
    fragment.book = { 3, QStringLiteral("Повесть \"Дом\""), QStringLiteral("/тексты/повесть|1.txt") };
    // The hit has id 11 and sits at index 2. The matches below are taken from that index, so it
    // and hitSentenceId must change together.
    fragment.sentences = { { 9, QStringLiteral("Лес.") }, { 10, QStringLiteral("Пёс, \"друг\".") },
        { 11, QStringLiteral("Кот у дома,\r\nа кота нет.") }, { 12, QStringLiteral("Конец | всё.") } };
    fragment.matches = MatchedWords(fragment.sentences[2].text, fragment.queryLine, Dictionary(), exact);
    return fragment;
}

TEST(ResultRecord, SplitsTheFragmentAroundItsHit)
{
    // Sentences 9 and 10 are joined by one space into the context before the hit, and 12 becomes
    // the context after it. The line break inside the hit is kept.
    const ResultRecord record = MakeResultRecord(Fragment());
    EXPECT_EQ(record.queryLine, QStringLiteral("кот дом"));
    EXPECT_EQ(record.database, QStringLiteral("/базы/a,b.db"));
    EXPECT_EQ(record.bookTitle, QStringLiteral("Повесть \"Дом\""));
    EXPECT_EQ(record.fileName, QStringLiteral("/тексты/повесть|1.txt"));
    EXPECT_EQ(record.hitSentenceId, 11);
    EXPECT_EQ(record.contextBefore, QStringLiteral("Лес. Пёс, \"друг\"."));
    EXPECT_EQ(record.hitSentence, QStringLiteral("Кот у дома,\r\nа кота нет."));
    EXPECT_EQ(record.contextAfter, QStringLiteral("Конец | всё."));
    EXPECT_EQ(record.matchedWords, QStringList({ "Кот", "дома", "кота" }));
    EXPECT_EQ(MakeResultRecord(Fragment(true)).matchedWords, QStringList({ "Кот" }));

    // The hit sentence's row is missing: every sentence is context, nothing matched.
    SearchFragment missing = Fragment();
    // The ids run from 9 to 12, so 50 fits none of them.
    missing.hitSentenceId = 50;
    missing.book = BookInfo();
    // These matches were computed for sentence 11, which is no longer the hit.
    missing.matches.clear();
    const ResultRecord empty = MakeResultRecord(missing);
    EXPECT_EQ(empty.hitSentence, QString());
    EXPECT_EQ(empty.contextAfter, QString());
    EXPECT_EQ(
        empty.contextBefore, QStringLiteral("Лес. Пёс, \"друг\". Кот у дома,\r\nа кота нет. Конец | всё."));
    EXPECT_TRUE(empty.matchedWords.isEmpty());
    EXPECT_EQ(empty.bookTitle, QString());
}

QList<ResultRecord> AwkwardRecords()
{
    ResultRecord plain = MakeResultRecord(Fragment());
    ResultRecord blanks;
    blanks.hitSentence = QStringLiteral("  пробелы по краям  ");
    blanks.contextBefore = QStringLiteral("\"");
    blanks.contextAfter = QStringLiteral("\"\",,\n\n");
    // Holds a real tab, then a backslash followed by the letter n. Unless the backslash itself is
    // escaped, those last two characters would read back as a line break.
    blanks.queryLine = QStringLiteral("a\tb\\n");
    return { plain, blanks };
}

TEST(ResultsCsv, FileReadsBackFieldForFieldWithAStrictReader)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QList<ResultRecord> records = AwkwardRecords();
    const QString path = dir.filePath(QStringLiteral("результаты.csv"));
    ASSERT_TRUE(WriteResultsCsvFile(path, records).ok());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "spreadsheets take the file for UTF-8 by its mark";
    // The three bytes of the mark are cut off first, so the header row begins with its first
    // column name.
    const CsvTable table = ReadStrictCsv(QString::fromUtf8(bytes.mid(3)));
    ASSERT_EQ(table.error, QString());
    // One header and two records. The line breaks inside quoted fields must not add rows.
    ASSERT_EQ(table.rows.size(), 3);
    EXPECT_EQ(table.rows.at(0), ResultColumns());
    // The sentence id is written as text, and the matched words share one field, joined by spaces.
    EXPECT_EQ(table.rows.at(1),
        QStringList({ "кот дом", "/базы/a,b.db", "Повесть \"Дом\"", "/тексты/повесть|1.txt", "11",
            "Лес. Пёс, \"друг\".", "Кот у дома,\r\nа кота нет.", "Конец | всё.", "Кот дома кота" }));
    EXPECT_EQ(table.rows.at(2), ResultFields(records.at(1)));
    // Column 7 is the context after the hit; its quotes, commas and two trailing line feeds must
    // all survive.
    EXPECT_EQ(table.rows.at(2).at(7), QStringLiteral("\"\",,\n\n"));

    // A failure says why and names the file; nothing is left behind.
    const QString missing = dir.filePath(QStringLiteral("нет/такой/папки.csv"));
    const Status failed = WriteResultsCsvFile(missing, records);
    EXPECT_TRUE(failed.failed());
    EXPECT_TRUE(failed.message().startsWith(QStringLiteral("Не удалось записать файл ") + missing + ": "))
        << failed.message().toStdString();
    // The message must be longer than its fixed beginning, meaning that a reason follows the
    // colon.
    EXPECT_GT(failed.message().size(), (QStringLiteral("Не удалось записать файл ") + missing + ": ").size());
    EXPECT_FALSE(QFile::exists(missing));
}

TEST(ResultsCsv, StrictReaderRejectsWhatRfc4180Forbids)
{
    // In turn: a quote inside a bare field, text after a closing quote, an unclosed quote, a bare
    // line feed, a last record without a line end, and a carriage return with no line feed.
    for (const char* bad : { "a\"b\r\n", "\"a\"b\r\n", "a\r\n\"b\r\n", "a\nb\r\n", "a,b", "a,\r" })
        EXPECT_NE(ReadStrictCsv(QString::fromUtf8(bad)).error, QString()) << bad;
    // The doubled quote stands for one, the line break inside quotes is data, and the trailing
    // comma opens an empty last field.
    EXPECT_EQ(
        ReadStrictCsv(QStringLiteral("\"a\"\"\r\n\",\r\n")).rows, QList<QStringList>({ { "a\"\r\n", "" } }));
}

// Undoes TsvEscape, so the round trip below can compare fields with their originals.
QString TsvUnescape(const QString& field)
{
    QString text;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // A backslash at the very end has no partner and is kept as it is.
        if (field[i] != u'\\' || i + 1 == field.size()) {
            text += field[i];
            continue;
        }
        // Moving past both characters keeps an escaped backslash from pairing with what follows:
        // two backslashes and a "t" come back as one backslash and a "t", not as a tab.
        const QChar next = field[++i];
        text += next == u't' ? QChar(u'\t')
            : next == u'n'   ? QChar(u'\n')
            : next == u'r'   ? QChar(u'\r')
                             : next;
    }
    return text;
}

TEST(ResultsTsv, OneLinePerRecordAndFieldsComeBack)
{
    for (const ResultRecord& record : AwkwardRecords()) {
        const QStringList fields = ResultFields(record);
        QString line = TsvLine(fields);
        ASSERT_TRUE(line.endsWith(u'\n'));
        // The closing line feed is removed first, so any break still found must have come from a
        // field.
        line.chop(1);
        EXPECT_FALSE(line.contains(u'\n') || line.contains(u'\r'));
        const QStringList cut = line.split(u'\t');
        // Tabs inside fields are escaped, so the split gives one piece per field. A different
        // count stops the test before the loop indexes both lists.
        ASSERT_EQ(cut.size(), fields.size());
        for (qsizetype i = 0; i < fields.size(); ++i)
            EXPECT_EQ(TsvUnescape(cut.at(i)), fields.at(i));
    }
    // The backslash typed in the text is doubled while the real tab becomes "\t", so the two stay
    // distinguishable.
    EXPECT_EQ(TsvEscape(QStringLiteral("a\\tb\t")), QStringLiteral("a\\\\tb\\t"));
}

TEST(ResultsJson, OneObjectPerRecordWithItsKeys)
{
    const ResultRecord record = AwkwardRecords().at(0);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(ResultJson(record), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    const QJsonObject object = document.object();
    EXPECT_EQ(object.value("query").toString(), record.queryLine);
    EXPECT_EQ(object.value("database").toString(), record.database);
    EXPECT_EQ(object.value("book_title").toString(), record.bookTitle);
    EXPECT_EQ(object.value("file_name").toString(), record.fileName);
    // toInt() gives 0 for a JSON string, so this also requires the id to be written as a number.
    EXPECT_EQ(object.value("hit_sentence_id").toInt(), 11);
    EXPECT_EQ(object.value("context_before").toString(), record.contextBefore);
    EXPECT_EQ(object.value("hit_sentence").toString(), record.hitSentence);
    EXPECT_EQ(object.value("context_after").toString(), record.contextAfter);
    EXPECT_EQ(object.value("matched_words").toVariant().toStringList(), record.matchedWords);
    // The hit sentence contains a line break, yet the output has no raw line feed, so a record
    // fits on one line.
    EXPECT_FALSE(ResultJson(record).contains('\n'));
}

} // namespace
