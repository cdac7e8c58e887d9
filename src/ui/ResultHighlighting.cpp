/*
 * Writes search results into a text box with the matched words picked out, and finds the result
 * that a given line belongs to. Append adds the fragments at the document's end and tags each of
 * their text blocks with the fragment's index. FragmentIndexAt later reads that tag back from a
 * block, so no separate table of line numbers is needed.
 */
#include "ui/ResultHighlighting.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBlockUserData>
#include <QTextCursor>

namespace ResultHighlighting {

namespace {

    class FragmentTag final : public QTextBlockUserData {
    public:
        explicit FragmentTag(int index)
            : index(index)
        {
        }
        const int index;
    };

    // The hit sentence: its matched words in MatchFormat, the rest as plain text.
    void InsertHitSentence(QTextCursor& cursor, const QString& text, const QList<MatchedWord>& matched)
    {
        // The end of what is already written. Matches must be in ascending order and must not
        // overlap, or the slice length would turn negative. For "the red sun" with a match at 4 of
        // length 3, this writes "the ", then "red" highlighted, sets done to 7 and leaves " sun"
        // for the end.
        qsizetype done = 0;
        for (const MatchedWord& word : matched) {
            cursor.insertText(text.sliced(done, word.span.position - done), QTextCharFormat());
            cursor.insertText(word.text, MatchFormat());
            done = word.span.position + word.span.length;
        }
        cursor.insertText(text.sliced(done), QTextCharFormat());
    }

    void TagBlocks(QTextDocument* document, int firstBlock, int lastBlock, int index)
    {
        // A block takes ownership of its user data, so each one gets an object of its own.
        for (int number = firstBlock; number <= lastBlock; ++number)
            document->findBlockByNumber(number).setUserData(new FragmentTag(index));
    }

} // namespace

QTextCharFormat MatchFormat()
{
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    format.setForeground(QColor(0xB0, 0x1E, 0x1E));
    return format;
}

QTextCharFormat ContextFormat()
{
    QTextCharFormat format;
    format.setForeground(QColor(0x80, 0x80, 0x80));
    return format;
}

void Append(QPlainTextEdit* box, const QList<SearchFragment>& fragments, int firstIndex)
{
    const QString separator = QString::fromLatin1(kSearchSeparator);
    const QString lineEnd = QStringLiteral("\n");
    QTextCursor cursor(box->document());
    cursor.movePosition(QTextCursor::End);
    // Groups all insertions into one edit, so the layout is updated once at the end.
    cursor.beginEditBlock();
    for (qsizetype i = 0; i < fragments.size(); ++i) {
        const SearchFragment& fragment = fragments.at(i);
        // The cursor stands at the start of an empty block here if the box was empty or ended with
        // an earlier Append, so this is the fragment's first line.
        const int firstBlock = cursor.blockNumber();
        // Line for line as ResultText writes them.
        for (const FragmentSentence& sentence : fragment.sentences) {
            if (sentence.id == fragment.hitSentenceId)
                InsertHitSentence(cursor, sentence.text, fragment.matches);
            else
                cursor.insertText(sentence.text, ContextFormat());
            // The plain format is given explicitly; without it the text would take on the format
            // of the character before it.
            cursor.insertText(lineEnd, QTextCharFormat());
        }
        cursor.insertText(separator, QTextCharFormat());
        // Tagged before the last line end, so the block that this opens stays free for the next
        // fragment. Counting from firstIndex lets results added in several batches keep one
        // running number.
        TagBlocks(box->document(), firstBlock, cursor.blockNumber(), firstIndex + int(i));
        cursor.insertText(lineEnd, QTextCharFormat());
    }
    cursor.endEditBlock();
}

int FragmentIndexAt(const QTextBlock& block)
{
    // A block without a tag, such as the empty one at the end, yields null and so -1.
    const auto* tag = dynamic_cast<const FragmentTag*>(block.userData());
    return tag ? tag->index : -1;
}

} // namespace ResultHighlighting
