/*
 * Builds two settings dialogs and registers them as commands. TfrmBillSet shows the DicBill rows
 * in a grid that stays read-only until Edit, and writes them back through its DataSet on Save. It
 * also switches every grid picker whose ButtonStyle is above 10 to style 18 or 23 from a button
 * menu, then recounts DicGrids to set that button's caption. TfrmAppSet edits the program's name,
 * suffix, version, date and data version from apps::read, stores them with apps::write on OK and
 * emits titleChanged with the new title. It shows three stored pictures, replaces one on a double
 * click, and offers buttons that reload SysConfig or DicAuthority from the schema or delete
 * duplicate clients.
 */
#include "SettingsFrm.h"
#include "MainFrm.h"
#include "ModuleRegistry.h"

#include "core/DataFolder.h"
#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Error.h"
#include "core/Schema.h"
#include "widgets/DataGrid.h"
#include "widgets/DialogHooks.h"
#include "widgets/Export.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qx::shell {

namespace {

// Wraps a UTF-16 literal so captions can be written as u"..." strings and passed where a QString
// is needed.
QString s(const char16_t *t) { return QString::fromUtf16(t); }

// Creates a push button with an object name, adds it to the given layout and returns it so the
// caller can connect its click signal.
QPushButton *button(QWidget *parent, QLayout *into, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    into->addWidget(b);
    return b;
}

// Double clicks on a picture page load a new picture.
class ClickFilter : public QObject {
public:
    ClickFilter(QObject *parent, std::function<void()> onDouble) : QObject(parent), m_on(std::move(onDouble)) {}
    // Runs the stored callback and returns true, so the label never receives the double click
    // itself; every other event takes the base path and goes on as usual.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonDblClick) {
            m_on();
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_on;
};

} // namespace

// ---------------------------------------------------------------- 单据设置

TfrmBillSet::TfrmBillSet(QWidget *parent) : QDialog(parent), m_data(new DataSet(this))
{
    setObjectName(QStringLiteral("TfrmBillSet"));
    setWindowTitle(s(u"单据设置"));
    auto *lay = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    connect(button(this, bar, "btnEdit", s(u"编辑 &E")), &QPushButton::clicked, this, &TfrmBillSet::cmdEdit);
    connect(button(this, bar, "btnSave", s(u"保存 &S")), &QPushButton::clicked, this, &TfrmBillSet::cmdSave);
    connect(button(this, bar, "btnExport", s(u"导出 &E")), &QPushButton::clicked, this,
            [this] { ui::Guard(this, [this] { ui::ExportGrid(m_grid, s(u"单据配置列表")); }); });
    connect(button(this, bar, "btnPrint", s(u"打印 &P")), &QPushButton::clicked, this,
            [this] { ui::Guard(this, [this] { ui::PreviewGrid(m_grid, s(u"单据设置列表")); }); });
    // The pick-mode button opens a menu instead of handling a click; updateModeCaption replaces
    // its caption with the mode now in force.
    m_mode = button(this, bar, "btnPickMode", s(u"修改选货模式"));
    auto *menu = new QMenu(m_mode);
    // The drop-down entry writes style 18 and the window entry writes 23, both through
    // setPickMode.
    QAction *drop = menu->addAction(s(u"修改为下拉选货模式"), this, [this] { setPickMode(true); });
    drop->setObjectName(QStringLiteral("mniDropDownMode"));
    QAction *window = menu->addAction(s(u"修改为弹窗选货模式"), this, [this] { setPickMode(false); });
    window->setObjectName(QStringLiteral("mniWindowMode"));
    m_mode->setMenu(menu);
    bar->addStretch(1);
    connect(button(this, bar, "btnClose", s(u"关闭 &C")), &QPushButton::clicked, this, &QDialog::reject);
    lay->addLayout(bar);

    auto *pages = new QTabWidget(this);
    m_grid = new ui::DataGrid(pages);
    m_grid->setObjectName(QStringLiteral("dbgrdhDicBill"));
    pages->addTab(m_grid, s(u"单据列表"));
    lay->addWidget(pages, 1);
    auto *warning = new QLabel(s(u"警告：请谨慎修改上述内容，轻微的不当修改也可能直接导致系统瘫痪！"), this);
    warning->setObjectName(QStringLiteral("lblWarning"));
    warning->setStyleSheet(QStringLiteral("color:#C00000"));
    lay->addWidget(warning);

    // DicBill field names paired with their column headers; the order here is the grid's column
    // order.
    const QList<std::pair<const char *, const char16_t *>> cols = {
        {"BillID", u"序号"},          {"BillCaption", u"单据名称"},    {"BillTableName", u"表格名"},
        {"BillRecNoField", u"编号字段"}, {"BillPrefix1", u"前缀1"},       {"BillPrefix2", u"前缀2"},
        {"BillDateLenght", u"日期长度"}, {"BillNumLenght", u"序列长度"}, {"BillDigital", u"小数位数"}};
    QList<ui::GridColumn> columns;
    for (const auto &[field, caption] : cols) {
        ui::GridColumn c;
        c.field = QLatin1String(field);
        c.caption = s(caption);
        // Only the caption column is widened to 160 pixels; every other column gets 90.
        c.width = QByteArray(field) == "BillCaption" ? 160 : 90;
        columns << c;
    }
    // Names DicBill as the table that edits go back to, with BillID as its key column.
    m_data->setUpdateTable(QStringLiteral("DicBill"), {QStringLiteral("BillID")});
    m_data->setQuery(QStringLiteral("select * from DicBill order by BillID"));
    // Run under Guard, so a failing open is handled there instead of escaping the constructor.
    ui::Guard(this, [this] { m_data->open(); });
    m_grid->setDataSet(m_data);
    m_grid->setColumns(columns);
    // The grid starts read-only; cmdEdit unlocks it and cmdSave locks it again.
    m_grid->setEditable(false);
    updateModeCaption();
    resize(1000, 520);
}

TfrmBillSet::~TfrmBillSet() = default;

void TfrmBillSet::cmdEdit() { m_grid->setEditable(true); }

void TfrmBillSet::cmdSave()
{
    // A refused change is said, and the rules are read again as stored.
    ui::Guard(this, [this] {
        // A row still being edited is posted first, so its change is part of what applyUpdates
        // sends.
        if (m_data->state() != DataSet::State::Browse)
            m_data->post();
        try {
            m_data->applyUpdates();
        } catch (...) {
            m_data->cancelUpdates();
            m_data->refresh();
            // Rethrown after the reset so Guard still reports the refusal.
            throw;
        }
    });
    // The grid is locked again whether or not the save went through, because Guard's result is not
    // checked here.
    m_grid->setEditable(false);
}

void TfrmBillSet::setPickMode(bool dropDown)
{
    const bool done = ui::Guard(this, [&] {
        // Only rows with ButtonStyle above 10 are switched, so grids with a lower style keep it;
        // 18 and 23 are both above 10, so a later switch reaches the same rows again.
        Query(QStringLiteral("update DicGrids set ButtonStyle = ? where ButtonStyle > 10"), {dropDown ? 18 : 23});
    });
    // After a failed update no message is shown and the caption stays as it was.
    if (!done)
        return;
    ui::Info(this, dropDown ? s(u"已经转换为“下拉”选货模式") : s(u"已经转换为“弹窗”选货模式"));
    updateModeCaption();
}

void TfrmBillSet::updateModeCaption()
{
    ui::Guard(this, [this] {
        // Counts rows in each style: the larger count names the mode, and a tie reads as
        // drop-down, e.g. 5 and 5 gives drop-down; with neither style present the caption is left
        // unchanged.
        const int drop = QueryValue(QStringLiteral("select count(*) from DicGrids where ButtonStyle = 18")).toInt();
        const int window = QueryValue(QStringLiteral("select count(*) from DicGrids where ButtonStyle = 23")).toInt();
        if (drop || window)
            m_mode->setText(drop >= window ? s(u"当前为“下拉”选货模式") : s(u"当前为“弹窗”选货模式"));
    });
}

void TfrmBillSet::keyPressEvent(QKeyEvent *e)
{
    // Esc with an unposted change in an editable grid only cancels that change; otherwise Esc
    // reaches QDialog, which rejects and closes the dialog.
    if (e->key() == Qt::Key_Escape && m_grid->isEditable() && m_data->state() != DataSet::State::Browse) {
        m_data->cancel(); // Esc first drops the cell's change
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---------------------------------------------------------------- 程序设置

TfrmAppSet::TfrmAppSet(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmAppSet"));
    setWindowTitle(s(u"程序设置"));
    auto *lay = new QVBoxLayout(this);
    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pgcAppSet"));
    lay->addWidget(pages, 1);

    auto *names = new QWidget(pages);
    auto *form = new QFormLayout(names);
    m_name = new QLineEdit(names);
    m_name->setObjectName(QStringLiteral("edtSoftName"));
    m_suffix = new QComboBox(names);
    m_suffix->setObjectName(QStringLiteral("cbbSoftSuffix"));
    // Editable, so a suffix other than the four listed can be typed; save reads it through
    // currentText.
    m_suffix->setEditable(true);
    m_suffix->addItems({s(u"单机版"), s(u"网络版"), s(u"SQL网络版"), s(u"通用版")});
    m_version = new QLineEdit(names);
    m_version->setObjectName(QStringLiteral("edtVersion"));
    m_date = new QLineEdit(names);
    m_date->setObjectName(QStringLiteral("edtEmitDate"));
    auto *today = new QPushButton(s(u"今天"), names);
    today->setObjectName(QStringLiteral("btnEmitDate"));
    // Fills the date field with today as eight digits, year then month then day.
    connect(today, &QPushButton::clicked, this, [this] { m_date->setText(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))); });
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(m_date, 1);
    dateRow->addWidget(today);
    m_dbVersion = new QLineEdit(names);
    m_dbVersion->setObjectName(QStringLiteral("edtDBVersion"));
    form->addRow(s(u"程序名称："), m_name);
    form->addRow(s(u"程序后缀："), m_suffix);
    form->addRow(s(u"程序版本："), m_version);
    form->addRow(s(u"更新日期："), dateRow);
    form->addRow(s(u"数据版本："), m_dbVersion);
    pages->addTab(names, s(u"程序名称"));

    // One tab per stored picture; each label is kept in m_pictures with its column so showPictures
    // can refresh all three.
    for (const auto &[page, column] : {std::pair{"Logo", "ImgsLogo"}, {"Login", "ImgsLogin"}, {"AboutUs", "ImgsAboutUs"}}) {
        auto *pic = new QLabel(pages);
        pic->setObjectName(QStringLiteral("img") + QLatin1String(page));
        pic->setAlignment(Qt::AlignCenter);
        pic->setToolTip(s(u"双击更换图片"));
        const QString col = QLatin1String(column);
        // The filter's parent is the label, so it is deleted with it; col is captured by value
        // because the loop's strings end with each pass.
        pic->installEventFilter(new ClickFilter(pic, [this, col] { loadPicture(col); }));
        m_pictures.append({col, pic});
        pages->addTab(pic, QLatin1String(page));
    }

    auto *keep = new QWidget(pages);
    auto *keepLay = new QVBoxLayout(keep);
    connect(button(keep, keepLay, "btnSyncConfig", QStringLiteral("增量SysConfig")), &QPushButton::clicked, this, &TfrmAppSet::syncConfig);
    connect(button(keep, keepLay, "btnSyncAuthority", QStringLiteral("同步DicAuthority")), &QPushButton::clicked, this, &TfrmAppSet::syncAuthority);
    connect(button(keep, keepLay, "btnRepairClients", s(u"修复重复的客户")), &QPushButton::clicked, this,
            &TfrmAppSet::repairDuplicateClients);
    for (const char *later : {"增量DicGrid", "增量DicGrids", "增量TIPS"})
        connect(button(keep, keepLay, "btnLater", QString::fromUtf8(later)), &QPushButton::clicked, this,
                [this] { ui::Info(this, s(u"开发中...")); });
    keepLay->addStretch(1);
    pages->addTab(keep, s(u"一致性维护"));

    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    // OK closes the dialog only when save succeeds; a bad data version or a failed write keeps it
    // open with the typed values.
    connect(button(this, bar, "btnOK", s(u"确定(&O)")), &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    connect(button(this, bar, "btnCancel", s(u"取消(&C)")), &QPushButton::clicked, this, &QDialog::reject);
    lay->addLayout(bar);

    // Loaded under Guard: if apps::read fails, the fields stay empty and the dialog still opens.
    ui::Guard(this, [this] {
        const AppsRow a = apps::read();
        m_name->setText(a.SoftName);
        m_suffix->setEditText(a.SoftSuffix);
        m_version->setText(a.Version);
        m_date->setText(a.EmitDate);
        m_dbVersion->setText(QString::number(a.DBVersion));
    });
    showPictures();
    resize(640, 420);
}

bool TfrmAppSet::save()
{
    // The data version is a number: a text there would make the row unwritable.
    bool ok = false;
    // Surrounding spaces are trimmed first, so " 3.5 " is accepted as 3.5, while an empty field
    // fails the conversion.
    const double db = m_dbVersion->text().trimmed().toDouble(&ok);
    if (!ok) {
        ui::Info(this, s(u"数据版本必须是数字。"));
        return false;
    }
    AppsRow a;
    a.SoftName = m_name->text().trimmed();
    a.SoftSuffix = m_suffix->currentText().trimmed();
    a.Version = m_version->text().trimmed();
    a.EmitDate = m_date->text().trimmed();
    a.DBVersion = db;
    // A failed write returns false before titleChanged is emitted, so the main window keeps its
    // old title.
    if (!ui::Guard(this, [&] { apps::write(a); }))
        return false;
    // The title is built from the row just written, not from the fields.
    const QString title = a.appTitle();
    emit titleChanged(title);
    return true;
}

void TfrmAppSet::showPictures()
{
    // Reloads every picture; one that is missing or fails to load stays null and its label shows a
    // prompt instead.
    for (const auto &[column, label] : m_pictures) {
        QImage img;
        ui::Guard(this, [&] { img = LoadAppImage(column, QString()); });
        // Scaled to fit 560 by 300 with its aspect kept, e.g. 1120 by 300 becomes 560 by 150.
        label->setPixmap(img.isNull() ? QPixmap() : QPixmap::fromImage(img.scaled(560, 300, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        // setPixmap above clears any earlier prompt, so a label that gets a picture back shows no
        // text.
        if (img.isNull())
            label->setText(s(u"（无图片，双击选择）"));
    }
}

void TfrmAppSet::loadPicture(const QString &column)
{
    // An empty name, as when the file dialog is cancelled, returns with nothing changed.
    const QString file = ui::ChooseOpenFile(this, s(u"图片 (*.bmp *.png *.jpg *.jpeg)"));
    if (file.isEmpty())
        return;
    QImage img(file);
    if (img.isNull()) {
        ui::Info(this, s(u"无法读取图片文件“%1”。").arg(file));
        return;
    }
    // Whatever format was read, the picture is stored re-encoded as PNG bytes.
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    // Only a successful store refreshes the three pages.
    if (ui::Guard(this, [&] { apps::setPicture(column, png); }))
        showPictures();
}

void TfrmAppSet::syncConfig()
{
    if (!ui::Ask(this, s(u"系统即将把程序自带的默认账套属性同步到当前账套中，您确定要继续吗？")))
        return;
    // The delete and the reinsert share one transaction: a throw skips commit, so the old
    // SysConfig rows stay in place.
    const bool done = ui::Guard(this, [] {
        Transaction tx;
        Query(QStringLiteral("delete from SysConfig"));
        // Refills SysConfig alone with the rows the working schema delivers for it.
        schema::insertRows(Db::working(), SchemaRegistry::working(), {QStringLiteral("SysConfig")});
        tx.commit();
    });
    if (done)
        ui::Info(this, s(u"恭喜您，账套属性同步完成！"));
}

void TfrmAppSet::syncAuthority()
{
    if (!ui::Ask(this, s(u"系统即将把程序自带的默认权限同步到当前账套中，您确定要继续吗？")))
        return;
    // Same steps as syncConfig, applied to DicAuthority.
    const bool done = ui::Guard(this, [] {
        Transaction tx;
        Query(QStringLiteral("delete from DicAuthority"));
        schema::insertRows(Db::working(), SchemaRegistry::working(), {QStringLiteral("DicAuthority")});
        tx.commit();
    });
    if (done)
        ui::Info(this, s(u"恭喜您，权限同步完成！"));
}

void TfrmAppSet::repairDuplicateClients()
{
    const bool done = ui::Guard(this, [] {
        Transaction tx;
        // Only clients whose code starts with LS-OLD- take part, since like treats % as any run of
        // characters.
        const QString old = QStringLiteral("LS-OLD-%");
        QSqlQuery q = Query(QStringLiteral("select ClientCode, ClientName, ClientLegal, ClientTel, ClientFax from TClient "
                                           "where ClientFlag = ? and ClientCode like ? order by ClientCode"),
                            {s(u"客户"), old});
        // Candidates are read into memory and the query finished before any delete, so deleting
        // does not run against an open result.
        QList<QVariantList> clients;
        while (NextRow(q))
            clients << QVariantList{q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)};
        q.finish();
        QSet<QString> gone;
        for (const QVariantList &c : std::as_const(clients)) {
            // Codes already deleted are skipped, so in each group the lowest code survives: with
            // LS-OLD-1, -2 and -3 alike, the pass for -1 deletes -2 and -3, and their own passes
            // are skipped.
            if (gone.contains(c.at(0).toString()))
                continue;
            // Equal in name, legal person, phone and fax (empty equals empty).
            const QString same = QStringLiteral(" and coalesce(ClientName,'') = ? and coalesce(ClientLegal,'') = ? and coalesce(ClientTel,'') = ? "
                                                "and coalesce(ClientFax,'') = ?");
            // Nulls become empty text here and through coalesce in the query, so a null field
            // matches an empty one.
            const QVariantList keys{c.at(1).toString(), c.at(2).toString(), c.at(3).toString(), c.at(4).toString()};
            QSqlQuery others = Query(QStringLiteral("select ClientCode from TClient where ClientFlag = ? and ClientCode like ? and ClientCode <> ?") + same,
                                     QVariantList{s(u"客户"), old, c.at(0)} + keys);
            QStringList codes;
            while (NextRow(others))
                codes << others.value(0).toString();
            others.finish();
            for (const QString &code : std::as_const(codes)) {
                // Deleted by code within the client flag; everything commits together at the end,
                // so a failure anywhere keeps every client.
                Query(QStringLiteral("delete from TClient where ClientFlag = ? and ClientCode = ?"), {s(u"客户"), code});
                gone.insert(code);
            }
        }
        tx.commit();
    });
    if (done)
        ui::Info(this, s(u"完成！"));
}

void TfrmAppSet::keyPressEvent(QKeyEvent *e)
{
    // Esc always rejects, even while typing in a field, and nothing is saved.
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---------------------------------------------------------------- commands

void RegisterSettingsCommands()
{
    // Each command builds a fresh dialog that deletes itself once closed.
    RegisterCommand(QStringLiteral("TfrmBillSet"), [](QWidget *parent, const QStringList &) {
        auto *w = new TfrmBillSet(parent);
        w->setAttribute(Qt::WA_DeleteOnClose);
        ui::RunDialog(w);
    });
    RegisterCommand(QStringLiteral("TfrmAppSet"), [](QWidget *parent, const QStringList &) {
        auto *w = new TfrmAppSet(parent);
        w->setAttribute(Qt::WA_DeleteOnClose);
        // The main window is taken from the parent's top-level window; with no parent, or a
        // top-level window of another type, only the display name follows the title.
        auto *main = qobject_cast<TfrmMain *>(parent ? parent->window() : nullptr);
        // The connection's context is the dialog, so it ends when the dialog is deleted.
        QObject::connect(w, &TfrmAppSet::titleChanged, w, [main](const QString &title) {
            QApplication::setApplicationDisplayName(title);
            if (main) {
                main->setWindowTitle(title);
                main->setAppSetVisible(false);
            }
        });
        ui::RunDialog(w);
    });
}

} // namespace qx::shell
