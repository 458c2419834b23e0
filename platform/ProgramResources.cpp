// Kept apart from Resources.cpp: only programs that embed a script (and so define
// EmbeddedProgramFiles) link this file.
#include "platform/Resources.h"

const ResourceScript& ProgramResources() {
    static const ResourceScript resources = [] {
        const std::vector<EmbeddedFile>& files = EmbeddedProgramFiles();
        const EmbeddedFile& script = files.front();
        return ResourceScript::Parse(
            std::string_view(reinterpret_cast<const char*>(script.data), script.size), files);
    }();
    return resources;
}
