#include "platform/Resources.h"

#include "platform/ResourceParser.h"

ResourceScript ResourceScript::Parse(std::string_view script,
                                     const std::vector<EmbeddedFile>& files) {
    ParsedScript parsed = ResourceParser(files).Parse(script);
    ResourceScript result;
    result.m_dialogs = std::move(parsed.dialogs);
    result.m_icons = std::move(parsed.icons);
    result.m_version = std::move(parsed.version);
    result.m_symbols = std::move(parsed.symbols);
    return result;
}

const DialogTemplate* ResourceScript::FindDialog(int id) const {
    for (const DialogTemplate& dialog : m_dialogs) {
        if (dialog.id == id) {
            return &dialog;
        }
    }
    return nullptr;
}

std::optional<std::string_view> ResourceScript::FindIconFile(int id) const {
    auto it = m_icons.find(id);
    if (it == m_icons.end()) {
        return std::nullopt;
    }
    return std::string_view(it->second);
}

std::optional<long> ResourceScript::Symbol(const std::string& name) const {
    auto it = m_symbols.find(name);
    if (it == m_symbols.end()) {
        return std::nullopt;
    }
    return it->second;
}
