/*
 * Builds the client and the supplier windows from one set of specs, chosen by PartnerKind. The
 * kind also fixes the ClientFlag value that keeps the two apart in the shared TClient table. The
 * list creates its editor on first use. For clients only, the list keeps a TContact data set that
 * reloads whenever the current row changes. The editor shows that set on a 联系人 page with its own
 * EditController: contact changes are saved by their own 保存 and cancelled when the main edit ends.
 * A rename, when config C01QP001 allows it, is noted in beforeWrite and carried into TRecord by
 * writeInside.
 */
#include "ClientFrm.h"
#include "Common.h"
#include "TypeFrm.h"

#include "core/Authority.h"
#include "core/Config.h"
#include "core/DataSet.h"
#include "core/ReportDefinitions.h"
#include "core/Database.h"
#include "core/Lookup.h"
#include "widgets/DataGrid.h"
#include "widgets/EditController.h"
#include "widgets/MessageBox.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace qx::masterdata {

// Any kind other than Client gives 供应商. The text is written to ClientFlag on new and on save, and
// it filters the list search and the short-name rebuild.
QString PartnerFlag(PartnerKind kind) { return kind == PartnerKind::Client ? QStringLiteral("客户") : QStringLiteral("供应商"); }

namespace {

// Authority codes: clients S03B02…, suppliers S03B03….
QString code(PartnerKind kind, const char *tail)
{
    // Joins the kind's prefix and the tail: code(Client, "B03") gives "S03B02B03", and
    // code(Supplier, "B03") gives "S03B03B03".
    return (kind == PartnerKind::Client ? QStringLiteral("S03B02") : QStringLiteral("S03B03")) + QLatin1String(tail);
}

// Both kinds share the grid name, the search box name and the tips type. Only the captions, the
// tree name, the pager, the authority codes and the print id follow the kind.
MasterListSpec partnerListSpec(PartnerKind kind)
{
    const bool client = kind == PartnerKind::Client;
    MasterListSpec s;
    s.objectName = client ? QStringLiteral("TfrmClient") : QStringLiteral("TfrmSupplier");
    s.caption = client ? QStringLiteral("客户管理") : QStringLiteral("供应商管理");
    s.heading = client ? QStringLiteral("【客户明细表】") : QStringLiteral("【供应商明细】");
    s.pager = client ? ClientPagerSpec() : SupplierPagerSpec();
    s.gridName = QStringLiteral("dbgrdhTClient");
    s.treeName = client ? QStringLiteral("tvClient") : QStringLiteral("tvSupplier");
    s.searchName = QStringLiteral("edtClientName");
    s.searchCaption = client ? QStringLiteral("客户名称：") : QStringLiteral("供应商名称：");
    s.rootCaption = client ? QStringLiteral("客户类别(全部)") : QStringLiteral("供应商类别(全部)");
    s.rootOnOpen = false;
    s.tipsType = QStringLiteral("Client");
    s.codeView = code(kind, "B01");
    s.codeNew = code(kind, "B02");
    s.codeEdit = code(kind, "B03");
    s.codeFind = code(kind, "B06");
    s.codePrint = code(kind, "B05");
    s.codeExport = code(kind, "B07");
    s.exportTitle = client ? QStringLiteral("客户明细表") : QStringLiteral("供应明细表");
    // Clients print with id 3 and suppliers with id 4, and reportDataset is derived from it on the
    // next line.
    s.printId = client ? 3 : 4;
    s.reportDataset = WindowDatasetName(s.printId); // the name batch printing reads it under
    const QString area = client ? QStringLiteral("客户资料管理 - [%1]") : QStringLiteral("供应资料管理 - [%1]");
    // The types entry passes the partner flag and no window title. The other four pass a list name
    // and a title. The grade entry's title is built from `area`, for example 客户资料管理 - [客户等级] for
    // clients.
    s.side = {
        {QStringLiteral("nviType"), client ? QStringLiteral("客户类别") : QStringLiteral("供应类别"),
         client ? QStringLiteral("S02M02A01") : QStringLiteral("S02M03A01"), PartnerFlag(kind), QString(), QString()},
        {QStringLiteral("nviGrade"), client ? QStringLiteral("客户等级") : QStringLiteral("供应等级"),
         client ? QStringLiteral("S02M02A02") : QStringLiteral("S02M03A02"), QString(),
         client ? QStringLiteral("客户等级") : QStringLiteral("供应等级"), area.arg(client ? QStringLiteral("客户等级") : QStringLiteral("供应等级"))},
        {QStringLiteral("nviDept"), QStringLiteral("部门资料"), QStringLiteral("S02M05A01"), QString(), QStringLiteral("部门资料"),
         QStringLiteral("企业资料管理 - [部门资料]")},
        {QStringLiteral("nviEmployee"), QStringLiteral("雇员资料"), QStringLiteral("S02M05A02"), QString(), QStringLiteral("雇员资料"),
         QStringLiteral("企业资料管理 - [雇员资料]")},
        {QStringLiteral("nviCurrency"), QStringLiteral("交易货币"), QStringLiteral("S02M01A03"), QString(), QStringLiteral("交易货币"),
         QStringLiteral("商品资料管理 - [交易货币]")},
    };
    return s;
}

MasterEditorSpec partnerEditSpec(PartnerKind kind)
{
    const bool client = kind == PartnerKind::Client;
    const QString word = client ? QStringLiteral("客户") : QStringLiteral("供应商");
    MasterEditorSpec s;
    s.objectName = client ? QStringLiteral("TfrmClientEdit") : QStringLiteral("TfrmSupplierEdit");
    s.viewCaption = QStringLiteral("查看%1资料").arg(word);
    s.newCaption = QStringLiteral("新建%1资料").arg(word);
    s.editCaption = QStringLiteral("编辑%1资料").arg(word);
    s.codeNew = code(kind, "B02");
    s.codeEdit = code(kind, "B03");
    s.codeDel = code(kind, "B04");
    s.codePrint = code(kind, "B05");
    s.codeField = QStringLiteral("ClientCode");
    s.nameField = QStringLiteral("ClientName");
    s.tipsType = QStringLiteral("ClientEdit");
    s.gridId = 9; // the client labels follow the client layout's captions
    s.printId = 3;
    using K = ui::FieldSpec::Kind;
    // Builds one FieldSpec. Left out, the arguments give a plain Edit with no pick list, on the
    // default page, one column wide.
    auto f = [](const char *field, const QString &caption, K kind = K::Edit, const QString &list = QString(), const QString &page = QString(),
                int span = 1) {
        ui::FieldSpec x;
        x.field = QLatin1String(field);
        x.caption = caption;
        x.kind = kind;
        x.list = list;
        x.page = page;
        x.span = span;
        return x;
    };
    // Client labels of these seven come from the layout (empty caption).
    auto layoutOr = [client](const QString &fixed) { return client ? QString() : fixed; };
    // The code and the name carry ⊕ in their captions, and checkSave requires both; the name spans
    // two columns.
    s.fields = {
        f("ClientCode", client ? QStringLiteral("客户编号⊕：") : QStringLiteral("供应编号⊕：")),
        f("ClientName", client ? QStringLiteral("客户名称⊕：") : QStringLiteral("供应名称⊕："), K::Edit, QString(), QString(), 2),
        f("ClientGrade", layoutOr(QStringLiteral("供应等级：")), K::PickList, client ? QStringLiteral("客户等级") : QStringLiteral("供应等级")),
        f("ClientAbbr", layoutOr(QStringLiteral("供应简称："))),
        f("ClientLegal", layoutOr(QStringLiteral("企业法人："))),
        f("ClientContact", layoutOr(QStringLiteral("主要联系人："))),
        f("ClientContactMP", layoutOr(QStringLiteral("联系人电话："))),
        f("ClientTel", layoutOr(QStringLiteral("企业电话："))),
        f("ClientFax", layoutOr(QStringLiteral("传真号码："))),
        f("ClientEmail", QStringLiteral("电子邮箱：")),
        f("ClientCFO", QStringLiteral("财务首席：")),
        f("ClientCFOTel", QStringLiteral("财务电话：")),
        f("ClientCFOMP", QStringLiteral("财务手机：")),
        f("ClientAddress", QStringLiteral("联系地址："), K::Edit, QString(), QString(), 2),
        f("ClientZip", QStringLiteral("邮政编码：")),
        f("ClientBank", QStringLiteral("开户银行：")),
        f("ClientZh", QStringLiteral("银行账号：")),
        f("ClientTax", QStringLiteral("税务编号：")),
        f("ClientAdminDept", QStringLiteral("分管部门："), K::PickList, QStringLiteral("部门资料")),
        f("ClientSalesman", QStringLiteral("专管操作员："), K::Operators),
        f("ClientCurrency", QStringLiteral("交易货币："), K::PickList, QStringLiteral("交易货币")),
        f("ClientMemo", QStringLiteral("备注："), K::Memo, QString(), QString(), 3),
    };
    // Adds ClientText01 to ClientText12 on the 自定义字段 page; the two-digit padding turns i=3 into
    // "ClientText03" and 文本03：. The Latin-1 buffer lives only for this statement, which is enough
    // because f copies it into a QString.
    for (int i = 1; i <= 12; ++i)
        s.fields << f(QStringLiteral("ClientText%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData(),
                      QStringLiteral("文本%1：").arg(i, 2, 10, QLatin1Char('0')), K::Edit, QString(), QStringLiteral("自定义字段"));
    // Adds the six number fields ClientNumber01 to ClientNumber06; beforeWrite stores 0 for any
    // that are left empty.
    for (int i = 1; i <= 6; ++i)
        s.fields << f(QStringLiteral("ClientNumber%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData(),
                      QStringLiteral("数量%1：").arg(i, 2, 10, QLatin1Char('0')), K::Number, QString(), QStringLiteral("自定义字段"));
    return s;
}

// Draws a 2-pixel blue plus sign on a transparent 16×16 pixmap, its two strokes crossing at (8,8);
// it is used for the short-name button.
QIcon plusIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(QColor(0x2F, 0x55, 0x97), 2));
    p.drawLine(8, 3, 8, 13);
    p.drawLine(3, 8, 13, 8);
    return QIcon(pm);
}

} // namespace

// ---------------------------------------------------------------- list

TfrmClient::TfrmClient(PartnerKind kind, QWidget *parent) : MasterList(partnerListSpec(kind), parent), m_kind(kind)
{
    // The action goes on the grid's menu and is also added to the grid itself, so it is one of the
    // grid's own actions.
    QAction *abbr = m_gridMenu->addAction(QStringLiteral("自动按名称首拼音生成所有简称"));
    abbr->setObjectName(QStringLiteral("mniN1"));
    m_grid->addAction(abbr);
    connect(abbr, &QAction::triggered, this, [this] {
        ui::Guard(this, [this] {
            // The rebuild runs only when LacksAuthority reports that the kind's edit code (B03) is
            // not lacking.
            if (!LacksAuthority(code(m_kind, "B03"), true))
                regenerateShortNames();
        });
    });
    // Only clients get a contact set. For suppliers m_contacts stays null, so reloadContacts
    // returns at once.
    if (m_kind == PartnerKind::Client) {
        m_contacts = new DataSet(this);
        m_contacts->setUpdateTable(QStringLiteral("TContact"));
        // Reloading on both a row change and a reset keeps the contact set on whichever client row
        // is current.
        connect(m_data, &DataSet::currentChanged, this, [this] { ui::Guard(this, [this] { reloadContacts(); }); });
        connect(m_data, &DataSet::rowsReset, this, [this] { ui::Guard(this, [this] { reloadContacts(); }); });
    }
}

MasterEditor *TfrmClient::editor() { return clientEditor(); }

TfrmClientEdit *TfrmClient::clientEditor()
{
    // m_editor is a QPointer, so an editor that has been destroyed reads as null and a new one is
    // made here; the kind chooses the subclass.
    if (!m_editor)
        m_editor = m_kind == PartnerKind::Supplier ? new TfrmSupplierEdit(this) : new TfrmClientEdit(this);
    return m_editor;
}

void TfrmClient::reloadContacts()
{
    if (!m_contacts)
        return;
    // A new client has no code yet and no contacts.
    const QString clientCode = m_data->isOpen() && m_data->currentRow() >= 0 ? m_data->field(QStringLiteral("ClientCode")).toString() : QString();
    // Reopens only when the set is closed, the client code differs from the one last queried, or
    // rows are pending. So after afterSave, pending contact rows force a fresh read.
    if (m_contacts->isOpen() && m_contacts->params().value(0).toString() == clientCode && !m_contacts->hasPendingChanges())
        return;
    m_contacts->setQuery(QStringLiteral("select * from TContact where ContClientCode = ? order by ContID"), {clientCode});
    m_contacts->open();
}

// Reads every code and name of this kind first, then writes each ClientAbbr inside one
// transaction. firstPage then reloads the list so the new short names show.
void TfrmClient::regenerateShortNames()
{
    if (!ui::AskWarning(this, QStringLiteral("该操作不可逆转，是否要继续进行？")))
        return;
    QList<std::pair<QString, QString>> rows;
    QSqlQuery q = Query(QStringLiteral("select ClientCode, ClientName from TClient where ClientFlag = ?"), {PartnerFlag(m_kind)});
    while (NextRow(q))
        rows.append({q.value(0).toString(), q.value(1).toString()});
    // Ends the select before the updates start.
    q.finish();
    Transaction t;
    // For every row the abbreviation is PinyinInitials of its name, keyed by ClientCode, and any
    // earlier short name is overwritten.
    for (const auto &r : std::as_const(rows))
        Query(QStringLiteral("update TClient set ClientAbbr = ? where ClientCode = ?"), {PinyinInitials(r.second), r.first});
    t.commit();
    firstPage();
}

QString TfrmClient::searchSql(const QString &text, QVariantList *params) const
{
    *params << m_spec.pager.group << PartnerFlag(m_kind) << QString(QLatin1Char('%') + text + QLatin1Char('%'));
    return BaseListSql(m_spec.pager) +
           QStringLiteral(" where ClientFlag = ? and ClientName %1 ? order by TClient.ClientID").arg(dialect::like(Db::backend()));
}

// ---------------------------------------------------------------- editor

TfrmClientEdit::TfrmClientEdit(TfrmClient *list) : MasterEditor(partnerEditSpec(list->kind()), list), m_client(list), m_kind(list->kind())
{
    const bool client = m_kind == PartnerKind::Client;
    auto *head = new QHBoxLayout;
    auto *lbl = new QLabel(client ? QStringLiteral("客户类别⊕：") : QStringLiteral("供应类别⊕："), this);
    lbl->setObjectName(QStringLiteral("lblTypeName"));
    m_type = new CategoryBox(this);
    m_type->setMinimumWidth(220);
    lbl->setBuddy(m_type);
    head->addWidget(lbl);
    head->addWidget(m_type);
    head->addStretch(1);
    // Puts the category row at index 1 of the editor's layout, just below its first item, above
    // the generated fields.
    static_cast<QVBoxLayout *>(layout())->insertLayout(1, head);
    binder()->bind(m_type, QStringLiteral("TypeName"));
    // Runs before the shared type chooser opens. It sets the group to this kind, opens read-only
    // unless editing, and sends the picked name and code into TypeName and ClientType of the row
    // being edited.
    m_type->prepare = [this] {
        TfrmChooseType *p = TfrmChooseType::instance();
        p->PickTypeGroup = PartnerFlag(m_kind);
        p->FillMode = 3;
        p->PickReadOnly = !m_editing;
        p->GenerateGoodsCode = false;
        p->TargetNameBox = [this](const QString &v) { m_data->setField(QStringLiteral("TypeName"), v); };
        p->TargetCodeBox = [this](const QString &v) { m_data->setField(QStringLiteral("ClientType"), v); };
        p->TargetGoodsCodeBox = nullptr;
    };
    // The + button is added only when the ClientAbbr editor is a QLineEdit.
    if (auto *abbr = qobject_cast<QLineEdit *>(editor(QStringLiteral("ClientAbbr")))) {
        QAction *plus = abbr->addAction(plusIcon(), QLineEdit::TrailingPosition);
        plus->setObjectName(QStringLiteral("btnClientAbbr"));
        plus->setToolTip(QStringLiteral("把名称转为首拼音简称"));
        connect(plus, &QAction::triggered, this, [this] { ui::Guard(this, [this] { makeShortName(); }); });
    }
    if (client) {
        QWidget *page = addPage(QStringLiteral("联系人"));
        auto *v = new QVBoxLayout(page);
        auto *bar = new QToolBar(page);
        bar->setObjectName(QStringLiteral("rztlbrContact"));
        v->addWidget(bar);
        m_contactGrid = new ui::DataGrid(page);
        m_contactGrid->setObjectName(QStringLiteral("dbgrdhTContact"));
        // The contact grid shows the list's own contact set, so the editor and the list always see
        // the same rows.
        m_contactGrid->setDataSet(m_client->contacts());
        ui::Guard(this, [this] { ui::BuildGrid(m_contactSettings, m_contactGrid, 41); });
        m_contactGrid->setEditable(false);
        v->addWidget(m_contactGrid, 1);
        // The contacts are a part of their own: pending rows until their
        // own 保存, usable only while an existing client is edited.
        ui::EditPolicy contactPolicy;
        contactPolicy.saveFailedMessage = QStringLiteral("保存失败！");
        m_contactEdit = new ui::EditController(m_client->contacts(), this, contactPolicy);
        m_contactEdit->addEditableGrid(m_contactGrid);
        // Each contact command is shown always, but it is enabled only while m_contactsOn is true;
        // setContactCommands re-applies this through applyStates.
        auto add = [this, bar](const char *name, const QString &caption, std::function<void()> action) {
            m_contactEdit->addCommand(bar, QLatin1String(name), caption, QString(), ui::When::Always, std::move(action));
            m_contactEdit->setCondition(QLatin1String(name), [this] { return m_contactsOn; });
        };
        add("btnContNew", QStringLiteral("新建 &N"), [this] { ui::Guard(this, [this] { contactNew(); }); });
        add("btnContEdit", QStringLiteral("编辑 &E"), [this] { ui::Guard(this, [this] { contactEdit(); }); });
        add("btnContDel", QStringLiteral("删除 &D"), [this] { ui::Guard(this, [this] { contactDelete(); }); });
        add("btnContSave", QStringLiteral("保存 &S"), [this] { contactSave(); });
    }
    // Commands start off for both kinds; for suppliers m_contactEdit is null, so only the flag is
    // set.
    setContactCommands(false);
}

QString TfrmClientEdit::renameWarning()
{
    return QStringLiteral(
        "敬请您注意：\r\n1、当前管理员允许修改往来名称，修改往来名称影响重大，请务必谨慎。\r\n2、往来名称修改后，出入库等单据的往来名称会同步修改。\r\n"
        "3、同步修改名称后，可能对过去的记录产生错误合并往来记录的情况。\r\n4、鉴于第三点，我们建议管理员取消允许随时修改往来名称以保证系统稳定。\r\n"
        "5、只在管理员取消允许随时修改往来名称后，本提示不再显示。\r\n6、“系统设备→系统配置→账套属性→全局设置→允许随时修改往来名称”以开关功能。");
}

void TfrmClientEdit::setContactCommands(bool enabled)
{
    m_contactsOn = enabled;
    if (m_contactEdit)
        m_contactEdit->applyStates();
}

void TfrmClientEdit::onNew()
{
    // Writes the flag at once so the new row belongs to this kind even before beforeWrite sets it
    // again.
    m_data->setField(QStringLiteral("ClientFlag"), PartnerFlag(m_kind));
    setContactCommands(false);
    // A new partner has no contacts yet: start on the page that takes input.
    pages()->setCurrentIndex(0);
}

void TfrmClientEdit::onEdit()
{
    // Keeps the name as it was before editing: beforeWrite compares against it to spot a rename,
    // and writeInside uses it to find the old records.
    m_oldName = m_data->field(QStringLiteral("ClientName")).toString();
    bool rename = false;
    // A failed config read is shown by Guard and leaves rename false, so no warning appears.
    ui::Guard(this, [&] { rename = GetConfigValue(QStringLiteral("C01QP001")); });
    // The warning is shown only for clients, and only when renaming is allowed.
    if (rename && m_kind == PartnerKind::Client)
        ui::Info(this, renameWarning());
    // Contacts become usable only while an existing record is edited, since a new one has no code
    // to link them to.
    setContactCommands(true);
}

void TfrmClientEdit::afterStateChange()
{
    if (!m_type)
        return;
    // Outside mode 2 the name follows only the editing state. In mode 2, config C01QP001 decides
    // whether the name may change.
    bool rename = true;
    if (m_editing && m_mode == 2)
        ui::Guard(this, [&] { rename = GetConfigValue(QStringLiteral("C01QP001")); });
    // The code is read-only in mode 2 and whenever not editing. Example: mode 2 with C01QP001 off
    // makes both code and name read-only, while mode 1 leaves both writable.
    if (auto *code = qobject_cast<QLineEdit *>(editor(QStringLiteral("ClientCode"))))
        code->setReadOnly(!m_editing || m_mode == 2);
    if (auto *name = qobject_cast<QLineEdit *>(editor(QStringLiteral("ClientName"))))
        name->setReadOnly(!m_editing || !rename);
    if (!m_editing) {
        setContactCommands(false);
        // Contact changes not saved with their own 保存 are dropped with the edit.
        if (DataSet *c = m_client->contacts(); c && c->isOpen() && m_contactEdit)
            m_contactEdit->cmdCancel();
    }
}

// Returns the message that stops the save, or an empty string when the row may be saved. Code,
// name and type are checked after trimming, so blanks count as empty.
QString TfrmClientEdit::checkSave()
{
    auto empty = [this](const char *f) { return m_data->field(QLatin1String(f)).toString().trimmed().isEmpty(); };
    if (empty("ClientCode") || empty("ClientName") || empty("TypeName"))
        return QStringLiteral("编号、名称、类别为必填项目！");
    // When config C01QP002 is on, a salesman must be set.
    if (GetConfigValue(QStringLiteral("C01QP002")) && empty("ClientSalesman"))
        return QStringLiteral("系统已经启动专管检测，请为当前往来分配专管操作员！");
    // In mode 1 both the code and the name are checked across all of TClient. So a client and a
    // supplier can never share either.
    if (m_mode == 1) {
        if (RecordExists(QStringLiteral("TClient"), QStringLiteral("ClientCode"), m_data->field(QStringLiteral("ClientCode"))))
            return QStringLiteral("客户编号或供应商编号不能重复：\r\n\r\n　1、请重新编辑客户编号或供应商编号，并重试；\r\n"
                                  "　2、建议客户编号及供应商编号前分别增加不同的前缀。");
        if (RecordExists(QStringLiteral("TClient"), QStringLiteral("ClientName"), m_data->field(QStringLiteral("ClientName"))))
            return QStringLiteral("客户名称或供应商名称不能重复！");
    }
    return {};
}

void TfrmClientEdit::beforeWrite()
{
    m_data->setField(QStringLiteral("ClientFlag"), PartnerFlag(m_kind));
    // Empty or null number fields become 0 through NumberOrZero before the row is written.
    for (int i = 1; i <= 6; ++i) {
        const QString f = QStringLiteral("ClientNumber%1").arg(i, 2, 10, QLatin1Char('0'));
        m_data->setField(f, NumberOrZero(m_data->field(f)));
    }
    // Cleared first, so a save that is not a rename never carries a stale name into writeInside.
    m_renameTo.clear();
    const QString name = m_data->field(QStringLiteral("ClientName")).toString();
    // A rename is carried only for clients, only after onEdit recorded an old name, only when the
    // name really changed, and only while C01QP001 is on.
    if (m_kind == PartnerKind::Client && !m_oldName.isEmpty() && name != m_oldName && GetConfigValue(QStringLiteral("C01QP001"))) {
        ui::Info(this, QStringLiteral("由于管理员启用了允许随时修改往来名称，且您已修改了当前的往来名称，系统即将更新相关资料。"));
        m_renameTo = name;
    }
}

void TfrmClientEdit::writeInside()
{
    // The records follow the new name in the same transaction as the client.
    if (!m_renameTo.isEmpty())
        Query(QStringLiteral("update TRecord set RecClientName = ? where RecClientName = ?"), {m_renameTo, m_oldName});
}

void TfrmClientEdit::afterSave()
{
    // Clears the rename state so a later new record or save is not taken for a rename, then
    // re-reads the contacts.
    m_oldName.clear();
    m_renameTo.clear();
    m_client->reloadContacts();
}

QString TfrmClientEdit::checkDelete()
{
    // A client whose code appears as BillClientCode in TQuo cannot be deleted.
    if (RecordExists(QStringLiteral("TQuo"), QStringLiteral("BillClientCode"), m_data->field(QStringLiteral("ClientCode"))))
        return QStringLiteral("该记录在报价单或合同中已经被引用，不允许删除。");
    return {};
}

void TfrmClientEdit::makeShortName()
{
    // Makes the short name only while editing, since outside that state the row is not open for
    // changes.
    if (!m_editing) {
        ui::Info(this, QStringLiteral("非编辑状态下禁止生成首拼。"));
        return;
    }
    m_data->setField(QStringLiteral("ClientAbbr"), PinyinInitials(m_data->field(QStringLiteral("ClientName")).toString()));
}

void TfrmClientEdit::contactNew()
{
    DataSet *c = m_client->contacts();
    // The new contact row is linked to the current client code and is pending until the contacts'
    // 保存.
    c->append();
    c->setField(QStringLiteral("ContClientCode"), m_data->field(QStringLiteral("ClientCode")));
    // Marks the contact controller as editing so its save and cancel apply to these pending rows.
    m_contactEdit->markEditing();
}

void TfrmClientEdit::contactEdit()
{
    DataSet *c = m_client->contacts();
    // An empty contact set has no row to edit, so the method stops with a message.
    if (c->isEmpty()) {
        ui::Info(this, QStringLiteral("当前没有联系人，不能进行编辑操作。"));
        return;
    }
    c->edit();
    m_contactEdit->markEditing();
}

void TfrmClientEdit::contactDelete()
{
    DataSet *c = m_client->contacts();
    if (c->isEmpty()) {
        ui::Info(this, QStringLiteral("当前没有联系人，不能进行删除操作。"));
        return;
    }
    // Removed from the set now, from the database at the contacts' 保存.
    c->deleteRow();
    m_contactEdit->markEditing();
}

void TfrmClientEdit::contactSave()
{
    m_contactEdit->markEditing();
    // A failure shows the database's reason and keeps the rows pending.
    if (m_contactEdit->cmdSave())
        setContactCommands(false);
}

} // namespace qx::masterdata
