#pragma once

#include "text/Segmentation.h"

// How the indexing job cuts a sentence into the words it looks up; the
// database check cuts stored sentences the same way. How many words a capped
// sentence keeps (kWordWindow) is in Segmentation.h, which the search shares.
