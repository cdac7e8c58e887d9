/*
 * Reads and restores two search options, the limit and the sample order, in combo boxes that the
 * caller keeps; the boxes hold all the state. MakeLimitEditable has to come before RestoreLimit,
 * which writes unlisted numbers into the edit field. The validator steers typing, and Limit uses
 * the same validator to repair what was left unfinished.
 */
#include "ui/SearchOptionBoxes.h"

#include <QComboBox>
#include <QLineEdit>
#include <QValidator>

namespace SearchOptionBoxes {

namespace {

    // Digits only, 1 to 100 000: a digit that would go beyond the top is refused
    // as it is typed; an empty box or 0 may stand while the user types.
    class LimitValidator final : public QValidator {
    public:
        using QValidator::QValidator;
        State validate(QString& input, int&) const override
        {
            if (input.isEmpty())
                return Intermediate;
            // Checked by hand because toLongLong would also take a sign or surrounding spaces,
            // such as "+5".
            for (QChar c : input) {
                if (c < u'0' || c > u'9')
                    return Invalid;
            }
            bool ok = false;
            const qint64 value = input.toLongLong(&ok);
            if (!ok || value > kMaxLimit)
                return Invalid;
            return value >= kMinLimit ? Acceptable : Intermediate;
        }
        void fixup(QString& input) const override
        {
            // Fails for an empty text, which becomes 20; "0" and "000" parse as 0 and become 1.
            bool ok = false;
            const int value = input.toInt(&ok);
            if (!ok)
                input = QString::number(kDefaultLimit);
            else if (value < kMinLimit)
                input = QString::number(kMinLimit);
        }
    };

} // namespace

void MakeLimitEditable(QComboBox* box)
{
    // Must come first: the line edit and the validator's place exist only in an editable box.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->lineEdit()->setMaxLength(QString::number(kMaxLimit).size());
    box->setValidator(new LimitValidator(box));
}

int Limit(QComboBox* box)
{
    QString text = box->currentText();
    int position = 0;
    if (box->validator() && box->validator()->validate(text, position) != QValidator::Acceptable) {
        box->validator()->fixup(text);
        box->setEditText(text);
    }
    return qBound(kMinLimit, text.toInt(), kMaxLimit);
}

void RestoreLimit(QComboBox* box, int position, int value)
{
    if (value >= kMinLimit && value <= kMaxLimit) {
        // A listed value is selected, an unlisted one such as 37 only fills the edit field, so the
        // current index need not match the text.
        const int listed = box->findText(QString::number(value));
        if (listed >= 0)
            box->setCurrentIndex(listed);
        else
            box->setEditText(QString::number(value));
        return;
    }
    box->setCurrentIndex(position >= 0 && position < box->count() ? position : -1);
}

int LimitPosition(const QComboBox* box)
{
    const int value = box->currentText().toInt();
    int position = 0;
    for (int i = 0; i < box->count(); ++i) {
        // The last entry not above the value wins, so the list must ascend: with 10, 20, 50 and
        // the text 37 the result is 1. A value below them all gives 0.
        if (box->itemText(i).toInt() <= value)
            position = i;
    }
    return position;
}

QComboBox* MakeSampleBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    // Sample and the saved settings go by these positions, so reordering the entries changes their
    // meaning.
    box->addItems({ QStringLiteral("по порядку"), QStringLiteral("поровну из каждой книги"),
        QStringLiteral("случайная") });
    box->setToolTip(QStringLiteral("Какие из найденных предложений показать, когда их больше лимита:\n"
                                   "по порядку — первые по номеру предложения;\n"
                                   "поровну из каждой книги — примерно одинаково из каждой книги;\n"
                                   "случайная — случайные, каждый поиск свои."));
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

SampleOrder Sample(const QComboBox* box)
{
    switch (box->currentIndex()) {
    case 1:
        return SampleOrder::Books;
    case 2:
        return SampleOrder::Random;
    default:
        return SampleOrder::First;
    }
}

void RestoreSample(QComboBox* box, int position)
{
    box->setCurrentIndex(position >= 0 && position < box->count() ? position : 0);
}

} // namespace SearchOptionBoxes
