#pragma once

#include "common/Status.h"

#include <functional>

class QWidget;

// Runs work on a thread of its own and returns its status when it is done. The
// window stays painted meanwhile: a local event loop serves it, with the wait
// cursor shown and the window disabled, so that nothing in it can start other
// work or close it before this returns. For work of seconds to minutes (the
// maintenance commands); it must not touch widgets.
Status RunOffUiThread(QWidget* window, const std::function<Status()>& work);
