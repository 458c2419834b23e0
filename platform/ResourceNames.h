// The standard names a resource script may use without including a header: window, dialog
// and control styles, language ids, version-block constants and the common button ids.
#pragma once

#include <optional>
#include <string_view>

std::optional<long> StandardResourceName(std::string_view name);

// Headers the platform's resource compiler supplies itself; their names come from the table
// above, so an #include of one of them is satisfied without a file.
bool IsStandardResourceHeader(std::string_view fileName);
