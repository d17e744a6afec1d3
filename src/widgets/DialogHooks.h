#pragma once
#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace qx::ui {

// Modal dialogs and file choices go through these, so tests can answer
// them without a modal loop, as SetMessageHook does for message boxes.

// Runs a modal dialog: exec() unless a runner is installed.
using DialogRunner = std::function<int(QDialog *dialog)>;
void SetDialogRunner(DialogRunner runner); // null: exec()
int RunDialog(QDialog *dialog);

// Asks for an existing file matching `filter`; empty when cancelled.
using FileChooser = std::function<QString(QWidget *parent, const QString &filter)>;
void SetFileChooser(FileChooser chooser); // null: the system's open-file dialog
QString ChooseOpenFile(QWidget *parent, const QString &filter);

// Asks where to save, suggesting `suggested`; empty when cancelled.
using SaveChooser = std::function<QString(QWidget *parent, const QString &suggested)>;
void SetSaveChooser(SaveChooser chooser); // null: the system's save-file dialog
QString ChooseSaveFile(QWidget *parent, const QString &title, const QString &suggested, const QString &filter);

} // namespace qx::ui
