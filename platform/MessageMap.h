// Message maps: a static table per class that binds window messages, button clicks and
// notifications to member functions. A class declares DECLARE_MESSAGE_MAP() and defines
// its table with BEGIN_MESSAGE_MAP ... END_MESSAGE_MAP; messages not in the table go on to the
// base class's table. Dispatch only dispatches: what a handler throws goes to its caller (the
// window side reports it, see platform/qt/HandlerGuard.h).
#pragma once

#include <cstddef>
#include <iterator>

#include "platform/WinTypes.h"

#define afx_msg

class CCmdTarget;

struct MessageArgs {
    NMHDR* nmhdr = nullptr;
    LRESULT* result = nullptr;
};

struct MessageMapEntry {
    UINT message;
    int code;  // notification code (BN_CLICKED, TVN_..., NM_...) or 0
    UINT id;   // control or command id, 0 for window messages
    LRESULT (*handler)(CCmdTarget& target, MessageArgs& args);
};

struct MessageMap {
    const MessageMap* (*base)();  // null at the top of the chain
    const MessageMapEntry* entries;
    std::size_t count;
};

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // Finds the handler for a message in this class's table or a base class's and runs it.
    // Returns false when no table has an entry for it. Whatever the handler throws passes
    // through.
    bool Dispatch(UINT message, int code, UINT id, MessageArgs& args,
                  LRESULT* handlerResult = nullptr);

    static const MessageMap* GetThisMessageMap() { return nullptr; }

protected:
    virtual const MessageMap* GetMessageMap() const { return nullptr; }
};

#define DECLARE_MESSAGE_MAP()                     \
protected:                                        \
    static const MessageMap* GetThisMessageMap(); \
    const MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)          \
    const MessageMap* theClass::GetMessageMap() const { \
        return GetThisMessageMap();                     \
    }                                                   \
    const MessageMap* theClass::GetThisMessageMap() {   \
        using ThisClass = theClass;                     \
        using TheBaseClass = baseClass;                 \
        static const MessageMapEntry entries[] = {
#define END_MESSAGE_MAP()                                                                       \
    }                                                                                           \
    ;                                                                                           \
    static const MessageMap map{&TheBaseClass::GetThisMessageMap, entries, std::size(entries)}; \
    return &map;                                                                                \
    }

#define KV_MSG_THUNK(call)                                                  \
    [](CCmdTarget& target, [[maybe_unused]] MessageArgs& args) -> LRESULT { \
        [[maybe_unused]] auto& self = static_cast<ThisClass&>(target);      \
        call;                                                               \
    }

#define ON_WM_PAINT()                                          \
    { WM_PAINT, 0, 0, KV_MSG_THUNK(self.OnPaint(); return 0) } \
    ,
#define ON_WM_QUERYDRAGICON() \
    {WM_QUERYDRAGICON, 0, 0,  \
     KV_MSG_THUNK(return reinterpret_cast<LRESULT>(self.OnQueryDragIcon()))},
#define ON_WM_QUERYENDSESSION() \
    {WM_QUERYENDSESSION, 0, 0, KV_MSG_THUNK(return self.OnQueryEndSession())},
#define ON_COMMAND(id, memberFxn)                                                      \
    { WM_COMMAND, 0, static_cast<UINT>(id), KV_MSG_THUNK(self.memberFxn(); return 0) } \
    ,
#define ON_BN_CLICKED(id, memberFxn)                                                            \
    { WM_COMMAND, BN_CLICKED, static_cast<UINT>(id), KV_MSG_THUNK(self.memberFxn(); return 0) } \
    ,
#define ON_NOTIFY(code, id, memberFxn)                                      \
    {                                                                       \
        WM_NOTIFY, code, static_cast<UINT>(id),                             \
            KV_MSG_THUNK(self.memberFxn(args.nmhdr, args.result); return 0) \
    }                                                                       \
    ,
