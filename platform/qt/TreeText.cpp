#include "platform/qt/TreeText.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Command.h"
#include "platform/qt/QtText.h"

namespace {

// Text is measured and decoded in slices of this size, so the window can paint between them
// even in an item of a gigabyte.
constexpr std::size_t kSlice = std::size_t{256} * 1024;
// An item counts as this many bytes of work beside its text.
constexpr std::size_t kItemWork = 256;

bool IsLineBreak(char c) {
    return c == '\n' || c == '\r';
}

// Lets the window paint now and then while a long text is built. False once the user has
// asked to leave, or the store was cleared meanwhile: its ids and texts are gone.
class Pacer {
public:
    explicit Pacer(const TreeStore& store) : m_store(store), m_clears(store.Clears()) {}

    bool Step(std::size_t bytes) {
        m_work += bytes + kItemWork;
        if (m_work >= kSlice) {
            m_work = 0;
            KeepWindowAlive();
        }
        return m_store.Clears() == m_clears && !LeaveRequested();
    }

private:
    const TreeStore& m_store;
    std::uint64_t m_clears;
    std::size_t m_work = 0;
};

// Writes UTF-16 straight into one string of the measured size: no growth copies and no
// second text in another encoding. Grows only when the locale's decoder asks for more room
// than the bytes it decodes, which UTF-8 never does.
class Utf16Writer {
public:
    explicit Utf16Writer(std::size_t measured)
        : m_text(static_cast<qsizetype>(measured) + 1, Qt::Uninitialized),
          m_decoder(LocalTextDecoder()) {
        m_out = m_text.data();
    }

    void Put(char16_t c, qsizetype count = 1) {
        Reserve(count);
        m_out = std::fill_n(m_out, count, QChar(c));
    }
    void PutDecoded(std::string_view bytes) {
        Reserve(m_decoder.requiredSpace(static_cast<qsizetype>(bytes.size())));
        m_out = m_decoder.appendToBuffer(
            m_out, QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    QString Take() {
        m_text.resize(Written());  // shrinking keeps the block: nothing is copied
        return std::move(m_text);
    }

private:
    qsizetype Written() const { return m_out - m_text.constData(); }
    void Reserve(qsizetype room) {
        if (m_text.size() - Written() >= room) {
            return;
        }
        const qsizetype written = Written();
        m_text.resize(written);
        m_text.reserve(written + std::max(room, written / 2));
        m_text.resize(m_text.capacity());
        m_out = m_text.data() + written;
    }

    QString m_text;
    QStringDecoder m_decoder;
    QChar* m_out;
};

// One item's text with its line breaks written as \n and \r, decoded slice by slice. A slice
// ends before a byte that continues a character, so no character is cut in two.
bool PutItemText(std::string_view text, Utf16Writer& out, Pacer& pacer) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t from = at;
        const std::size_t stop = std::min(text.size(), at + kSlice);
        const auto found = std::find_if(text.begin() + at, text.begin() + stop, IsLineBreak);
        std::size_t end = static_cast<std::size_t>(found - text.begin());
        if (end == stop && stop < text.size()) {
            for (int back = 0;
                 back < 3 && end > at + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80;
                 ++back) {
                --end;
            }
        }
        out.PutDecoded(text.substr(at, end - at));
        at = end;
        if (at < text.size() && IsLineBreak(text[at])) {
            out.Put(u'\\');
            out.Put(text[at] == '\n' ? u'n' : u'r');
            ++at;
        }
        if (!pacer.Step(at - from)) {
            return false;
        }
    }
    return true;
}

// Depth first without recursion from `first` through the items with ids below `end`; calls
// visit(id, depth) for each, depth 0 for `first`. False when a visit says so.
template <typename Visit>
bool Walk(const TreeStore& store, TreeStore::ItemId first, std::size_t end, Visit&& visit) {
    struct Level {
        TreeStore::ItemId id;
        std::size_t next;
        std::size_t count;
    };
    if (!visit(first, std::size_t{0})) {
        return false;
    }
    std::vector<Level> levels{{first, 0, store.ChildrenBelow(first, end)}};
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.count) {
            levels.pop_back();
            continue;
        }
        const TreeStore::ItemId child = store.Child(level.id, level.next++);
        if (!visit(child, levels.size())) {
            return false;
        }
        levels.push_back({child, 0, store.ChildrenBelow(child, end)});
    }
    return true;
}

}  // namespace

// Two walks: the first measures the text, the second writes it into a string of that size.
QString IndentedText(const TreeStore& store, TreeStore::ItemId first, std::size_t end) {
    Pacer pacer(store);
    std::size_t measured = 0;
    const bool complete = Walk(store, first, end, [&](TreeStore::ItemId id, std::size_t depth) {
        const std::string_view text = store.Text(id);
        measured += (id == first ? 0 : 1) + 2 * depth;
        for (std::size_t at = 0; at < text.size(); at += kSlice) {
            const std::string_view slice = text.substr(at, kSlice);
            // Each byte gives at most one UTF-16 unit in UTF-8; an escaped break gives two.
            measured += slice.size() + std::count_if(slice.begin(), slice.end(), IsLineBreak);
            if (!pacer.Step(slice.size())) {
                return false;
            }
        }
        return text.empty() ? pacer.Step(0) : true;
    });
    if (!complete) {
        return {};
    }

    Utf16Writer out(measured);
    const bool written = Walk(store, first, end, [&](TreeStore::ItemId id, std::size_t depth) {
        if (id != first) {
            out.Put(u'\n');
        }
        out.Put(u' ', 2 * static_cast<qsizetype>(depth));
        const std::string_view text = store.Text(id);
        return text.empty() ? pacer.Step(0) : PutItemText(text, out, pacer);
    });
    return written ? out.Take() : QString();
}
