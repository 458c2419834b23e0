// For the tests of the check's race: a step run between a program's check and its start, where
// another user would have to act to change what runs. The program never sets it.
#pragma once

#include <functional>

// Null removes it.
void SetBetweenCheckAndStart(std::function<void()> step);
