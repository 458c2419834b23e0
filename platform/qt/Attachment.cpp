#include "platform/qt/Attachment.h"

Attachment::Attachment(CWnd& window, QWidget* widget) : QObject(widget), m_window(&window) {
    window.m_hWnd = widget;
    window.m_attachment = this;
}

Attachment::~Attachment() {
    if (m_window) {
        m_window->m_hWnd = nullptr;
        m_window->m_attachment = nullptr;
    }
}

void Attachment::WindowGoing() {
    m_window->m_hWnd = nullptr;
    m_window->m_attachment = nullptr;
    m_window = nullptr;
    delete this;
}
