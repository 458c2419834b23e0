// The rules that form program paths.
#pragma once

#include "platform/String.h"

// Joins a folder and a file name with exactly one separator; an empty folder gives the name.
void MakePath(const CString& folder, const CString& fileName, CString& result);

// The short form of an existing path where the platform has one; here always the path itself.
void ToShortPath(const CString& path, CString& result);
