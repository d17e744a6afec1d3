#pragma once
#include <QList>
#include <QString>

class QSplitter;

namespace qx::ui {

// Gives a splitter the sizes its operator last left it at (kept per
// operator, window and splitter in the data folder), or `defaults` the
// first time; later moves are kept. The splitter and its window must have
// object names.
void RememberSplitter(QSplitter *splitter, const QList<int> &defaults);

} // namespace qx::ui
