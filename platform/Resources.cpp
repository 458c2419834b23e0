#include "platform/Resources.h"

namespace {

const ResourceTables* g_tables = nullptr;

}  // namespace

bool RegisterProgramResources(const ResourceTables& tables) {
    g_tables = &tables;
    return true;
}

const DialogTemplate* FindDialog(int id) {
    if (g_tables == nullptr) {
        return nullptr;
    }
    for (const DialogTemplate& dialog : g_tables->dialogs) {
        if (dialog.id == id) {
            return &dialog;
        }
    }
    return nullptr;
}

const char* FindIconFile(int id) {
    if (g_tables == nullptr) {
        return nullptr;
    }
    for (const IconGroup& group : g_tables->iconGroups) {
        if (group.id == id) {
            return group.file;
        }
    }
    return nullptr;
}
