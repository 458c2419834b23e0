// The open-file dialog's filter: "description|pattern|...||" becomes Qt name filters,
// "Description (pattern ...)", with ';'-separated patterns split into Qt's spaces.
#pragma once

#include <QStringList>

QStringList ParseFileFilter(const char* filter);
