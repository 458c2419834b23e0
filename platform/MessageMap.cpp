#include "platform/MessageMap.h"

namespace {

const MessageMapEntry* FindEntry(const MessageMap* map, UINT message, int code, UINT id) {
    for (; map != nullptr; map = map->base ? map->base() : nullptr) {
        for (std::size_t i = 0; i < map->count; ++i) {
            const MessageMapEntry& entry = map->entries[i];
            if (entry.message == message && entry.code == code && entry.id == id) {
                return &entry;
            }
        }
    }
    return nullptr;
}

}  // namespace

bool CCmdTarget::Dispatch(UINT message, int code, UINT id, MessageArgs& args,
                          LRESULT* handlerResult) {
    const MessageMapEntry* entry = FindEntry(GetMessageMap(), message, code, id);
    if (entry == nullptr) {
        return false;
    }
    const LRESULT result = entry->handler(*this, args);
    if (handlerResult) {
        *handlerResult = result;
    }
    return true;
}
