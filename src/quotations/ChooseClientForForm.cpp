/*
 * Shows the TContact rows of one client code in a read-only grid and hands the chosen row back to
 * the opener. The 选择 button, F4 and a double-click all go through select(), which copies every
 * field of the current row into a map, passes it to the `chosen` callback and closes. The dialog
 * deletes itself on close, so it serves a single choice and must not be reached after it closes.
 */
#include "ChooseClientForForm.h"

#include "core/DataSet.h"
#include "widgets/DataGrid.h"
#include "widgets/GridLayout.h"
#include "widgets/MessageBox.h"
#include "widgets/ToolButton.h"

#include <QPushButton>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>

namespace qx::quotations {

struct TfrmChooseClientForForm::Private {
    QString mode;
    std::function<void(const QVariantMap &)> chosen;
    DataSet *data = nullptr;
    ui::DataGrid *grid = nullptr;
    ui::TDicGrid settings;
};

TfrmChooseClientForForm::TfrmChooseClientForForm(const QString &mode, const QString &clientCode,
                                                 std::function<void(const QVariantMap &)> chosen, QWidget *parent)
    : QDialog(parent), d(std::make_unique<Private>())
{
    setObjectName(QStringLiteral("TfrmChooseClientForForm"));
    setWindowTitle(QStringLiteral("选择往来联系人"));
    // With WA_DeleteOnClose, close() in select() or the close button also destroys the dialog,
    // along with the Private data and the callback.
    setAttribute(Qt::WA_DeleteOnClose);
    d->mode = mode;
    d->chosen = std::move(chosen);
    d->data = new DataSet(this);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("rztlbr1"));
    lay->addWidget(bar);
    ui::ToolButton(bar, QStringLiteral("btnClose"), QStringLiteral("关闭 &C"), QString(), [this] { close(); });
    QPushButton *select = ui::ToolButton(bar, QStringLiteral("btnSelect"), QStringLiteral("选择 F4"), QString(), [this] { this->select(); });
    // F4 clicks the button rather than calling select() directly, so the key, the button and the
    // double-click below share one path.
    connect(new QShortcut(QKeySequence(Qt::Key_F4), this), &QShortcut::activated, select, &QPushButton::click);

    d->grid = new ui::DataGrid(this);
    d->grid->setObjectName(QStringLiteral("dbgrdhTContact"));
    d->grid->setDataSet(d->data);
    ui::Guard(this, [this] { ui::BuildGrid(d->settings, d->grid, 41); });
    // The layout is the client editor's, where the contacts are typed; here they are only chosen.
    ui::GridOptions o = d->grid->options();
    o.rowSelect = true;
    d->grid->setOptions(o);
    d->grid->setEditable(false);
    connect(d->grid, &QAbstractItemView::doubleClicked, select, &QPushButton::click);
    lay->addWidget(d->grid, 1);

    // If the query fails, Guard handles the error and the data set stays closed; select() then
    // reports that there is no contact instead of reading a closed set.
    ui::Guard(this, [&] {
        d->data->setQuery(QStringLiteral("select * from TContact where ContClientCode = ? order by ContID"), {clientCode});
        d->data->open();
    });
    resize(900, 360);
}

TfrmChooseClientForForm::~TfrmChooseClientForForm() = default;

void TfrmChooseClientForForm::select()
{
    // Covers both a failed load and a client with no contacts, where currentRow() is negative.
    if (!d->data->isOpen() || d->data->currentRow() < 0) {
        ui::Info(this, QStringLiteral("当前没有联系人！"));
        return;
    }
    QVariantMap row;
    for (const QString &f : d->data->fieldNames())
        row.insert(f, d->data->field(f));
    // An empty callback is allowed: the dialog still closes, and nothing receives the row.
    if (d->chosen)
        d->chosen(row);
    close();
}

} // namespace qx::quotations
