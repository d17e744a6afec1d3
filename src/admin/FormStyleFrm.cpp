/*
 * Dialog listing the DicStyle rows in a one-column pick grid; clicking a row passes that row's
 * StyleName to shell::ApplySkin at once, and a name the program does not know brings a message
 * naming the row's StyleCaption instead.
 */
#include "FormStyleFrm.h"

#include "core/DataSet.h"
#include "shell/Skins.h"
#include "widgets/DataGrid.h"
#include "widgets/GridLayout.h"
#include "widgets/MessageBox.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace qx::admin {

TfrmFormStyle::TfrmFormStyle(QWidget *parent) : QDialog(parent), m_styles(new DataSet(this))
{
    setObjectName(QStringLiteral("TfrmFormStyle"));
    setWindowTitle(QStringLiteral("设置皮肤"));
    m_styles->setQuery(QStringLiteral("select * from DicStyle"));
    m_grid = new ui::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("dbgrdhStyle"));
    m_grid->setDataSet(m_styles);
    ui::MakePickList(m_grid, {{"StyleCaption", u"皮肤列表", 220}});
    connect(m_grid, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) { applyRow(i.row()); });

    auto *close = new QPushButton(QStringLiteral("关闭 (&C)"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(m_grid, 1);
    lay->addWidget(close, 0, Qt::AlignRight);
    // The style list is opened inside ui::Guard; applyRow checks isOpen before acting on a click.
    ui::Guard(this, [this] { m_styles->open(); });
    resize(280, 320);
}

bool TfrmFormStyle::applyRow(int row)
{
    // Returns false for a closed set or a row outside 0 … rowCount-1, without a message.
    if (!m_styles->isOpen() || row < 0 || row >= m_styles->rowCount())
        return false;
    // The current row follows the click before the skin is applied.
    m_styles->setCurrentRow(row);
    const QString name = m_styles->value(row, QStringLiteral("StyleName")).toString();
    if (shell::ApplySkin(name))
        return true;
    ui::Info(this, QStringLiteral("本程序没有“%1”这种皮肤。").arg(m_styles->value(row, QStringLiteral("StyleCaption")).toString()));
    return false;
}

} // namespace qx::admin
