#pragma once

#include "common/RecordingSteps.h"
#include "common/TestSupport.h"

#include <QByteArray>
#include <QString>

// Text as UTF-8 with a byte-order mark and CR LF line ends.
QByteArray Utf8WithBom(const QString& text);

