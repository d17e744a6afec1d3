/*
 * Keeps one process-wide hook each for modal dialogs, open-file choices and save-file choices, and
 * each Run or Choose function calls its hook when one is set, else the matching Qt dialog or
 * exec().
 */
#include "DialogHooks.h"

#include <QDialog>
#include <QFileDialog>

namespace qx::ui {

namespace {

// Function-local statics, so a hook may be installed before any other code here runs, and the
// objects are built on first use.
DialogRunner &runner()
{
    static DialogRunner r;
    return r;
}

FileChooser &chooser()
{
    static FileChooser c;
    return c;
}

SaveChooser &saver()
{
    static SaveChooser c;
    return c;
}

} // namespace

void SetDialogRunner(DialogRunner r) { runner() = std::move(r); }

int RunDialog(QDialog *dialog)
{
    // A null dialog is answered Rejected without reaching the installed runner.
    if (!dialog)
        return QDialog::Rejected;
    return runner() ? runner()(dialog) : dialog->exec();
}

void SetFileChooser(FileChooser c) { chooser() = std::move(c); }

QString ChooseOpenFile(QWidget *parent, const QString &filter)
{
    return chooser() ? chooser()(parent, filter) : QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

void SetSaveChooser(SaveChooser c) { saver() = std::move(c); }

QString ChooseSaveFile(QWidget *parent, const QString &title, const QString &suggested, const QString &filter)
{
    // The save hook receives only the parent and the suggested name; the title and filter reach
    // the system dialog alone.
    return saver() ? saver()(parent, suggested) : QFileDialog::getSaveFileName(parent, title, suggested, filter);
}

} // namespace qx::ui
