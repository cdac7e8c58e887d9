#pragma once

#include "text/Segmentation.h"

// How the indexing job cuts a sentence into the words it looks up; the
// database check cuts stored sentences the same way.

