/*
 * Provides the grid's find dialog and DataGrid::findNext, which the dialog calls with its text,
 * scope, whole-cell and case options, reporting when nothing is found. The grid creates one dialog
 * on first use and reuses it. The search starts just after the current cell, runs through the
 * visible columns in on-screen order row by row, fetches more rows when it reaches the loaded end,
 * and does not wrap around.
 */
#include "DataGrid_p.h"
#include "MessageBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx::ui {

// ------------------------------------------------------------ find dialog

GridFindDialog::GridFindDialog(DataGrid *grid) : QDialog(grid->window()), m_grid(grid)
{
    setObjectName(QStringLiteral("dlgGridFind"));
    setWindowTitle(QStringLiteral("查找"));
    auto *form = new QGridLayout;
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("edtFindText"));
    m_text->setMinimumWidth(220);
    m_scope = new QComboBox(this);
    m_scope->setObjectName(QStringLiteral("cbbFindScope"));
    // Index 0 means all columns and 1 the current one; findDialog tests only for index 0.
    m_scope->addItems({QStringLiteral("所有列"), QStringLiteral("当前列")});
    m_whole = new QCheckBox(QStringLiteral("整个单元格匹配"), this);
    m_whole->setObjectName(QStringLiteral("chkWholeCell"));
    m_case = new QCheckBox(QStringLiteral("区分大小写"), this);
    m_case->setObjectName(QStringLiteral("chkMatchCase"));
    form->addWidget(new QLabel(QStringLiteral("查找内容："), this), 0, 0, Qt::AlignRight);
    form->addWidget(m_text, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("查找范围："), this), 1, 0, Qt::AlignRight);
    form->addWidget(m_scope, 1, 1);
    form->addWidget(m_whole, 2, 1);
    form->addWidget(m_case, 3, 1);
    auto *next = new QPushButton(QStringLiteral("查找下一个"), this);
    next->setObjectName(QStringLiteral("btnFindNext"));
    // As the default button, Find next also runs on Enter.
    next->setDefault(true);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(next);
    buttons->addWidget(close);
    buttons->addStretch();
    auto *top = new QHBoxLayout(this);
    top->addLayout(form, 1);
    top->addLayout(buttons);
    connect(next, &QPushButton::clicked, this, &GridFindDialog::findNext);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void GridFindDialog::findNext()
{
    const QString text = m_text->text();
    // Empty text does nothing and reports nothing.
    if (text.isEmpty())
        return;
    if (!m_grid->findNext(text, m_scope->currentIndex() == 0, m_whole->isChecked(), m_case->isChecked()))
        Info(this, QStringLiteral("没有找到“%1”。").arg(text));
}

// ---- find

void DataGrid::showFindDialog()
{
    // The dialog is created once and reused, so its settings persist between opens.
    if (!m_find)
        m_find = new GridFindDialog(this);
    m_find->show();
    m_find->raise();
    m_find->activateWindow();
    if (auto *e = m_find->findChild<QLineEdit *>(QStringLiteral("edtFindText")))
        e->setFocus();
}

bool DataGrid::findNext(const QString &text, bool allColumns, bool wholeCell, bool matchCase)
{
    if (!m_data || !m_data->isOpen() || text.isEmpty())
        return false;
    QList<int> cols;
    const QModelIndex cur = currentIndex();
    // Columns are taken in visual order with hidden ones skipped; with no current cell all columns
    // are searched even in current-column scope.
    if (allColumns || !cur.isValid()) {
        for (int v = 0; v < m_header->count(); ++v) {
            const int l = m_header->logicalIndex(v);
            if (!isColumnHidden(l))
                cols << l;
        }
    } else {
        cols << cur.column();
    }
    if (cols.isEmpty())
        return false;
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    int row = cur.isValid() ? cur.row() : 0;
    // The search begins one column past the current one; with cols [0, 2, 5] and current column 2
    // it starts at column 5. A current column not in the list gives indexOf -1 and so starts at
    // the first column.
    int k = cur.isValid() ? int(cols.indexOf(cur.column())) + 1 : 0;
    for (;;) {
        // Past the loaded rows more are fetched; when none remain the search fails rather than
        // wrapping to the top.
        if (row >= model()->rowCount()) {
            if (!m_data->canFetchMore())
                return false;
            m_data->fetchMore();
            continue;
        }
        for (; k < cols.size(); ++k) {
            // Matching uses the displayed text, not the raw value.
            const QString t = displayText(row, m_columns.at(cols.at(k)).field);
            const bool hit = wholeCell ? t.compare(text, cs) == 0 : t.contains(text, cs);
            if (hit) {
                setCurrentIndex(model()->index(row, cols.at(k)));
                scrollTo(currentIndex());
                return true;
            }
        }
        // Later rows are searched from their first column.
        k = 0;
        ++row;
    }
}

} // namespace qx::ui
