#include "Widgets.h"

#include <QApplication>

namespace kvtest {

QList<QWidget*> HelpWindows() {
    QList<QWidget*> found;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == "KorvanderHelp" && window->isVisible()) {
            found.append(window);
        }
    }
    return found;
}

}  // namespace kvtest
