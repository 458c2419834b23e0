// The answer the desktop's end-session dialog gave, for the one question of the exit routine
// that follows it (the layer's message boxes ask here before they show).
#pragma once

#include <functional>
#include <optional>

#include "platform/WinTypes.h"

// Runs the application's exit routine with its question answered as the desktop's dialog
// answered it: the first OK/Cancel box it opens gets OK without showing.
int RunExitAnsweredByDesktop(const std::function<int()>& exitRoutine);
// For the layer's message boxes: the answer the desktop already gave to a box of this type.
std::optional<int> AnswerGivenByDesktop(UINT type);
