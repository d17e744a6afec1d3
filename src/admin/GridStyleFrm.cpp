/*
 * Edits one grid layout: its DicGrid row of options and formula, and its DicGrids column rows.
 * TfrmChooseGridID is a popup over the editor's own grid list and emits the chosen GridID;
 * TfrmGridStyle then loads that grid into m_options and m_columns, takes a fingerprint of the
 * stored rows and builds a preview from the table's real columns. Editing and saving go through
 * ui::EditController, whose hooks check the fields (validate), write the unbound footer controls
 * (beforeWrite), and wrap the writes in a transaction that refuses a layout changed since it was
 * read (aroundWrite). Field dialogs and colour batches write at once, so the window leaves editing
 * before them and reloads afterwards; F12 switches an administrator view listing every grid.
 */
#include "GridStyleFrm.h"
#include "GridStyle.h"
#include "SetGridFieldFrm.h"

#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Error.h"
#include "core/Formula.h"
#include "widgets/DataGrid.h"
#include "widgets/DialogHooks.h"
#include "widgets/EditController.h"
#include "widgets/FieldBinding.h"
#include "widgets/MessageBox.h"
#include "widgets/PopupPlace.h"
#include "widgets/TipTicker.h"
#include "widgets/ToolButton.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QHeaderView>
#include <QSplitter>
#include <QTimer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextCursor>
#include <algorithm>
#include <QToolBar>
#include <QVBoxLayout>

namespace qx::admin {

namespace {

// Appended to the window caption while editing.
const QString kEditing = QStringLiteral("[编辑中...]");
// Caption after an edit conflict; setEditing keeps it while editing goes on and drops it when
// editing ends.
const QString kProtected = QStringLiteral("[数据被保护，请关闭本窗体并重新加载后再试！]");

// The layout was changed by someone else since it was read.
class EditConflict : public Error {
public:
    // Thrown by aroundWrite; saveFailed tells it apart from other errors by its type.
    EditConflict() : Error(QStringLiteral("编辑冲突，保存操作被终止！")) {}
};

// A width of 0 leaves the maximum width as it is.
QLineEdit *lineEdit(QWidget *parent, const char *name, int width = 0)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (width > 0)
        e->setMaximumWidth(width);
    return e;
}

QPushButton *swatch(QWidget *parent, const char *name)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(36, 22);
    b->setToolTip(QStringLiteral("选择颜色"));
    return b;
}

// A code NormalColorCode refuses clears the style sheet, so the button shows its plain look.
void paintSwatch(QPushButton *b, const QString &code)
{
    const QString c = NormalColorCode(code);
    b->setStyleSheet(c.isEmpty() ? QString() : QStringLiteral("QPushButton{background:%1;border:1px solid #808080;}").arg(c));
}

// Values equal as the user sees them (an empty text is no value).
bool sameShown(const QVariant &a, const QVariant &b) { return a.toString() == b.toString(); }

// field is the DicGrid column the check box is bound to; caption is its text.
struct OptionBox {
    const char *field;
    const char16_t *caption;
};
// Laid out six to a row by buildOptionsPage; each box is named "chk" plus its field.
constexpr OptionBox kOptionBoxes[] = {
    {"FlatFlag", u"Flat风格"},          {"Editing", u"编辑状态"},        {"AutoFitColWidths", u"自动填充列宽"},
    {"RowSelect", u"整行选择"},         {"EhAutoSortMarking", u"分类功能"}, {"EhMultiSortMarking", u"标题排序"},
    {"EhShowRecNo", u"记录序号列"},     {"EhSortLocal", u"本地分类"},     {"EhDrawMemoText", u"富文本显示"},
    {"EhRowHighlight", u"被选行高亮"},  {"EhDialogFind", u"查询窗口"},     {"EhFixed3D", u"3D效果"},
    {"STFilter", u"过滤功能"},          {"MultiTitle", u"多行标题"},       {"EhColumnMove", u"列可移动"},
    {"OneStyle", u"唯一用户，当前风格属于："},
};

} // namespace

// ---------------------------------------------------------------- picker

TfrmChooseGridID::TfrmChooseGridID(DataSet *grids, QWidget *parent) : QWidget(parent), m_grids(grids)
{
    setObjectName(QStringLiteral("TfrmChooseGridID"));
    setWindowTitle(QStringLiteral("选择网格"));
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("查找："), this));
    m_search = lineEdit(this, "edtSearch");
    m_search->setPlaceholderText(QStringLiteral("编号、名称、表名或窗体"));
    searchRow->addWidget(m_search, 1);
    // Every keystroke refilters the list through setSearchText.
    connect(m_search, &QLineEdit::textChanged, this, &TfrmChooseGridID::setSearchText);

    m_grid = new ui::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("dbgrdhGridList"));
    // The DataSet comes from the editor (its m_list), so the filter and current row set here are
    // the editor's list too.
    m_grid->setDataSet(grids);
    ui::MakePickList(m_grid, {{"GridID", u"编号", 50}, {"ShowText", u"网格名称", 170}, {"TableName", u"表名", 110}, {"FormName", u"所属窗体", 150}});
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &TfrmChooseGridID::accept);

    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    connect(ok, &QPushButton::clicked, this, &TfrmChooseGridID::accept);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Cancel only hides; chooser() keeps and reuses the same picker.
    connect(cancel, &QPushButton::clicked, this, &QWidget::hide);
    bar->addWidget(ok);
    bar->addWidget(cancel);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(searchRow);
    lay->addWidget(m_grid, 1);
    lay->addLayout(bar);
    resize(520, 360);
}

// Also called from the editor with an empty text. Then setText fires textChanged, which comes back
// with equal text, clears the filter and returns; the outer call clears it again.
void TfrmChooseGridID::setSearchText(const QString &text)
{
    if (m_search->text() != text)
        m_search->setText(text); // comes back here through textChanged
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        m_grids->setRowFilter(nullptr);
        return;
    }
    // Column indexes are looked up once per search text instead of once per row; a field the set
    // lacks gives -1 and is skipped in the filter.
    QList<int> cols;
    for (const char *f : {"GridID", "ShowText", "TableName", "FormName"})
        cols << m_grids->fieldIndex(QLatin1String(f));
    // A row passes when any of the four columns holds the text without regard to case: "quo" keeps
    // a row whose TableName is "TQuo".
    m_grids->setRowFilter([t, cols](const DataSet &d, int row) {
        for (int c : cols)
            if (c >= 0 && d.sourceValue(row, c).toString().contains(t, Qt::CaseInsensitive))
                return true;
        return false;
    });
}

void TfrmChooseGridID::accept()
{
    // Nothing happens without an open list and a current row, so Enter on an empty result leaves
    // the picker open.
    if (!m_grids->isOpen() || m_grids->currentRow() < 0)
        return;
    // Values are read before hiding, from the row current in the shared list.
    const int id = m_grids->field(QStringLiteral("GridID")).toInt();
    const QString text = m_grids->field(QStringLiteral("ShowText")).toString();
    hide();
    emit chosen(id, text);
}

// Return or Enter picks the current row and Escape hides, as the popup's buttons do; other keys go
// on to QWidget.
void TfrmChooseGridID::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(e);
}

// ---------------------------------------------------------------- editor

TfrmGridStyle::TfrmGridStyle(QWidget *parent)
    : QWidget(parent), m_list(new DataSet(this)), m_options(new DataSet(this)), m_columns(new DataSet(this)),
      m_rows(new DataSet(this))
{
    setObjectName(QStringLiteral("TfrmGridStyle"));
    setWindowTitle(QStringLiteral("网格风格"));
    m_settings.ShowAllColumns = true;

    // The parameter stays -1 until loadChosen sets the chosen GridID; the update keys let the
    // DataSets write changed rows back to DicGrid by GridID and to DicGrids by GridID and
    // FieldName.
    m_options->setQuery(QStringLiteral("select * from DicGrid where GridID = ?"), {-1});
    m_options->setUpdateTable(QStringLiteral("DicGrid"), {QStringLiteral("GridID")});
    m_columns->setQuery(QStringLiteral("select * from DicGrids where GridID = ? order by ShowID, FieldName"), {-1});
    m_columns->setUpdateTable(QStringLiteral("DicGrids"), {QStringLiteral("GridID"), QStringLiteral("FieldName")});
    // The preview reads the table 100 rows at a time.
    m_rows->setBatchSize(100);

    // ---- tool bar
    auto *bar = new QToolBar(this);
    m_edit = new ui::EditController(m_options, this);
    // The controller follows m_options for its state but puts both sets into and out of editing
    // together.
    m_edit->setSets({m_options, m_columns});
    using ui::When;
    // When::Browse, When::Edit and When::Always set in which state each command is enabled.
    m_edit->addCommand(bar, QStringLiteral("btnEdit"), QStringLiteral("编辑 &E"), QString(), When::Browse, [this] { cmdEdit(); });
    m_edit->addCommand(bar, QStringLiteral("btnSave"), QStringLiteral("保存 &S"), QString(), When::Edit, [this] { cmdSave(); });
    m_edit->addCommand(bar, QStringLiteral("btnField"), QStringLiteral("显隐 &F"), QString(), When::Edit, [this] { cmdFields(); });
    m_edit->addCommand(bar, QStringLiteral("btnSum"), QStringLiteral("合计 &U"), QString(), When::Edit, [this] { cmdSums(); });
    m_edit->addCommand(bar, QStringLiteral("btnPreview"), QStringLiteral("预览 &V"), QString(), When::Always, [this] { cmdPreview(); });
    // addCommand gives back the tool-bar widget; the loop below finds its action, since that
    // button is hidden through the action.
    m_admin = m_edit->addCommand(bar, QStringLiteral("btnAdmin"), QStringLiteral("后台 &A"), QString(), When::Always, [this] { cmdAdmin(); });
    m_edit->addCommand(bar, QStringLiteral("btnClose"), QStringLiteral("关闭 &C"), QString(), When::Always, [this] { emit closeRequested(); });
    ui::CompactToolBar(bar);
    // A hidden tool-bar button is hidden through its action.
    for (QAction *a : bar->actions())
        if (bar->widgetForAction(a) == m_admin)
            m_adminAction = a;
    // Shown only in the administrator view that F12 switches.
    m_adminAction->setVisible(false);

    // ---- the chosen grid
    auto *chooseRow = new QHBoxLayout;
    chooseRow->addWidget(new QLabel(QStringLiteral("目标网格："), this));
    m_chosen = lineEdit(this, "edtGridID", 320);
    m_chosen->setReadOnly(true);
    m_chosen->setPlaceholderText(QStringLiteral("点击右侧按钮选择要设置的网格"));
    chooseRow->addWidget(m_chosen, 1);
    auto *choose = new QPushButton(QStringLiteral("选择…"), this);
    choose->setObjectName(QStringLiteral("btnChooseGrid"));
    connect(choose, &QPushButton::clicked, this, &TfrmGridStyle::openChooser);
    chooseRow->addWidget(choose);
    chooseRow->addStretch(1);

    // ---- option pages
    m_binder = new ui::FieldBinder(m_options, this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pgcGridStyle"));
    m_pages->addTab(buildOptionsPage(), QStringLiteral("基本设置"));
    m_formula = new QPlainTextEdit(m_pages);
    m_formula->setObjectName(QStringLiteral("mmoFormula"));
    m_formula->setPlaceholderText(QStringLiteral("字段=表达式, 字段=表达式 …（报价、合同的明细行保存时按此计算）"));
    m_binder->bind(m_formula, QStringLiteral("Formula"));
    m_pages->addTab(m_formula, QStringLiteral("计算公式"));
    // The binder joins the controller, so bound fields follow its edit, save and cancel.
    m_edit->addBinder(m_binder);

    // ---- column list and preview
    m_grid1 = new ui::DataGrid(this);
    m_grid1->setObjectName(QStringLiteral("dbgrdhGrid1"));
    m_grid1->setDataSet(m_columns);
    // Column rows are edited in the field list itself.
    m_edit->addEditableGrid(m_grid1);
    m_preview = new ui::DataGrid(this);
    m_preview->setObjectName(QStringLiteral("dbgrdhPreview"));
    m_preview->setDataSet(m_rows);
    m_preview->setEditable(false);
    m_preview->setEmptyText(QStringLiteral("（预览）"));
    // The preview's right-click menu lists the actions added below; setEditing shows them only
    // while editing.
    m_preview->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Each action's work runs inside ui::Guard, and every action is kept in m_editActions for
    // setEditing.
    auto action = [this](const char *name, const QString &caption, std::function<void()> run) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, run] { ui::Guard(this, run); });
        m_preview->addAction(a);
        m_editActions << a;
        return a;
    };
    action("mniSaveWidth", QStringLiteral("保存列宽 &S"), [this] { saveColumnWidths(); });
    action("mniShowField", QStringLiteral("显隐字段 &E"), [this] { cmdFields(); });
    action("mniSumField", QStringLiteral("合计字体 &U"), [this] { cmdSums(); });
    {
        ui::TDicGrid all;
        all.ShowAllColumns = true;
        // The field list takes its own columns from layout 1.
        ui::Guard(this, [&] { ui::BuildGrid(all, m_grid1, 1); });
        if (m_grid1->columns().isEmpty())
            m_grid1->setAutoColumns(); // an account set without layout 1
    }

    auto *split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("splGridStyle"));
    // Field list and preview side by side: stacked under the settings, a
    // laptop's height left each a row or two.
    auto *grids = new QSplitter(Qt::Horizontal, split);
    grids->setObjectName(QStringLiteral("splGridPreview"));
    auto *listBox = new QGroupBox(QStringLiteral("字段列表"), grids);
    (new QVBoxLayout(listBox))->addWidget(m_grid1);
    auto *previewBox = new QGroupBox(QStringLiteral("预览"), grids);
    (new QVBoxLayout(previewBox))->addWidget(m_preview);
    grids->addWidget(listBox);
    grids->addWidget(previewBox);
    grids->setStretchFactor(0, 1);
    grids->setStretchFactor(1, 1);
    grids->setChildrenCollapsible(false);
    split->addWidget(grids);

    m_tips = new QLabel(this);
    m_tips->setObjectName(QStringLiteral("lblTips"));
    m_ticker = new ui::TipTicker(m_tips, QStringLiteral("GridStyle"), this);
    m_ticker->setInterval(8000);

    // Settings, field list and preview share the height in one splitter;
    // the settings scroll when a laptop leaves them little of it.
    auto *topArea = new QScrollArea(split);
    topArea->setObjectName(QStringLiteral("scrGridSettings"));
    topArea->setWidgetResizable(true);
    topArea->setFrameShape(QFrame::NoFrame);
    auto *topWidget = new QWidget;
    auto *top = new QHBoxLayout(topWidget);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(m_pages, 1);
    top->addWidget(buildColorPanel());
    topArea->setWidget(topWidget);
    split->insertWidget(0, topArea);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);
    // Deferred until the layout has run, so the heights read here are real.
    QTimer::singleShot(0, split, [this, split, grids, topWidget] {
        // The lists keep five rows on a short screen (a laptop at 150 %); the
        // settings scroll instead.
        const int lists = grids->height() - m_grid1->viewport()->height() + 5 * m_grid1->verticalHeader()->defaultSectionSize()
                          + split->handleWidth();
        // Example: splitter 800, settings hint 300, lists needing 260 gives min(302, 400, 540) =
        // 302 and sizes {302, 498}; splitter 400 gives min(302, 200, 140) = 140, at least 100, so
        // {140, 260}.
        const int head = std::max(std::min({topWidget->sizeHint().height() + 2, split->height() / 2, split->height() - lists}),
                                  split->height() / 4);
        split->setSizes({head, std::max(split->height() - head, 2)});
    });
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(bar);
    lay->addLayout(chooseRow);
    lay->addWidget(split, 1);
    lay->addWidget(m_tips);

    // ---- save
    m_edit->validate = [this] { return validate(); };
    m_edit->beforeWrite = [this] { beforeWrite(); };
    m_edit->aroundWrite = [this](const QString &, const std::function<void()> &write) {
        // The check and the writes in one transaction: a layout changed by
        // someone else since it was read is not overwritten.
        Transaction tx;
        // The fingerprint taken at load is compared against the stored rows under the same
        // transaction as the writes.
        if (LayoutFingerprint(m_gridId) != m_fingerprint)
            throw EditConflict();
        // write carries out the controller's writes of both sets.
        write();
        if (m_unifyPending) {
            // The footer colour goes to the same grids the list offers: all of them in the
            // all-grids view, else only ShowFlag = 1 rows.
            const QString sql = m_allGrids ? QStringLiteral("update DicGrid set EhSumListCol = ?")
                                           : QStringLiteral("update DicGrid set EhSumListCol = ? where ShowFlag = 1");
            Query(sql, {NormalColorCode(m_footerColor->text())});
        }
        tx.commit();
    };
    // Returns true only for an EditConflict, after showing it and marking the caption; every other
    // error returns false to the controller.
    m_edit->saveFailed = [this](const Error &e) {
        if (!dynamic_cast<const EditConflict *>(&e))
            return false;
        ui::Warn(this, e.message(), QStringLiteral("警告"));
        setCaption(kProtected);
        return true;
    };
    // Settings and fingerprint are read again after the save, so the next save compares against
    // what was just written; the list is refreshed and put back on this grid.
    m_edit->afterSave = [this] {
        m_unifyPending = false;
        ui::Guard(this, [this] {
            m_settings = ui::TDicGrid{};
            m_settings.ShowAllColumns = true;
            ui::LoadGridSettings(m_settings, m_gridId);
            m_fingerprint = LayoutFingerprint(m_gridId);
            m_list->refresh();
            m_list->locate({{QStringLiteral("GridID"), m_gridId}});
        });
        rebuildPreview();
    };
    m_edit->afterStateChange = [this](bool editing) { setEditing(editing); };
    // A cancelled edit drops a pending unify.
    m_edit->afterCancel = [this] { m_unifyPending = false; };

    // The list opens first; no grid is loaded until one is chosen.
    loadList();
    setEditing(false);
}

TfrmGridStyle::~TfrmGridStyle() = default;

QWidget *TfrmGridStyle::buildOptionsPage()
{
    auto *page = new QWidget(this);
    auto *g = new QGridLayout(page);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(4);
    auto label = [page](const QString &t) { return new QLabel(t, page); };
    // Helper for line edits bound to a DicGrid field through m_binder.
    auto bound = [this, page](const char *name, const char *field, int width = 0) {
        QLineEdit *e = lineEdit(page, name, width);
        m_binder->bind(e, QLatin1String(field));
        return e;
    };
    QLineEdit *table = bound("edtTableName", "TableName");
    QLineEdit *gridName = bound("edtGridName", "GridName");
    QLineEdit *form = bound("edtFormName", "FormName");
    // The three identifying fields are shown but locked in the binder.
    for (const char *f : {"TableName", "GridName", "FormName"})
        m_binder->lock(QLatin1String(f));
    g->addWidget(label(QStringLiteral("表名[英文]：")), 0, 0);
    g->addWidget(table, 0, 1);
    g->addWidget(label(QStringLiteral("网格名称：")), 0, 2);
    g->addWidget(gridName, 0, 3);
    g->addWidget(label(QStringLiteral("所属窗体：")), 0, 4);
    g->addWidget(form, 0, 5);

    QLineEdit *footText = bound("edtEhFootText", "EhFootText");
    // Both are bound, but validate checks their text and beforeWrite writes the parsed numbers.
    m_sumList = bound("edtEhSumList", "EhSumList", 80);
    m_frozen = bound("edtFrozenCols", "FrozenCols", 80);
    g->addWidget(label(QStringLiteral("合计文本：")), 1, 0);
    g->addWidget(footText, 1, 1);
    g->addWidget(label(QStringLiteral("合计文本列号：")), 1, 2);
    g->addWidget(m_sumList, 1, 3);
    g->addWidget(label(QStringLiteral("冻结列号：")), 1, 4);
    g->addWidget(m_frozen, 1, 5);

    auto *footerRow = new QHBoxLayout;
    // Neither the footer box nor the colour code is bound: loadChosen fills them from the settings
    // and beforeWrite writes them.
    m_footer = new QCheckBox(QStringLiteral("合计行，颜色："), page);
    m_footer->setObjectName(QStringLiteral("chkSumList"));
    footerRow->addWidget(m_footer);
    m_footerColorButton = swatch(page, "btnSumListCol");
    footerRow->addWidget(m_footerColorButton);
    footerRow->addWidget(label(QStringLiteral("颜色代码：")));
    m_footerColor = lineEdit(page, "edtSumListCol", 90);
    footerRow->addWidget(m_footerColor);
    m_unify = new QPushButton(QStringLiteral("统一"), page);
    m_unify->setObjectName(QStringLiteral("btnUnify"));
    m_unify->setToolTip(QStringLiteral("保存时把此合计行颜色用于列表中的所有网格"));
    footerRow->addWidget(m_unify);
    footerRow->addStretch(1);
    g->addLayout(footerRow, 2, 0, 1, 6);
    // Any text change, typed or set by the colour dialog, repaints the swatch.
    connect(m_footerColor, &QLineEdit::textChanged, this, [this] { showFooterColor(); });
    connect(m_footerColorButton, &QPushButton::clicked, this, [this] {
        // The dialog starts from the current code; an accepted colour replaces the text, which
        // repaints the swatch through textChanged.
        QColorDialog dlg(ui::HexToColor(m_footerColor->text()), this);
        if (ui::RunDialog(&dlg) == QDialog::Accepted)
            m_footerColor->setText(ui::ColorToHex(dlg.selectedColor()));
    });
    connect(m_unify, &QPushButton::clicked, this, &TfrmGridStyle::unifyFooterColor);

    auto *boxes = new QGridLayout;
    boxes->setHorizontalSpacing(12);
    int i = 0;
    for (const OptionBox &o : kOptionBoxes) {
        auto *c = new QCheckBox(QString::fromUtf16(o.caption), page);
        c->setObjectName(QStringLiteral("chk") + QLatin1String(o.field));
        m_binder->bind(c, QLatin1String(o.field));
        // Six boxes a row: the seventh box (i = 6) goes to row 1, column 0.
        boxes->addWidget(c, i / 6, i % 6);
        ++i;
    }
    g->addLayout(boxes, 3, 0, 1, 6);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(5, 1);
    return page;
}

QWidget *TfrmGridStyle::buildColorPanel()
{
    auto *box = new QGroupBox(QStringLiteral("字段配色"), this);
    auto *g = new QGridLayout(box);
    // Builds one colour line: label, swatch, code edit, and the connections that keep them in
    // step; b and e receive the created widgets.
    auto row = [&](int r, const QString &caption, const char *button, const char *edit, QPushButton *&b, QLineEdit *&e) {
        g->addWidget(new QLabel(caption, box), r, 0);
        b = swatch(box, button);
        g->addWidget(b, r, 1);
        g->addWidget(new QLabel(QStringLiteral("颜色代码："), box), r, 2);
        e = lineEdit(box, edit, 90);
        g->addWidget(e, r, 3);
        // Copies of the pointers are captured, since b and e are references to the caller's
        // members.
        QLineEdit *code = e;
        QPushButton *sw = b;
        connect(e, &QLineEdit::textChanged, this, [sw, code] { paintSwatch(sw, code->text()); });
        connect(b, &QPushButton::clicked, this, [this, code] {
            QColorDialog dlg(ui::HexToColor(code->text()), this);
            if (ui::RunDialog(&dlg) == QDialog::Accepted)
                code->setText(ui::ColorToHex(dlg.selectedColor()));
        });
    };
    row(0, QStringLiteral("一号颜色："), "btnColor1", "edtColor1", m_color1Button, m_color1);
    row(1, QStringLiteral("二号颜色："), "btnColor2", "edtColor2", m_color2Button, m_color2);
    // Both codes start at the default colours of "恢复所有单据字段默认配色方案".
    m_color1->setText(QString::fromUtf16(kReadOnlyColor));
    m_color2->setText(QString::fromUtf16(kWritableColor));

    m_batch = new QPushButton(QStringLiteral("对表格字段的配色进行策略性的批处理"), box);
    m_batch->setObjectName(QStringLiteral("btnColorBatch"));
    auto *menu = new QMenu(m_batch);
    // One object name per batch, in the order ColorBatches returns them; n walks both lists
    // together.
    const char *names[] = {"mniReadOnlyColor", "mniWritableColor", "mniReplaceColor", "mniClearColor1", "mniClearAllColors", "mniRestoreColors"};
    int n = 0;
    for (ColorBatch b : ColorBatches()) {
        QAction *a = menu->addAction(ColorBatchCaption(b), this, [this, b] { runColorBatch(b); });
        a->setObjectName(QLatin1String(names[n++]));
    }
    m_batch->setMenu(menu);
    g->addWidget(m_batch, 2, 0, 1, 4);
    return box;
}

// Created on first use over the editor's m_list as a popup; only the chosen id is used.
TfrmChooseGridID *TfrmGridStyle::chooser()
{
    if (!m_chooser) {
        m_chooser = new TfrmChooseGridID(m_list, this);
        m_chooser->setWindowFlag(Qt::Popup, true);
        m_chooser->hide();
        connect(m_chooser, &TfrmChooseGridID::chosen, this, [this](int id) { chooseGrid(id); });
    }
    return m_chooser;
}

void TfrmGridStyle::openChooser()
{
    TfrmChooseGridID *c = chooser();
    // The list is placed on the current grid first, so the picker opens on it.
    if (m_gridId >= 0)
        m_list->locate({{QStringLiteral("GridID"), m_gridId}});
    // The popup is placed at the chosen-grid edit and the search box gets the focus.
    ui::ShowPopup(c, m_chosen);
    c->raise();
    c->search()->setFocus();
}

bool TfrmGridStyle::isEditing() const { return m_edit->isEditing(); }

void TfrmGridStyle::loadList()
{
    // Every grid is listed only with both the administrator view and m_allGrids; otherwise only
    // rows with ShowFlag = 1.
    const bool all = m_adminView && m_allGrids;
    m_list->setQuery(all ? QStringLiteral("select * from DicGrid order by GridID")
                         : QStringLiteral("select * from DicGrid where ShowFlag = 1 order by GridID"));
    ui::Guard(this, [this] {
        m_list->open();
        if (m_gridId >= 0)
            m_list->locate({{QStringLiteral("GridID"), m_gridId}});
    });
}

bool TfrmGridStyle::chooseGrid(int gridId)
{
    // The user may refuse to drop unsaved changes; then nothing changes and false is returned.
    if (!leaveEditing())
        return false;
    bool found = false;
    ui::Guard(this, [&] {
        found = m_list->isOpen() && m_list->locate({{QStringLiteral("GridID"), gridId}});
        // The picker's search may be hiding it.
        if (!found && m_chooser && m_list->hasRowFilter()) {
            m_chooser->setSearchText(QString());
            found = m_list->locate({{QStringLiteral("GridID"), gridId}});
        }
    });
    // An id not found leaves m_gridId and the loaded layout as they were.
    if (!found)
        return false;
    m_gridId = gridId;
    loadChosen();
    return true;
}

void TfrmGridStyle::loadChosen()
{
    // Any edit still open is dropped before the new grid is read.
    if (m_edit->isEditing())
        m_edit->cmdCancel();
    m_unifyPending = false;
    ui::Guard(this, [this] {
        m_settings = ui::TDicGrid{};
        m_settings.ShowAllColumns = true;
        ui::LoadGridSettings(m_settings, m_gridId);
        m_options->setParams({m_gridId});
        m_options->open();
        m_columns->setParams({m_gridId});
        m_columns->open();
        // Every row is fetched before numbering, so numberRows sees the whole list.
        m_columns->fetchAll();
        // Positions 1…n in the current order, so moves and new columns
        // never meet a gap or a tie.
        if (m_columns->numberRows(QStringLiteral("ShowID"))) {
            try {
                // Renumbering is written at once; a failure drops the unwritten changes and
                // rethrows to the surrounding ui::Guard.
                m_columns->applyUpdates();
            } catch (...) {
                m_columns->cancelUpdates();
                throw;
            }
        }
        if (!m_columns->isEmpty())
            m_columns->setCurrentRow(0);
        // The fingerprint is taken after renumbering, so these writes never count as someone
        // else's change at save time.
        m_fingerprint = LayoutFingerprint(m_gridId);
    });
    // EhSumList -1 means footer off (see StoredFooterColumn).
    m_footer->setChecked(m_settings.EhSumList >= 0);
    m_footerColor->setText(ui::ColorToHex(m_settings.EhSumListCol));
    // Shows "id  name", or nothing when the layout has no ShowText.
    m_chosen->setText(m_settings.ShowText.isEmpty() ? QString() : QStringLiteral("%1  %2").arg(m_gridId).arg(m_settings.ShowText));
    rebuildPreview();
    setEditing(false);
}

void TfrmGridStyle::rebuildPreview()
{
    // Without a chosen grid the preview is left as it is.
    if (m_gridId < 0)
        return;
    ui::Guard(this, [this] {
        ui::BuildGrid(m_settings, m_preview, m_gridId);
        const QString table = m_settings.TableName.trimmed();
        // Only the columns the layout names are read: the preview never
        // holds more of the table than the grid can show.
        QStringList fields;
        // Only columns of the layout that exist in the table go into the query, each once,
        // compared without case; names pass through Db::checkedColumn and Db::checkedTable before
        // they enter the SQL text.
        if (!table.isEmpty() && Db::hasTable(table))
            for (const ui::GridColumn &c : m_preview->columns())
                if (!fields.contains(c.field, Qt::CaseInsensitive) && Db::hasColumn(table, c.field))
                    fields << Db::checkedColumn(table, c.field);
        // No table or no matching column closes the preview instead of querying.
        if (fields.isEmpty()) {
            m_rows->close();
            return;
        }
        m_rows->setQuery(QStringLiteral("select %1 from %2").arg(fields.join(QStringLiteral(", ")), Db::checkedTable(table)));
        m_rows->open();
    });
}

void TfrmGridStyle::setEditing(bool editing)
{
    // The footer controls work only while editing, since beforeWrite saves them.
    for (QWidget *w : std::initializer_list<QWidget *>{m_footer, m_footerColorButton, m_unify})
        w->setEnabled(editing);
    m_footerColor->setReadOnly(!editing);
    // Batches are offered only outside editing: they write DicGrids at once and end by reloading
    // the grid, which drops any edit.
    m_batch->setEnabled(!editing);
    for (QAction *a : std::as_const(m_editActions))
        a->setVisible(editing);
    // While editing after a conflict the protected caption stays; leaving editing always clears
    // the suffix.
    if (!editing || windowTitle().indexOf(kProtected) < 0)
        setCaption(editing ? kEditing : QString());
}

// The nearest QTabWidget ancestor gets the same title on the tab holding this window; the walk
// stops at the first one found.
void TfrmGridStyle::setCaption(const QString &suffix)
{
    const QString title = QStringLiteral("网格风格") + suffix;
    setWindowTitle(title);
    // Inside the main window the tab carries the caption.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->widget(i)->isAncestorOf(this))
                    tabs->setTabText(i, title);
            break;
        }
}

// Editing, saving and the field dialogs need a chosen grid whose layout names a table.
bool TfrmGridStyle::needsGrid()
{
    if (m_gridId >= 0 && !m_settings.TableName.trimmed().isEmpty())
        return true;
    ui::Info(this, QStringLiteral("请先选择目标表。"), QString());
    return false;
}

bool TfrmGridStyle::leaveEditing()
{
    if (!m_edit->isEditing())
        return true;
    // Changes count when a unify waits, a column row changed, any option field's shown text
    // differs from what was read, or the unbound footer box or colour differs from the loaded
    // settings.
    bool dirty = m_unifyPending || m_columns->hasPendingChanges();
    if (!dirty && m_options->isOpen() && m_options->currentRow() >= 0) {
        const int row = m_options->currentRow();
        for (int c = 0; c < m_options->fieldCount() && !dirty; ++c)
            dirty = !sameShown(m_options->field(c), m_options->originalValue(row, c));
        dirty = dirty || m_footer->isChecked() != (m_settings.EhSumList >= 0)
             || NormalColorCode(m_footerColor->text()) != ui::ColorToHex(m_settings.EhSumListCol);
    }
    // A clean edit is cancelled without asking; a refusal keeps editing and returns false.
    if (dirty && !ui::Ask(this, QStringLiteral("当前网格的设置还没有保存，继续将放弃这些修改。您确定要继续吗？")))
        return false;
    m_edit->cmdCancel();
    return true;
}

void TfrmGridStyle::cmdEdit()
{
    if (!needsGrid())
        return;
    m_edit->cmdEdit();
}

void TfrmGridStyle::cmdSave()
{
    if (!needsGrid())
        return;
    m_edit->cmdSave();
}

void TfrmGridStyle::cmdFields() { runFieldDialog(false); }
void TfrmGridStyle::cmdSums() { runFieldDialog(true); }

void TfrmGridStyle::runFieldDialog(bool sums)
{
    if (!needsGrid())
        return;
    // The dialog writes at once and the layout is read again after it:
    // what was typed here would be lost without this question.
    if (!leaveEditing())
        return;
    // Both dialogs share the FieldListsDialog base, so one pointer serves either kind.
    std::unique_ptr<FieldListsDialog> dlg;
    if (sums)
        dlg = std::make_unique<TfrmSetSumField>(m_gridId, this);
    else
        dlg = std::make_unique<TfrmSetGridField>(m_gridId, this);
    const int result = ui::RunDialog(dlg.get());
    // Reloaded also when the dialog was closed without accepting but reports changes.
    if (result == QDialog::Accepted || dlg->changed())
        loadChosen();
}

void TfrmGridStyle::cmdPreview() { rebuildPreview(); }

void TfrmGridStyle::cmdAdmin()
{
    // Works only in the administrator view and after leaving editing.
    if (!m_adminView || !leaveEditing())
        return;
    m_allGrids = true;
    loadList();
}

void TfrmGridStyle::toggleAdminView()
{
    if (!leaveEditing())
        return;
    // Switching on only shows the button; the list widens when cmdAdmin runs. Switching off
    // narrows the list again and rebuilds the field list from layout 1.
    m_adminView = !m_adminView;
    m_adminAction->setVisible(m_adminView);
    if (!m_adminView) {
        m_allGrids = false;
        loadList();
        ui::TDicGrid all;
        all.ShowAllColumns = true;
        ui::Guard(this, [&] { ui::BuildGrid(all, m_grid1, 1); });
        if (m_grid1->columns().isEmpty())
            m_grid1->setAutoColumns();
    }
    rebuildPreview();
    setEditing(false);
}

void TfrmGridStyle::saveColumnWidths()
{
    // Widths are taken only while editing, so they are saved with the rest of the edit.
    if (!m_edit->isEditing() || !m_columns->isOpen())
        return;
    // Matched by field, so a position changed in the list meanwhile does
    // not shift the widths; the title button's allowance is not stored.
    const int widthCol = m_columns->fieldIndex(QStringLiteral("Width"));
    const int keep = m_columns->currentRow();
    for (int r = 0; r < m_columns->rowCount(); ++r) {
        const QString field = m_columns->value(r, QStringLiteral("FieldName")).toString();
        const int modelCol = m_preview->columnOf(field);
        const ui::GridColumn *c = m_preview->column(field);
        // Preview columns that are missing, invisible or hidden keep their stored width.
        if (modelCol < 0 || !c || !c->visible || m_preview->isColumnHidden(modelCol))
            continue;
        int width = m_preview->columnWidth(modelCol);
        // Example: a title-button column 110 pixels wide is stored as 100.
        if (c->titleButton)
            width -= 10;
        // Only positive widths that differ are written, so untouched rows stay unchanged.
        if (width > 0 && m_columns->value(r, widthCol).toInt() != width)
            m_columns->setValue(r, widthCol, width);
    }
    // The row current before the loop is made current again.
    if (keep >= 0 && keep < m_columns->rowCount())
        m_columns->setCurrentRow(keep);
}

void TfrmGridStyle::unifyFooterColor()
{
    if (!m_edit->isEditing())
        return;
    // Needs a valid colour code; the update itself runs in aroundWrite at save time.
    if (NormalColorCode(m_footerColor->text()).isEmpty()) {
        ui::Info(this, QStringLiteral("请先选择合计行颜色。"));
        return;
    }
    m_unifyPending = true;
}

void TfrmGridStyle::runColorBatch(ColorBatch batch)
{
    // Refused while editing, as setEditing also disables the button.
    if (m_edit->isEditing())
        return;
    const QString c1 = NormalColorCode(m_color1->text());
    const QString c2 = NormalColorCode(m_color2->text());
    if (ColorBatchNeedsColor1(batch) && c1.isEmpty()) {
        ui::Info(this, QStringLiteral("一号颜色的颜色代码无效，应为“#”加六位十六进制数字，例如 #FEF1ED。"));
        return;
    }
    if (ColorBatchNeedsColor2(batch) && c2.isEmpty()) {
        ui::Info(this, QStringLiteral("二号颜色的颜色代码无效，应为“#”加六位十六进制数字，例如 #E1FFD7。"));
        return;
    }
    // Stops silently when the batch fails inside ui::Guard.
    if (!ui::Guard(this, [&] { RunColorBatch(batch, c1, c2); }))
        return;
    ui::Info(this, QStringLiteral("批处理完成！"));
    if (m_gridId >= 0)
        loadChosen(); // the column list shows the new colours
}

// Returns the first refusal message, or empty when the save may go on.
QString TfrmGridStyle::validate()
{
    bool ok = true;
    const QString sumList = m_sumList->text().trimmed();
    // Any integer passes, negatives too; a footer that is on turns them into column 1 when stored.
    if (!sumList.isEmpty()) {
        sumList.toInt(&ok);
        if (!ok)
            return QStringLiteral("合计文本列号必须是整数。");
    }
    const QString frozen = m_frozen->text().trimmed();
    // toInt runs before ok is read, so text that is not a number is refused as well as a negative
    // one.
    if (!frozen.isEmpty() && (frozen.toInt(&ok) < 0 || !ok))
        return QStringLiteral("冻结列号必须是零或正整数。");
    const QString color = m_footerColor->text().trimmed();
    if (!color.isEmpty() && NormalColorCode(color).isEmpty())
        return QStringLiteral("合计行的颜色代码“%1”无效，应为“#”加六位十六进制数字，例如 #FFCC00。").arg(color);
    // A pending unify also needs a colour that is not empty.
    if (m_unifyPending && NormalColorCode(color).isEmpty())
        return QStringLiteral("请先选择合计行颜色。");
    try {
        CheckGridFormula(m_gridId, m_settings.TableName, m_options->field(QStringLiteral("Formula")).toString());
    } catch (const formula::Fault &e) {
        m_pages->setCurrentWidget(m_formula);
        // A fault with a position puts the cursor there, no further than the end of the text.
        if (e.index() >= 0) {
            QTextCursor c = m_formula->textCursor();
            c.setPosition(std::min(e.index(), int(m_formula->toPlainText().size())));
            m_formula->setTextCursor(c);
        }
        m_formula->setFocus();
        return e.message();
    } catch (const Error &e) {
        m_pages->setCurrentWidget(m_formula);
        return e.message();
    }
    return QString();
}

void TfrmGridStyle::beforeWrite()
{
    bool ok = false;
    // Empty or non-numeric text gives -1: footer on then stores column 1, "3" stores 3, and footer
    // off always stores -1.
    int column = m_sumList->text().trimmed().toInt(&ok);
    if (!ok)
        column = -1;
    m_options->setField(QStringLiteral("EhSumList"), StoredFooterColumn(m_footer->isChecked(), column));
    // Empty when the code is invalid; validate has already refused a non-empty invalid code.
    m_options->setField(QStringLiteral("EhSumListCol"), NormalColorCode(m_footerColor->text()));
    // An empty field stores 0.
    m_options->setField(QStringLiteral("FrozenCols"), m_frozen->text().trimmed().toInt());
}

void TfrmGridStyle::showFooterColor() { paintSwatch(m_footerColorButton, m_footerColor->text()); }

void TfrmGridStyle::keyPressEvent(QKeyEvent *e)
{
    // F12 switches the administrator view; other keys go on to QWidget.
    if (e->key() == Qt::Key_F12) {
        toggleAdminView();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TfrmGridStyle::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The tip ticker starts on the first show only.
    if (!m_shown) {
        m_shown = true;
        m_ticker->start();
    }
}

} // namespace qx::admin
