#pragma once

#include "search/SearchTotals.h"

class QComboBox;
class QWidget;

// The limit box and the sample box of the main window: how many fragments a
// query line shows in one database, and which of its hits they are.
namespace SearchOptionBoxes {

inline constexpr int kMinLimit = 1;
inline constexpr int kMaxLimit = 100000;
inline constexpr int kDefaultLimit = 20;

// Makes the list editable: any whole number from 1 to 100 000 may be typed,
// the list keeps its values (a typed number is not added to it).
void MakeLimitEditable(QComboBox* box);
// The limit the box holds. Text left unfinished (empty, 0) is put right in
// the box first: 0 becomes 1, an empty box the default 20.
int Limit(QComboBox* box);
// Shows a saved limit: the number when one was saved (1 to 100 000), else the
// list position older settings keep (none shown when out of range).
void RestoreLimit(QComboBox* box, int position, int value);
// The list position settings keep beside the number, for older versions of
// the program: the value's own, else the largest list value below it.
int LimitPosition(const QComboBox* box);

// «по порядку», «поровну из каждой книги», «случайная», in SampleOrder's order.
QComboBox* MakeSampleBox(QWidget* parent);
SampleOrder Sample(const QComboBox* box);
// A saved position; anything out of range gives «по порядку».
void RestoreSample(QComboBox* box, int position);

} // namespace SearchOptionBoxes
