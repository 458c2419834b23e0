#include "platform/FileDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

#include "platform/Command.h"
#include "platform/qt/FileFilter.h"
#include "platform/qt/QtText.h"
#include "platform/qt/ScriptedAnswers.h"

namespace {

// A default extension is appended to a typed name; a pattern ("mysql*") is no extension.
bool UsableSuffix(const CString& extension) {
    return !extension.IsEmpty() && extension.str().find_first_of("*?/|") == std::string::npos;
}

void SetInitialFile(QFileDialog& dialog, const CString& fileName) {
    if (fileName.IsEmpty()) {
        return;
    }
    const QFileInfo file(FileNameToQt(fileName));
    if (file.dir().exists()) {
        dialog.setDirectory(file.dir());
    }
    dialog.selectFile(file.fileName());
}

}  // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExt, const char* fileName,
                         DWORD flags, const char* filter, CWnd* /*parent*/)
    : m_open(openFileDialog),
      m_defaultExt(defaultExt ? defaultExt : ""),
      m_fileName(fileName ? fileName : ""),
      m_flags(flags),
      m_filter(filter ? filter : "") {}

INT_PTR CFileDialog::DoModal() {
    const BoxScope open;  // a command is under way while it shows
    if (const FileDialogAnswerer& answerer = CurrentFileDialogAnswerer()) {
        const FileDialogAnswer answer = answerer(FileDialogRequest{
            m_open != FALSE, m_defaultExt.str(), m_fileName.str(), m_flags, m_filter.str()});
        if (!answer.accepted) {
            return IDCANCEL;
        }
        m_pathName = CString(answer.path);
        return IDOK;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return IDCANCEL;
    }

    QFileDialog dialog(QApplication::activeModalWidget());
    dialog.setOption(QFileDialog::DontUseNativeDialog);  // works without a desktop portal
    dialog.setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (m_open && (m_flags & OFN_FILEMUSTEXIST)) {
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    if (!m_open && !(m_flags & OFN_OVERWRITEPROMPT)) {
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    }
    const QStringList filters = ParseFileFilter(m_filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.first());
    }
    if (UsableSuffix(m_defaultExt)) {
        dialog.setDefaultSuffix(ToQt(m_defaultExt));
    }
    SetInitialFile(dialog, m_fileName);

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return IDCANCEL;
    }
    m_pathName = FileNameFromQt(dialog.selectedFiles().first());
    return IDOK;
}
