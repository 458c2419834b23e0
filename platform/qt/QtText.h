// Text crosses between the program's bytes and Qt's strings only here.
#pragma once

#include <QByteArray>
#include <QString>

#include "platform/String.h"

inline QString ToQt(const char* text) {
    return QString::fromLocal8Bit(text ? text : "");
}
inline QString ToQt(const CString& text) {
    return QString::fromLocal8Bit(text.c_str(), text.GetLength());
}
inline CString FromQt(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    return CString(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}
