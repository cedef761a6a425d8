// The KX40 model's trace lines: off unless the user asks for a trace.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(kx40ModelLog)
