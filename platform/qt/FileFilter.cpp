#include "platform/qt/FileFilter.h"

#include "platform/qt/QtText.h"

namespace {

QString NameFilter(const QString& description, const QString& pattern) {
    QString patterns = pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    patterns = patterns.simplified();
    // Descriptions usually name their patterns already, e.g. "Text Files (*.txt)".
    if (description.endsWith(QLatin1Char('(') + patterns + QLatin1Char(')'))) {
        return description;
    }
    return description + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

}  // namespace

QStringList ParseFileFilter(const char* filter) {
    const QStringList parts = ToQt(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) {
            break;  // the "||" at the end
        }
        if (parts[i + 1].trimmed().isEmpty()) {
            continue;
        }
        filters.append(NameFilter(parts[i], parts[i + 1]));
    }
    return filters;
}
