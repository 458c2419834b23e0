// A text from outside (a name from the server, a path, a line a program wrote) placed inside a
// sentence of ours, as the locale's bytes (UTF-8).
#pragma once

#include "platform/String.h"

// The text between U+2068 FIRST STRONG ISOLATE and U+2069 POP DIRECTIONAL ISOLATE, so that its
// direction (a right-to-left override, Hebrew letters) cannot carry over into our words, nor
// ours into it. Inside, the isolates are balanced (a stray U+2069 would end ours early, an open
// one would take in our words), and each character that ends a line or a paragraph is written
// as an escape ("\n", "\r", "\u2029"): a paragraph's end would end the isolate as well, and a
// line's end would let a name pass for a sentence of ours.
CString Isolated(const CString& text);
