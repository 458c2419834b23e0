#include "platform/qt/Attachment.h"

void Attachment::Detach(CWnd& window) {
    QWidget* widget = WidgetOf(&window);
    if (widget == nullptr) {
        return;
    }
    for (QObject* child : widget->children()) {
        auto* attachment = dynamic_cast<Attachment*>(child);
        if (attachment && attachment->m_window == &window) {
            attachment->m_window = nullptr;
            delete attachment;
            break;
        }
    }
    window.m_hWnd = nullptr;
}
