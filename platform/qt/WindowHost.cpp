#include "platform/qt/WindowHost.h"

#include <QApplication>
#include <QScreen>
#include <algorithm>
#include <vector>

#include "platform/qt/DialogBuilder.h"
#include "platform/qt/DialogWidget.h"
#include "platform/qt/HandlerGuard.h"
#include "platform/qt/IconData.h"
#include "platform/qt/WindowStyles.h"

namespace {

std::vector<WindowHost*>& OpenHosts() {
    static std::vector<WindowHost*> hosts;
    return hosts;
}

}  // namespace

std::unique_ptr<WindowHost> WindowHost::Build(CDialog& dialog, CString& error) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        error = "A dialog cannot be shown before the application has started.";
        return nullptr;
    }
    const DialogTemplate* found = FindDialog(static_cast<int>(dialog.GetTemplateId()));
    if (found == nullptr) {
        error.Format("The program's resources hold no dialog %u.", dialog.GetTemplateId());
        return nullptr;
    }
    return std::unique_ptr<WindowHost>(new WindowHost(dialog, *found));
}

WindowHost* WindowHost::Open(CDialog& dialog, CString& error) {
    if (dialog.m_host) {
        error = "The dialog is open already.";
        return nullptr;
    }
    dialog.m_host = Build(dialog, error);
    return dialog.m_host.get();
}

WindowHost::WindowHost(CDialog& dialog, const DialogTemplate& dialogTemplate)
    : MessageRouter(dialog, new DialogWidget(*this, nullptr, WindowFlagsFor(dialogTemplate))),
      m_centre((dialogTemplate.style & styles::DS_CENTER) != 0) {
    const BuiltDialog built = BuildDialog(dialogTemplate, m_widget);
    m_position = built.position;
    Route(built);
    m_dialog.m_hWnd = m_widget;
    OpenHosts().push_back(this);
}

WindowHost::~WindowHost() {
    auto& hosts = OpenHosts();
    hosts.erase(std::remove(hosts.begin(), hosts.end(), this), hosts.end());
    m_dialog.m_hWnd = nullptr;
    delete m_widget;  // attached control objects let go of their widgets on the way
}

WindowHost* WindowHost::Newest() {
    return OpenHosts().empty() ? nullptr : OpenHosts().back();
}

void WindowHost::InitDialog() {
    BOOL focusFirst = TRUE;
    RunGuarded([&] { focusFirst = m_dialog.OnInitDialog(); });
    if (!focusFirst || m_ended) {
        return;
    }
    QWidget* first = m_widget->nextInFocusChain();
    while (first != m_widget &&
           (!(first->focusPolicy() & Qt::TabFocus) || !first->isEnabled() || first->isHidden())) {
        first = first->nextInFocusChain();
    }
    if (first != m_widget) {
        first->setFocus(Qt::TabFocusReason);
    }
}

void WindowHost::Place() {
    if (!m_centre) {
        m_widget->move(m_position);
        return;
    }
    const QScreen* screen =
        m_widget->screen() ? m_widget->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize size = m_widget->size();
    m_widget->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

void WindowHost::Show() {
    Place();
    m_widget->show();
}

INT_PTR WindowHost::RunModal() {
    if (!m_ended) {
        Place();
        m_widget->exec();
    }
    if (!m_ended) {  // the loop ended without EndDialog: count it as a cancel
        m_ended = true;
        m_endCode = IDCANCEL;
    }
    return m_endCode;
}

void WindowHost::End(int code) {
    m_ended = true;
    m_endCode = code;
    m_ending = true;
    m_widget->done(code);
    m_ending = false;
}

HICON WindowHost::SetIcon(HICON icon, bool big) {
    HICON& slot = big ? m_bigIcon : m_smallIcon;
    const HICON previous = slot;
    slot = icon;
    QIcon combined = IconOf(m_bigIcon ? m_bigIcon : m_smallIcon);
    if (m_bigIcon && m_smallIcon && m_bigIcon != m_smallIcon) {
        const QIcon small = IconOf(m_smallIcon);
        for (const QSize& size : small.availableSizes()) {
            combined.addPixmap(small.pixmap(size, 1.0));  // the image itself, at any scale
        }
    }
    m_widget->setWindowIcon(combined);
    return previous;
}
