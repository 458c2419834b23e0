// What an HICON points at: one icon group's .ico file, whose every size QIcon reads on first
// use (a QIcon needs the application object, an icon may be loaded before it exists).
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>
#include <vector>

#include "platform/WinTypes.h"

struct IconData {
    QString file;
    QIcon Icon() const;

private:
    mutable QIcon m_icon;
};

// Every image of an .ico file, in file order, through Qt's ICO reader (the qico image
// plugin); none when the file is missing or damaged.
std::vector<QImage> ReadIconFile(const QString& file);

// Loads an icon group of the program's resources once; the layer keeps it for the program's
// life. Null when the group is missing or any of its images cannot be decoded.
HICON LoadIconGroup(UINT resourceId);
QIcon IconOf(HICON icon);
