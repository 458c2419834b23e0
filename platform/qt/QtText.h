// Text crosses between the program's bytes and Qt's strings only here. The program's texts are
// in the locale's encoding; file names in the file system's (QFile's); the texts the build
// writes into Qt's resources, and their paths, in UTF-8.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <string_view>

#include "platform/String.h"

inline QString ToQt(std::string_view text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}
inline QString ToQt(const char* text) {
    return QString::fromLocal8Bit(text ? text : "");
}
inline QString ToQt(const CString& text) {
    return QString::fromLocal8Bit(text.c_str(), text.GetLength());
}

// The bytes as they are, for keeping beside a widget's text.
inline QByteArray ToQtBytes(const CString& text) {
    return QByteArray(text.c_str(), text.GetLength());
}
inline CString FromQtBytes(const QByteArray& bytes) {
    return CString(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

inline CString FromQt(const QString& text) {
    return FromQtBytes(text.toLocal8Bit());
}

inline QString FileNameToQt(const CString& path) {
    return QFile::decodeName(path.c_str());
}
inline CString FileNameFromQt(const QString& path) {
    return FromQtBytes(QFile::encodeName(path));
}

inline QString Utf8ToQt(const char* text) {
    return QString::fromUtf8(text ? text : "");
}
inline QString Utf8ToQt(const QByteArray& text) {
    return QString::fromUtf8(text);
}

// For decoding the program's texts piece by piece into a buffer of one's own, as ToQt would.
inline QStringDecoder LocalTextDecoder() {
    return QStringDecoder(QStringDecoder::System, QStringDecoder::Flag::Stateless |
                                                      QStringDecoder::Flag::ConvertInitialBom);
}
