/*
 * Goods master data consists of a list window, TfrmGoods, built on MasterList, and an editor,
 * TfrmGoodsEdit, built on MasterEditor, each from a spec made here. The list adds an in-grid price
 * mode: startPriceEditing unlocks only the price columns, savePrices writes changed rows in one
 * transaction, and endPriceEditing rebuilds the grid. The editor adds a category box with an 自动
 * switch for generated codes, and a picture page that keeps images either in the row or as file
 * paths, depending on a config value. The list's rememberedCode and rememberedName carry a
 * category into new items through the editor's beforeAppend and onNew; cmdCopy suppresses that.
 */
#include "GoodsFrm.h"
#include "Common.h"
#include "TypeFrm.h"

#include "core/Authority.h"
#include "core/Config.h"
#include "core/DataSet.h"
#include "core/ReportDefinitions.h"
#include "core/Error.h"
#include "core/GoodsSearch.h"
#include "core/Database.h"
#include "core/Numbering.h"
#include "widgets/DataGrid.h"
#include "widgets/EditController.h"
#include "widgets/DialogHooks.h"
#include "widgets/MessageBox.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx::masterdata {

namespace {

// In each side entry, the fourth value is set only for the category entry (group 商品). The others
// carry a pick-list name and a window caption; for example, area.arg(商品单位) gives 商品资料管理 - [商品单位].
MasterListSpec goodsListSpec()
{
    MasterListSpec s;
    s.objectName = QStringLiteral("TfrmGoods");
    s.caption = QStringLiteral("商品管理");
    s.heading = QStringLiteral("【商品明细表】");
    s.pager = GoodsPagerSpec();
    s.gridName = QStringLiteral("dbgrdhTGoods");
    s.treeName = QStringLiteral("tvGoods");
    s.searchName = QStringLiteral("edtGoodsName");
    s.searchCaption = QStringLiteral("商品：");
    s.rootCaption = QStringLiteral("商品类别(全部)");
    s.rootOnOpen = true;
    s.tipsType = QStringLiteral("Goods");
    s.codeNew = QStringLiteral("S03B01B02");
    s.codeEdit = QStringLiteral("S03B01B03");
    s.codeView = QStringLiteral("S03B01B01");
    s.codeFind = QStringLiteral("S03B01B07");
    s.codePrint = QStringLiteral("S03B01B06");
    s.codeExport = QStringLiteral("S03B01B08");
    s.exportTitle = QStringLiteral("商品明细表");
    s.printId = 0;
    s.reportDataset = WindowDatasetName(s.printId); // the name batch printing reads it under
    const QString area = QStringLiteral("商品资料管理 - [%1]");
    s.side = {
        {QStringLiteral("nviGoodsType"), QStringLiteral("商品类别"), QStringLiteral("S02M01A01"), QStringLiteral("商品"), QString(), QString()},
        {QStringLiteral("nviGoodsUnits"), QStringLiteral("商品单位"), QStringLiteral("S02M01A02"), QString(), QStringLiteral("商品单位"),
         area.arg(QStringLiteral("商品单位"))},
        {QStringLiteral("nviCurrency"), QStringLiteral("交易货币"), QStringLiteral("S02M01A03"), QString(), QStringLiteral("交易货币"),
         area.arg(QStringLiteral("交易货币"))},
        {QStringLiteral("nviGoodsSafety"), QStringLiteral("安全规范"), QStringLiteral("S02M01A04"), QString(), QStringLiteral("安全规范"),
         area.arg(QStringLiteral("安全规范"))},
        {QStringLiteral("nviGoodsProperty"), QStringLiteral("商品属性"), QStringLiteral("S02M01A05"), QString(), QStringLiteral("商品属性"),
         area.arg(QStringLiteral("商品属性"))},
        {QStringLiteral("nviDepot"), QStringLiteral("仓库资料"), QStringLiteral("S02M05A03"), QString(), QStringLiteral("仓库资料"),
         QStringLiteral("企业资料管理 - [仓库资料]")},
    };
    return s;
}

QList<ui::FieldSpec> goodsFields()
{
    using K = ui::FieldSpec::Kind;
    // The helper's defaults are a plain edit box, no pick list, the default page and a span of one
    // column. The memo fields pass a span of 3.
    auto f = [](const char *field, const QString &caption, K kind = K::Edit, const QString &list = QString(), const QString &page = QString(),
                int span = 1) {
        ui::FieldSpec s;
        s.field = QLatin1String(field);
        s.caption = caption;
        s.kind = kind;
        s.list = list;
        s.page = page;
        s.span = span;
        return s;
    };
    QList<ui::FieldSpec> out{
        f("GoodsCode", QStringLiteral("商品编号⊕：")),
        f("GoodsName", QStringLiteral("商品名称⊕：")),
        f("GoodsSpec", QStringLiteral("商品规格：")),
        f("GoodsModel", QStringLiteral("商品型号：")),
        f("GoodsUnits", QStringLiteral("商品单位："), K::PickList, QStringLiteral("商品单位")),
        f("GoodsBarcode", QStringLiteral("条形码：")),
        f("GoodsSafety", QStringLiteral("安全规范："), K::PickList, QStringLiteral("安全规范")),
        f("DefaultDepot", QStringLiteral("默认仓库："), K::PickList, QStringLiteral("仓库资料")),
        f("GoodsWeight", QStringLiteral("商品重量：")),
        f("GoodsPacking", QStringLiteral("包装尺寸：")),
        f("GoodsProperty", QStringLiteral("商品属性："), K::PickList, QStringLiteral("商品属性")),
        f("GoodsClientCode", QStringLiteral("客方编号：")),
        f("GoodsQLPrice", QStringLiteral("最低报价："), K::Number),
        f("GoodsQDPrice", QStringLiteral("默认报价："), K::Number),
        f("GoodsQHPrice", QStringLiteral("最高报价："), K::Number),
        f("GoodsInPrice", QStringLiteral("入库价："), K::Number),
        f("GoodsOutPrice", QStringLiteral("出库价："), K::Number),
        f("GoodsAvePrice", QStringLiteral("平均价："), K::Number),
        f("GoodsUpLimit", QStringLiteral("库存上限："), K::Number),
        f("GoodsLowLimit", QStringLiteral("库存下限："), K::Number),
        f("GoodsTax", QStringLiteral("税率："), K::Number),
        f("GoodsSupplier", QStringLiteral("供应商：")),
        f("GoodsProduct", QStringLiteral("生产厂家：")),
        f("GoodsParent", QStringLiteral("母件："), K::Check),
        f("GoodsMemo", QStringLiteral("商品备注："), K::Memo, QString(), QString(), 3),
    };
    // arg(i, 2, 10, '0') pads to two digits. i=1 gives field GoodsText01 with caption 文本01：, and
    // i=18 gives GoodsText18, all on the 自定义字段 page.
    for (int i = 1; i <= 18; ++i)
        out << f(QStringLiteral("GoodsText%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData(),
                 QStringLiteral("文本%1：").arg(i, 2, 10, QLatin1Char('0')), K::Edit, QString(), QStringLiteral("自定义字段"));
    // This adds nine numeric fields, GoodsNumber01 to GoodsNumber09, on the same page.
    for (int i = 1; i <= 9; ++i)
        out << f(QStringLiteral("GoodsNumber%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData(),
                 QStringLiteral("数量%1：").arg(i, 2, 10, QLatin1Char('0')), K::Number, QString(), QStringLiteral("自定义字段"));
    out << f("GRichView", QString(QStringLiteral("详细说明：")), K::Memo, QString(), QStringLiteral("详细说明"), 3);
    out << f("GFileName01", QStringLiteral("数据附件1："), K::Edit, QString(), QStringLiteral("附件"))
        << f("GFilePath01", QStringLiteral("本地附件1："), K::Edit, QString(), QStringLiteral("附件"))
        << f("GFileName02", QStringLiteral("数据附件2："), K::Edit, QString(), QStringLiteral("附件"))
        << f("GFilePath02", QStringLiteral("本地附件2："), K::Edit, QString(), QStringLiteral("附件"));
    return out;
}

MasterEditorSpec goodsEditSpec()
{
    MasterEditorSpec s;
    s.objectName = QStringLiteral("TfrmGoodsEdit");
    s.viewCaption = QStringLiteral("查看商品资料");
    s.newCaption = QStringLiteral("新建商品资料");
    s.editCaption = QStringLiteral("编辑商品资料");
    s.codeNew = QStringLiteral("S03B01B02");
    s.codeCopy = QStringLiteral("S03B01B04");
    s.codeEdit = QStringLiteral("S03B01B03");
    s.codeDel = QStringLiteral("S03B01B05");
    s.codePrint = QStringLiteral("S03B01B06");
    s.codeField = QStringLiteral("GoodsCode");
    s.nameField = QStringLiteral("GoodsName");
    s.tipsType = QStringLiteral("GoodsEdit");
    s.gridId = 4;
    s.printId = 0;
    s.fields = goodsFields();
    return s;
}

// Built once: the nine names also listed by priceFields, plus GoodsNumber01 to GoodsNumber09, for
// 18 names in all. beforeWrite zero-fills these, and the editor's copy list includes them.
const QStringList &numberFields()
{
    static const QStringList f = [] {
        QStringList out{QStringLiteral("GoodsQLPrice"), QStringLiteral("GoodsQDPrice"), QStringLiteral("GoodsQHPrice"), QStringLiteral("GoodsInPrice"),
                        QStringLiteral("GoodsOutPrice"), QStringLiteral("GoodsAvePrice"), QStringLiteral("GoodsUpLimit"),
                        QStringLiteral("GoodsLowLimit"), QStringLiteral("GoodsTax")};
        for (int i = 1; i <= 9; ++i)
            out << QStringLiteral("GoodsNumber%1").arg(i, 2, 10, QLatin1Char('0'));
        return out;
    }();
    return f;
}

// A picture area that reacts to clicks.
class PictureLabel : public QLabel {
public:
    std::function<void()> clicked;
    using QLabel::QLabel;

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Only a left-button release calls the callback, and only when one is set. The base
        // handler runs in every case.
        if (e->button() == Qt::LeftButton && clicked)
            clicked();
        QLabel::mouseReleaseEvent(e);
    }
};

} // namespace

// ---------------------------------------------------------------- list

TfrmGoods::TfrmGoods(QWidget *parent) : MasterList(goodsListSpec(), parent)
{
    // Both actions go into the grid's menu and are also added to the grid widget itself.
    QAction *edit = m_gridMenu->addAction(QStringLiteral("编辑商品明细表中的单价"));
    edit->setObjectName(QStringLiteral("mniN1"));
    QAction *save = m_gridMenu->addAction(QStringLiteral("保存商品明细表中的单价"));
    save->setObjectName(QStringLiteral("mniN2"));
    m_grid->addAction(edit);
    m_grid->addAction(save);
    connect(edit, &QAction::triggered, this, [this] {
        ui::Guard(this, [this] {
            // Price mode starts only when LacksAuthority returns false for the goods edit code.
            if (!LacksAuthority(QStringLiteral("S03B01B03"), true))
                startPriceEditing();
        });
    });
    connect(save, &QAction::triggered, this, [this] { ui::Guard(this, [this] { savePrices(); }); });
}

// These are the only columns left writable in price mode; startPriceEditing matches them
// case-insensitively against grid fields.
const QStringList &TfrmGoods::priceFields()
{
    static const QStringList f{QStringLiteral("GoodsQLPrice"), QStringLiteral("GoodsQDPrice"), QStringLiteral("GoodsQHPrice"),
                               QStringLiteral("GoodsInPrice"), QStringLiteral("GoodsOutPrice"), QStringLiteral("GoodsAvePrice"),
                               QStringLiteral("GoodsUpLimit"), QStringLiteral("GoodsLowLimit"), QStringLiteral("GoodsTax")};
    return f;
}

MasterEditor *TfrmGoods::editor() { return goodsEditor(); }

TfrmGoodsEdit *TfrmGoods::goodsEditor()
{
    // Created on first request and reused afterwards.
    if (!m_editor)
        m_editor = new TfrmGoodsEdit(this);
    return m_editor;
}

QString TfrmGoods::searchSql(const QString &text, QVariantList *params) const
{
    // Parameters are appended with the pager group first and the condition's own values after, so
    // their order must follow the placeholders of BaseListSql and then of c.sql.
    const SqlCondition c = GoodsFragmentCondition(text, schema::goodsSearchColumns());
    *params << m_spec.pager.group << c.params;
    return BaseListSql(m_spec.pager) + QStringLiteral(" where %1 order by TGoods.GoodsID").arg(c.sql);
}

void TfrmGoods::treeNodeClicked(const QString &code, const QString &name)
{
    // A clicked tree node becomes the category offered to the next new item.
    rememberedCode = code;
    rememberedName = name;
}

void TfrmGoods::rememberRow()
{
    // Without a current row nothing is remembered and the previous values stay.
    if (m_data->currentRow() < 0)
        return;
    rememberedCode = m_data->field(QStringLiteral("TypeCode")).toString();
    rememberedName = m_data->field(QStringLiteral("TypeName")).toString();
}

void TfrmGoods::startPriceEditing()
{
    m_priceEditing = true;
    ui::GridOptions o = m_grid->options();
    o.rowSelect = false;
    o.editing = true;
    m_grid->setOptions(o);
    for (const ui::GridColumn &c : m_grid->columns())
        m_grid->setColumnReadOnly(c.field, !priceFields().contains(c.field, Qt::CaseInsensitive));
    m_grid->setEditable(true);
    // These three buttons stay disabled until endPriceEditing turns them back on.
    for (const char *n : {"btnNew", "btnEdit", "btnAll"})
        button(QLatin1String(n))->setEnabled(false);
}

void TfrmGoods::endPriceEditing()
{
    m_priceEditing = false;
    // The grid is rebuilt from m_gridSettings and the pager's grid id before row selection and
    // read-only are restored.
    ui::BuildGrid(m_gridSettings, m_grid, m_spec.pager.gridId);
    ui::GridOptions o = m_grid->options();
    o.rowSelect = true;
    m_grid->setOptions(o);
    m_grid->setEditable(false);
    for (const char *n : {"btnNew", "btnEdit", "btnAll"})
        button(QLatin1String(n))->setEnabled(true);
}

void TfrmGoods::savePrices()
{
    // Outside price mode the save does nothing.
    if (!m_priceEditing)
        return;
    // Posts a pending cell edit so its row is marked Modified before the scan.
    if (m_data->state() != DataSet::State::Browse)
        m_data->post();
    // Row index to return to after the refresh, if it still exists.
    const int keep = m_data->currentRow();
    // The changed rows, all or none: a failure leaves the page as it was.
    QString failed;
    {
        // The Transaction lives for this scope; commit is reached only when every changed row was
        // written.
        Transaction t;
        // The loop stops at the first failed row.
        for (int r = 0; r < m_data->rowCount() && failed.isEmpty(); ++r) {
            if (m_data->rowStatus(r) != DataSet::RowStatus::Modified)
                continue;
            const QString code = m_data->value(r, QStringLiteral("GoodsCode")).toString();
            QStringList sets;
            QVariantList params;
            for (const QString &f : priceFields()) {
                const QVariant v = m_data->value(r, f);
                // Empty prices are left out of the update, so the stored value stays. Example: a
                // row holding only GoodsQDPrice 12.5 gives "update TGoods set GoodsQDPrice = ?
                // where GoodsCode = ?" with params [12.5, code].
                if (v.isNull() || v.toString().isEmpty())
                    continue;
                sets << f + QStringLiteral(" = ?");
                params << v;
            }
            params << code;
            // A row left without any price has nothing to write.
            if (sets.isEmpty() || !ExecSql(QStringLiteral("update TGoods set %1 where GoodsCode = ?").arg(sets.join(QStringLiteral(", "))), params))
                failed = code;
        }
        if (failed.isEmpty())
            t.commit();
    }
    // On failure the grid stays in price mode, with the edits still in place.
    if (!failed.isEmpty()) {
        ui::Info(this, QStringLiteral("保存商品【编码：%1】时出现异常!").arg(failed));
        return;
    }
    // The page is reloaded, and the remembered row index is restored only while it is still within
    // the new row count.
    m_data->refresh();
    if (keep >= 0 && keep < m_data->rowCount())
        m_data->setCurrentRow(keep);
    ui::Info(this, QStringLiteral("数据已经保存！"));
    endPriceEditing();
}

// ---------------------------------------------------------------- editor

TfrmGoodsEdit::TfrmGoodsEdit(TfrmGoods *list, DataSet *rows) : MasterEditor(goodsEditSpec(), list, rows), m_goods(list)
{
    // Category box and the automatic code switch above the tabs.
    auto *head = new QHBoxLayout;
    auto *lbl = new QLabel(QStringLiteral("商品类别⊕："), this);
    m_type = new CategoryBox(this);
    m_type->setMinimumWidth(220);
    lbl->setBuddy(m_type);
    m_auto = new QCheckBox(QStringLiteral("自动"), this);
    m_auto->setObjectName(QStringLiteral("chkSetCode"));
    m_auto->setChecked(true);
    head->addWidget(lbl);
    head->addWidget(m_type);
    head->addWidget(m_auto);
    head->addStretch(1);
    // The category row goes second in the editor's vertical layout.
    static_cast<QVBoxLayout *>(layout())->insertLayout(1, head);
    binder()->bind(m_type, QStringLiteral("TypeName"));
    // Runs before the shared category chooser opens and points its targets at this editor's row.
    m_type->prepare = [this] {
        TfrmChooseType *p = TfrmChooseType::instance();
        p->PickTypeGroup = QStringLiteral("商品");
        p->FillMode = 3;
        // The chooser only shows categories while the editor is browsing.
        p->PickReadOnly = !m_editing;
        // An existing item keeps its code when it changes category.
        p->GenerateGoodsCode = m_auto->isChecked() && m_mode == 1;
        // A chosen category writes its name, its code and, when a code is generated, the goods
        // code straight into the row.
        p->TargetNameBox = [this](const QString &v) { m_data->setField(QStringLiteral("TypeName"), v); };
        p->TargetCodeBox = [this](const QString &v) { m_data->setField(QStringLiteral("GoodsType"), v); };
        p->TargetGoodsCodeBox = [this](const QString &v) { m_data->setField(QStringLiteral("GoodsCode"), v); };
    };
    // Toggling 自动 re-evaluates whether the code box can be typed in.
    connect(m_auto, &QCheckBox::toggled, this, [this] { afterStateChange(); });
    connect(button(QStringLiteral("btnCopy")), &QPushButton::clicked, this, [this] {
        ui::Guard(this, [this] {
            if (!LacksAuthority(QStringLiteral("S03B01B04"), true))
                cmdCopy();
        });
    });
    // GoodsCode, GoodsBarcode, GoodsParent, GRichView, the attachments and the pictures are not
    // copied, and of the text fields only GoodsText01 to GoodsText12 are.
    QStringList copied{QStringLiteral("GoodsName"), QStringLiteral("TypeName"), QStringLiteral("GoodsSpec"), QStringLiteral("GoodsModel"),
                       QStringLiteral("GoodsUnits"), QStringLiteral("GoodsSafety"), QStringLiteral("DefaultDepot"),
                       QStringLiteral("GoodsPacking"), QStringLiteral("GoodsProperty"), QStringLiteral("GoodsClientCode"),
                       QStringLiteral("GoodsSupplier"), QStringLiteral("GoodsProduct"), QStringLiteral("GoodsMemo"),
                       QStringLiteral("GoodsType"), QStringLiteral("GoodsWeight")};
    for (int i = 1; i <= 12; ++i)
        copied << QStringLiteral("GoodsText%1").arg(i, 2, 10, QLatin1Char('0'));
    copied << numberFields();
    m_edit->policy().copyFields = copied;
    // With 自动 on, the copy gets a new code from its copied GoodsType, and the boxes are redrawn
    // afterwards.
    m_edit->afterCopy = [this] {
        if (m_auto->isChecked())
            generateCode();
        binder()->refresh();
    };
    buildPictures();
    // Pictures follow the current row of the data set.
    connect(m_data, &DataSet::currentChanged, this, [this] { showPictures(); });
    afterStateChange();
}

void TfrmGoodsEdit::showEvent(QShowEvent *e)
{
    MasterEditor::showEvent(e);
    showPictures();
}

void TfrmGoodsEdit::buildPictures()
{
    // Both flags default to false before the guarded read, so a failed config read leaves the page
    // in local-path mode.
    m_dbPictures = false;
    bool absolute = false;
    ui::Guard(this, [&] {
        m_dbPictures = GetConfigValue(QStringLiteral("G01QP002"));
        absolute = GetConfigValue(QStringLiteral("G01QP003"));
    });
    QWidget *page = addPage(QStringLiteral("图片"));
    auto *g = new QGridLayout(page);
    for (int n = 1; n <= 2; ++n) {
        const int col = n - 1;
        auto *caption = new QLabel(m_dbPictures ? QStringLiteral("数据库图片%1，单击添加，右键菜单进入清空！").arg(n)
                                                : QStringLiteral("本地图片%1，通过“...”选择图片路径后方可预览！").arg(n),
                                   page);
        caption->setObjectName(QStringLiteral("lblPicture%1").arg(n));
        g->addWidget(caption, 0, col);
        auto *pic = new PictureLabel(page);
        pic->setObjectName(QStringLiteral("imgGImage0%1").arg(n));
        pic->setMinimumSize(240, 180);
        pic->setFrameShape(QFrame::StyledPanel);
        pic->setAlignment(Qt::AlignCenter);
        pic->setScaledContents(false);
        m_pic[n - 1] = pic;
        g->addWidget(pic, 1, col);
        // In database mode a click picks a file and the context menu clears it; in local mode the
        // picture area has no click action.
        if (m_dbPictures) {
            pic->clicked = [this, n] { ui::Guard(this, [&] { pickPicture(n); }); };
            pic->setContextMenuPolicy(Qt::ActionsContextMenu);
            auto *clear = new QAction(QStringLiteral("清除图片%1").arg(n), pic);
            clear->setObjectName(QStringLiteral("mniClearImage%1").arg(n));
            connect(clear, &QAction::triggered, this, [this, n] { ui::Guard(this, [&] { clearPicture(n); }); });
            pic->addAction(clear);
        }
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("本地图片%1：").arg(n), page));
        auto *path = new QLineEdit(page);
        path->setObjectName(QStringLiteral("edtGImagePath0%1").arg(n));
        // The path box is bound to GImagePath01 or GImagePath02 in both modes.
        binder()->bind(path, QStringLiteral("GImagePath0%1").arg(n));
        row->addWidget(path, 1);
        auto *pick = new QToolButton(page);
        pick->setObjectName(QStringLiteral("btnGImagePath0%1").arg(n));
        pick->setText(QStringLiteral("..."));
        connect(pick, &QToolButton::clicked, this, [this, n] { ui::Guard(this, [&] { pickPicturePath(n); }); });
        row->addWidget(pick);
        auto *clear = new QToolButton(page);
        clear->setObjectName(QStringLiteral("btnClearGImagePath0%1").arg(n));
        clear->setText(QStringLiteral("×"));
        // The path clear button is shown only in local-path mode.
        clear->setVisible(!m_dbPictures);
        connect(clear, &QToolButton::clicked, this, [this, n] { ui::Guard(this, [&] { clearPicturePath(n); }); });
        row->addWidget(clear);
        g->addLayout(row, 2, col);
    }
    g->setRowStretch(1, 1);
    Q_UNUSED(absolute);
}

// Out-of-range numbers are clamped: 0 gives picture 1 and 5 gives picture 2.
QLabel *TfrmGoodsEdit::picture(int n) const { return m_pic[std::clamp(n, 1, 2) - 1]; }

// Example: with the program in /opt/app, /opt/app/img/a.jpg is stored as img/a.jpg, while
// /data/a.jpg or /opt/application/a.jpg is returned as chosen.
QString TfrmGoodsEdit::storedPath(const QString &chosen, bool absolute)
{
    if (absolute)
        return chosen;
    const QString base = QDir::cleanPath(QCoreApplication::applicationDirPath());
    const QString path = QDir::cleanPath(chosen);
    // Only a file inside the program folder can be stored relative to it.
    if (path.startsWith(base + QLatin1Char('/')))
        return path.mid(base.size() + 1);
    return chosen;
}

void TfrmGoodsEdit::showPictures()
{
    // Returns until buildPictures has created the labels.
    if (!m_pic[0])
        return;
    for (int n = 1; n <= 2; ++n) {
        QImage img;
        if (m_data->isOpen() && m_data->currentRow() >= 0) {
            if (m_dbPictures) {
                const QByteArray bytes = m_data->field(QStringLiteral("GImage0%1").arg(n)).toByteArray();
                if (!bytes.isEmpty())
                    img.loadFromData(bytes);
            } else {
                QString path = m_data->field(QStringLiteral("GImagePath0%1").arg(n)).toString();
                if (!path.isEmpty()) {
                    // Relative paths are resolved against the program folder, the same base
                    // storedPath strips.
                    if (QFileInfo(path).isRelative())
                        path = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(path);
                    img.load(path);
                }
            }
        }
        QLabel *l = m_pic[n - 1];
        l->setProperty("hasPicture", !img.isNull());
        if (img.isNull())
            l->clear();
        else
            l->setPixmap(QPixmap::fromImage(img.scaled(l->size().expandedTo(QSize(240, 180)), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
}

void TfrmGoodsEdit::pickPicture(int n)
{
    if (!m_editing) {
        ui::Info(this, QStringLiteral("进入编辑状态后方可上传图片！"));
        return;
    }
    const QString filter = QtFilter(QStringLiteral("JPG 图片(*.jpg)|*.jpg|"));
    const QString file = ui::ChooseOpenFile(this, filter);
    if (file.isEmpty())
        return;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取文件：%1").arg(file));
    // The file's raw bytes are stored; showPictures decodes them with QImage when displaying.
    m_data->setField(QStringLiteral("GImage0%1").arg(n), f.readAll());
    showPictures();
}

void TfrmGoodsEdit::clearPicture(int n)
{
    if (!m_editing) {
        ui::Info(this, QStringLiteral("进入编辑状态后方可清空图片！"));
        return;
    }
    // A typed null byte array, rather than an empty string, clears the image field.
    m_data->setField(QStringLiteral("GImage0%1").arg(n), QVariant(QMetaType(QMetaType::QByteArray)));
    showPictures();
}

void TfrmGoodsEdit::pickPicturePath(int n)
{
    // In database mode this only warns; the path is still stored when editing.
    if (m_dbPictures)
        ui::Info(this, QStringLiteral("当前为数据库图片模式，修改本地图片路径下方方框不会更新显示。"));
    if (!m_editing) {
        ui::Info(this, QStringLiteral("进入编辑状态后方可添加图片路径！"));
        return;
    }
    const QString filter = QtFilter(QStringLiteral("JPG 图片(*.jpg)|*.jpg|"));
    const QString file = ui::ChooseOpenFile(this, filter);
    if (file.isEmpty())
        return;
    // The absolute-path setting is read again on each pick.
    bool absolute = GetConfigValue(QStringLiteral("G01QP003"));
    m_data->setField(QStringLiteral("GImagePath0%1").arg(n), storedPath(file, absolute));
    showPictures();
}

void TfrmGoodsEdit::clearPicturePath(int n)
{
    if (!m_editing) {
        ui::Info(this, QStringLiteral("进入编辑状态后方可清空图片路径！"));
        return;
    }
    m_data->setField(QStringLiteral("GImagePath0%1").arg(n), QString());
    showPictures();
}

void TfrmGoodsEdit::generateCode()
{
    const QString type = m_data->field(QStringLiteral("GoodsType")).toString();
    // The next code is derived from the row's current GoodsType, so the category must be set
    // first.
    m_data->setField(QStringLiteral("GoodsCode"), NextGoodsCode(type, QStringLiteral("TGoods"), QStringLiteral("GoodsCode")));
}

void TfrmGoodsEdit::beforeAppend()
{
    // Skipped while copying, so the remembered category is not touched.
    if (m_copying)
        return;
    // Without a remembered category the item shown now lends its own.
    if (m_auto->isChecked() && m_goods->rememberedCode.isEmpty())
        m_goods->rememberRow();
}

void TfrmGoodsEdit::onNew()
{
    // Skipped while copying or with 自动 off; in those cases the category and code are left for the
    // user.
    if (m_copying || !m_auto->isChecked())
        return;
    // Empty remembered values leave the category empty, and checkSave then refuses the save.
    m_data->setField(QStringLiteral("TypeName"), m_goods->rememberedName);
    m_data->setField(QStringLiteral("GoodsType"), m_goods->rememberedCode);
    generateCode();
}

void TfrmGoodsEdit::cmdCopy()
{
    // Copies only from browse state with a current row.
    if (m_editing || m_data->currentRow() < 0)
        return;
    // The copy keeps the category it copies: the remembered one is not used.
    m_copying = true;
    m_edit->cmdCopy();
    m_copying = false;
}

void TfrmGoodsEdit::onEdit() {}

QString TfrmGoodsEdit::checkSave()
{
    auto empty = [this](const char *f) { return m_data->field(QLatin1String(f)).toString().trimmed().isEmpty(); };
    // Values made only of spaces count as empty.
    if (empty("GoodsCode") || empty("GoodsName") || empty("TypeName"))
        return QStringLiteral("编号、名称、类别为必填项目！");
    // The duplicate check applies only in mode 1, the mode in which the code can be generated or
    // typed.
    if (m_mode == 1 && RecordExists(QStringLiteral("TGoods"), QStringLiteral("GoodsCode"), m_data->field(QStringLiteral("GoodsCode"))))
        return QStringLiteral("商品编号不能重复！");
    return {};
}

void TfrmGoodsEdit::beforeWrite()
{
    // Empty number fields are written as zero, and an unset GoodsParent as false.
    for (const QString &f : numberFields())
        m_data->setField(f, NumberOrZero(m_data->field(f)));
    if (m_data->field(QStringLiteral("GoodsParent")).isNull())
        m_data->setField(QStringLiteral("GoodsParent"), false);
}

QString TfrmGoodsEdit::checkDelete()
{
    // A goods code referenced by any TQuos row through BillGoodsCode cannot be deleted.
    if (RecordExists(QStringLiteral("TQuos"), QStringLiteral("BillGoodsCode"), m_data->field(QStringLiteral("GoodsCode"))))
        return QStringLiteral("该商品在报价项目或项目构件中已经被引用，不允许删除。");
    return {};
}

void TfrmGoodsEdit::afterStateChange()
{
    if (!m_auto)
        return;
    // The code is typed only while 自动 is off, and never for an existing item.
    const bool codeLocked = m_auto->isChecked() || m_mode == 2;
    if (auto *code = qobject_cast<QLineEdit *>(editor(QStringLiteral("GoodsCode"))))
        code->setReadOnly(!m_editing || codeLocked);
    bool rename = true;
    // The rename setting is read only when editing in mode 2; if the read fails, renaming stays
    // allowed.
    if (m_editing && m_mode == 2)
        ui::Guard(this, [&] { rename = GetConfigValue(QStringLiteral("G01QP001")); });
    if (auto *name = qobject_cast<QLineEdit *>(editor(QStringLiteral("GoodsName"))))
        name->setReadOnly(!m_editing || !rename);
    // The category box stays enabled in every state; prepare makes the chooser read-only outside
    // editing.
    m_type->setEnabled(true);
}

} // namespace qx::masterdata
