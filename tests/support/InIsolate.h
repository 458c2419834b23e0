// How a name from outside stands inside a sentence of ours (platform/Isolate.h), for a name
// with nothing in it that the isolate has to write otherwise: between U+2068 and U+2069.
#pragma once

#include <string>

namespace kvtest {

inline std::string InIsolate(const std::string& name) {
    return "\xe2\x81\xa8" + name + "\xe2\x81\xa9";
}

}  // namespace kvtest
