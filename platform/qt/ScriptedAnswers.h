// The scripted answerers tests installed (see platform/ScriptedAnswers.h); empty when none.
#pragma once

#include "platform/ScriptedAnswers.h"

const MessageBoxAnswerer& CurrentMessageBoxAnswerer();
const FileDialogAnswerer& CurrentFileDialogAnswerer();
